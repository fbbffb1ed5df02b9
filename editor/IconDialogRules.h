#pragma once
// The rules of the icon property dialogs that need no window: help ids, the calculation
// dialog's lines and name insertion, the C code dialog's dragged names and line notice, the
// checks of the delay, decision and loop fields, and the connection point texts.
#include <string>
#include <vector>

#include "model/ValidatorData.h"

class BVCommand;
class BVFlowline;
class BVProject;
class Calculation;
class VarManager;

namespace icondlg {

// Every icon dialog asks for help with this id plus its template number.
constexpr int kHelpBase = 0x20000;
constexpr int HelpIdOf(int templateId) {
    return kHelpBase + templateId;
}

// Every line end of a text typed in a window ("\n", "\r" or "\r\n") as the dialogs' "\r\n".
std::wstring ToDialogLineEnds(const std::wstring& text);

// --- Calculation dialog -------------------------------------------------------------------
// The lines of the text: the text before each "\r\n" (empty lines included), and what follows
// the last one when it is not empty.
std::vector<std::wstring> SplitCalculationLines(const std::wstring& text);
// Each line followed by "\r\n".
std::wstring JoinCalculationLines(const std::vector<Calculation*>& list);

// The result of parsing the dialog's text into an icon's list.
struct ParsedLines {
    bool ok = true;
    std::wstring message;     // the box text when a line failed
    std::wstring failedLine;  // that line's text
};
// Parses every line with "@set" in the icon's macro; when all parse, the list is replaced
// (its old objects deleted), otherwise it is left as it was and the last failing line named.
ParsedLines ParseCalculationLines(const std::wstring& text, BVProject* document, BVCommand& icon,
                                  std::vector<Calculation*>& list);
// Where line stands in text as a whole line (after the start, "\r" or "\n", and before the
// end, "\r" or "\n"); -1 when it does not.
int FindWholeLine(const std::wstring& text, const std::wstring& line);

// A name chosen in the embedded explorer: the text to insert and the caret's place in it.
struct NameInsertion {
    std::wstring text;
    size_t caret = 0;
};
// isString tells whether the full reference is a string variable (whose size in brackets is
// not a subscript).
NameInsertion MakeNameInsertion(const std::wstring& reference, bool isString);
// The same, asking the variables whether the reference names a string variable.
NameInsertion MakeNameInsertion(const std::wstring& reference, VarManager* variables);

// --- C code dialog --------------------------------------------------------------------------
// The C name that dragging a variable's node drops: an array by its first element ("[0]"),
// a chip variable by its register.
std::wstring CCodeDragName(const std::wstring& reference, VarManager* variables);
constexpr int kCodeLinesNotice = 4;
// True when the code has more non-empty lines than the notice allows.
bool CodeNeedsLineNotice(const std::wstring& code);
// The notice's text.
std::wstring CodeLineNoticeText();

// --- Decision, delay and loop dialogs -------------------------------------------------------
// The validator templates the icons hand their dialogs.
ValidatorData DecisionValidator(const Calculation& condition);
ValidatorData DelayValidator();
constexpr unsigned kDelayLow = 0, kDelayHigh = 2000;
// A stored delay unit as the dialog shows it: 0, 1 or 2; anything else is milliseconds (1).
int DelayUnitShown(int stored);

constexpr int kLoopCountLow = 1, kLoopCountHigh = 255;
// The count text's integer value (0 when it is not a number) and whether it lies in the
// range, compared unsigned.
int LoopCountValue(const std::wstring& text);
bool LoopCountAccepted(const std::wstring& text);
std::wstring LoopCountMessage();
// Parses a loop condition ("@exp") into the working copy; on failure the box text.
bool ParseLoopCondition(const std::wstring& text, BVCommand& icon, Calculation& condition, std::wstring& message);

// --- Connection point dialog ----------------------------------------------------------------
// The caption of a label's name: text 443, "[", the letter and "]:".
std::wstring LabelNameCaption(int number);
// The goto's choices: "A: name" for each named label of the icon's macro, with its number.
struct GotoChoice {
    int number;
    std::wstring text;
};
std::vector<GotoChoice> GotoChoices(const BVCommand* icon);
// The label number of a choice text ("C: ..." gives 2); -1 when it names none.
int GotoChoiceNumber(const std::wstring& text);

}  // namespace icondlg
