/*
 * Builds the rows of the variable watch and the call stack, and carries a typed value back to the
 * run and the board. The document's list of watch names and the watched flags in the variables
 * work as a pair: AddWatches and RemoveWatches change both, and WatchList::Refresh sets the flags
 * from the list before it makes rows from them. RefreshValues then fills in types and values
 * without rebuilding the rows. ApplyWatchValue runs the typed text as an assignment in the current
 * macro and, during in-circuit debugging, writes the result to the target.
 */
#include "document/VariableWatch.h"

#include <algorithm>

#include "document/CBrevantoDoc.h"
#include "document/CICD.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"

namespace {

constexpr std::uint32_t kTextNoWatches = 624;

// Empty text is refused, so a true result means there is at least one digit to convert.
bool IsDecimalDigits(const std::wstring& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool IsUnsignedType(int type) {
    return type == VAR_BYTE || type == VAR_UINT16 || type == VAR_UINT32;
}

bool Contains(const std::vector<std::wstring>& list, const std::wstring& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

// Call index 0 is also where CallStackRows starts; without an execution context there is no macro
// and the result is null.
BVFlowline* CurrentRunMacro(BVProject& document) {
    BVExecContext* context = document.GetExecContext();
    return context ? context->GetCore().GetCallMacro(0) : nullptr;
}

// --- Rows -------------------------------------------------------------------------------------

void WatchList::Refresh(CBrevantoDoc& document, VarManager& variables) {
    m_rows.clear();
    // The scope lasts to the end of the function, so the value reads and the sort below run under
    // the current macro too.
    BVMacroScope scope(&variables, CurrentRunMacro(document));
    m_hasWatches = false;
    const std::vector<std::wstring>& names = document.GetWatchNames();
    for (size_t i = 0; i < variables.GetCount(); ++i) {
        Variable* v = variables.GetAt(i);
        const std::wstring& key = v->GetKey();
        // An array gets one row per element, so A with size 3 is looked up as A[0], A[1] and A[2];
        // a string, though it has a size, stays one row.
        const bool elements = v->IsArray() && v->GetType() != VAR_STRING;
        const int count = elements ? v->GetArraySize() : 1;
        for (int j = 0; j < count; ++j) {
            const std::wstring listed = elements ? plat::Format(L"%s[%d]", key, j) : key;
            // For a local the name list decides both ways, so a flag left from before is cleared.
            // For other variables a listed name sets the flag, but a missing one leaves it as it
            // is.
            if (Contains(names, listed))
                v->SetElementWatched(true, j);
            else if (v->IsLocal())
                v->SetElementWatched(false, j);
            if (!v->IsElementWatched(j)) continue;
            WatchRow row;
            row.name = elements ? plat::Format(L"%s[%d]", v->GetQualifiedName(), j) : v->GetQualifiedName();
            row.value = L"?";
            m_rows.push_back(std::move(row));
            m_hasWatches = true;
        }
    }
    if (m_hasWatches) {
        if (document.IsInCircuitDebugging()) {
            CICD& icd = document.GetIcd();
            // The board is read before RefreshValues builds the texts; the other way round the
            // rows would show values from before this read.
            if (icd.IsOpen()) icd.ReadVariables(document.GetVarManager());
        }
        RefreshValues(variables);
    } else {
        // With nothing watched the list holds one hint row; isVariable is false so that it is not
        // taken for a variable.
        WatchRow hint;
        hint.name = LanguageText(kTextNoWatches);
        hint.isVariable = false;
        m_rows.push_back(std::move(hint));
    }
    if (m_sortMode != kSortNone) Sort(variables);
}

void WatchList::RefreshValues(VarManager& variables) {
    if (!m_hasWatches) return;
    for (WatchRow& row : m_rows) {
        if (!row.isVariable) continue;
        // Lookups use the upper-case name while the row keeps its spelling. A name that is no
        // longer known keeps its row and gets an empty value.
        const std::wstring name = plat::MakeUpper(row.name);
        row.type = variables.GetVarTypeText(name);
        row.value = variables.HasVariable(name) ? WatchValueText(variables, name) : std::wstring();
    }
}

// A first click on a column sorts it upwards and the next one turns it round: from kSortTypeUp,
// column 1 gives kSortTypeDown, while column 0 gives kSortNameUp. Other columns change nothing.
int WatchList::NextSortMode(int current, int column) {
    switch (column) {
        case 0:
            return current == kSortNameUp ? kSortNameDown : kSortNameUp;
        case 1:
            return current == kSortTypeUp ? kSortTypeDown : kSortTypeUp;
        case 2:
            return current == kSortValueUp ? kSortValueDown : kSortValueUp;
        default:
            return current;
    }
}

void WatchList::SetSortMode(int mode, VarManager& variables) {
    // The mode is kept so that the next Refresh sorts its new rows alike; kSortNone leaves the
    // rows in their present order.
    m_sortMode = mode;
    Sort(variables);
}

void WatchList::Sort(VarManager& variables) {
    if (m_sortMode == kSortNone || !m_hasWatches) return;
    // Stable, so rows that compare equal stay in the order they had.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const WatchRow& a, const WatchRow& b) {
        return Compare(variables, m_sortMode, a.name, b.name) < 0;
    });
}

int WatchList::Compare(const VarManager& variables, int mode, const std::wstring& a, const std::wstring& b) {
    const Variable* va = variables.FindVariable(a);
    const Variable* vb = variables.FindVariable(b);
    if (!va || !vb) return 0;
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Names compare as text, not by index, so A[10] comes before A[2].
    const int byName = sign(a, b);
    switch (mode) {
        case kSortNameDown:
            return -byName;
        case kSortNameUp:
            return byName;
        case kSortTypeDown:
        case kSortTypeUp: {
            const int byType = sign(va->GetType(), vb->GetType());
            // Equal types fall back to the name upwards in both directions; only the type order is
            // turned round. The types are ordered by their number, not by the text shown in the
            // row.
            if (byType == 0) return byName;
            return mode == kSortTypeUp ? byType : -byType;
        }
        case kSortValueDown:
        case kSortValueUp: {
            const bool sa = va->GetType() == VAR_STRING, sb = vb->GetType() == VAR_STRING;
            if (sa != sb) return sa ? 1 : -1;  // strings after numbers, in both directions
            const int byValue =
                sign(variables.GetIntValue(plat::MakeUpper(a)), variables.GetIntValue(plat::MakeUpper(b)));
            // As with types, equal values are listed by name upwards, even when the values run
            // downwards.
            if (byValue == 0) return byName;
            return mode == kSortValueUp ? byValue : -byValue;
        }
        default:
            return 0;
    }
}

// --- Texts ------------------------------------------------------------------------------------

std::wstring WatchValueText(const VarManager& variables, const std::wstring& name) {
    const int type = variables.GetVarType(name);
    if (type == VAR_STRING) return L"\"" + variables.GetValueText(name) + L"\"";
    if (type == VAR_FLOAT) return plat::Format(L"%0.6f", variables.GetFloatValue(name));
    // The same 32 bits serve both forms: an unsigned 200 shows as 200 (0xC8), a signed -1 as -1
    // (0xFFFFFFFF).
    const auto bits = static_cast<std::uint32_t>(variables.GetIntValue(name));
    if (IsUnsignedType(type)) return plat::Format(L"%u (0x%X)", bits, bits);
    return plat::Format(L"%d (0x%X)", static_cast<std::int32_t>(bits), bits);
}

// The text to edit has neither the quotes nor the hexadecimal part of WatchValueText.
std::wstring WatchEditText(const VarManager& variables, const std::wstring& name) {
    const int type = variables.GetVarType(name);
    if (type == VAR_STRING) return variables.GetValueText(name);
    if (type == VAR_FLOAT) return plat::Format(L"%f", variables.GetFloatValue(name));
    return plat::Format(L"%d", static_cast<std::int32_t>(variables.GetIntValue(name)));
}

// --- Changing a value -------------------------------------------------------------------------

bool CheckWatchAssignment(BVProject& document, const std::wstring& name, const std::wstring& value) {
    // The assignment is parsed but not executed, so the variable keeps its value; a parse result
    // of 0 means no error.
    Calculation check;
    return check.Parse(name + L" = " + value, L"@set", CurrentRunMacro(document), true, &document) == 0;
}

namespace {

// The new value of a watched variable on the target: a string character by character up to
// its size (the engine's new text when the assignment ran, else the text typed without its
// quotes), another type
// as one element (an index past the array writes nothing).
void WriteWatchToTarget(CICD& icd, VarManager& variables, const std::wstring& name, const std::wstring& typed,
                        bool assigned) {
    const Variable* v = variables.FindVariable(name);
    if (!v) return;
    if (v->GetType() == VAR_STRING && v->GetArraySize() > 0) {
        std::wstring value = typed;
        // After an assignment the engine's text is used, so a typed expression reaches the board
        // as its result and not as its source.
        if (assigned)
            value = variables.GetValueText(plat::MakeUpper(name));
        else if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
            value = value.substr(1, value.size() - 2);
        for (int i = 0; i < v->GetArraySize(); ++i) {
            // Past the end of the text a 0 is sent, and the loop stops after it. With size 5, "AB"
            // writes A, B and 0, while a text of five characters fills the array with no 0 behind
            // it.
            const LONG c = i < static_cast<int>(value.size()) ? static_cast<LONG>(value[static_cast<size_t>(i)]) : 0;
            icd.WriteValue(*v, c, i);
            if (c == 0) break;
        }
        return;
    }
    int index = 0;
    if (HasArrayIndex(name)) {
        const std::wstring text = GetArrayIndexText(name);
        if (IsDecimalDigits(text)) index = static_cast<int>(std::wcstoul(text.c_str(), nullptr, 10));
        // A plain variable counts as one element, so index 0 passes; for an array of size 3, index
        // 3 is the first one refused.
        if (index >= std::max<int>(1, v->GetArraySize())) return;
    }
    // Numbers are taken from the variable manager and not from the typed text, so the assignment
    // has to run before this.
    const std::wstring upper = plat::MakeUpper(name);
    if (v->GetType() == VAR_FLOAT)
        icd.WriteFloat(*v, variables.GetFloatValue(upper), index);
    else
        icd.WriteValue(*v, variables.GetIntValue(upper), index);
}

}  // namespace

bool ApplyWatchValue(CBrevantoDoc& document, VarManager& variables, const std::wstring& name,
                     const std::wstring& value) {
    BVFlowline* macro = CurrentRunMacro(document);
    BVMacroScope scope(&variables, macro);
    // The result tells whether the name is known, not whether the assignment ran: a text that does
    // not parse still ends in true.
    if (!variables.HasVariable(name)) return false;
    Calculation assignment;
    bool assigned = false;
    if (assignment.Parse(name + L" = " + value, L"@set", macro, true, &document) == 0) {
        // Only a run's context can execute the assignment; without one, assigned stays false and
        // WriteWatchToTarget falls back to the typed text for strings.
        if (BVExecContext* context = document.GetExecContext()) {
            context->ExecuteCalculation(nullptr, assignment);
            assigned = true;
        }
    }
    if (document.IsInCircuitDebugging()) {
        CICD& icd = document.GetIcd();
        if (icd.IsOpen()) WriteWatchToTarget(icd, variables, name, value, assigned);
    }
    return true;
}

// --- Adding and removing watches --------------------------------------------------------------

void AddWatches(CBrevantoDoc& document, VarManager& variables, const std::vector<std::wstring>& names) {
    // With no variables at all nothing is flagged and no name is listed.
    if (variables.GetCount() == 0) return;
    std::vector<std::wstring>& listed = document.GetWatchNames();
    for (const std::wstring& name : names) {
        variables.SetWatch(name, true);
        // An unqualified name gets its flag through SetWatch but does not enter the document's
        // list.
        if (!VarManager::IsQualifiedName(name)) continue;
        std::wstring upper = plat::MakeUpper(name);
        // A string has a single row in Refresh, listed without an index, so the index is dropped
        // here to match.
        if (variables.IsStringVar(upper)) upper = StripArrayIndex(upper);
        // A range names its elements one by one, as the refresh looks them up.
        const Variable* v = variables.FindVariable(upper);
        if (v && HasArrayIndex(upper) && v->IsArray()) {
            const std::wstring base = StripArrayIndex(upper);
            for (int j = 0; j < v->GetArraySize(); ++j) {
                const std::wstring element = plat::Format(L"%s[%d]", base, j);
                // SetWatch has already flagged the elements, so the flags tell which names to
                // list; names already listed are skipped, which keeps the list free of doubles.
                if (v->IsElementWatched(j) && !Contains(listed, element)) listed.push_back(element);
            }
            continue;
        }
        if (!Contains(listed, upper)) listed.push_back(upper);
    }
}

void RemoveWatches(CBrevantoDoc& document, VarManager& variables, const std::vector<std::wstring>& names) {
    std::vector<std::wstring>& listed = document.GetWatchNames();
    for (const std::wstring& name : names) {
        variables.SetWatch(name, false);
        if (!VarManager::IsQualifiedName(name)) continue;
        // AddWatches stores names in upper case and once each, so the search uses upper case and
        // one erase is enough.
        const auto at = std::find(listed.begin(), listed.end(), plat::MakeUpper(name));
        if (at != listed.end()) listed.erase(at);
    }
}

bool ParseWatchAddress(const std::wstring& text, DWORD& address) {
    if (text.empty()) return false;
    // Parsed into a local first, so address keeps its old value when the text is empty or not
    // hexadecimal.
    std::uint32_t value = 0;
    if (!ParseHexText(text, value)) return false;
    address = value;
    return true;
}

bool AddWatchAddress(VarManager& variables, DWORD address) {
    std::vector<DWORD>& list = variables.GetWatchAddresses();
    // False means the address is already in the list, which then stays as it was.
    if (std::find(list.begin(), list.end(), address) != list.end()) return false;
    list.push_back(address);
    return true;
}

// --- Call stack -------------------------------------------------------------------------------

std::vector<std::wstring> CallStackRows(const KTE_Core& core) {
    std::vector<std::wstring> rows;
    // The core gives no count here; the first null macro ends the stack.
    for (std::uint32_t i = 0;; ++i) {
        BVFlowline* macro = core.GetCallMacro(i);
        if (!macro) break;
        rows.push_back(macro->GetName());
    }
    return rows;
}

std::vector<std::wstring> TargetCallStackRows(CBrevantoDoc& document, const IcdCallStack& stack) {
    std::vector<std::wstring> rows;
    const LONG stackSize = document.GetIcdSettings().stackSize;
    // The depth comes from the board: never past the record it came with.
    const std::int32_t depth = std::min<std::int32_t>(stack.depth, static_cast<std::int32_t>(stack.macros.size()));
    // Runs from the deepest entry to the first: a depth of 3 reads macros[2], [1], [0]. A depth of
    // 0 or less gives no rows.
    for (std::int32_t index = depth; index >= 1; --index) {
        // Entries beyond the configured stack size are left out: with a size of 2, the same depth
        // of 3 shows just macros[1] and [0].
        if (index - 1 >= stackSize) continue;
        BVFlowline* macro = document.FindMacroByNumber(stack.macros[static_cast<size_t>(index - 1)]);
        // A number that matches no macro still gets a row, so the rows keep their place in the
        // stack.
        rows.push_back(macro ? macro->GetName() : std::wstring(L"<unknown>"));
    }
    return rows;
}

std::wstring CallStackRowMacro(const std::wstring& row) {
    // A row such as Main{2} gives Main; a row without a brace, or starting with one, is returned
    // whole.
    const size_t brace = row.find(L'{');
    return brace != std::wstring::npos && brace > 0 ? row.substr(0, brace) : row;
}

// --- Browsing ---------------------------------------------------------------------------------

std::wstring PickedWatchName(const std::wstring& text, const Variable* variable) {
    std::wstring name = variable ? QualifyVarName(text, variable->GetMacro()) : text;
    const size_t bracket = name.find(L'[');
    // The picked index is dropped but the brackets stay: A[3] becomes A[], which marks the name as
    // an array whose elements are still to be chosen.
    if (bracket != std::wstring::npos && bracket > 0) name = name.substr(0, bracket) + L"[]";
    return name;
}

bool PickAsksForElements(const VarManager& variables, const std::wstring& name) {
    // An indexed string does not ask, since it is watched as a whole.
    return HasArrayIndex(name) && !variables.IsStringVar(StripArrayIndex(name));
}

std::wstring BrowseCopyText(const std::vector<std::wstring>& names) {
    std::wstring text;
    // Each name ends its line, the last one too; an empty list gives empty text.
    for (const std::wstring& name : names) text += name + L"\n";
    return text;
}
