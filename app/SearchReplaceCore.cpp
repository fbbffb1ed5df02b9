/*
 * Text is searched at three levels: one string, one icon's text records, and a walk over the
 * icons. FindInText does the matching for the other levels, and the flag word decides case, whole
 * words, icon kinds, record types and whether replacing is on. In replace mode MatchIcon only
 * collects edited records in changes, so the icons keep their texts until ApplyChanges has checked
 * the whole set and writes it back. A caller therefore walks the icons first and applies
 * afterwards; none of these methods empties changes.
 */
#include "app/SearchReplaceCore.h"

#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/BVTreeWalk.h"
#include "model/CommandRefList.h"
#include "model/VarManager.h"

namespace {

// Only A to Z are folded; every other character stays as it is.
std::wstring FoldAscii(std::wstring text) {
    // Folding swaps characters one for one, so a position found in the folded copy is also valid
    // in the original text.
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

bool IsSearchIdentifierChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

}  // namespace

int FindInText(const std::wstring& text, int start, const std::wstring& pattern, std::uint32_t flags, int& length) {
    // The length is set before the first return, so it holds the pattern's length even when
    // nothing is found.
    length = static_cast<int>(pattern.size());
    const long from = static_cast<long>(start) + 1;
    // Starting exactly at the end of the text is allowed: there an empty pattern still matches,
    // and any other finds nothing.
    if (from < 0 || from > static_cast<long>(text.size())) return -1;
    const bool matchCase = (flags & kSearchMatchCase) != 0;
    const std::wstring t = matchCase ? text : FoldAscii(text);
    const std::wstring p = matchCase ? pattern : FoldAscii(pattern);
    if (!(flags & kSearchWholeWord)) {
        const size_t at = t.find(p, static_cast<size_t>(from));
        return at == std::wstring::npos ? -1 : static_cast<int>(at);
    }
    size_t position = static_cast<size_t>(from);
    for (;;) {
        const size_t i = t.find(p, position);
        if (i == std::wstring::npos) return -1;
        const size_t end = i + p.size();
        // The start and the end of the text count as word boundaries. With the pattern "cat" in
        // "concat cat", the match at 3 is refused because "n" precedes it, and the one at 7 is
        // taken.
        const bool before = i == 0 || !IsSearchIdentifierChar(t[i - 1]);
        const bool after = end >= t.size() || !IsSearchIdentifierChar(t[end]);
        if (before && after) return static_cast<int>(i);
        // Moving on by one character, not by the pattern's length, keeps overlapping candidates in
        // the search after a refusal.
        position = i + 1;
    }
}

int SearchReplaceCore::ReplaceInText(std::wstring& text, bool& changed) const {
    changed = false;
    int count = 0;
    int position = -1;
    // Both bits of kSearchReplace must be set; with only one of them the occurrences are counted
    // and the text stays as it is.
    const bool replacing = (flags & kSearchReplace) == kSearchReplace;
    for (;;) {
        int length = 0;
        const int match = FindInText(text, position, findText, flags, length);
        if (match < 0) break;
        if (replacing && length > 0) {
            text = text.substr(0, static_cast<size_t>(match)) + replaceText +
                   text.substr(static_cast<size_t>(match) + static_cast<size_t>(length));
            changed = true;
            // FindInText resumes at position + 1, which is the first character after the inserted
            // text. Replacing "a" by "aa" in "aa" matches at 0, resumes at 2, matches there and
            // ends with "aaaa" and a count of 2.
            position = match + static_cast<int>(replaceText.size()) - 1;
        } else {
            // An empty pattern would stand still.
            position = match + (length > 0 ? length - 1 : 0);
            if (length == 0) ++position;
        }
        ++count;
        if (position >= static_cast<int>(text.size())) break;
    }
    return count;
}

bool SearchReplaceCore::MatchIcon(BVCommand* icon) {
    if (!icon) return false;
    const int kind = icon->GetKind();
    if (kind == 0) return false;
    // Kind 1 uses entry 0 and kind 16 entry 15. While the kind filter is on, a kind outside that
    // range is refused; with the filter off, every kind but 0 passes.
    if ((flags & kSearchKinds) && (kind < 1 || kind > 16 || !enabledKinds[static_cast<size_t>(kind - 1)])) return false;
    if (!icon->IsSelectable()) return false;
    const bool replacing = (flags & kSearchReplace) == kSearchReplace;
    ValidatorList list;
    icon->GetSearchTexts(list);
    bool matched = false;
    for (int i = 0; i < list.GetCount(); ++i) {
        // A plain search needs one hit only, but replacing must visit every record because each
        // may hold text to change.
        if (!replacing && matched) break;
        ValidatorData record = list.GetAt(i);
        // Records marked 1 are searched under kSearchPlainTexts and those marked 0 under
        // kSearchExpressions; other marks are skipped. With neither flag set, only the details
        // text can match.
        if (record.ownerValue1 == 1) {
            if (!(flags & kSearchPlainTexts)) continue;
        } else if (record.ownerValue1 == 0) {
            if (!(flags & kSearchExpressions)) continue;
        } else {
            continue;
        }
        if (!replacing) {
            int length = 0;
            matched = FindInText(record.text, -1, findText, flags, length) >= 0;
            continue;
        }
        bool changed = false;
        if (ReplaceInText(record.text, changed) > 0) matched = true;
        // The record is a copy, so an edited one has to be stored back in the list or the
        // replacement would be lost.
        if (changed) {
            record.checkRequested = true;
            list.SetAt(i, record);
        }
    }
    // The details text is searched but never edited, so in replace mode an icon can match here
    // without any of its records having changed.
    if ((!matched || replacing) && (flags & kSearchDetails)) {
        int length = 0;
        if (FindInText(icon->GetDetailsText(true, nullptr), -1, findText, flags, length) >= 0) matched = true;
    }
    if (replacing && matched) {
        list.SetIcon(icon);
        changes.Merge(icon, list);
    }
    return matched;
}

BVCommand* SearchReplaceCore::FindNextIcon(BVProject* document, BVCommand* start, BVCommand* stop, bool allMacros,
                                           bool up) {
    BVCommand* current = start;
    while (current) {
        if (up)
            current = allMacros ? FindPrevCommandInDocument(document, current, true)
                                : GetPrevCommand(current, nullptr, kWalkAll);
        else
            current = allMacros ? FindNextCommandInDocument(document, current, true)
                                : GetNextCommand(current, nullptr, kWalkAll);
        // The step comes before the test, so start itself is not tested, and stop ends the walk
        // before it could be returned as a match.
        if (!current || current == stop) return nullptr;
        if (MatchIcon(current)) return current;
    }
    return nullptr;
}

int SearchReplaceCore::CollectMatches(BVProject* document, BVFlowline* macro, bool allMacros, CommandRefList* results) {
    int count = 0;
    // The first command is both the start and the stop of the walk, so it is never counted. A null
    // macro or one without commands gives 0.
    BVCommand* first = macro ? macro->GetFirstCommand() : nullptr;
    for (BVCommand* at = first; at;) {
        at = FindNextIcon(document, at, first, allMacros, false);
        if (!at || at == first) break;
        if (results) results->SetForCommand(at, {});
        ++count;
    }
    return count;
}

bool SearchReplaceCore::ApplyChanges(BVProject& document, BVCommand*& failingIcon, std::wstring& failingText) {
    // Each icon's records are checked with its macro's members visible.
    for (int i = 0; i < changes.GetCount(); ++i) {
        // This pass only checks. A failure returns before the second loop has written to any icon,
        // and the two failing outputs are set in that case alone.
        ValidatorList& records = changes.GetAt(i);
        if (records.GetCount() == 0) continue;
        BVCommand* icon = records.GetAt(0).ownerIcon;
        BVMacroScope scope(&document.GetVarManager(), icon ? document.FindMacroOfCommand(icon) : nullptr);
        const int record = records.FindFirstInvalid();
        if (record >= 0) {
            failingIcon = records.GetAt(record).ownerIcon;
            failingText = records.GetAt(record).text;
            return false;
        }
    }
    for (int i = 0; i < changes.GetCount(); ++i) {
        ValidatorList& records = changes.GetAt(i);
        if (records.GetCount() == 0) continue;
        BVCommand* icon = records.GetAt(0).ownerIcon;
        // Records without an owner icon are checked above but have nowhere to be written.
        if (!icon) continue;
        BVMacroScope scope(&document.GetVarManager(), document.FindMacroOfCommand(icon));
        icon->SetSearchTexts(records);
    }
    return true;
}
