/*
 * Turns what is typed or picked in icon dialogs into model values, and model values into dialog
 * texts. A calculation text is cut at "\r\n" and parsed line by line into new objects, which
 * replace the icon's list once all of them have parsed; FindWholeLine serves to locate a failed
 * line in the text. Inserted and dragged names first lose their subscript, then get brackets back
 * unless the variable is a string. Goto choices begin with a letter that GotoChoiceNumber turns
 * back into the label number. Nothing is remembered between calls.
 */
#include "editor/IconDialogRules.h"

#include <memory>

#include "model/BVCommand.h"
#include "model/BVConPtCmd.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CNames.h"
#include "model/Calculation.h"
#include "model/IconSupport.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"

namespace icondlg {

namespace {

constexpr int kTextBadCalculation = 33326;
constexpr int kTextCodeLines = 625;
constexpr int kTextBadCondition = 158;
constexpr int kTextCountRange = 312;
constexpr int kTextConnectionPoint = 443;

// Without a variable manager, or for an unknown name, the answer is false, so the callers treat
// the name as a non-string and give a cut subscript its brackets back.
bool IsStringVariable(VarManager* variables, const std::wstring& name) {
    const Variable* v = variables ? variables->FindVariable(name) : nullptr;
    return v && v->GetType() == VAR_STRING;
}

// A reference with a subscript after its first character: the text before the "[".
bool CutSubscript(std::wstring& text) {
    const size_t bracket = text.find(L'[');
    if (bracket == std::wstring::npos || bracket == 0) return false;
    text.erase(bracket);
    return true;
}

BVFlowline* MacroOfIcon(BVProject* document, BVCommand& icon) {
    // The top flowline stands in when there is no document or the document finds no macro for the
    // icon.
    BVFlowline* macro = document ? document->FindMacroOfCommand(&icon) : nullptr;
    return macro ? macro : icon.GetTopFlowline();
}

}  // namespace

std::wstring ToDialogLineEnds(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            // Steps over the "\n" of a pair; otherwise "\r\n" would come out as two line ends.
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            out += L"\r\n";
        } else if (text[i] == L'\n') {
            out += L"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::wstring> SplitCalculationLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    // "a\r\n\r\nb" gives "a", "" and "b", while "a\r\n" gives just "a", which undoes the line end
    // JoinCalculationLines puts after the last entry.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::wstring JoinCalculationLines(const std::vector<Calculation*>& list) {
    std::wstring text;
    for (const Calculation* c : list) {
        // A null entry still yields its line end, so later entries keep their line positions.
        if (c) text += c->GetText();
        text += L"\r\n";
    }
    return text;
}

ParsedLines ParseCalculationLines(const std::wstring& text, BVProject* document, BVCommand& icon,
                                  std::vector<Calculation*>& list) {
    ParsedLines result;
    const std::vector<std::wstring> lines = SplitCalculationLines(text);
    BVFlowline* macro = MacroOfIcon(document, icon);
    BVMacroScope scope(VariablesOf(macro), macro);
    // The new objects are owned here until all lines have parsed, so the early return below frees
    // them and leaves the list alone.
    std::vector<std::unique_ptr<Calculation>> parsed(lines.size());
    // Last line first, so that of several bad lines the last one in the text is named.
    for (size_t i = lines.size(); i-- > 0;) {
        auto calc = std::make_unique<Calculation>();
        if (calc->ParseForCommand(lines[i], L"@set", &icon, true) != 0) {
            result.ok = false;
            result.message = LanguageText(kTextBadCalculation) + L"\r\n" + calc->GetErrorText();
            result.failedLine = lines[i];
            return result;
        }
        parsed[i] = std::move(calc);
    }
    // The list owns its objects: the old ones die here, so pointers to them kept elsewhere go
    // stale, and release() hands over the new ones in text order. An empty text leaves the list
    // empty.
    for (Calculation* old : list) delete old;
    list.clear();
    for (auto& calc : parsed) list.push_back(calc.release());
    return result;
}

int FindWholeLine(const std::wstring& text, const std::wstring& line) {
    for (size_t at = text.find(line); at != std::wstring::npos; at = text.find(line, at + 1)) {
        // Searching "ab\r\nb" for "b" hits 1 first, refused because "a" stands before it, then 4,
        // which is accepted.
        const bool starts = at == 0 || text[at - 1] == L'\r' || text[at - 1] == L'\n';
        const size_t end = at + line.size();
        const bool ends = end == text.size() || text[end] == L'\r' || text[end] == L'\n';
        if (starts && ends) return static_cast<int>(at);
        if (line.empty()) break;
    }
    return -1;
}

NameInsertion MakeNameInsertion(const std::wstring& reference, bool isString) {
    NameInsertion result;
    result.text = reference;
    const size_t dot = result.text.find(L'.');
    if (dot != std::wstring::npos) result.text.erase(0, dot);
    // The cut comes first in the condition, so a string loses its brackets too but gets none back.
    // For a non-string, "M.arr[3]" has become ".arr[3]" above, turns into ".arr[]" here, and the
    // caret lands at 5, between the brackets.
    if (CutSubscript(result.text) && !isString) result.text += L"[]";
    const size_t paren = result.text.find(L'(');
    const size_t bracket = result.text.find(L'[');
    if (paren != std::wstring::npos)
        result.caret = paren + 1;
    else if (bracket != std::wstring::npos)
        result.caret = bracket + 1;
    else
        result.caret = result.text.size();
    return result;
}

NameInsertion MakeNameInsertion(const std::wstring& reference, VarManager* variables) {
    return MakeNameInsertion(reference, IsStringVariable(variables, reference));
}

std::wstring CCodeDragName(const std::wstring& reference, VarManager* variables) {
    std::wstring text = reference;
    // The cut must stay the left operand: it shortens text before the string test and the lookup
    // below, which both need the bare name.
    const bool element = CutSubscript(text) && !IsStringVariable(variables, text);
    std::uint32_t bits = 0, mask = 0;
    if (const Variable* v = variables ? variables->FindVariable(text) : nullptr) {
        int size = 0;
        bits = VarTypeToCType(v->GetType(), size) & 0xFF;
        // A chip variable is named by its register; the whole of the variable's bits.
        mask = 0xFFFFFFFFu;
    }
    // The C names carry no subscript: an array is named by its first element.
    return GetCVariableName(text, false, bits, mask) + (element ? L"[0]" : L"");
}

bool CodeNeedsLineNotice(const std::wstring& code) {
    std::vector<std::wstring> pieces;
    SplitString(code, L"\n", pieces);
    // Four pieces pass without a notice; the fifth brings it.
    return pieces.size() > kCodeLinesNotice;
}

std::wstring CodeLineNoticeText() {
    return FormatMessageText(LanguageText(kTextCodeLines), {std::to_wstring(kCodeLinesNotice)});
}

ValidatorData DecisionValidator(const Calculation& condition) {
    ValidatorData record;
    record.Reset();
    record.grammar = condition.GetGrammar();
    record.text = condition.GetText();
    // Plain assignment drops any flags Reset left, where DelayValidator adds its own to them.
    record.checks = kValNonEmpty;
    record.settings = kValNonEmpty;
    record.assignType = VAR_UINT16;
    record.assignSize = 0;
    return record;
}

ValidatorData DelayValidator() {
    ValidatorData record;
    record.Reset();
    record.checks |= kValNonEmpty | kValRange;
    record.settings |= kValNonEmpty | kValRange;
    record.exactType = VAR_INT;
    record.exactSize = 0;
    record.rangeLow = kDelayLow;
    record.rangeHigh = kDelayHigh;
    return record;
}

int DelayUnitShown(int stored) {
    return stored == 0 || stored == 2 ? stored : 1;
}

int LoopCountValue(const std::wstring& text) {
    const std::wstring t = plat::Trim(text);
    size_t i = 0;
    // The index moves past either sign, but only "-" makes the result negative.
    const bool negative = i < t.size() && (t[i] == L'-' || t[i] == L'+') && t[i++] == L'-';
    long long value = 0;
    for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
        value = value * 10 + (t[i] - L'0');
        // Stops before a long run of digits can overflow the long long.
        if (value > 0xFFFFFFFFll) break;
    }
    return static_cast<int>(negative ? -value : value);
}

bool LoopCountAccepted(const std::wstring& text) {
    // As unsigned, -1 becomes 4294967295 and fails the upper limit, while empty or non-numeric
    // text gives 0 and fails the lower one.
    const auto value = static_cast<unsigned>(LoopCountValue(text));
    return value >= static_cast<unsigned>(kLoopCountLow) && value <= static_cast<unsigned>(kLoopCountHigh);
}

std::wstring LoopCountMessage() {
    return FormatMessageText(LanguageText(kTextCountRange),
                             {std::to_wstring(kLoopCountLow), std::to_wstring(kLoopCountHigh)});
}

bool ParseLoopCondition(const std::wstring& text, BVCommand& icon, Calculation& condition, std::wstring& message) {
    // Zero from the parser means success, and message is then left untouched.
    if (condition.ParseForCommand(plat::Trim(text), L"@exp", &icon, false) == 0) return true;
    message = LanguageText(kTextBadCondition) + L"\r\n" + condition.GetErrorText();
    return false;
}

std::wstring LabelNameCaption(int number) {
    return LanguageText(kTextConnectionPoint) + L"[" + std::wstring(1, static_cast<wchar_t>(L'A' + number)) + L"]:";
}

std::vector<GotoChoice> GotoChoices(const BVCommand* icon) {
    std::vector<GotoChoice> choices;
    for (int i = 0; i < GetMaxConnectionPoints(); ++i) {
        const std::wstring name = GetConnectionPointName(i, icon);
        // Unnamed labels are skipped, so the number is stored beside the text: with A and C named,
        // the second choice carries 2.
        if (!name.empty()) choices.push_back({i, std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L": " + name});
    }
    return choices;
}

int GotoChoiceNumber(const std::wstring& text) {
    // The empty test must come first, since text[0] is read next. The letter limit is the one
    // GotoChoices counts to.
    if (text.empty() || text[0] < L'A' || text[0] >= L'A' + GetMaxConnectionPoints()) return -1;
    return text[0] - L'A';
}

}  // namespace icondlg
