#pragma once
// The macro call icon's dialog: the called macro picked from the program's macros (or made
// new), one argument expression per parameter in a grid and the variable that takes the
// return value. Resizable; its placement is not kept.
#include <functional>
#include <string>
#include <vector>

#include "editor/ui/dialogs/IconDialogFrame.h"
#include "editor/ui/dialogs/MacroArgumentGrid.h"
#include "model/ValidatorData.h"

class wxListBox;

namespace icondlg {

class DlgEditMacro : public IconDialogFrame {
public:
    static constexpr int kTemplate = 138;
    static constexpr int kReturnId = 1134;
    static constexpr int kReturnLabelId = 1133;
    static constexpr int kOkOpenId = 1109;
    static constexpr int kParameterLabelId = 1123;
    static constexpr int kLabelId = 1122;
    static constexpr int kGridId = 1125;
    static constexpr int kListId = 1008;

    DlgEditMacro(BVProject* document, BVCommand* icon, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    // In and out: the called macro, the return target and the argument texts.
    std::wstring m_macroName;
    std::wstring m_returnText;
    std::vector<std::wstring> m_arguments;
    // Set when "OK and open" closed the dialog.
    bool m_openMacro = false;
    // Makes a new macro through the new-macro dialog; its name, empty when none was made.
    std::function<std::wstring()> m_newMacro;

    // True when the document has a macro of exactly that name returning a string.
    static bool MacroReturnsString(BVProject* document, const std::wstring& name);

    CSyntaxGrid* GetGrid() const { return m_grid.Get(); }
    CQVSyntaxCombobox* GetReturnField() const { return m_returnField; }
    wxListBox* GetList() const;

protected:
    void LayoutExtras(int dx, int dy) override;

private:
    void FillMacroList();
    void FillGrid(bool first);
    void OnMacroChosen();
    void BuildValidators();
    bool Check();
    void OnNewMacro();
    BVFlowline* SelectedMacro() const;

    CQVSyntaxCombobox* m_returnField = nullptr;
    MacroArgumentGrid m_grid;
    ValidatorList m_validators;
    std::wstring m_returnLabel;
    bool m_initialised = false;
};

}  // namespace icondlg
