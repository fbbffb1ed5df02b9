/*
 * Turns the component buttons that ComponentsToolbarContent works out into the tools of a dockable
 * wxAui bar. Reload hands the bar itself to m_content as the store for its pictures, and Fill then
 * makes a tool of each visible button, finding its picture by index in m_pictures. m_toolButtons
 * leads from a tool id back to the content button, and the drop-down, overflow and update handlers
 * look a tool up there before acting. Fill rewrites that map, so content indices and drop-down ids
 * must not be kept across a Reload. Menus are built afresh for each popup.
 */
#include "components/host/ui/BVComponentsToolbar.h"

#include <wx/aui/framemanager.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <filesystem>
#include <memory>

#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"

namespace {

constexpr int kPictureSize = 24;

// An invalid image comes back as it is, because Rescale needs pixel data to work on.
wxImage Sized(wxImage image) {
    if (image.IsOk() && (image.GetWidth() != kPictureSize || image.GetHeight() != kPictureSize))
        image.Rescale(kPictureSize, kPictureSize, wxIMAGE_QUALITY_HIGH);
    return image;
}

// A negative number must be stopped before the cast, which would turn -1 into a huge resource id.
// That case and an absent module both give an invalid image, which callers detect with IsOk.
wxImage ResourceImage(int bitmap) {
    auto module = plat::ui::GetResourceModule();
    return module && bitmap >= 0 ? module->LoadImage(static_cast<UINT>(bitmap)) : wxImage();
}

}  // namespace

bool BVComponentsToolbar::Create(wxWindow* parent, const std::wstring& languageCode, bool fill) {
    if (!wxAuiToolBar::Create(
            parent, kWindowId, wxDefaultPosition, wxDefaultSize,
            wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER | wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_OVERFLOW))
        return false;
    // Stored before Reload runs, which passes it on to the content.
    m_languageCode = languageCode;
    SetName(wxString(LanguageText(comptb::kToolbarTitleText)));
    SetToolBitmapSize(wxSize(kPictureSize, kPictureSize));
    Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &BVComponentsToolbar::OnDropDown, this);
    Bind(wxEVT_AUITOOLBAR_OVERFLOW_CLICK, &BVComponentsToolbar::OnOverflow, this);
    Bind(wxEVT_UPDATE_UI, &BVComponentsToolbar::OnUpdateTool, this);
    if (fill) Reload();
    return true;
}

void BVComponentsToolbar::Reload() {
    std::vector<BVComponentBarButton::MenuEntry> panelObjects;
    if (auto module = plat::ui::GetResourceModule()) {
        // The menu bar only carries the entries of its first menu. Their ids and texts are copied
        // into panelObjects, so the bar, which is owned here, can be deleted at once.
        if (wxMenuBar* bar = module->LoadMenuBar(comptb::kPanelObjectsMenu)) {
            if (bar->GetMenuCount() > 0) {
                for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems()) {
                    if (item->IsSeparator()) continue;
                    panelObjects.push_back(
                        {plat::ui::CommandOf(item->GetId()), plat::FromUtf8(item->GetItemLabelText().utf8_string())});
                }
            }
            delete bar;
        }
    }
    // The content comes first, since Fill reads the buttons and picture indices it holds. Without
    // a resource module panelObjects is empty and the rebuild still goes ahead.
    m_content.Reload(*this, panelObjects, m_languageCode);
    Fill();
}

// Returns the position of the new picture in m_pictures: the first gets 0, the third gets 2. An
// invalid image adds nothing and gives -1, which GetPicture answers with an invalid bitmap.
int BVComponentsToolbar::AddPicture(wxImage image) {
    if (!image.IsOk()) return -1;
    image = Sized(image);
    // A picture with no transparency of its own has its light grey pixels (192, 192, 192) treated
    // as transparent.
    if (!image.HasAlpha() && !image.HasMask()) image.SetMaskColour(192, 192, 192);
    m_pictures.emplace_back(image);
    return static_cast<int>(m_pictures.size()) - 1;
}

int BVComponentsToolbar::AddComponentPicture(const GUID& clsid) {
    wxImage image;
    const std::wstring path = comptb::ComponentBitmapPath(clsid);
    std::error_code ec;
    // With the error code argument a path that cannot be examined counts as no file instead of
    // throwing.
    if (!path.empty() && std::filesystem::is_regular_file(plat::ToUtf8(path), ec)) {
        // Silences the wx error messages for a picture that cannot be read; the fallback bitmap
        // takes over below.
        wxLogNull quiet;
        image.LoadFile(wxString(path), wxBITMAP_TYPE_ANY);
    }
    if (!image.IsOk()) image = ResourceImage(static_cast<int>(comptb::kFallbackBitmap));
    if (!image.IsOk()) return kNoPicture;
    return AddPicture(image);
}

int BVComponentsToolbar::AddResourcePicture(int bitmap) {
    return AddPicture(ResourceImage(bitmap));
}

wxBitmap BVComponentsToolbar::GetPicture(int image) const {
    return image >= 0 && image < static_cast<int>(m_pictures.size()) ? m_pictures[static_cast<size_t>(image)]
                                                                     : wxBitmap();
}

void BVComponentsToolbar::Fill() {
    ClearTools();
    m_toolButtons.clear();
    const auto& buttons = m_content.GetButtons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        const BVComponentBarButton& b = buttons[i];
        // Hidden buttons only lend their pictures to the drop-down entries.
        if (!b.visible) continue;
        const wxString tip(m_content.GetButtonTip(static_cast<int>(i)));
        switch (b.kind) {
            case BVComponentBarButton::Kind::separator:
                AddSeparator();
                break;
            case BVComponentBarButton::Kind::dropDown: {
                // A drop-down has no command of its own, so each Fill gives it a fresh id.
                const int id = wxWindow::NewControlId();
                wxBitmap picture = GetPicture(b.image);
                // A bitmap of the full size holds the place of a missing picture.
                if (!picture.IsOk()) picture = wxBitmap(kPictureSize, kPictureSize);
                AddTool(id, wxString(b.text), picture, tip);
                SetToolDropDown(id, true);
                m_toolButtons[id] = static_cast<int>(i);
                break;
            }
            case BVComponentBarButton::Kind::command: {
                // The tool carries the id of its command, so a click travels to the parent as that
                // command and needs no handler here.
                const int id = plat::ui::WxIdOf(static_cast<UINT>(b.command));
                wxBitmap picture = GetPicture(b.image);
                if (!picture.IsOk()) picture = wxBitmap(kPictureSize, kPictureSize);
                AddTool(id, wxString(), picture, tip);
                m_toolButtons[id] = static_cast<int>(i);
                break;
            }
        }
    }
    // The bar measures and lays out its tools here, so this must follow the last tool added.
    Realize();
}

// Searches the map by value, since it is keyed by tool id. Hidden buttons and separators were
// never entered in it and so give null.
wxAuiToolBarItem* BVComponentsToolbar::GetToolOfButton(int index) {
    for (const auto& [id, button] : m_toolButtons)
        if (button == index) return FindTool(id);
    return nullptr;
}

wxMenu* BVComponentsToolbar::MakeDropDownMenu(int index) const {
    const auto& buttons = m_content.GetButtons();
    if (index < 0 || index >= static_cast<int>(buttons.size())) return nullptr;
    const BVComponentBarButton& b = buttons[static_cast<size_t>(index)];
    if (b.kind != BVComponentBarButton::Kind::dropDown) return nullptr;
    auto* menu = new wxMenu;
    for (const BVComponentBarButton::MenuEntry& entry : b.menu) {
        auto* item = new wxMenuItem(menu, plat::ui::WxIdOf(entry.command), wxString(entry.text));
        // The picture each command's button registered.
        for (const BVComponentBarButton& other : buttons) {
            if (other.kind != BVComponentBarButton::Kind::command || other.command != static_cast<int>(entry.command))
                continue;
            if (wxBitmap picture = GetPicture(other.image); picture.IsOk()) item->SetBitmap(picture);
            // The first button with this command settles the matter, even when it has no picture.
            break;
        }
        // The bitmap is set before the item is appended and the item is disabled afterwards,
        // because some wx ports ignore or refuse these calls in the other order.
        menu->Append(item);
        if (IsUnservedItem(static_cast<int>(entry.command))) item->Enable(false);
    }
    return menu;
}

wxMenu* BVComponentsToolbar::MakeOverflowMenu() {
    auto menu = std::make_unique<wxMenu>();
    for (size_t i = 0; i < GetToolCount(); ++i) {
        if (GetToolFitsByIndex(static_cast<int>(i))) continue;
        wxAuiToolBarItem* tool = FindToolByIndex(static_cast<int>(i));
        auto it = tool ? m_toolButtons.find(tool->GetId()) : m_toolButtons.end();
        // Separators are not in the map and are left out of the menu.
        if (it == m_toolButtons.end()) continue;
        const BVComponentBarButton& b = m_content.GetButtons()[static_cast<size_t>(it->second)];
        wxMenuItem* item = nullptr;
        if (b.kind == BVComponentBarButton::Kind::dropDown) {
            wxMenu* entries = MakeDropDownMenu(it->second);
            if (!entries) continue;
            item = new wxMenuItem(menu.get(), wxID_ANY, tool->GetLabel(), wxString(), wxITEM_NORMAL, entries);
        } else {
            // Fill gives command tools an empty label, so the tip serves as the menu text. The
            // tool's own id makes the entry send the same command as the tool.
            item = new wxMenuItem(menu.get(), tool->GetId(), tool->GetShortHelp());
        }
        if (const wxBitmap picture = GetPicture(b.image); picture.IsOk()) item->SetBitmap(picture);
        menu->Append(item);
        if (b.kind == BVComponentBarButton::Kind::command && IsUnservedItem(b.command)) item->Enable(false);
    }
    // When nothing was added the unique_ptr frees the empty menu and the caller gets null.
    return menu->GetMenuItemCount() > 0 ? menu.release() : nullptr;
}

void BVComponentsToolbar::OnOverflow(wxAuiToolBarEvent&) {
    std::unique_ptr<wxMenu> menu(MakeOverflowMenu());
    if (!menu) return;
    const wxRect rect = GetOverflowRect();
    // PopupMenu returns once the menu has closed, so the chevron is drawn pressed for just that
    // time and the menu can be freed afterwards.
    m_overflowState = wxAUI_BUTTON_STATE_PRESSED;
    Refresh(false);
    PopupMenu(menu.get(), rect.GetBottomLeft());
    m_overflowState = 0;
    Refresh(false);
}

// True for a command that the content knows as a component's but IsServedCommand turns down. A
// negative command is refused first, as the cast would make it a large positive one.
bool BVComponentsToolbar::IsUnservedItem(int command) const {
    return command >= 0 && m_content.FindClsidByCommand(static_cast<UINT>(command), nullptr) &&
           !ComponentsToolbarContent::IsServedCommand(static_cast<UINT>(command));
}

void BVComponentsToolbar::OnDropDown(wxAuiToolBarEvent& event) {
    auto it = m_toolButtons.find(event.GetId());
    if (it == m_toolButtons.end()) return;
    std::unique_ptr<wxMenu> menu(MakeDropDownMenu(it->second));
    if (!menu) return;
    // Keeps the tool highlighted while its menu is open.
    SetToolSticky(event.GetId(), true);
    const wxRect rect = GetToolRect(event.GetId());
    PopupMenu(menu.get(), rect.GetBottomLeft());
    SetToolSticky(event.GetId(), false);
}

void BVComponentsToolbar::OnUpdateTool(wxUpdateUIEvent& event) {
    auto it = m_toolButtons.find(event.GetId());
    if (it != m_toolButtons.end()) {
        const BVComponentBarButton& b = m_content.GetButtons()[static_cast<size_t>(it->second)];
        if (b.kind == BVComponentBarButton::Kind::dropDown) {
            // This id was made up in Fill and stands for no command, so the bar answers for it
            // itself.
            event.Enable(true);
            return;
        }
        // An item past the commands the frame serves stays disabled.
        if (b.kind == BVComponentBarButton::Kind::command && IsUnservedItem(b.command)) {
            event.Enable(false);
            return;
        }
    }
    // Served commands and ids outside the map are left to the next handler, such as one in the
    // parent.
    event.Skip();
}
