#pragma once
// The explorer's part in the icon dialogs: the list styles of their expression fields, the
// combos whose drop-down tree inserts a chosen name at the caret, and the embedded explorers.
#include <memory>

#include "editor/ui/dialogs/IconDialogFrame.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/ui/MacroTreeBrowse.h"

class ExplorerDialogBrowsers : public icondlg::IconDialogExplorer, public MacroTreeDocumentSource {
public:
    ExplorerDialogBrowsers();
    std::unique_ptr<BrowseStyle> MakeStyle(icondlg::BrowseList list, BVFlowline* macro) override;
    BrowseComboMaker& GetComboMaker() override { return m_maker; }
    wxWindow* CreateEmbedded(wxWindow* parent, int id, const wxRect& rect,
                             const std::vector<const BrowseStyle*>& styles, int current, BVFlowline* macro,
                             Owner* owner) override;
    CBrevantoDoc* GetDocument() override;
    BVFlowline* GetActiveMacro() override;

private:
    ExplorerBrowseComboMaker m_maker;
};
