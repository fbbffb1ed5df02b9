#pragma once
// Small services shared by the icon kinds: the macro's variable set, the first icon a
// branch runs, and the listing of a branch between its tags.
#include <cstdint>
#include <string>

class BVCommand;
class Calculation;
class BVFlowline;
class BVProject;
class VarManager;

// The document's variable set of the macro, or null.
VarManager* VariablesOf(BVFlowline* macro);
// The first icon that runs when a branch is entered, with the part it runs in (1 when the
// walk climbed out of the branch).
BVCommand* BranchEntry(BVFlowline* branch, std::uint8_t& part);
// tabs "<tag>\n\n", the branch's selected icons listed at the indent, tabs "</tag>\n".
void ListTaggedBranch(BVFlowline* branch, std::wstring& text, int indent, const std::wstring& tag);
// A new branch flowline with its hidden start and end icons, named after the macro.
BVFlowline* NewBranch(const std::wstring& macroName, bool withHiddenIcons);
// When the expression does not compile in the icon's macro: its error code, with the icon
// and the expression's error text given out; otherwise 0.
int ReportExpressionError(Calculation& expression, BVCommand* self, BVCommand*& icon, std::wstring& text);
// Opens the kind's property dialog through the editor's registered dialogs.
bool EditIconProperties(BVProject* document, BVCommand& icon, int dialogTemplate, bool isNew);
