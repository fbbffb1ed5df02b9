#pragma once
// The base of every simulation panel item: identity, unique name, text, rectangle, sizable,
// modified and hidden flags, the owner window, and the property entries; the first part of
// every item's record in the panel archive. The process-wide name registry keeps item
// names unique (exact, case-sensitive comparison).
#include <memory>
#include <string>
#include <vector>

#include "components/host/PanelOwnerWnd.h"
#include "components/host/PanelProperty.h"
#include "platform/archive/Archive.h"
#include "platform/archive/Object.h"
#include "platform/gfx/DC.h"
#include "platform/types.h"
#include "support/KTUUID.h"

// Coordinates from a file may be anything: sums and differences wrap as the platform's
// 32-bit arithmetic does instead of overflowing.
constexpr LONG PanelAdd(LONG a, LONG b) {
    return static_cast<LONG>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr LONG PanelSub(LONG a, LONG b) {
    return static_cast<LONG>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The largest coordinate (either sign) an item's rectangle may have when read from a file:
// far beyond any panel, small enough that sizes and sums of two stay inside 32 bits.
inline constexpr LONG kPanelCoordinateLimit = 1 << 24;
// Every coordinate of the rectangle brought within the limit.
RECT BoundedPanelRect(const RECT& rect, LONG limit = kPanelCoordinateLimit);

// The entry ids of the base item (also the numbers of their language texts).
enum PanelItemPropertyId : DWORD {
    kPropItemGroup = 466,
    kPropText = 467,
    kPropSizeGroup = 469,
    kPropHeight = 470,
    kPropWidth = 472,
    kPropPositionGroup = 474,
    kPropX = 475,
    kPropY = 477,
    kPropNameGroup = 479,
    kPropName = 480,
};

class CPanelItem : public plat::Object {
    QV_DECLARE_SERIAL(CPanelItem)
public:
    using PropertyList = std::vector<std::unique_ptr<CPanelProperty>>;

    // An item with no owner window at (0, 0), 10 x 10 (creation by class name).
    CPanelItem();
    CPanelItem(CPanelOwnerWnd* owner, POINT position, int width, int height);
    ~CPanelItem() override;
    CPanelItem& operator=(const CPanelItem&) = delete;

    void Serialize(plat::Archive& ar) override;

    virtual void CopyFrom(const CPanelItem& other);
    virtual bool IsSameItem(const CPanelItem& other) const;
    virtual std::wstring GetIdText() const;
    virtual std::wstring GetName() const;
    // Refuses (and shows the current name again) a name any item of the process uses.
    // Returns the previous name.
    virtual std::wstring SetName(const std::wstring& name);
    virtual std::wstring GetText() const;
    virtual std::wstring SetText(const std::wstring& text);
    virtual POINT GetPosition() const;
    virtual POINT SetPosition(POINT point);
    virtual SIZE GetSize() const;
    // Only while sizable; returns the previous size in any case.
    virtual SIZE SetSize(SIZE size);
    virtual RECT GetRect() const;
    virtual RECT SetRect(const RECT& rect);
    virtual COLORREF GetColour(int number) const;
    virtual COLORREF SetColour(int number, COLORREF colour);
    // 1: the item lies wholly inside rect; 2: they overlap partly; 0: they do not meet.
    virtual int IntersectsRect(const RECT& rect) const;
    // Inside the rectangle grown by 5 pixels on every side.
    virtual bool HitTest(POINT point) const;
    virtual bool SetSizable(bool sizable);
    virtual bool IsSizable() const;
    virtual CPanelOwnerWnd* GetOwnerWnd() const;
    virtual CPanelOwnerWnd* SetOwnerWnd(CPanelOwnerWnd* owner);
    virtual bool SetModified(bool modified);
    virtual bool IsModified() const;
    virtual const PropertyList& GetProperties() const;
    // An edit of the entry with that id; true when the id was handled.
    virtual bool OnPropertyChanged(DWORD id);
    virtual bool Draw(plat::DC& dc);
    virtual void BuildProperties();

    // The run-time commands' flag: a hidden item draws nothing. Not stored.
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    const KTUUID& GetId() const { return m_id; }

    // The entry of this item with that id (searched through every group), or null.
    CPanelProperty* FindProperty(DWORD id) const;

    // --- The name registry -----------------------------------------------------------------
    static bool IsNameUsed(const std::wstring& name);
    static bool RegisterName(const std::wstring& name);
    static bool UnregisterName(const std::wstring& name);
    // stem + counter ("%s%u"), the first counter from 0 on whose name is free.
    static std::wstring MakeUniqueName(const std::wstring& stem);
    static void ClearNames();

protected:
    // A duplicate of source: a new id, empty name and text, moved by (25, 25).
    CPanelItem(const CPanelItem& source);

    // Appends a top-level entry; the item owns it.
    CPanelProperty* AppendProperty(std::unique_ptr<CPanelProperty> property);
    // Removes a top-level entry (or a member of any group) the item owns, with its members.
    void RemoveProperty(CPanelProperty* property);
    // Invalidates and updates the owner window when the item is marked modified.
    void RepaintIfModified();
    void SetEntryValue(CPanelProperty* entry, CPanelProperty::Value value);
    // A colour entry named by its id's text, with the extra-colour button.
    std::unique_ptr<CPanelColorProperty> MakeColourEntry(DWORD id, COLORREF colour, UINT description);
    // An integer entry named by its id's text, with a spin control over [min, max].
    std::unique_ptr<CPanelProperty> MakeSpinEntry(DWORD id, LONG value, UINT description, LONG min, LONG max);
    // A value edited in the grid is applied, and the item marked modified, only when it
    // differs from the current one.
    template <class T, class Apply>
    void ApplyIfChanged(const T& current, const T& edited, Apply apply) {
        if (edited == current) return;
        apply(edited);
        SetModified(true);
    }

    // The base entries (owned through the property list).
    CPanelProperty* m_pItemGroup = nullptr;
    CPanelProperty* m_pTextProperty = nullptr;
    CPanelProperty* m_pSizeGroup = nullptr;
    CPanelProperty* m_pHeightProperty = nullptr;
    CPanelProperty* m_pWidthProperty = nullptr;
    CPanelProperty* m_pPositionGroup = nullptr;
    CPanelProperty* m_pXProperty = nullptr;
    CPanelProperty* m_pYProperty = nullptr;
    CPanelProperty* m_pNameGroup = nullptr;
    CPanelProperty* m_pNameProperty = nullptr;

private:
    void BuildBaseProperties();

    PropertyList m_properties;
    KTUUID m_id;
    std::wstring m_name;
    std::wstring m_text;
    bool m_sizable = true;
    RECT m_rect{};
    bool m_modified = false;
    CPanelOwnerWnd* m_owner = nullptr;
    bool m_hidden = false;
};

// The language text of that number (the panel's names, choices and stems).
std::wstring PanelText(UINT number);
