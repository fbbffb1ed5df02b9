#include "model/BVConPtCmd.h"

#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/CodeBuffer.h"
#include "model/ModelHooks.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"

QV_IMPLEMENT_SERIAL(BVConPtCmd, BVCommand, 1)

namespace {

constexpr std::uint32_t kTextGoto = 239;
constexpr std::uint32_t kTextLabel = 240;
constexpr std::uint32_t kTextNoLabel = 446;

std::wstring LetterOf(int number) {
    return std::wstring(1, static_cast<wchar_t>(L'A' + number));
}

}  // namespace

int GetMaxConnectionPoints() {
    return BVFlowline::kMaxConnectionPoints;
}

std::wstring GetConnectionPointName(int number, const BVCommand* icon) {
    BVFlowline* macro = icon ? icon->GetTopFlowline() : nullptr;
    auto* label = macro ? dynamic_cast<BVConPtCmd*>(macro->FindLabel(number)) : nullptr;
    return label ? label->GetLabelText() : std::wstring();
}

BVConPtCmd::BVConPtCmd() : m_labelText(LetterOf(0)) {
    SetDescription(ModelText(kTextGoto));
}

BVConPtCmd::BVConPtCmd(bool isLabel, int number, BVFlowline* macro) : m_number(number), m_isLabel(isLabel) {
    SetDescription(ModelText(isLabel ? kTextLabel : kTextGoto));
    if (isLabel) {
        m_labelText = GetLetter();
    } else if (macro) {
        auto* label = dynamic_cast<BVConPtCmd*>(macro->GetTopFlowline()->FindLabel(number));
        if (label) m_labelText = label->GetLabelText();
    }
}

std::wstring BVConPtCmd::GetLetter() const {
    return LetterOf(m_number);
}

std::wstring BVConPtCmd::GetLabelName() const {
    return GetConnectionPointName(m_number, this);
}

void BVConPtCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_isLabel) << static_cast<LONG>(m_number) << m_labelText;
        return;
    }
    LONG isLabel = 0, number = 0;
    ar >> isLabel >> number;
    // The letter and the per-letter counts hold 26 labels.
    if (number < 0 || number >= BVFlowline::kMaxConnectionPoints)
        throw plat::ArchiveException(plat::ArchiveException::genericException);
    m_isLabel = isLabel != 0;
    m_number = number;
    if (plat::DocumentVersion() >= 22)
        ar >> m_labelText;
    else
        m_labelText = GetLetter();
}

std::wstring BVConPtCmd::GetIconText() const {
    const std::wstring text = m_isLabel ? L"[" + GetLetter() + L"]: " + m_labelText : GetLabelName();
    return L" " + text + L" ";
}

std::wstring BVConPtCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    if (!withDescription) return GetCode(0, {});
    return m_description + ModelText(m_isLabel ? kTextLabel : kTextGoto) + L": [" + GetLetter() + L"]: " +
           GetLabelName();
}

BVCommand* BVConPtCmd::FindTarget() const {
    BVFlowline* macro = GetTopFlowline();
    BVCommand* label = macro ? macro->FindLabel(m_number) : nullptr;
    return label && !label->IsDisabledInContext() ? label : nullptr;
}

bool BVConPtCmd::Compile(BVExecContext&, BVPICDevice*, BVProject*, std::wstring& error) {
    if (m_isLabel || IsDisabledInContext() || FindTarget()) return true;
    error = ModelText(kTextNoLabel);
    return false;
}

bool BVConPtCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int) {
    if (m_isLabel) return true;
    if (BVCommand* label = FindTarget()) context.JumpTo(label);
    context.GetCore().AddSteps(2);
    return true;
}

BVCommand* BVConPtCmd::FindLabel(int number) {
    return m_isLabel && m_number == number ? this : nullptr;
}

void BVConPtCmd::CountLabels(int (&counts)[26]) {
    if (m_isLabel && m_number >= 0 && m_number < 26) ++counts[m_number];
}

bool BVConPtCmd::HasGotoTo(const std::wstring& label) {
    return !m_isLabel && GetLetter() == label;
}

std::wstring BVConPtCmd::GetCode(int indent, const std::wstring& macroName) const {
    if (m_customCodeOn) return m_customCode;
    const std::wstring tabs = MakeTabs(indent);
    std::wstring text;
    AppendComment(text, tabs + L"//" + CommentLineText(m_description.str()) + L"\n", true);
    AppendComment(text,
                  tabs + L"//" + ModelText(m_isLabel ? kTextLabel : kTextGoto) + L": [" + GetLetter() + L"]: " +
                      CommentLineText(GetLabelName()) + L"\n",
                  false);
    if (m_isLabel)
        text += plat::Format(L"QVC_%s_%s:\n;\n", macroName, GetLetter());
    else
        text += tabs + plat::Format(L"goto QVC_%s_%s;\n", macroName, GetLetter());
    return text;
}

void BVConPtCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline* macro, int depth) {
    const std::wstring code = MakeAnsiSafe(GetCode(depth, macro ? macro->GetName() : std::wstring()));
    out.BeginSpan(this, 0, GetKind(), depth, 0);
    if (!m_isLabel && !IsDisabledInContext() && !FindTarget()) out.AddError(0, ModelText(kTextNoLabel), L"");
    out.Append(code);
    out.EndSpan();
    out.Append(L"\n");
}

bool BVConPtCmd::EditProperties(BVProject* document, bool, BVPoint) {
    BVIconDialogs* dialogs = GetIconDialogs();
    if (!dialogs) return false;
    BVIconDialogs::ConPtFields fields{m_description, m_comment, m_isLabel, m_number, m_labelText};
    if (!dialogs->EditConPt(document, *this, fields)) return false;
    SetDescription(fields.description);
    m_comment = fields.comment;
    if (fields.number >= 0 && fields.number < BVFlowline::kMaxConnectionPoints) m_number = fields.number;
    if (m_isLabel && fields.labelText != m_labelText) m_labelText = fields.labelText;
    return true;
}
