#pragma once
// The calculation icon's dialog: a description, a comment and any number of assignment lines
// in an expression editor, with the explorer's lists beside it (a chosen name is inserted at
// the caret). Resizable; its placement is kept during the run.
#include <string>
#include <vector>

#include "editor/ui/dialogs/IconDialogFrame.h"

class Calculation;

namespace icondlg {

class DlgEditCalculation : public IconDialogFrame, public IconDialogExplorer::Owner {
public:
    static constexpr int kTemplate = 134;
    static constexpr int kLabelId = 1085;
    static constexpr int kTextId = 1084;
    static constexpr int kExplorerPlaceholderId = 1083;
    static constexpr int kExplorerId = 4641;
    static constexpr int kEditorId = 1504;

    DlgEditCalculation(BVProject* document, BVCommand* icon, std::vector<Calculation*>& list, wxWindow* parent);
    ~DlgEditCalculation() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    bool OnNodeChosen(const std::wstring& reference, bool isGroup) override;
    void OnListsRebuilt() override;

    CQVSyntaxControl* GetEditor() const { return m_editorCreated ? m_editor : nullptr; }
    wxWindow* GetExplorer() const { return m_explorer; }
    // The text the lines are read from (the editor's when it exists).
    std::wstring GetLinesText() const;

    static PlacementRecord& Placement();

protected:
    void LayoutExtras(int dx, int dy) override;

private:
    void SelectText(int start, int length);

    std::vector<Calculation*>& m_list;
    CQVSyntaxControl* m_editor;
    bool m_editorCreated = false;
    wxWindow* m_explorer = nullptr;
};

}  // namespace icondlg
