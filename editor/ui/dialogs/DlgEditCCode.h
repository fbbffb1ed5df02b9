#pragma once
// The C code dialog (a C code icon's code, or any icon's customised code) and the comment
// icon's dialog.
#include <string>

#include "editor/ui/dialogs/IconDialogFrame.h"

class CSyntaxControl;

namespace icondlg {

class DlgEditCCode : public IconDialogFrame, public IconDialogExplorer::Owner {
public:
    static constexpr int kTemplate = 132;
    static constexpr int kCodeId = 1010;
    static constexpr int kRemoveId = 1137;
    static constexpr int kExplorerPlaceholderId = 1083;
    static constexpr int kExplorerId = 4641;
    static constexpr int kEditorId = 1504;

    DlgEditCCode(BVProject* document, BVCommand* icon, wxWindow* parent);
    ~DlgEditCCode() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    bool OnNodeChosen(const std::wstring&, bool) override { return false; }
    void OnListsRebuilt() override;
    std::wstring DragText(const std::wstring& reference, bool isGroup) override;

    CSyntaxControl* GetEditor() const { return m_editorCreated ? m_editor : nullptr; }

    // The code with "\r\n" line ends.
    std::wstring m_code;
    // Set before the dialog runs for customised code; afterwards whether 1137 closed it.
    bool m_customised = false;

    static PlacementRecord& Placement();

protected:
    void LayoutExtras(int dx, int dy) override;

private:
    CSyntaxControl* m_editor;
    bool m_editorCreated = false;
    wxWindow* m_explorer = nullptr;
};

class DlgEditComment : public IconDialogFrame {
public:
    static constexpr int kTemplate = 187;

    DlgEditComment(BVProject* document, BVCommand* icon, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;
};

}  // namespace icondlg
