/*
 * Lets the user pick a variable from an explorer tree that drops down from a button, and puts a
 * reference to it into a syntax editor. The button owns the popup with the tree and is the tree's
 * owner for commands, so a default action on a variable arrives in OnTreeCommand. From there the
 * reference goes to the sink, which MacroTree_Combo sets to its own InsertReference.
 * ExplorerBrowseComboMaker builds such combos for grid cells.
 */
#include "explorer/ui/MacroTreeBrowse.h"

#include <wx/display.h>

#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreeNode_Variable.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "model/VarManager.h"
#include "model/ui/CQVSyntaxControl.h"

// --- MacroTree_Popup

void MacroTree_Popup::CreateContent(const wxRect& client) {
    // The banner is switched off before the tool is created, so the first layout already leaves it
    // out.
    m_tool.ShowBanner(false);
    m_tool.Create(this, kToolId, true);
    m_tool.Layout(client);
}

void MacroTree_Popup::LayoutContent(const wxRect& client) {
    m_tool.Layout(client);
}

void MacroTree_Popup::OnShown() {
    // Rebuilt at each showing, so the tree reflects the document as it is now.
    m_tool.RebuildCurrentView();
    m_tool.FocusCurrentView();
}

// --- MacroTree_DDownPopup

MacroTree_DDownPopup::MacroTree_DDownPopup() : m_popup(new MacroTree_Popup) {}

MacroTree_DDownPopup::~MacroTree_DDownPopup() {
    // The tool is cut off from its owner first, so it holds no pointer to this half-destroyed
    // button while the popup is deleted.
    m_popup->GetTool().SetOwner(nullptr);
    // At once: a popup left for later deletion would outlive the button it belongs to.
    delete m_popup;
}

bool MacroTree_DDownPopup::CreatePopup() {
    if (!m_popup->Recreate(this, kPopupCommand, true)) return false;
    // A window that lies on no display gives wxNOT_FOUND, which is not a valid index, so display 0
    // is used instead.
    wxRect area =
        wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND ? 0u
                                                                : static_cast<unsigned>(wxDisplay::GetFromWindow(this)))
            .GetClientArea();
    m_popup->SetMinSize(128, 256);
    // The size is capped by the display's usable area: a height of 400 there gives a popup of 400
    // instead of 448.
    m_popup->SetSize(std::min(256, area.width), std::min(448, area.height));
    m_popup->GetTool().SetOwner(this);
    return true;
}

void MacroTree_DDownPopup::ShowDropDown(wxWindow*, int, int) {
    // The arguments are ignored and the popup goes under the button's left edge. A button at (100,
    // 200) that is 20 high puts it at (100, 220).
    const wxRect button = GetScreenRect();
    m_popup->ShowAt(wxPoint(button.x, button.y + button.height));
}

bool MacroTree_DDownPopup::OnTreeCommand(const MacroTreeCommand& command) {
    // False leaves the command unhandled. That covers other commands, a missing node, group nodes
    // and, below, nodes that do not wrap a variable.
    if (command.command != MacroTreeView::kDefaultAction || !command.node || command.node->IsGroup()) return false;
    auto* variable = dynamic_cast<MacroTreeNode_Variable*>(command.node->GetInner());
    if (!variable) return false;
    CBrevantoDoc* document = GetTool().GetDocument();
    // Stays an empty function when there is no document to ask about string variables.
    std::function<bool(const std::wstring&)> isString;
    if (document)
        isString = [document](const std::wstring& name) { return document->GetVarManager().IsStringVar(name); };
    const MacroTreeReference reference = MakeMacroTreeReference(variable->GetReference(), isString);
    // A sink takes the place of OnMenuItem, so the reference is delivered once, before the popup
    // closes.
    if (m_sink)
        m_sink(command.nodeIndex, reference);
    else
        OnMenuItem(command.nodeIndex, reference);
    m_popup->Close(CWndMenu::kResultOk);
    return true;
}

// --- MacroTree_Combo

MacroTree_Combo::MacroTree_Combo() : m_dropDown(new MacroTree_DDownPopup) {
    m_dropDown->SetReferenceSink(
        [this](int index, const MacroTreeReference& reference) { InsertReference(index, reference); });
}

MacroTree_Combo::~MacroTree_Combo() {
    // The combo owns the drop-down until a window has been created with it. Deleting it after that
    // would free it twice.
    if (!m_handedOver) delete m_dropDown;
}

// A failed creation leaves ownership with this object. After a success the popup can be built,
// since the button it hangs on now exists.
void MacroTree_Combo::Finish(bool created) {
    if (!created) return;
    m_handedOver = true;
    m_dropDown->CreatePopup();
}

bool MacroTree_Combo::Create(wxWindow* parent, int id, bool visible, wxWindow* placeholder) {
    const bool created = CQVSyntaxCombobox::CreateOver(parent, id, visible, placeholder, nullptr, m_dropDown);
    Finish(created);
    return created;
}

bool MacroTree_Combo::CreateInGrid(wxWindow* parent, int id, bool visible, const wxRect& rect) {
    const bool created = CQVSyntaxCombobox::Create(parent, id, visible, rect, nullptr, m_dropDown);
    Finish(created);
    return created;
}

int MacroTree_Combo::AddStyle(const MacroTreeStyle& style, bool makeCurrent) {
    return GetTool().AddStyle(style, makeCurrent);
}

void MacroTree_Combo::InsertReference(int, const MacroTreeReference& reference) {
    CQVSyntaxControl* editor = GetEditor();
    if (!editor) return;
    // Read before the replacement, because replacing the selection moves it.
    const long start = editor->GetSelectionStart();
    editor->ReplaceSelection(wxString(reference.shortText));
    const std::wstring before = reference.shortText.substr(0, MacroTreeReferenceCaret(reference.shortText));
    // The editor counts positions in UTF-8 bytes, not characters. With the selection at 10 and
    // "ä(" before the caret, two characters take three bytes and the caret goes to 13.
    const long caret = start + static_cast<long>(wxString(before).utf8_str().length());
    editor->SetSelection(caret, caret);
    editor->SetFocus();
}

// --- ExplorerBrowseComboMaker

CQVSyntaxCombobox* ExplorerBrowseComboMaker::CreateBrowseCombo(wxWindow* parent, int id, const wxRect& rect,
                                                               const std::vector<const BrowseStyle*>& styles,
                                                               int current) {
    auto* combo = new MacroTree_Combo;
    combo->GetTool().SetDocumentSource(m_source);
    // The index counts skipped styles of other types too, so it still matches current. If style 0
    // is skipped and current is 1, style 1 is made current.
    for (size_t i = 0; i < styles.size(); ++i)
        if (auto* style = dynamic_cast<const ExplorerBrowseStyle*>(styles[i]))
            combo->AddStyle(style->GetStyle(), static_cast<int>(i) == current);
    // The combo is created hidden. On failure it is deleted here and the caller gets null.
    if (!combo->CreateInGrid(parent, id, false, rect)) {
        delete combo;
        return nullptr;
    }
    return combo;
}
