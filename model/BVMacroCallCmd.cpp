/*
 * Keeps a macro call as separate parts (component, macro, arguments, return target) and joins them
 * into one call expression. BuildCallText does the joining: UpdateCall puts its full form into
 * m_call, which Compile compiles and Execute then runs, while GetCode translates a freshly built
 * copy to C. m_call is derived, so it has to be rebuilt after a part changes; it is not stored,
 * and reading an archive rebuilds it. A component call the generator no longer supports is skipped
 * by Compile and Execute and becomes a comment in the C code.
 */
#include "model/BVMacroCallCmd.h"

#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CodeBuffer.h"
#include "model/IconSupport.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"

QV_IMPLEMENT_SERIAL(BVMacroCallCmd, BVCommand, 1)

namespace {

constexpr std::uint32_t kTextCallMacro = 236;
constexpr std::uint32_t kTextComponentMacro = 311;
constexpr std::uint32_t kTextNoMacro = 410;
constexpr std::uint32_t kTextUnsupported = 623;
// Upper limit for the argument count read from an archive; a larger one throws before any argument
// is read.
constexpr std::uint32_t kMaxArguments = 1024;

}  // namespace

BVMacroCallCmd::BVMacroCallCmd() = default;

BVMacroCallCmd::BVMacroCallCmd(bool isComponentCall) : m_isComponentCall(isComponentCall) {
    SetDescription(ModelText(isComponentCall ? kTextComponentMacro : kTextCallMacro));
}

BVMacroCallCmd::~BVMacroCallCmd() = default;

// A target text of "0" means no target, the same as an empty one.
bool BVMacroCallCmd::HasReturnTarget() const {
    const std::wstring& t = m_returnTarget.GetText();
    return !t.empty() && t != L"0";
}

// Replaces the whole argument list and rebuilds m_call. Both names become macro, so a differing
// display name has to be set afterwards.
void BVMacroCallCmd::SetCall(const std::wstring& macro, const std::vector<std::wstring>& arguments,
                             const std::wstring& target) {
    m_macroName = m_displayName = macro;
    m_arguments.clear();
    for (const std::wstring& a : arguments) {
        auto operand = std::make_unique<BVOperand>();
        operand->SetText(a);
        m_arguments.push_back(std::move(operand));
    }
    m_returnTarget.SetText(target == L"0" ? std::wstring() : target);
    UpdateCall();
}

std::vector<std::wstring> BVMacroCallCmd::GetArgumentTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& a : m_arguments) texts.push_back(a->GetText());
    return texts;
}

// With target x, component LCD(0), macro PrintNumber and arguments a and 3, the full form is
// x=LCD0::PrintNumber(a, 3); without the component it is x=PrintNumber(a, 3).
std::wstring BVMacroCallCmd::BuildCallText(bool withComponent, bool useDisplayName) const {
    std::wstring text;
    if (HasReturnTarget()) text += m_returnTarget.GetText() + L"=";
    if (m_isComponentCall && !m_componentName.empty() && withComponent)
        text += StripParentheses(m_componentName) + L"::";
    text += useDisplayName ? m_displayName : m_macroName;
    // Parentheses and arguments depend on m_macroName even when the display name is shown, so a
    // call without a macro has neither.
    if (!m_macroName.empty()) {
        text += L"(";
        for (size_t i = 0; i < m_arguments.size(); ++i) {
            if (i > 0) text += L", ";
            text += m_arguments[i]->GetText();
        }
        text += L")";
    }
    return text;
}

void BVMacroCallCmd::UpdateCall() {
    m_call.SetText(BuildCallText(true, false), L"@call");
}

// --- Archive -------------------------------------------------------------------------------------

void BVMacroCallCmd::Serialize(plat::Archive& ar) {
    BVCommand::Serialize(ar);
    if (ar.IsStoring()) {
        // Storing also empties a "0" target in the icon itself, so that files hold one form of no
        // target.
        if (m_returnTarget.GetText() == L"0") m_returnTarget.SetText({});
        ar << m_macroName << static_cast<LONG>(m_isComponentCall ? 1 : 0) << m_componentName;
        ar.WriteCount(m_arguments.size());
        for (const auto& a : m_arguments) ar.WriteObject(a.get());
        m_returnTarget.Serialize(ar);
        ar.WriteCount(m_parameterTypes.size());
        for (BYTE b : m_parameterTypes) ar << b;
        return;
    }
    LONG component = 0;
    ar >> m_macroName >> component >> m_componentName;
    m_isComponentCall = component != 0;
    m_arguments.clear();
    const DWORD count = ar.ReadCount();
    if (count > kMaxArguments) throw plat::ArchiveException(plat::ArchiveException::genericException);
    for (DWORD i = 0; i < count; ++i) m_arguments.emplace_back(ar.ReadOwnedObject<BVOperand>());
    m_returnTarget.Serialize(ar);
    if (m_returnTarget.GetText() == L"0") m_returnTarget.SetText({});
    m_parameterTypes.clear();
    // Documents before version 15 have no type list; reading a count there would consume the data
    // that follows.
    if (plat::DocumentVersion() >= 15) {
        const DWORD types = ar.ReadCount();
        for (DWORD i = 0; i < types; ++i) {
            BYTE b = 0;
            ar >> b;
            m_parameterTypes.push_back(b);
        }
    }
    // The return type is not stored: it stays -1 until the component's macro is looked up again.
    m_returnType = -1;
    // A component call's display name and old names are settled once the icon sits in its
    // document (FixupAfterLoad); a program macro is shown by its own name.
    m_displayName = m_macroName;
    UpdateCall();
}

// Needs the icon in its document, which it reaches through the top flowline. In documents up to
// version 31, a program macro's name that only the second, looser lookup finds is replaced by the
// found macro's own name; if neither finds it, the name stays.
void BVMacroCallCmd::FixupAfterLoad() {
    if (m_isComponentCall) {
        ConvertComponentCall();
        return;
    }
    if (plat::DocumentVersion() > 31) return;
    BVFlowline* top = GetTopFlowline();
    BVProject* document = top ? top->GetDocument() : nullptr;
    if (!document || document->FindMacro(m_macroName, true)) return;
    if (BVFlowline* macro = document->FindMacro(m_macroName, false)) {
        m_macroName = macro->GetName();
        UpdateCall();
    }
}

// --- Texts --------------------------------------------------------------------------------------

std::wstring BVMacroCallCmd::GetIconText() const {
    const std::wstring label = m_isComponentCall ? m_componentName : ModelText(kTextCallMacro);
    return label + L"\n" + GetSummaryText();
}

std::wstring BVMacroCallCmd::GetDetailsText(bool withDescription, const BVHitInfo*) const {
    if (withDescription) {
        const std::wstring d = m_description.empty()
                                   ? ModelText(m_isComponentCall ? kTextComponentMacro : kTextCallMacro)
                                   : m_description.str();
        std::wstring text = d + L":\n\n";
        if (!(m_isComponentCall && m_componentName.empty())) text += GetSummaryText();
        return text;
    }
    return GetCode(0, {});
}

// --- Simulation -------------------------------------------------------------------------------------

bool BVMacroCallCmd::Compile(BVExecContext&, BVPICDevice*, BVProject*, std::wstring& error) {
    // SetComponentName changes its part without touching m_call, so the text is rebuilt before
    // compiling.
    UpdateCall();
    // A call the generator no longer supports reaches no control: it runs as an empty call.
    if (IsUnsupportedComponentCall()) return true;
    if (m_call.CompileForCommand(this) != 0) {
        error = m_call.GetErrorText();
        return false;
    }
    return true;
}

bool BVMacroCallCmd::Execute(BVExecContext& context, BVPICDevice*, BVProject*, int) {
    // The same test as in Compile, which left this call uncompiled.
    if (IsUnsupportedComponentCall()) return true;
    context.ExecuteCalculation(this, m_call);
    return true;
}

// Checks the return target first, then the arguments in order, each in a temporary Calculation so
// that m_call stays as it is. The first failure sets icon and text and returns its code; on 0 both
// are left alone.
int BVMacroCallCmd::FindExpressionError(BVCommand*& icon, std::wstring& text) {
    std::vector<std::wstring> texts;
    if (HasReturnTarget()) texts.push_back(m_returnTarget.GetText());
    for (const auto& a : m_arguments) texts.push_back(a->GetText());
    for (const std::wstring& t : texts) {
        Calculation check;
        if (const int code = check.ParseForCommand(t, L"@exp", this, true); code != 0) {
            icon = this;
            text = check.GetErrorText();
            return code;
        }
    }
    return 0;
}

// --- C code ----------------------------------------------------------------------------------------

std::wstring BVMacroCallCmd::GetCode(int indent, const std::wstring&) const {
    // Custom code is returned as it stands, without indentation or description comments.
    if (m_customCodeOn) return m_customCode;
    const std::wstring t = MakeTabs(indent);
    const std::wstring label = ModelText(m_isComponentCall ? kTextComponentMacro : kTextCallMacro);
    const std::wstring summary = m_isComponentCall && m_componentName.empty() ? std::wstring() : GetSummaryText();
    std::wstring text;
    AppendComment(text, t + L"//" + CommentLineText(m_description.str()) + L"\n", true);
    AppendComment(text, t + L"//" + label + L": " + CommentLineText(summary) + L"\n", false);
    std::wstring statement;
    const bool unsupported = IsUnsupportedComponentCall();
    // A missing macro is tested first, so it is what gets reported even for an unsupported
    // component.
    if (m_macroName.empty()) {
        statement = L"//" + ModelText(kTextNoMacro) + L"\n";
    } else if (unsupported) {
        statement = L"//" + ModelText(kTextUnsupported) + L"\n";
    } else {
        // Built afresh because m_call may lag behind the parts and this const method cannot update
        // it.
        Calculation call;
        call.SetText(BuildCallText(true, false), L"@call");
        statement = call.GetCCode(GetTopFlowline()) + L";\n";
    }
    // Only the statement is indented here; the comment lines above already carry their tabs.
    IndentCodeText(statement, indent);
    return text + statement;
}

void BVMacroCallCmd::WriteCode(BVPICDevice*, CodeBuffer& out, BVFlowline* macro, int depth) {
    WriteCodeSpan(out, GetCode(depth, macro ? macro->GetName() : std::wstring()), GetKind(), depth);
}

bool BVMacroCallCmd::EditProperties(BVProject* document, bool isNew, BVPoint) {
    const bool ok = EditIconProperties(document, *this, m_isComponentCall ? 311 : 138, isNew);
    // Runs whatever the dialog returned, so m_call matches the parts in either case.
    UpdateCall();
    return ok;
}
