#pragma once
// The variable browser's tree (DlgBrowseVar): the explorer's tool with the ports, globals and
// locals lists. Its variable nodes are wrapped so that, while the project runs, activating one
// picks it for the watch list; otherwise they act as in the explorer.
#include <cstdint>
#include <memory>
#include <string>

#include "document/ui/WatchDialogs.h"
#include "explorer/MacroTreeNode.h"
#include "explorer/ui/MacroTreeTool.h"

class DlgBrowseVarList;

class DlgBrowseVarNode : public MacroTreeNode_Host {
public:
    DlgBrowseVarNode(std::unique_ptr<MacroTreeNode> wrapped, DlgBrowseVarList& list);
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    // Its line as the variable kinds lay theirs out: headings expanded, at the top in bold.
    TreeItem AddToTree(TreeItem parent, TreeItem after, MacroTreePaths& paths, bool bold) override;
    // Watch mode: the variable goes to the dialog's picked names; a group, or browse mode:
    // the wrapped node's own action.
    bool OnDefaultAction() override;

private:
    DlgBrowseVarList& m_list;
};

class DlgBrowseVarList : public MacroTreeTool {
public:
    explicit DlgBrowseVarList(DlgBrowseVar& dialog);
    ~DlgBrowseVarList() override;
    DlgBrowseVar& GetDialog() const { return m_dialog; }
    std::unique_ptr<MacroTreeNode> WrapNode(std::unique_ptr<MacroTreeNode> node) override;

private:
    // The dialog's document; the macro of the active flowchart for the locals when the
    // dialog names none.
    class Source : public MacroTreeDocumentSource {
    public:
        explicit Source(DlgBrowseVar& dialog) : m_dialog(dialog) {}
        CBrevantoDoc* GetDocument() override { return m_dialog.GetDocument(); }
        BVFlowline* GetActiveMacro() override;

    private:
        DlgBrowseVar& m_dialog;
    };

    DlgBrowseVar& m_dialog;
    Source m_source;
};

// The tree for the dialog, in a panel that is a child of parent; null when it cannot be made.
std::unique_ptr<BrowseVarTree> MakeBrowseVarTree(DlgBrowseVar& dialog, wxWindow* parent);
// The tool of a tree MakeBrowseVarTree made (tests reach its views).
DlgBrowseVarList* GetBrowseVarList(BrowseVarTree* tree);
