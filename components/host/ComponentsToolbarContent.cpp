/*
 * Reads the component categories from the registry and turns them into the toolbar's items,
 * category list and buttons. Reload drives it: LoadTopCategory makes the items and attaches the
 * further categories to them, then BuildCategoryMenus builds the buttons from both. The order
 * matters, because categories attach only to items that exist, and item buttons look up drop-downs
 * already in m_buttons. The comptb functions supply the category table, the registry reading and
 * the picture numbers.
 */
#include "components/host/ComponentsToolbarContent.h"

#include <algorithm>

#include "components/host/ComponentRegistry.h"
#include "platform/registry/Registry.h"
#include "support/KTUUID.h"
#include "support/LanguageText.h"

namespace comptb {

namespace {

GUID Parse(const wchar_t* text) {
    GUID guid{};
    GuidFromString(text, &guid);
    return guid;
}

struct CategoryRow {
    GUID guid;
    UINT text;  // 0: no name
    int bitmap;
};

// The one table behind names, bitmaps and FurtherCategories, so a new row reaches all three. It is
// built on the first call, and MarkerCategory parses its own GUID on demand, so the two need no
// start-up order.
const std::vector<CategoryRow>& Rows() {
    static const std::vector<CategoryRow> rows = {
        {Parse(L"A53071BB-D4FC-4AE0-9D89-F24513B439B0"), 665, 656},
        {Parse(L"E94930C0-DE9B-45FE-BC4A-7EC2492037EC"), 659, 650},
        {Parse(L"F25547AC-18ED-470A-853A-11A788836F7F"), 660, 651},
        {Parse(L"FC4FF56F-9042-4F7F-9FAB-86B784C18927"), 661, 652},
        {Parse(L"6455463C-E3CE-41B1-9061-17DA7FA79DD7"), 662, 653},
        {Parse(L"7CF0230A-9F2D-49FD-94B7-47D040946D57"), 663, 654},
        {Parse(L"C3D4CE61-B72E-436F-965C-2445D519BE56"), 664, 655},
        {Parse(L"626C3C0F-33B8-49F0-9E36-DC265D76FDFE"), 33473, 684},
        {Parse(L"FD23B93D-A323-49BE-8645-6A93C45D9F26"), 666, 657},
        {MarkerCategory(), 0, -1},
    };
    return rows;
}

const CategoryRow* FindRow(const GUID& category) {
    for (const CategoryRow& row : Rows())
        if (row.guid == category) return &row;
    return nullptr;
}

// Trims '{' and '}' from both ends.
std::wstring TrimBraces(const std::wstring& name) {
    // The second loop stops at first, so a name of braces only gives an empty text: for "{}" both
    // bounds end at 2.
    size_t first = 0, last = name.size();
    while (first < last && (name[first] == L'{' || name[first] == L'}')) ++first;
    while (last > first && (name[last - 1] == L'{' || name[last - 1] == L'}')) --last;
    return name.substr(first, last - first);
}

}  // namespace

GUID TopCategory() {
    static const GUID guid = Parse(L"9909C0B1-108C-49DB-A5D3-EB35684903D6");
    return guid;
}

GUID MarkerCategory() {
    static const GUID guid = Parse(L"234BB181-1977-4DA8-A6A1-9861B5F4587C");
    return guid;
}

const std::vector<GUID>& FurtherCategories() {
    static const std::vector<GUID> list = [] {
        std::vector<GUID> out;
        for (const CategoryRow& row : Rows()) out.push_back(row.guid);
        return out;
    }();
    return list;
}

std::wstring CategoryKeyPath(const GUID& category) {
    return std::wstring(kProductKey) + L"\\Components\\{" + GuidToString(category) + L"}";
}

std::wstring GetComponentCategoryName(const GUID& category) {
    const CategoryRow* row = FindRow(category);
    return row && row->text ? LanguageText(row->text) : std::wstring();
}

int CategoryBitmap(const GUID& category) {
    const CategoryRow* row = FindRow(category);
    return row ? row->bitmap : -1;
}

int PanelCommandBitmap(int command) {
    switch (command) {
        case 32996:
            return 678;
        case 32997:
            return 679;
        case 32998:
            return 680;
        case 32999:
            return 681;
        case 33000:
            return 682;
        default:
            return static_cast<int>(kPanelObjectsBitmap);
    }
}

bool ReadCategoryClsids(const std::wstring& keyPath, std::vector<GUID>& clsids) {
    plat::RegKey key;
    if (key.Open(plat::HKEY_LOCAL_MACHINE, keyPath, plat::KEY_READ) != ERROR_SUCCESS) return false;
    // Cleared only once the key is open, which leaves the caller's list untouched on failure.
    clsids.clear();
    std::wstring name;
    // The index counts the key's values, not the class ids kept, so it moves on past skipped names
    // too. Any result other than ERROR_SUCCESS ends the loop.
    for (DWORD i = 0; key.EnumValue(i, name, nullptr, nullptr, 260) == ERROR_SUCCESS; ++i) {
        GUID clsid{};
        // A name that is no class id names nothing to place.
        if (GuidFromString(TrimBraces(name), &clsid) == RPC_S_OK) clsids.push_back(clsid);
    }
    return true;
}

std::wstring ComponentBitmapPath(const GUID& clsid) {
    std::wstring path = GetComponentServerPath(clsid);
    if (path.empty()) return path;
    const size_t slash = path.find_last_of(L"/\\");
    // A dot starts an extension only when it comes after the last slash. "C:\x\ctl.ocx" becomes
    // "C:\x\ctl.bmp", while "C:\a.b\ctl" keeps its folder's dot and becomes "C:\a.b\ctl.bmp".
    if (const size_t dot = path.rfind(L'.'); dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        path.erase(dot);
    return path + L".bmp";
}

}  // namespace comptb

void ComponentsToolbarContent::Reload(Images& images, const std::vector<BVComponentBarButton::MenuEntry>& panelObjects,
                                      const std::wstring& languageCode) {
    // Items and buttons hold indexes into the image list, so they are emptied together with the
    // pictures; one that outlived RemoveAll would show a wrong picture.
    m_buttons.clear();
    m_items.clear();
    images.RemoveAll();
    m_categories.clear();
    LoadTopCategory(images, languageCode);
    BuildCategoryMenus(images, panelObjects);
}

void ComponentsToolbarContent::LoadTopCategory(Images& images, const std::wstring& languageCode) {
    comptb::ReadCategoryClsids(comptb::CategoryKeyPath(comptb::TopCategory()), m_top);
    for (const GUID& clsid : m_top) {
        const int image = images.AddComponentPicture(clsid);
        // Only kNoPicture drops the component. The other failure, -1, keeps the item without a
        // picture.
        if (image == Images::kNoPicture) continue;
        BVComponentBarItem item;
        item.clsid = clsid;
        item.imageIndex = image;
        item.displayName = GetComponentDisplayName(clsid, languageCode);
        // Counted from the items kept, not from m_top, so commands have no gaps: if the second of
        // three class ids has no picture, the others get 32825 and 32826. Item 102 would get
        // 32926, one past kLastServedCommand.
        item.commandId = comptb::kFirstComponentCommand + static_cast<UINT>(m_items.size());
        m_items.push_back(std::move(item));
    }
    for (const GUID& category : comptb::FurtherCategories()) ReadCategory(category);
}

void ComponentsToolbarContent::ReadCategory(const GUID& category) {
    std::vector<GUID> clsids;
    if (!comptb::ReadCategoryClsids(comptb::CategoryKeyPath(category), clsids)) return;
    // A key that does not open or holds no class id gives no drop-down. The class ids need not
    // have items for the category to be listed.
    if (!clsids.empty()) m_categories.push_back(category);
    for (const GUID& clsid : clsids) AddItemCategory(clsid, category);
}

// Class ids without an item are ignored, so a component must be in the top category to appear in a
// drop-down. Only the first item with the class id gets the category.
void ComponentsToolbarContent::AddItemCategory(const GUID& clsid, const GUID& category) {
    for (BVComponentBarItem& item : m_items) {
        if (item.clsid != clsid) continue;
        item.categories.push_back(category);
        return;
    }
}

void ComponentsToolbarContent::BuildCategoryMenus(Images& images,
                                                  const std::vector<BVComponentBarButton::MenuEntry>& panelObjects) {
    using Button = BVComponentBarButton;
    // Hidden buttons register each panel command's picture for the drop-down's entries.
    for (const Button::MenuEntry& entry : panelObjects) {
        Button hidden;
        hidden.command = static_cast<int>(entry.command);
        hidden.image = images.AddResourcePicture(comptb::PanelCommandBitmap(static_cast<int>(entry.command)));
        hidden.text = entry.text;
        hidden.visible = false;
        m_buttons.push_back(std::move(hidden));
    }
    Button objects;
    objects.kind = Button::Kind::dropDown;
    objects.image = images.AddResourcePicture(comptb::PanelCommandBitmap(comptb::kNoCommand));
    objects.text = LanguageText(comptb::kPanelObjectsText);
    objects.showText = true;
    objects.menu = panelObjects;
    m_buttons.push_back(std::move(objects));
    Button separator;
    separator.kind = Button::Kind::separator;
    m_buttons.push_back(separator);

    for (const GUID& category : m_categories) {
        Button drop;
        drop.kind = Button::Kind::dropDown;
        drop.text = comptb::GetComponentCategoryName(category);
        const int bitmap = comptb::CategoryBitmap(category);
        drop.image = bitmap < 0 ? -1 : images.AddResourcePicture(bitmap);
        drop.showText = true;
        // Keeps the menu from being empty until a component's entry replaces it; a category that
        // gets no entry keeps the dummy.
        drop.menu.push_back({comptb::kDummyCommand, L"dummy"});
        m_buttons.push_back(std::move(drop));
    }

    for (const BVComponentBarItem& item : m_items) {
        Button button;
        button.command = static_cast<int>(item.commandId);
        button.image = item.imageIndex;
        button.text = item.displayName;
        const size_t index = m_buttons.size();
        m_buttons.push_back(std::move(button));
        // An item keeps its button when it is in no category, in the marker category or in one
        // without a name. An item only in named categories is hidden, while one in both the marker
        // and a named category can have its button and a menu entry.
        bool keepVisible = item.categories.empty();
        for (const GUID& category : item.categories) {
            const std::wstring name = comptb::GetComponentCategoryName(category);
            if (category == comptb::MarkerCategory() || name.empty()) {
                keepVisible = true;
                continue;
            }
            const int drop = FindButtonByText(name);
            // The search returns the first button with that text, which need not be a drop-down,
            // so the kind is checked before its menu is used.
            if (drop < 0 || m_buttons[static_cast<size_t>(drop)].kind != Button::Kind::dropDown) continue;
            std::vector<Button::MenuEntry>& menu = m_buttons[static_cast<size_t>(drop)].menu;
            menu.push_back({item.commandId, item.displayName});
            // Takes the dummy out once a real entry is in; for later entries there is nothing left
            // to remove.
            menu.erase(std::remove_if(menu.begin(), menu.end(),
                                      [](const Button::MenuEntry& e) { return e.command == comptb::kDummyCommand; }),
                       menu.end());
        }
        if (!keepVisible) m_buttons[index].visible = false;
    }
}

bool ComponentsToolbarContent::FindClsidByCommand(UINT id, GUID* clsid) const {
    for (const BVComponentBarItem& item : m_items) {
        if (item.commandId != id) continue;
        // A null clsid is allowed, for a caller that only asks whether the command belongs to an
        // item.
        if (clsid) *clsid = item.clsid;
        return true;
    }
    return false;
}

int ComponentsToolbarContent::FindButtonByText(const std::wstring& text) const {
    // Separators are passed over, since their empty text would otherwise match a search for an
    // empty text.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].kind != BVComponentBarButton::Kind::separator && m_buttons[i].text == text)
            return static_cast<int>(i);
    return -1;
}

std::wstring ComponentsToolbarContent::GetButtonTip(int index) const {
    if (index < 0 || index >= static_cast<int>(m_buttons.size())) return std::wstring();
    const BVComponentBarButton& button = m_buttons[static_cast<size_t>(index)];
    std::wstring tip =
        button.text + LanguageText(button.kind == BVComponentBarButton::Kind::dropDown ? comptb::kDropDownTipText
                                                                                       : comptb::kButtonTipText);
    // The cut applies to the joined text, so the added text is lost first: 75 characters plus 10
    // added ones keep only 4 of the added ones.
    if (tip.size() > comptb::kTipChars) tip.resize(comptb::kTipChars);
    return tip;
}
