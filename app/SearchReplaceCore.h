#pragma once
// Finding and replacing text in the icons of a program: matching in one text, replacing every
// occurrence, the test of one icon's text records, the step to the next matching icon, and
// the all-or-nothing application of the collected replacements.
#include <array>
#include <cstdint>
#include <string>

#include "model/ValidatorData.h"

class BVCommand;
class BVFlowline;
class BVProject;
class CommandRefList;

// The flag word of one operation.
enum SearchFlags : std::uint32_t {
    kSearchWholeWord = 0x01,
    kSearchMatchCase = 0x02,
    kSearchKinds = 0x04,
    kSearchReplace = 0x08 | 0x10,
    kSearchPlainTexts = 0x20,
    kSearchExpressions = 0x40,
    kSearchDetails = 0x80,
};

// The first match at or after start + 1 (start -1: from the beginning), or -1; length is the
// pattern's length.
int FindInText(const std::wstring& text, int start, const std::wstring& pattern, std::uint32_t flags, int& length);

class SearchReplaceCore {
public:
    // Entry n: icon kind n + 1 included.
    std::array<bool, 16> enabledKinds{};
    std::wstring findText;
    std::wstring replaceText;
    std::uint32_t flags = 0;
    // The changed records of every icon matched in replace mode.
    ValidatorListSet changes;

    SearchReplaceCore() { enabledKinds.fill(true); }

    // Occurrences of the find text; in replace mode every one is replaced (the inserted text is
    // never searched again) and changed tells whether the text changed.
    int ReplaceInText(std::wstring& text, bool& changed) const;
    bool MatchIcon(BVCommand* icon);
    // The next matching icon after start (up: before it), or null when the walk comes back to
    // stop or runs out.
    BVCommand* FindNextIcon(BVProject* document, BVCommand* start, BVCommand* stop, bool allMacros, bool up);
    // Every matching icon after the macro's first one, in walk order, each added to results
    // when given; the number of icons matched.
    int CollectMatches(BVProject* document, BVFlowline* macro, bool allMacros, CommandRefList* results);

    // Checks every changed record; all valid: each icon takes its records back in its macro's
    // scope and true. Otherwise nothing changes, the failing icon and record's text are given.
    bool ApplyChanges(BVProject& document, BVCommand*& failingIcon, std::wstring& failingText);
};
