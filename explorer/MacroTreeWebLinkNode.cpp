/*
 * Answers a web-link node's menu, commands, info tip and banner, with the group heading and a
 * single link taking separate branches. The numbers 65 and 4 given to the menu items are the ones
 * OnCommand handles.
 */
#include "explorer/MacroTreeMenu.h"
#include "explorer/MacroTreeProgram.h"
#include "explorer/MacroTreeView.h"
#include "explorer/MacroTreeWebLinks.h"
#include "support/LanguageText.h"

bool MacroTreeNode_WebLink::BuildMenu(MacroTreeMenu& menu) {
    if (!IsGroup()) return false;
    menu.AddItem(LoadNumberedText(33032), 65, 2);
    // The flag was fixed when the heading was built, so this item stays until a rebuild makes a
    // new heading.
    if (!m_catalogue) menu.AddItem(LoadNumberedText(33632), 4, 2);
    return true;
}

// Answers true for every command, also for an unknown number or a link that fails the prefix test.
bool MacroTreeNode_WebLink::OnCommand(int command) {
    MacroTreeProgram& program = GetMacroTreeProgram();
    switch (command) {
        case 0:
        case 1:
            // Only web addresses, written exactly so.
            if (!IsGroup() && (m_link.compare(0, 7, L"http://") == 0 || m_link.compare(0, 8, L"https://") == 0))
                program.OpenAddress(m_link);
            break;
        case 4:
            if (program.ShowOptions(2) && m_context.view) m_context.view->Rebuild(false);
            break;
        case 65:
            if (program.HasMainWindow()) program.RequestCatalogue();
            break;
        default:
            break;
    }
    return true;
}

std::wstring MacroTreeNode_WebLink::GetInfoTip() {
    if (IsGroup()) return m_tip;
    return GetName() + L"\r\n" + m_link;
}

void MacroTreeNode_WebLink::GetBannerText(std::wstring& labels, std::wstring& values) {
    if (IsGroup()) {
        values = m_tip;
        return;
    }
    labels = LoadNumberedText(390);
    values = GetName() + L"\n" + m_link;
}
