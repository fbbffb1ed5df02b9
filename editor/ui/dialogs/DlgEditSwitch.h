#pragma once
// The switch icon's dialog: the switch expression and up to ten ticked cases with their values.
// The caller copies in the expression, the case values, which case branches hold icons and the
// case count; after OK it rebuilds the branches from the ticks and values.
#include <array>
#include <string>

#include "editor/SwitchDialogRules.h"
#include "editor/ui/dialogs/IconDialogFrame.h"
#include "model/Calculation.h"
#include "model/ValidatorData.h"

namespace icondlg {

class DlgEditSwitch : public IconDialogFrame {
public:
    static constexpr int kTemplate = 195;
    static constexpr int kExpressionId = 1401;
    static constexpr int kFirstValueId = 1410;
    static constexpr int kFirstCheckId = 1430;

    DlgEditSwitch(BVProject* document, BVCommand* icon, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    Calculation m_expression;
    std::array<Calculation, kSwitchCases> m_values;
    CaseFlags m_hasIcons{};
    CaseFlags m_ticked{};
    int m_caseCount = 1;

    CQVSyntaxCombobox* GetExpressionField() const { return m_expressionField; }
    CQVSyntaxCombobox* GetValueField(int i) const { return m_valueFields[static_cast<size_t>(i)]; }

private:
    void UpdateCases();
    void BuildValidators();
    bool Check();
    void FlashExpression();
    std::wstring TextOf(CQVSyntaxCombobox* field, const Calculation& fallback) const;

    CQVSyntaxCombobox* m_expressionField = nullptr;
    std::array<CQVSyntaxCombobox*, kSwitchCases> m_valueFields{};
    ValidatorList m_validators;
};

}  // namespace icondlg
