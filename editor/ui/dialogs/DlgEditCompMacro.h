#pragma once
// The component macro call icon's dialog: a placed component, one of the macros its control
// offers or the functions added to it, an argument per parameter in a grid and the target of
// the return value. It can be made taller but not wider.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/MacroCallDialogRules.h"
#include "editor/ui/dialogs/IconDialogFrame.h"
#include "editor/ui/dialogs/MacroArgumentGrid.h"
#include "model/ValidatorData.h"

class BVComponent;
class CBrevantoDoc;
class wxListBox;

namespace icondlg {

class DlgEditCompMacro : public IconDialogFrame {
public:
    static constexpr int kTemplate = 311;
    static constexpr int kReturnId = 1134;
    static constexpr int kReturnLabelId = 1133;
    static constexpr int kParameterLabelId = 1123;
    static constexpr int kGridId = 1125;
    static constexpr int kMacroListId = 1009;
    static constexpr int kComponentListId = 1006;

    DlgEditCompMacro(BVProject* document, BVCommand* icon, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    // In and out.
    std::wstring m_macroName, m_displayName, m_componentName, m_returnText;
    std::vector<std::wstring> m_arguments;
    // Out: the chosen macro's parameter types and return type (type numbers).
    std::vector<std::uint8_t> m_parameterTypes;
    std::int32_t m_returnType = -2;

    CSyntaxGrid* GetGrid() const { return m_grid.Get(); }
    CQVSyntaxCombobox* GetReturnField() const { return m_returnField; }
    wxListBox* GetMacroList() const;
    wxListBox* GetComponentList() const;

protected:
    void LayoutExtras(int dx, int dy) override;
    // The chosen component's help page, at the chosen macro; the dialog's help without one.
    void OnHelpAsked() override;

private:
    CBrevantoDoc* Document() const;
    BVComponent* ChosenComponent() const;
    const ComponentMacroEntry* ChosenMacro() const;
    void FillComponentList();
    void FillMacroList();
    void FillParameters();
    std::vector<GridParameter> GridParameters() const;
    bool ChosenMacroReturns();
    void FillGrid(bool buildColumns);
    void BuildValidators();
    void UpdateDisplay();
    void OnMacroChanged();
    bool Check();

    CQVSyntaxCombobox* m_returnField = nullptr;
    MacroArgumentGrid m_grid;
    ValidatorList m_validators;
    std::wstring m_returnLabel;
    bool m_initialised = false;
    // The chosen component's macros, parallel to the macro list, and its added functions.
    std::vector<ComponentMacroEntry> m_entries;
    std::vector<ComponentFunctionInfo> m_functions;
    std::vector<bool> m_isFunction;
    // The chosen macro's parameters.
    std::vector<std::wstring> m_parameterNames;
};

}  // namespace icondlg
