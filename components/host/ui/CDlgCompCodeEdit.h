#pragma once
// The C code of one record of a component's customised code in a syntax-colouring editor:
// tracks whether the code was changed and whether it still differs from the code file's
// version, which the restore button gives back. It knows nothing of the store: the opener
// fills the fields, runs it and reads them back after OK.
#include <string>

#include "platform/ui/Dialog.h"

class CSyntaxControl;

class CDlgCompCodeEdit : public plat::ui::Dialog {
public:
    static constexpr UINT kTemplate = 464;
    static constexpr int kEditorId = 1520;

    explicit CDlgCompCodeEdit(wxWindow* parent);
    ~CDlgCompCodeEdit() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnRestore();

    // Filled by the opener; the code with "\r\n" line ends.
    std::wstring m_name, m_prototype, m_code, m_codeFile;
    bool m_fromCodeFile = false;
    bool m_customised = false;
    // Set by any edit and by a restore.
    bool m_changed = false;

    CSyntaxControl* GetEditor() const { return m_editorCreated ? m_editor : nullptr; }

private:
    void OnTextChanged();
    void EnableRestore(bool enable);

    CSyntaxControl* m_editor = nullptr;
    bool m_editorCreated = false;
};
