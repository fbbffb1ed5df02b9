#include "model/StringCalculation.h"

#include "platform/archive/Archive.h"

QV_IMPLEMENT_SERIAL(StringCalculation, plat::Object, 1)

void StringCalculation::GetAssignmentText(std::wstring& out) const {
    const std::wstring& target = m_target.GetText();
    out = target.empty() || target == L"0" ? m_expression : target + L"=" + m_expression;
}

void StringCalculation::Serialize(plat::Archive& ar) {
    if (ar.IsStoring())
        ar << m_expression;
    else
        ar >> m_expression;
    m_target.Serialize(ar);
}
