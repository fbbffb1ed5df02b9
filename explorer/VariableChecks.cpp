/*
 * Checks the names and values typed for constants, variables, import clashes and watched array
 * elements. Declarations are parsed into an engine value to get the bare name and the number of
 * dimensions; initial values go through CheckValue, which runs a validator list of one record.
 * Each check stops at its first refusal, so the order of the tests decides which message appears.
 * The answers count only when the returned message is empty.
 */
#include "explorer/VariableChecks.h"

#include <algorithm>
#include <climits>

#include "document/CBrevantoDoc.h"
#include "engine/KTE_Var.h"
#include "model/BVFlowline.h"
#include "model/BVReservedWords.h"
#include "model/PortVariable.h"
#include "model/ValidatorData.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"

namespace {

// BadName repeats this limit as text, so the two must change together.
constexpr size_t kMaxVariableName = 32;

std::wstring Text(std::uint32_t number, const std::vector<std::wstring>& values = {}) {
    return FormatMessageText(LoadNumberedText(number), values);
}

std::wstring BadName() {
    return Text(166, {L"32"});
}

// The value text checked by the validator; the message of a failure, else empty with the value.
std::wstring CheckValue(const std::wstring& value, BVFlowline* macro, std::uint32_t properties,
                        const std::wstring& label, int type, int size, KTE_Var& result) {
    ValidatorList list;
    ValidatorData record;
    record.text = value;
    record.grammar = L"@exp";
    record.checkRequested = true;
    record.checks = properties;
    record.settings = properties;
    record.definedName = label;
    // A type of -2 leaves the record without an assignment target; any other type is passed on
    // with its size.
    if (type != -2) {
        record.assignType = type;
        record.assignSize = size;
    }
    list.Add(record);
    if (macro) list.SetOwner(macro, nullptr);
    // The general text comes first and the validator's own message on the next line. The result is
    // written only when the check succeeds.
    if (list.Check(0) != 0) return Text(33325) + L"\r\n" + list.GetAt(0).GetResultMessage();
    result = list.GetAt(0).value;
    return {};
}

}  // namespace

bool IsVariableNameSyntax(const std::wstring& text, int type) {
    KTE_Var parsed;
    return MakeValueFromText(parsed, 0, text, type, true);
}

int CountDeclaredDimensions(const std::wstring& text, int type) {
    KTE_Var parsed;
    if (!MakeValueFromText(parsed, 0, text, type, true)) return -1;
    return static_cast<int>(parsed.GetDimCount());
}

std::wstring ReservedNameMessage(const std::wstring& name) {
    const BVReservedWords& words = BVReservedWords::GetInstance();
    // The index is cut off first, so a reserved name is also found when a size follows it.
    if (!words.IsReserved(StripArrayIndex(name))) return {};
    return Text(275, {words.Join(L", ")});
}

// Picks the first type that fits: 32767 gives VAR_INT, 40000 gives VAR_LONG and 3000000000 gives
// VAR_UINT32. Every value below -32768 gives VAR_LONG.
int IntegerConstantType(long long v) {
    if (v >= -32768 && v <= 32767) return VAR_INT;
    if (v < 0 || v <= 2147483647LL) return VAR_LONG;
    return VAR_UINT32;
}

// --- Constants

std::wstring CheckConstant(ConstantCheck& c) {
    // Reset first, so that a refusal never leaves the type of an earlier check behind.
    c.type = -1;
    c.name = plat::Trim(c.name);
    c.value = plat::Trim(c.value);
    if (!IsVariableNameSyntax(c.name, VAR_NONE)) return BadName();
    if (CountDeclaredDimensions(c.name, VAR_NONE) > 0) return Text(33456);
    if (std::wstring reserved = ReservedNameMessage(c.name); !reserved.empty()) return reserved;
    // Only constants without a macro are compared with the document's names. A constant that keeps
    // the name it was opened with is let through, as it would otherwise clash with itself.
    if (!c.macro && c.document && (c.openedName.empty() || c.name != c.openedName) &&
        c.document->GetVarManager().HasVariable(c.name))
        return Text(167, {c.name});
    const std::wstring label = c.macro ? QualifyVarName(c.name, c.macro->GetName(), true) : c.name;
    KTE_Var value;
    if (std::wstring message =
            CheckValue(c.value, c.macro, kValNotCircular | kValNonEmpty | kValConstant, label, VAR_NONE, 0, value);
        !message.empty())
        return message;
    // A value with dimensions is taken as a string; this has to be settled before the number
    // tests.
    if (value.GetDimCount() > 0) {
        c.type = VAR_STRING;
        c.result.text = value.GetString(0);
    } else if (value.IsInteger()) {
        const long long v = value.GetInt64(0);
        c.type = IntegerConstantType(v);
        // Keeps the low 32 bits. 3000000000 is stored as -1294967296, and the type VAR_UINT32
        // tells how to read it.
        c.result.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    } else if (value.IsFloat()) {
        c.type = VAR_FLOAT;
        c.result.real = value.GetFloat(0);
    }
    return {};
}

// --- Variables

std::wstring CheckVariable(VariableCheck& c) {
    c.name = plat::Trim(c.name);
    c.value = plat::Trim(c.value);
    // The limit counts the whole trimmed text with its brackets: "[10]" uses four of the 32
    // characters.
    if (c.name.size() > kMaxVariableName) return BadName();
    KTE_Var declared;
    if (!MakeValueFromText(declared, 0, c.name, c.type, true)) return BadName();
    bool sameName = false;
    if (c.editing) {
        KTE_Var previous;
        MakeEngineValue(previous, 0, c.previousName, c.previousType, false);
        // A variable in use may change its sizes but not its number of dimensions: for an integer
        // type, a[5] may become a[8], but a may not.
        if (c.inUse && previous.GetDimCount() != declared.GetDimCount()) return LoadNumberedText(303);
        // Compares bare names without regard to case. Changing only the case or the size thus
        // skips the reserved-name and duplicate tests, which the variable's own entry would fail.
        sameName = plat::EqualsNoCase(previous.GetName(), declared.GetName());
    }
    if (!sameName) {
        if (std::wstring reserved = ReservedNameMessage(c.name); !reserved.empty()) return reserved;
        if (c.kind == 0 && c.document && c.document->GetVarManager().HasVariable(declared.GetName()))
            return Text(167, {declared.GetName()});
    }
    // An empty value is accepted here and leaves the result as it was, unlike for constants, where
    // kValNonEmpty is set.
    if (!c.value.empty()) {
        // Zero stands for a single value; an array passes its element count, so a[10] gives 10.
        const int size = declared.GetDimCount() == 0 ? 0 : static_cast<int>(declared.GetElementCount());
        KTE_Var value;
        if (std::wstring message = CheckValue(c.value, c.macro, kValConstant, c.name, c.type, size, value);
            !message.empty())
            return message;
        if (value.GetDimCount() > 0)
            c.result.text = value.GetString(0);
        else if (value.IsInteger())
            c.result.integer = static_cast<std::int32_t>(static_cast<std::uint64_t>(value.GetInt64(0)));
        else if (value.IsFloat())
            c.result.real = value.GetFloat(0);
    }
    return {};
}

std::wstring ClosingVariableName(const std::wstring& name, int type) {
    if (type != VAR_STRING) return name;
    const size_t bracket = name.find(L'[');
    // A bracket at the very start has no name before it and does not count as a size.
    if (bracket != std::wstring::npos && bracket > 0) return name;
    return name + plat::Format(L"[%d]", kDefaultStringSize);
}

// --- Import name clashes

bool CanKeepExistingVariable(const std::wstring& documentDeclaration, const std::wstring& importedDeclaration) {
    KTE_Var a, b;
    MakeEngineValue(a, 0, documentDeclaration, VAR_INT, true);
    MakeEngineValue(b, 0, importedDeclaration, VAR_INT, true);
    return a.GetDimCount() == b.GetDimCount();
}

// For "speed[4]", when the document already has speed2, the answer is "speed3[4]". If all names
// from 2 to 9 are taken, the declaration comes back unchanged.
std::wstring ProposeConflictName(const VarManager& documentVars, const std::wstring& importedDeclaration) {
    KTE_Var imported;
    MakeEngineValue(imported, 0, importedDeclaration, VAR_INT, true);
    const std::wstring base = imported.GetName().empty() ? StripArrayIndex(importedDeclaration) : imported.GetName();
    for (int i = 2; i <= 9; ++i) {
        const std::wstring candidate = base + std::to_wstring(i);
        if (documentVars.HasVariable(candidate)) continue;
        if (imported.GetDimCount() > 0)
            return plat::Format(L"%s[%d]", candidate, static_cast<int>(imported.GetDimSize(0)));
        return candidate;
    }
    return importedDeclaration;
}

std::wstring CheckConflictName(const VarManager& documentVars, const VarManager* importVars,
                               const std::wstring& importedDeclaration, const std::wstring& text,
                               std::wstring& namePart) {
    KTE_Var typed;
    if (!MakeEngineValue(typed, 0, text, VAR_INT, true)) return BadName();
    if (std::wstring reserved = ReservedNameMessage(text); !reserved.empty()) return reserved;
    // Set before the remaining tests, so it is also filled when one of them refuses the name.
    namePart = typed.GetName();
    if (documentVars.HasVariable(namePart) || (importVars && importVars->HasVariable(namePart)))
        return Text(167, {namePart});
    KTE_Var imported;
    MakeEngineValue(imported, 0, importedDeclaration, VAR_INT, true);
    if (imported.GetDimCount() != typed.GetDimCount()) return LoadNumberedText(301);
    return {};
}

// --- Watching an array element

std::wstring WatchElementPrompt(const std::wstring& cutName, int size) {
    // The prompt shows the highest valid index: 9 for an array of 10.
    return Text(606, {cutName, std::to_wstring(size - 1)});
}

std::wstring CheckWatchElement(const std::wstring& text, const std::wstring& cutName, int size) {
    const std::wstring t = plat::Trim(text);
    if (StripArrayIndex(t) != cutName) return LoadNumberedText(302);
    // Longer digit runs than an int holds are outside every array.
    const std::wstring inner = GetArrayIndexText(t);
    const bool digits =
        !inner.empty() && std::all_of(inner.begin(), inner.end(), [](wchar_t ch) { return ch >= L'0' && ch <= L'9'; });
    // Nine digits fit an int, while ten might not, so longer runs become INT_MAX and fail the
    // range test below. Leading zeros count too: 0000000001 is refused.
    const int index = digits && inner.size() > 9 ? INT_MAX : ParseArraySize(t);
    if (index >= 0 && index < size) return {};
    return WatchElementPrompt(cutName, size);
}
