#pragma once
// The property entries of panel items: a model-level description of what the property grid
// shows (groups, texts, numbers, flags, choices, colours, file names, fonts and buttons).
// The items own their entries and keep their values current while no grid shows them; a
// grid builds its own controls from them and reports an edit with SetValueFromUser (or the
// typed setters followed by NotifyChanged), which calls the item's OnPropertyChanged with
// the entry's id.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/types.h"
#include "support/FileFunctions.h"

class CPanelItem;

class CPanelProperty {
public:
    enum class Kind { kGroup, kText, kInteger, kBool, kColour, kFile, kFont, kButton };
    using Value = std::variant<std::monostate, std::wstring, LONG, bool>;

    // A group; with valueList its members' values show as one list and the group itself
    // cannot be edited.
    CPanelProperty(CPanelItem* item, std::wstring name, DWORD id, bool valueList);
    // A value entry: text (std::wstring), integer (LONG) or flag (bool).
    CPanelProperty(CPanelItem* item, std::wstring name, Value initial, std::wstring description, DWORD id);
    virtual ~CPanelProperty();
    CPanelProperty(const CPanelProperty&) = delete;
    CPanelProperty& operator=(const CPanelProperty&) = delete;

    Kind GetKind() const { return m_kind; }
    CPanelItem* GetItem() const { return m_item; }
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetDescription() const { return m_description; }
    // The entry's id, also its user data.
    DWORD GetData() const { return m_id; }
    bool IsGroup() const { return m_kind == Kind::kGroup; }
    bool IsValueList() const { return m_valueList; }

    // --- Members of a group (owned) --------------------------------------------------
    CPanelProperty* AddSubItem(std::unique_ptr<CPanelProperty> sub);
    int GetSubItemsCount() const { return static_cast<int>(m_subItems.size()); }
    CPanelProperty* GetSubItem(int i) const;
    CPanelProperty* GetParent() const { return m_parent; }
    // Deletes that member (searched through every level); false when it is not one.
    bool RemoveSubItem(const CPanelProperty* sub);
    // This entry or the first member, depth first, with that id; null when none.
    CPanelProperty* FindById(DWORD id);

    // --- State ------------------------------------------------------------------------
    void Enable(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    void Show(bool on) { m_shown = on; }
    bool IsVisible() const { return m_shown; }
    void AllowEdit(bool on) { m_allowEdit = on; }
    bool IsAllowEdit() const { return m_allowEdit; }

    // --- Values -----------------------------------------------------------------------
    const Value& GetValue() const { return m_value; }
    void SetValue(Value value) { m_value = std::move(value); }
    std::wstring GetText() const;  // the value as text (numbers in decimal, flags "True"/"False")
    LONG GetInteger() const;
    bool GetBool() const;

    // Choices of a text entry, in display order.
    void AddOption(std::wstring text) { m_options.push_back(std::move(text)); }
    const std::vector<std::wstring>& GetOptions() const { return m_options; }
    // A spin control with its range for an integer entry; the grid keeps edits inside it.
    void EnableSpinControl(bool on, LONG min, LONG max);
    bool HasSpinControl() const { return m_spin; }
    LONG GetMin() const { return m_min; }
    LONG GetMax() const { return m_max; }

    // The grid's report of an edit: stores the value (an integer kept inside its spin
    // range) and calls the item's OnPropertyChanged with the id; its result.
    bool SetValueFromUser(Value value);
    bool NotifyChanged();

protected:
    CPanelProperty(Kind kind, CPanelItem* item, std::wstring name, std::wstring description, DWORD id);

private:
    Kind m_kind;
    CPanelItem* m_item;
    std::wstring m_name;
    std::wstring m_description;
    DWORD m_id;
    bool m_valueList = false;
    bool m_enabled = true;
    bool m_shown = true;
    bool m_allowEdit = true;
    Value m_value;
    std::vector<std::wstring> m_options;
    bool m_spin = false;
    LONG m_min = 0;
    LONG m_max = 0;
    CPanelProperty* m_parent = nullptr;
    std::vector<std::unique_ptr<CPanelProperty>> m_subItems;
};

// A colour entry; its extra button (labelled with the text given to EnableOtherButton)
// opens the colour dialog.
class CPanelColorProperty : public CPanelProperty {
public:
    CPanelColorProperty(CPanelItem* item, std::wstring name, COLORREF colour, std::wstring description, DWORD id);
    COLORREF GetColor() const { return m_colour; }
    void SetColor(COLORREF colour) { m_colour = colour; }
    void EnableOtherButton(std::wstring label) { m_otherButton = std::move(label); }
    const std::wstring& GetOtherButtonLabel() const { return m_otherButton; }

private:
    COLORREF m_colour;
    std::wstring m_otherButton;
};

// A file-name entry with its open dialog's flags, default extension and filter.
class CPanelFileProperty : public CPanelProperty {
public:
    CPanelFileProperty(CPanelItem* item, std::wstring name, bool openDialog, std::wstring fileName,
                       std::wstring defaultExtension, DWORD flags, std::wstring filter, std::wstring description,
                       DWORD id);
    bool IsOpenDialog() const { return m_open; }
    const std::wstring& GetDefaultExtension() const { return m_defaultExtension; }
    DWORD GetFlags() const { return m_flags; }
    const std::wstring& GetFilter() const { return m_filter; }

private:
    bool m_open;
    std::wstring m_defaultExtension;
    DWORD m_flags;
    std::wstring m_filter;
};

// A font entry (font-dialog flags; colour -1 for none).
class CPanelFontProperty : public CPanelProperty {
public:
    CPanelFontProperty(CPanelItem* item, std::wstring name, const LOGFONT& font, DWORD flags, std::wstring description,
                       DWORD id, COLORREF colour = static_cast<COLORREF>(-1));
    const LOGFONT& GetLogFont() const { return m_font; }
    void SetLogFont(const LOGFONT& font) { m_font = font; }
    DWORD GetFlags() const { return m_flags; }
    COLORREF GetColor() const { return m_colour; }

private:
    LOGFONT m_font;
    DWORD m_flags;
    COLORREF m_colour;
};

// A button-like entry of a component item: a click on its value reports a change.
class CPanelComponentProperty : public CPanelProperty {
public:
    CPanelComponentProperty(CPanelItem* item, std::wstring name, std::wstring value, std::wstring description,
                            DWORD id);
};

// The file dialog flags the panel uses.
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
// The font dialog flag of the text item.
constexpr DWORD CF_SCREENFONTS = 0x00000001;
