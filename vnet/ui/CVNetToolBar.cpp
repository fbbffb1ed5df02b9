/*
 * Builds a text toolbar from two sources: items stored by AddItem and a comma-separated list of
 * members. Stored items reach the screen only through Rebuild, which discards the present tools
 * and creates all of them again. Button texts and tooltips are then read back from the tools
 * themselves, with the command number choosing the hint.
 */
#include "vnet/ui/CVNetToolBar.h"

#include "platform/ui/Commands.h"
#include "support/LanguageText.h"

namespace {

constexpr size_t kToolTipChars = 79;

// Zero means that the command has no hint, and GetToolTipText then returns an empty text. All
// member commands share one hint.
UINT HintOf(UINT command) {
    if (command == 33029) return 670;
    if (command == 33030) return 671;
    if (command == 33032) return 672;
    if (command >= CVNetToolBar::kFirstMemberCommand && command <= CVNetToolBar::kLastMemberCommand) return 673;
    return 0;
}

}  // namespace

CVNetToolBar::~CVNetToolBar() {
    RemoveAllItems();
}

bool CVNetToolBar::Create(wxWindow* parent, int id) {
    return wxAuiToolBar::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                                wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND);
}

void CVNetToolBar::AddItem(const std::wstring& text, UINT command) {
    VBarItem item;
    item.text = text;
    item.command = command;
    m_items.push_back(std::move(item));
}

// Forgets the stored items but leaves the tools on the bar until the next Rebuild.
void CVNetToolBar::RemoveAllItems() {
    m_items.clear();
}

bool CVNetToolBar::Rebuild(const std::wstring& memberList) {
    ClearTools();
    for (const VBarItem& item : m_items) AddTool(plat::ui::WxIdOf(item.command), wxString(item.text), wxNullBitmap);
    AddSeparator();
    UINT command = kFirstMemberCommand;
    size_t pos = 0;
    // Empty names are skipped without using up a command: "A,,B" gives A 33100 and B 33101.
    while (pos < memberList.size()) {
        const size_t comma = memberList.find(L',', pos);
        const size_t end = comma == std::wstring::npos ? memberList.size() : comma;
        // The range holds 101 commands, 33100 to 33200; names beyond that get no button.
        if (end > pos && command <= kLastMemberCommand)
            AddTool(plat::ui::WxIdOf(command++), wxString(memberList.substr(pos, end - pos)), wxNullBitmap);
        pos = end + 1;
    }
    // Tooltips come after all tools exist because GetToolTipText looks up each label by tool
    // index.
    for (size_t i = 0; i < GetToolCount(); ++i) {
        wxAuiToolBarItem* tool = FindToolByIndex(static_cast<int>(i));
        if (tool && tool->GetKind() != wxITEM_SEPARATOR)
            tool->SetShortHelp(wxString(GetToolTipText(static_cast<int>(i))));
    }
    // Realize must follow the changes to the tools, as it computes their layout; the parent then
    // adapts to the bar's new size.
    Realize();
    if (GetParent()) GetParent()->Layout();
    return !memberList.empty();
}

// The const_cast is needed because FindToolByIndex is not a const method; the tool is only read
// here.
std::wstring CVNetToolBar::GetButtonText(UINT command) const {
    for (size_t i = 0; i < GetToolCount(); ++i) {
        const wxAuiToolBarItem* tool = const_cast<CVNetToolBar*>(this)->FindToolByIndex(static_cast<int>(i));
        if (tool && tool->GetKind() != wxITEM_SEPARATOR && plat::ui::CommandOf(tool->GetId()) == command)
            return tool->GetLabel().ToStdWstring();
    }
    return {};
}

std::wstring CVNetToolBar::GetToolTipText(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= GetToolCount()) return {};
    const wxAuiToolBarItem* tool = const_cast<CVNetToolBar*>(this)->FindToolByIndex(index);
    if (!tool || tool->GetKind() == wxITEM_SEPARATOR) return {};
    const UINT hint = HintOf(plat::ui::CommandOf(tool->GetId()));
    if (!hint) return {};
    std::wstring text = tool->GetLabel().ToStdWstring() + LoadNumberedText(hint);
    // The limit covers label and hint together: a label of 70 characters with a hint of 20 loses
    // the last 11.
    if (text.size() > kToolTipChars) text.resize(kToolTipChars);
    return text;
}
