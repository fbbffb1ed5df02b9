#pragma once
// What the components toolbar holds, read from the component categories that the installer
// writes under the machine root's product key: one item (command id, picture, display name)
// per component of the top category, and the buttons built from them: the panel-objects
// drop-down, one drop-down per further category, and a button per item, hidden when the
// item is offered only in its categories' drop-downs. The window (components/host/ui)
// shows the buttons; the pictures are its own, handed back here as image indexes.
#include <string>
#include <vector>

#include "platform/com/Com.h"
#include "platform/types.h"

namespace comptb {

inline constexpr UINT kFirstComponentCommand = 32825;
// The last command the frame and the document serve; items after it stay disabled.
inline constexpr UINT kLastServedCommand = 32925;
inline constexpr UINT kDummyCommand = 33204;
inline constexpr UINT kPanelObjectsMenu = 649;
inline constexpr UINT kPanelObjectsText = 667;
inline constexpr UINT kDropDownTipText = 668;
inline constexpr UINT kButtonTipText = 669;
inline constexpr UINT kToolbarTitleText = 194;
inline constexpr UINT kFallbackBitmap = 361;
inline constexpr UINT kPanelObjectsBitmap = 658;
// Drop-down buttons carry no command.
inline constexpr int kNoCommand = -1;
// Tool tips are cut to this many characters (the notification's buffer less its terminator).
inline constexpr size_t kTipChars = 79;

// {9909C0B1-108C-49DB-A5D3-EB35684903D6}: every installed component.
GUID TopCategory();
// {234BB181-1977-4DA8-A6A1-9861B5F4587C}: its components keep their bar button.
GUID MarkerCategory();
// The ten further categories in the order their drop-downs appear.
const std::vector<GUID>& FurtherCategories();
// "Software\Vantrelco\QuorVaneV5_AVR\Components\{guid}".
std::wstring CategoryKeyPath(const GUID& category);
// The category's name text (empty for the marker category and any other GUID).
std::wstring GetComponentCategoryName(const GUID& category);
// The bitmap resource of a category (-1 for none) and of a panel-objects command (658 for
// any other command, the drop-down itself included).
int CategoryBitmap(const GUID& category);
int PanelCommandBitmap(int command);
// The value names of the category key under the machine root, braces trimmed, as class ids;
// names that are no GUID are left out. False (list untouched) when the key does not open.
bool ReadCategoryClsids(const std::wstring& keyPath, std::vector<GUID>& clsids);
// The control's own toolbox picture: its server file with ".bmp" in place of its
// extension; empty without a server file.
std::wstring ComponentBitmapPath(const GUID& clsid);

}  // namespace comptb

struct BVComponentBarItem {
    GUID clsid{};
    std::wstring displayName;
    UINT commandId = 0;
    int imageIndex = -1;
    std::vector<GUID> categories;
};

struct BVComponentBarButton {
    enum class Kind { command, dropDown, separator };
    struct MenuEntry {
        UINT command = 0;
        std::wstring text;
    };
    Kind kind = Kind::command;
    int command = comptb::kNoCommand;
    int image = -1;
    std::wstring text;
    bool showText = false;
    bool visible = true;
    std::vector<MenuEntry> menu;  // a drop-down's entries
};

class ComponentsToolbarContent {
public:
    // Where the pictures go: the window's image list.
    class Images {
    public:
        virtual ~Images() = default;
        // The component's picture added; -1 when adding failed, kNoPicture when neither its
        // own picture nor bitmap 361 can be loaded (the component is left out).
        static constexpr int kNoPicture = -2;
        virtual int AddComponentPicture(const GUID& clsid) = 0;
        // A bitmap resource added; -1 when there is none or adding failed.
        virtual int AddResourcePicture(int bitmap) = 0;
        virtual void RemoveAll() = 0;
    };

    // Empties the content and reads it again: the items of the top category, the further
    // categories, then the buttons (panel objects: the entries of menu 649's first submenu).
    void Reload(Images& images, const std::vector<BVComponentBarButton::MenuEntry>& panelObjects,
                const std::wstring& languageCode);

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const std::vector<BVComponentBarItem>& GetItems() const { return m_items; }
    const std::vector<GUID>& GetCategories() const { return m_categories; }
    const std::vector<BVComponentBarButton>& GetButtons() const { return m_buttons; }
    bool FindClsidByCommand(UINT id, GUID* clsid) const;
    // The first button (hidden ones too) whose text is exactly this; -1 when none.
    int FindButtonByText(const std::wstring& text) const;
    // The button's text with text 668 (drop-down) or 669 added; empty for no such button.
    std::wstring GetButtonTip(int index) const;
    // A command the frame serves (32825 to 32925).
    static bool IsServedCommand(UINT id) {
        return id >= comptb::kFirstComponentCommand && id <= comptb::kLastServedCommand;
    }

private:
    void LoadTopCategory(Images& images, const std::wstring& languageCode);
    void ReadCategory(const GUID& category);
    void BuildCategoryMenus(Images& images, const std::vector<BVComponentBarButton::MenuEntry>& panelObjects);
    void AddItemCategory(const GUID& clsid, const GUID& category);

    std::vector<GUID> m_top;
    std::vector<GUID> m_categories;
    std::vector<BVComponentBarItem> m_items;
    std::vector<BVComponentBarButton> m_buttons;
};
