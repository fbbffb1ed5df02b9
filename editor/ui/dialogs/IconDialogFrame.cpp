/*
 * Gives the icon dialogs their common behaviour: help requests, the comment pop-up, expression
 * fields with browse lists, and resizing with a remembered placement. The help handler and the
 * explorer are process-wide settings that the dialogs look up at each use, and without an explorer
 * the expression fields fall back to plain combos. For a resizable dialog MakeResizable comes
 * first, then RestorePlacement; OnSized shifts the controls by each change in client size, and
 * RunModal stores the final rectangle.
 */
#include "editor/ui/dialogs/IconDialogFrame.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "editor/IconDialogRules.h"
#include "model/BVCommand.h"
#include "model/BVProject.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "model/ui/CSyntaxGrid.h"
#include "platform/ui/WindowTools.h"
#include "support/ui/CChildDialog.h"
#include "support/ui/CMenuDDown.h"
#include "support/ui/KTPaneDialog.h"

namespace icondlg {

namespace {

// A static inside a function is built on first use, so the handler can be set or asked for even
// during static initialisation.
HelpHandler& Help() {
    static HelpHandler handler;
    return handler;
}

// Returns a reference to the pointer so that the setter can assign through it. The explorer is not
// owned here: whoever installs it must keep it alive or set null again.
IconDialogExplorer*& Explorer() {
    static IconDialogExplorer* explorer = nullptr;
    return explorer;
}

// The comment pop-up: one edit in which Ctrl+A selects all the text.
class CExtendedCommentDlg : public CChildDialog {
public:
    CExtendedCommentDlg() : CChildDialog(IconDialogFrame::kCommentTemplate) {
        // The key is taken only when the edit has the focus and Ctrl is the sole modifier. Every
        // other key has to be skipped, or it would never reach the controls.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
            auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(IconDialogFrame::kCommentEditId));
            if (edit && key.GetKeyCode() == 'A' && key.GetModifiers() == wxMOD_CONTROL &&
                wxWindow::FindFocus() == edit) {
                edit->SelectAll();
                return;
            }
            key.Skip();
        });
    }
};

// Gives template 190 its class wherever a pop-up asks for it.
class CWndMenuChildDlgComments : public CWndMenuChildDlg {
public:
    CChildDialog* Create(UINT templateId) override {
        // Null for any other template means that this factory has no class of its own for it.
        return templateId == IconDialogFrame::kCommentTemplate ? new CExtendedCommentDlg : nullptr;
    }
};

CWndMenuChildDlgComments g_commentFactory;

}  // namespace

void SetHelpHandler(HelpHandler handler) {
    Help() = std::move(handler);
}

bool HasHelpHandler() {
    return static_cast<bool>(Help());
}

void AskForHelp(int helpId) {
    // Calling an empty std::function throws, so without a handler the request is dropped.
    if (Help()) Help()(static_cast<unsigned long>(helpId), 15);
}

void SetIconDialogExplorer(IconDialogExplorer* explorer) {
    Explorer() = explorer;
}

IconDialogExplorer* GetIconDialogExplorer() {
    return Explorer();
}

bool IsButtonOn(wxWindow* button) {
    if (auto* radio = dynamic_cast<wxRadioButton*>(button)) return radio->GetValue();
    if (auto* check = dynamic_cast<wxCheckBox*>(button)) return check->GetValue();
    return false;
}

// A null window fails both casts and nothing happens, so the result of GetDlgItem can be passed
// straight in.
void SetButtonOn(wxWindow* button, bool on) {
    if (auto* radio = dynamic_cast<wxRadioButton*>(button)) radio->SetValue(on);
    if (auto* check = dynamic_cast<wxCheckBox*>(button)) check->SetValue(on);
}

IconDialogFrame::IconDialogFrame(UINT templateId, BVProject* document, BVCommand* icon, wxWindow* parent)
    : plat::ui::Dialog(templateId, parent), m_document(document), m_icon(icon) {
    // The Help button, the help event and a plain F1 all end in the virtual OnHelpAsked, so a
    // dialog changes its help in one place. F1 with a modifier is passed on.
    Commands().On(kHelpId, [this] { OnHelpAsked(); });
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { OnHelpAsked(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        if (key.GetKeyCode() == WXK_F1 && !key.HasAnyModifiers()) {
            OnHelpAsked();
            return;
        }
        key.Skip();
    });
}

IconDialogFrame::~IconDialogFrame() = default;

int IconDialogFrame::GetHelpContext() const {
    return HelpIdOf(static_cast<int>(GetTemplateId()));
}

int IconDialogFrame::RunModal() {
    const int result = DoModal();
    // The rectangle is kept after Cancel as well as OK, but only for a dialog that was given a
    // placement record and whose window still exists.
    if (m_placement && GetHandle()) {
        m_placement->rect = GetRect();
        m_placement->set = true;
    }
    return result;
}

BVFlowline* IconDialogFrame::GetMacro() const {
    if (!m_icon) return nullptr;
    BVFlowline* macro = m_document ? m_document->FindMacroOfCommand(m_icon) : nullptr;
    // The document's answer is preferred; the icon's own top flowline serves when there is no
    // document or it does not find the icon.
    return macro ? macro : m_icon->GetTopFlowline();
}

void IconDialogFrame::LimitDescription() {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kDescriptionId))) edit->SetMaxLength(64);
}

void IconDialogFrame::CreateCommentDropDown() {
    wxWindow* edit = GetDlgItem(kDescriptionId);
    // A second call does nothing, so there is at most one comment button.
    if (!edit || m_commentButton) return;
    auto* button = new CDlgDDown;
    if (!button->CreateNextTo(this, kCommentButtonId, wxCLIP_SIBLINGS | wxCLIP_CHILDREN, edit, kCommentTemplate,
                              nullptr, false)) {
        // Only a button that never got a window is deleted here.
        if (!button->GetHandle()) delete button;
        return;
    }
    // The link holds the address of m_comment, so the pop-up works on the same member that is
    // copied in and out.
    button->AddTextLink(&m_comment, kCommentEditId);
    m_commentButton = button;
}

std::vector<std::unique_ptr<BrowseStyle>> IconDialogFrame::MakeStyles(const std::vector<BrowseList>& lists) const {
    std::vector<std::unique_ptr<BrowseStyle>> styles;
    IconDialogExplorer* explorer = GetIconDialogExplorer();
    if (!explorer) return styles;
    for (BrowseList list : lists) {
        // Lists without a style are left out, so the result can be shorter than the request and
        // positions can shift.
        if (auto style = explorer->MakeStyle(list, GetMacro())) styles.push_back(std::move(style));
    }
    return styles;
}

std::vector<std::unique_ptr<BrowseStyle>> IconDialogFrame::MakeStandardStyles(bool allSix) const {
    std::vector<BrowseList> lists = {BrowseList::Ports, BrowseList::Globals, BrowseList::Locals};
    if (allSix)
        lists.insert(lists.end(), {BrowseList::Macros, BrowseList::NumericFunctions, BrowseList::StringFunctions});
    return MakeStyles(lists);
}

wxWindow* IconDialogFrame::CreateEmbeddedExplorer(int placeholderId, int id,
                                                  const std::vector<std::unique_ptr<BrowseStyle>>& lists,
                                                  BVFlowline* macro, IconDialogExplorer::Owner* owner) {
    wxWindow* placeholder = GetDlgItem(placeholderId);
    if (!placeholder) return nullptr;
    placeholder->Hide();
    IconDialogExplorer* explorer = GetIconDialogExplorer();
    if (!explorer) return nullptr;
    std::vector<const BrowseStyle*> given;
    for (const auto& s : lists) given.push_back(s.get());
    // The second list is shown first when there is one. For ports, globals and locals that is the
    // globals; if the ports have no style, it becomes the locals.
    return explorer->CreateEmbedded(this, id, placeholder->GetRect(), given, given.size() > 1 ? 1 : 0, macro, owner);
}

void IconDialogFrame::MoveEmbeddedExplorer(wxWindow* explorer, int dx, int dy) {
    if (!explorer) return;
    const wxRect r = explorer->GetRect();
    // Only the left edge and the height change: with dx 40 and dy 30, a window at x 300 of height
    // 200 ends at x 340 with height 230.
    explorer->SetSize(r.x + dx, r.y, r.width, r.height + dy);
}

CQVSyntaxCombobox* IconDialogFrame::CreateExpressionField(int placeholderId, bool allSix) {
    wxWindow* placeholder = GetDlgItem(placeholderId);
    if (!placeholder) return nullptr;
    if (IconDialogExplorer* explorer = GetIconDialogExplorer()) {
        const std::vector<std::unique_ptr<BrowseStyle>> styles = MakeStandardStyles(allSix);
        std::vector<const BrowseStyle*> given;
        for (const auto& s : styles) given.push_back(s.get());
        CQVSyntaxCombobox* combo = explorer->GetComboMaker().CreateBrowseCombo(
            this, placeholderId, plat::ui::PlaceholderRect(*placeholder), given, given.size() > 1 ? 1 : 0);
        if (combo) {
            plat::ui::TakePlaceholderPlace(*combo, *placeholder);
            // The combo carries the same id as the placeholder, which stays in the dialog but is
            // disabled so that it takes no input.
            placeholder->Disable();
            combo->Show();
            return combo;
        }
    }
    // Reached without an explorer and also when the explorer made no combo.
    auto* combo = new CQVSyntaxCombobox;
    if (!combo->CreateOver(this, placeholderId, true, placeholder)) {
        delete combo;
        return nullptr;
    }
    return combo;
}

CQVSyntaxCombobox* IconDialogFrame::CreateLineField(int placeholderId, bool allSix, const std::wstring& grammar,
                                                    const std::wstring& text, ValidatorList* validators, int record) {
    CQVSyntaxCombobox* field = CreateExpressionField(placeholderId, allSix);
    if (!field) return nullptr;
    if (CQVSyntaxControl* editor = field->GetEditor()) {
        editor->SetMarkErrors(true);
        editor->SetContext(grammar.c_str(), GetMacro());
        editor->SetSingleLine(true);
        if (validators) editor->SetValidator(validators, record);
    }
    // The text goes in last, once the editor has its grammar, macro, single-line mode and
    // validator.
    field->SetText(text);
    return field;
}

void IconDialogFrame::MakeResizable(int minWidthUnits, int minHeightUnits, std::vector<ResizeRule> rules,
                                    PlacementRecord* placement) {
    m_rules = std::move(rules);
    m_placement = placement;
    if (wxWindow* cancel = GetDlgItem(plat::ui::kIdCancel)) {
        const wxSize unit = cancel->GetSize();
        // With a Cancel button of 75 by 23 and units of 6 and 10, the minimum is 450 by 230.
        // Without a Cancel button no minimum is set.
        SetMinSize(wxSize(unit.x * minWidthUnits, unit.y * minHeightUnits));
    }
    // Later shifts are measured from this size, so the controls should be in their designed places
    // by now.
    m_lastClient = GetClientSize();
    m_layoutReady = true;
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        OnSized();
    });
}

void IconDialogFrame::RestorePlacement() {
    if (!m_placement || !m_placement->set) return;
    SetSize(m_placement->rect);
    // Lays the controls out at once; if the size event has already done so, the difference is zero
    // and this returns early.
    OnSized();
}

void IconDialogFrame::OnSized() {
    if (!m_layoutReady) return;
    const wxSize client = GetClientSize();
    const int dx = client.x - m_lastClient.x, dy = client.y - m_lastClient.y;
    if (dx == 0 && dy == 0) return;
    // ResizeChildControl takes the flags in the reverse of their order in ResizeRule, so keep the
    // two apart when adding a rule. Growing from 400 by 300 to 450 by 320 passes dx 50 and dy 20.
    for (const ResizeRule& rule : m_rules)
        ResizeChildControl(GetDlgItem(rule.id), rule.keepTop, rule.followY, rule.keepLeft, rule.followX, dx, dy);
    LayoutExtras(dx, dy);
    // Stored after the layout so that each change in size is applied once.
    m_lastClient = client;
    Refresh();
}

}  // namespace icondlg
