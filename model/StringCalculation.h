#pragma once
// One line of a string calculation icon in its old stored form: a target operand and an
// expression, which the icon joins into one assignment when an old file is read.
#include <string>

#include "model/BVOperand.h"
#include "platform/archive/Object.h"

class StringCalculation : public plat::Object {
    QV_DECLARE_SERIAL(StringCalculation)
public:
    StringCalculation() = default;

    BVOperand& GetTarget() { return m_target; }
    const BVOperand& GetTarget() const { return m_target; }
    const std::wstring& GetExpression() const { return m_expression; }
    void SetExpression(const std::wstring& text) { m_expression = text; }

    // "target=expression", or the expression alone for an empty or "0" target.
    void GetAssignmentText(std::wstring& out) const;

    // The expression text, then the target in its own form.
    void Serialize(plat::Archive& ar) override;

private:
    BVOperand m_target;
    std::wstring m_expression;
};
