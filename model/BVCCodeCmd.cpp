#include "model/BVCCodeCmd.h"

#include "model/CodeBuffer.h"
#include "model/ModelHooks.h"
#include "model/ValidatorData.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"
#include "support/TextUtilities.h"

QV_IMPLEMENT_SERIAL(BVCCodeCmd, BVCommand, 1)
QV_IMPLEMENT_SERIAL(BVCommentCmd, BVCommand, 1)

namespace {

constexpr std::uint32_t kTextCCode = 230;
constexpr std::uint32_t kTextEnterCode = 287;
constexpr std::uint32_t kTextEnterComment = 292;
constexpr std::uint32_t kTextComment = 309;

// Files before version 35 kept the text after the base record.
void ReadOldText(plat::Archive& ar, CompactText& text) {
    if (ar.IsLoading() && plat::DocumentVersion() < 35) text = ar.ReadString();
}

}  // namespace

// --- C code icon -------------------------------------------------------------------------

BVCCodeCmd::BVCCodeCmd() {
    m_customCode = L"/*\n  " + ModelText(kTextEnterCode) + L"\n*/\n";
    SetDescription(ModelText(kTextCCode));
}

void BVCCodeCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    ReadOldText(ar, m_customCode);
}

std::wstring BVCCodeCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    if (!withDescription) return GetCode(0, {});
    return (m_description.empty() ? ModelText(kTextCCode) : m_description.str()) + L":\n\n" + m_customCode;
}

std::wstring BVCCodeCmd::GetCode(int indent, const std::wstring&) const {
    if (m_customCodeOn) return m_customCode;
    const std::wstring tabs = MakeTabs(indent);
    std::wstring text;
    AppendComment(text, tabs + L"//" + CommentLineText(m_description.str()) + L"\n", true);
    AppendComment(text, tabs + L"//" + ModelText(kTextCCode) + L":\n", false);
    return text + IndentedCode(m_customCode + L"\n", indent);
}

bool BVCCodeCmd::GetSearchTexts(ValidatorList& list) {
    BVCommand::GetSearchTexts(list);
    ValidatorData record(this);
    record.Reset();
    record.text = m_customCode;
    list.Add(record);
    return true;
}

bool BVCCodeCmd::SetSearchTexts(ValidatorList& list) {
    BVCommand::SetSearchTexts(list);
    ValidatorData record;
    if (list.GetNext(record) && record.checkRequested) m_customCode = record.text;
    return true;
}

bool BVCCodeCmd::EditProperties(BVProject* document, bool, BVPoint) {
    std::wstring code = m_customCode;
    if (EditInCCodeDialog(document, false, code) != CCodeEdit::ok) return false;
    m_customCode = code;
    return true;
}

void BVCCodeCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline* macro, int depth) {
    WriteCodeSpan(out, GetCode(depth, {}), kKindCCode, depth);
}

// --- Comment icon ---------------------------------------------------------------------------

BVCommentCmd::BVCommentCmd() {
    m_comment = ModelText(kTextEnterComment);
    SetDefaultAnnotationX(12);
    SetDescription(std::wstring());
}

void BVCommentCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    ReadOldText(ar, m_comment);
}

std::wstring BVCommentCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    if (!withDescription) return GetCode(0, {});
    return (m_description.empty() ? ModelText(kTextComment) : m_description.str()) + L":\n\n" + m_comment;
}

std::wstring BVCommentCmd::GetCode(int indent, const std::wstring&) const {
    if (m_customCodeOn) return m_customCode;
    std::wstring text = MakeTabs(indent) + L"//" + ModelText(kTextComment) + L":\n";
    std::vector<std::wstring> lines;
    SplitString(m_comment.str(), L"\n", lines);
    for (const std::wstring& line : lines) text += IndentedCode(L"//" + CommentLineText(line), indent) + L"\n";
    return text;
}

bool BVCommentCmd::EditProperties(BVProject* document, bool, BVPoint) {
    BVIconDialogs* dialogs = GetIconDialogs();
    if (!dialogs) return false;
    std::wstring comment = ToCrLf(m_comment);
    if (!dialogs->EditComment(document, *this, comment)) return false;
    m_comment = FromCrLf(comment);
    return true;
}

void BVCommentCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline*, int depth) {
    WriteCodeSpan(out, GetCode(depth, {}), kKindComment, depth);
}
