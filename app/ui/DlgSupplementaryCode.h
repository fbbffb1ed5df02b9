#pragma once
// The supplementary C code of the project options: a block of definitions and a block of
// functions, edited with C colouring, and both copied to the clipboard as one C fragment.
#include <string>

#include "platform/ui/Dialog.h"

class CSyntaxControl;

class DlgSupplementaryCode : public plat::ui::Dialog {
public:
    explicit DlgSupplementaryCode(wxWindow* owner);
    ~DlgSupplementaryCode() override;

    // The two blocks (lines end in CR LF); set before running, read after OK.
    std::wstring definitions;
    std::wstring functions;

    bool OnInitDialog() override;
    void OnOK() override;
    void CopyToClipboard();

    // What the clipboard receives for the two blocks under their headings.
    static std::wstring ClipboardText(const std::wstring& definitionsHeading, const std::wstring& definitions,
                                      const std::wstring& functionsHeading, const std::wstring& functions);
    CSyntaxControl* GetEditor(int block) const { return m_editors[block]; }

private:
    void CopyEditorsToEditBoxes();

    CSyntaxControl* m_editors[2];
    bool m_created[2] = {false, false};
    bool m_setUp = false;
};
