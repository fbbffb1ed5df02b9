#pragma once
// The dialogs of one expression field: the decision (a condition and the branch swap) and
// the delay (a length and its unit). The caller sets the working expression and the
// validator template; OK checks the text against the template, parses it and hands it back.
#include <string>

#include "editor/ui/dialogs/IconDialogFrame.h"
#include "model/Calculation.h"
#include "model/ValidatorData.h"

namespace icondlg {

class ExpressionFieldDialog : public IconDialogFrame {
public:
    using IconDialogFrame::IconDialogFrame;

    Calculation m_calculation;
    ValidatorData m_validatorTemplate;

    CQVSyntaxCombobox* GetField() const { return m_field; }
    const ValidatorList& GetValidators() const { return m_validators; }

protected:
    // Creates the field's editor over the placeholder with its checks and text (with the
    // explorer's six lists, or its ports, globals and locals only).
    void SetUpField(int placeholderId, bool trim, bool allSix = true);
    void BuildValidators();
    // The checks, then the parse into the working expression; false keeps the dialog open.
    bool CheckAndParse(bool force);

private:
    std::wstring FieldText() const;

    CQVSyntaxCombobox* m_field = nullptr;
    ValidatorList m_validators;
    bool m_trim = false;
};

class DlgEditDecision : public ExpressionFieldDialog {
public:
    static constexpr int kTemplate = 133;
    static constexpr int kConditionId = 1119;
    static constexpr int kSwapId = 1088;

    DlgEditDecision(BVProject* document, BVCommand* icon, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    int m_swap = 0;
};

class DlgEditDelay : public ExpressionFieldDialog {
public:
    static constexpr int kTemplate = 135;
    static constexpr int kLengthId = 1024;
    static constexpr int kMicrosecondsId = 1482;
    static constexpr int kMillisecondsId = 1020;
    static constexpr int kSecondsId = 1021;

    DlgEditDelay(BVProject* document, BVCommand* icon, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    int m_unit = 1;

private:
    bool m_initialised = false;
};

}  // namespace icondlg
