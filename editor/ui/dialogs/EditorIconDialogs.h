#pragma once
// The icon property dialogs as the flowchart model asks for them: each edit copies the icon's
// settings into its dialog and, on OK only, back into the icon.
#include "model/ModelHooks.h"

namespace icondlg {

class EditorIconDialogs : public BVIconDialogs {
public:
    bool EditCCode(BVProject* document, BVCommand& icon, CCodeFields& fields) override;
    bool EditComment(BVProject* document, BVCommand& icon, std::wstring& comment) override;
    bool EditConPt(BVProject* document, BVCommand& icon, ConPtFields& fields) override;
    bool EditCalculation(BVProject* document, BVCommand& icon, std::vector<Calculation*>& list,
                         std::wstring& description, std::wstring& comment) override;
    bool EditCurrentMacro(BVProject* document) override;
    bool EditIcon(BVProject* document, BVCommand& icon, int dialogTemplate, bool isNew) override;

    // Whether EditIcon has a dialog for the template.
    static bool HasIconDialog(int dialogTemplate);
};

}  // namespace icondlg
