#pragma once
// What the debug views show, without a window: the rows of the variable watch view with their
// type and value texts and their sort order, the change of a watched value (in the engine and,
// in in-circuit mode, on the target), the watches added and removed, the call stack's rows
// (from the engine or from the target's report) and the variable browser's entries.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

class BVFlowline;
class BVProject;
class CBrevantoDoc;
class KTE_Core;
class VarManager;
class Variable;
struct IcdCallStack;

// The macro of the run's innermost call; null without a run.
BVFlowline* CurrentRunMacro(BVProject& document);

// One row of the watch view. A row holds the name it shows, never the variable itself, so a
// variable removed since the last refresh is looked up (and missed) by name.
struct WatchRow {
    std::wstring name;  // the qualified name, with "[j]" for an element
    std::wstring type;
    std::wstring value;
    bool isVariable = true;  // false for the hint row
};

class WatchList {
public:
    enum SortMode {
        kSortNone = 0,
        kSortNameDown = 1,
        kSortNameUp = 2,
        kSortTypeDown = 3,
        kSortTypeUp = 4,
        kSortValueDown = 5,
        kSortValueUp = 6
    };

    // Rebuilds the rows from the set: every watched member and element, with the watches of
    // macro-local members restored from the document's watch names. The run's current macro
    // is registered in the set meanwhile; in in-circuit mode the target's memory is read
    // first. Without watches one hint row.
    void Refresh(CBrevantoDoc& document, VarManager& variables);
    // Rewrites the type and value texts (the caller registers the run's macro).
    void RefreshValues(VarManager& variables);
    bool HasWatches() const { return m_hasWatches; }
    const std::vector<WatchRow>& GetRows() const { return m_rows; }

    // A click on a column header: the next sort mode, and the rows sorted by it.
    static int NextSortMode(int current, int column);
    void SetSortMode(int mode, VarManager& variables);
    int GetSortMode() const { return m_sortMode; }
    void Sort(VarManager& variables);
    // Negative, 0 or positive as row a sorts before, with or after row b in the mode.
    static int Compare(const VarManager& variables, int mode, const std::wstring& a, const std::wstring& b);

private:
    std::vector<WatchRow> m_rows;
    bool m_hasWatches = false;
    int m_sortMode = kSortNone;
};

// The value column's text: a string in double quotes, a float with six decimals, other types
// decimal and hexadecimal (unsigned for the unsigned types).
std::wstring WatchValueText(const VarManager& variables, const std::wstring& name);
// The text the change-value dialog starts with.
std::wstring WatchEditText(const VarManager& variables, const std::wstring& name);

// Whether "name = value" reads as an assignment in the run's current macro.
bool CheckWatchAssignment(BVProject& document, const std::wstring& name, const std::wstring& value);
// Runs "name = value" in the engine and, in in-circuit mode, writes the new value to the
// target. False (nothing changed) when the set has no such variable.
bool ApplyWatchValue(CBrevantoDoc& document, VarManager& variables, const std::wstring& name,
                     const std::wstring& value);

// The watches the variable browser picked (names may carry [i] or [a-b]); qualified names
// are kept in the document's watch names.
void AddWatches(CBrevantoDoc& document, VarManager& variables, const std::vector<std::wstring>& names);
// The watches of the rows named.
void RemoveWatches(CBrevantoDoc& document, VarManager& variables, const std::vector<std::wstring>& names);
// A hexadecimal address text (up to its last 8 digits); false when empty or not hexadecimal.
bool ParseWatchAddress(const std::wstring& text, DWORD& address);
// Appends the address to the set's address list unless it is there; true when appended.
bool AddWatchAddress(VarManager& variables, DWORD address);

// The call stack's rows, innermost call first: from the engine, or from the target's record
// (depth bounded by the record and by the project's stack size; "<unknown>" for a number
// that names no macro).
std::vector<std::wstring> CallStackRows(const KTE_Core& core);
std::vector<std::wstring> TargetCallStackRows(CBrevantoDoc& document, const IcdCallStack& stack);
// The macro a call stack row names (the text before a "{" that stands after the first
// character).
std::wstring CallStackRowMacro(const std::wstring& row);

// The name a picked entry adds: qualified with the variable's macro, an index replaced by "[]".
std::wstring PickedWatchName(const std::wstring& text, const Variable* variable);
// Whether a picked name asks which elements to watch (an array that is not a string).
bool PickAsksForElements(const VarManager& variables, const std::wstring& name);
// The copy button's text in browse mode: every name followed by a line feed.
std::wstring BrowseCopyText(const std::vector<std::wstring>& names);
