// A macro as one C function of the generated program, and the walks over a flowline's
// icons that code generation and the target chip use.
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CNames.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/VarManager.h"
#include "model/VarUsage.h"
#include "platform/text/Text.h"
#include "support/TextUtilities.h"

namespace {

// Turns a macro into one C function and passes jobs such as target checks on to its icons.
// WriteFunction writes the description, the prototype, the locals and the closing brace under
// spans of the start icon, and WriteBody between them lets the icons write their code in list
// order. Names reach C through MemberCName while a parse scope is open. GetPrototype and WriteBody
// depend on each other: a string parameter arrives under a name with P in front, and the body
// copies it into an array of the plain name.
constexpr std::uint32_t kTextLocals = 402;

// The C name of a macro member: the "@lval" translation of "macro.name".
std::wstring MemberCName(Calculation& scratch, const std::wstring& qualified, BVFlowline* macro) {
    scratch.SetText(qualified, L"@lval");
    return scratch.GetCCode(macro);
}

}  // namespace

void BVFlowline::AttachToIcon(BVCommand* icon) {
    // Unlinking comes first, so the flowline leaves its former parent's child list before it
    // enters the icon's.
    link.Unlink();
    if (icon) link.InsertAfter(&icon->link, nullptr);
}

// One running number is handed by reference from icon to icon, so the order of the list decides
// the numbering.
void BVFlowline::NumberLoopCounters(int& next) {
    for (BVCommand* icon : Commands()) icon->NumberLoopCounters(next);
}

void BVFlowline::DeclareLoopCounters(std::wstring& text) {
    for (BVCommand* icon : Commands()) icon->DeclareLoopCounters(text);
}

void BVFlowline::WriteInterruptHandlers(std::wstring& text) {
    for (BVCommand* icon : Commands()) icon->WriteInterruptHandler(text);
}

bool BVFlowline::CheckTarget(BVPICDevice* chip, BVCommand*& icon) {
    for (BVCommand* c : Commands()) {
        // The failing call sets icon itself, possibly to one inside a branch. Stopping at once
        // keeps that answer from being overwritten.
        if (!c->CheckTarget(chip, icon)) return false;
    }
    return true;
}

bool BVFlowline::FindTargetMismatch(BVPICDevice* chip, const VarManager& variables, BVCommand*& icon) {
    icon = nullptr;
    std::wstring after, missing;
    // Bounded by the set's size: each round moves past one more register of the set.
    for (size_t round = 0; round <= variables.GetCount(); ++round) {
        // A true result means no further register is missing. The search starts from an empty
        // name, and each round continues after the register just handled.
        if (variables.FindNextMissingChipVariable(chip, after, missing)) break;
        // A register is used as a variable ("$PORTD") or through the port syntax.
        const UsageFilter filter{kUsageVariable | kUsagePort};
        // For "$PORTD" the bare name is "PORTD". The listed form is tried first, and the bare one
        // only when it finds no icon.
        const std::wstring bare = !missing.empty() && missing[0] == L'$' ? missing.substr(1) : missing;
        BVCommand* user = FindUsage(missing, filter);
        if (!user && bare != missing) user = FindUsage(bare, filter);
        // A register that the chip lacks counts as a mismatch only when an icon uses it; otherwise
        // the loop goes on to the next one.
        if (user) {
            icon = user;
            return false;
        }
        after = missing;
    }
    return CheckTarget(chip, icon);
}

void BVFlowline::AdaptToTarget(BVPICDevice* chip) {
    // This walks a separate list from GetCommands, so it does not rely on the links staying as
    // they are while icons adapt.
    for (BVCommand* c : GetCommands()) c->AdaptToTarget(chip);
}

// --- The function ------------------------------------------------------------------------------

void BVFlowline::GetPrototype(std::wstring& text) {
    const int returnType = GetReturnType();
    text = GetCTypeName(returnType == VAR_STRING ? VAR_NONE : returnType, true) + L" ";
    text += L"QVM_" + m_name + L"(";
    // A string result is not returned by value: the function gets the type name of VAR_NONE, and
    // the caller passes the result buffer and its size as the first two parameters.
    if (returnType == VAR_STRING) {
        text += GetCTypeName(VAR_STRING, true) + L" QVR_RETVAL, " + GetCTypeName(VAR_BYTE, true) + L" " +
                GetCStringSizeName(QualifyReturnName(m_name));
        if (m_paramCount > 0) text += L", ";
    }
    Calculation scratch;
    for (int i = 0; i < m_paramCount; ++i) {
        const Variable& p = ReadSlotsView().params[static_cast<size_t>(i)];
        if (i > 0) text += L", ";
        text += GetCTypeName(p.GetType(), true) + L" ";
        // The name alone: a subscript at the array's size would be out of range.
        std::wstring c = MemberCName(scratch, QualifyVarName(p.GetName(false), m_name), this);
        // Only the name before the bracket is kept, so "N[S]" becomes "PN". The plain N stays free
        // for the local copy that WriteBody declares.
        if (p.GetType() == VAR_STRING) {
            const size_t bracket = c.find(L'[');
            if (bracket != std::wstring::npos && bracket > 0) c.erase(bracket);
            c = L"P" + c;
        }
        text += c;
    }
    text += L")";
}

void BVFlowline::WriteLocalDeclarations(std::wstring& text) {
    // Pass 0 writes the constants and pass 1 the rest, each in slot order: a variable A followed
    // by a constant B comes out as B, then A.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_localCount; ++i) {
            const Variable& v = ReadSlotsView().locals[static_cast<size_t>(i)];
            if (v.IsConstant() != (pass == 0)) continue;
            if (v.GetType() == VAR_STRING) text += L"\t" + v.GetSizeDefine();
            text += L"\t" + v.GetCDeclaration();
        }
    }
    text += L"\n";
}

void BVFlowline::WriteBody(BVPICDevice* chip, CodeBuffer& out, int depth, int marker) {
    const std::wstring tabs = MakeTabs(depth);
    BVProject* document = GetDocument();
    const bool top = IsMacro();
    BeginParseScope(document);
    // The destructor closes the parse scope on every way out, an exception included.
    struct End {
        ~End() { EndParseScope(); }
    } end;
    Calculation scratch;
    if (top) {
        for (int i = 0; i < m_paramCount; ++i) {
            const Variable& p = ReadSlotsView().params[static_cast<size_t>(i)];
            if (p.GetType() != VAR_STRING) continue;
            const std::wstring x = plat::MakeUpper(QualifyVarName(p.GetName(false), m_name));
            const std::wstring n = StripArrayIndex(MemberCName(scratch, x, this));
            const std::wstring s = p.GetSizeName();
            // For a C name N and size name S this declares N[S] and fills it from PN, so the icons
            // work on a local copy of the argument.
            out.Append(tabs + p.GetSizeDefine() + L"\t" + GetCTypeName(VAR_BYTE, false) + L" " + n + L"[" + s +
                       L"];\n" + L"\tQVI_CONCATENATE(P" + n + L"," + s + L",\"\",0," + n + L"," + s + L");\n");
        }
        const int type = GetReturnType();
        // A string result already has QVR_RETVAL as a parameter, so it needs neither this variable
        // nor the return statement at the end.
        if (type != VAR_NONE && type != VAR_STRING)
            out.Append(tabs + GetCTypeName(type, false) + L" " + MemberCName(scratch, QualifyReturnName(m_name), this) +
                       L";\n\n");
    }
    if (marker >= 0) out.Append(tabs + plat::Format(L"ICD_PUSH(%d);\n\n", marker));
    const bool icd = document && document->IsInCircuitDebugging();
    BVFlowline* macro = GetTopFlowline();
    for (BVCommand* icon : Commands()) {
        const bool disabled = icon->GetFlag(kFlagDisabled, 0);
        // Disabled icons still write their code, marker included, but the preprocessor drops
        // everything up to the matching #endif.
        if (disabled) out.Append(tabs + L"#if 0 // Disabled code\n");
        if (icd && icon->IsActive(0)) out.Append(plat::Format(L"%sQV_MARKER(%d);\n", tabs, icon->GetMarker(1)));
        icon->WriteCode(chip, out, macro, depth);
        if (disabled) out.Append(tabs + L"#endif // #if 0: Disabled code\n");
    }
    // Uses the same condition as the push, so the two pair up, and stands before the return
    // statement, after which it would not run.
    if (marker >= 0) out.Append(tabs + L"ICD_POP();\n\n");
    if (top && GetReturnType() != VAR_NONE && GetReturnType() != VAR_STRING)
        out.Append(tabs + L"return (QVR_RETVAL);\n");
}

void BVFlowline::WriteFunction(BVProject* document, BVPICDevice* chip, CodeBuffer& out) {
    BeginParseScope(document ? document : GetDocument());
    struct End {
        ~End() { EndParseScope(); }
    } end;
    BVCommand* start = GetFirstCommand();
    out.BeginSpan(start, 0, 0, 0, 0);
    std::vector<std::wstring> pieces;
    SplitString(m_description, L"\n\r", pieces);
    std::wstring head;
    // Each line of the description needs its own "//", or its second line would be read as code.
    for (const std::wstring& piece : pieces) head += L"//" + CommentLineText(piece) + L"\n";
    out.Append(MakeAnsiSafe(head + L"\n"));
    std::wstring prototype;
    GetPrototype(prototype);
    out.Append(MakeAnsiSafe(prototype + L"\n{\n"));
    if (m_localCount > 0) {
        std::wstring locals;
        WriteLocalDeclarations(locals);
        out.Append(MakeAnsiSafe(L"\t//" + ModelText(kTextLocals) + L"\n") + MakeAnsiSafe(locals));
    }
    // The header's span ends before the body, so the icons' text does not fall inside it.
    out.EndSpan();
    out.Append(L"\n");
    BVProject* doc = document ? document : GetDocument();
    // A marker of -1 leaves out the push and pop; a macro whose number is still -1 gets none even
    // while debugging.
    WriteBody(chip, out, 1, doc && doc->IsInCircuitDebugging() ? m_number : -1);
    out.BeginSpan(start, 1, 0, 0, 4);
    out.Append(L"}\n");
    out.EndSpan();
    out.Append(L"\n");
}
