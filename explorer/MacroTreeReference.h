#pragma once
// What a drop-down browser inserts for a chosen reference: the short text (from the first "."
// on; an element reference cut before its "[" and given "[]" unless it names a string), and
// where the caret goes after it (between "()" or "[]", else after the text).
#include <functional>
#include <string>

struct MacroTreeReference {
    std::wstring shortText;
    std::wstring fullReference;
};

// isString tells whether the variable the full reference names is a string (null: no
// document, nothing appended).
MacroTreeReference MakeMacroTreeReference(const std::wstring& full,
                                          const std::function<bool(const std::wstring&)>& isString);
// The caret offset in the short text after inserting it.
size_t MacroTreeReferenceCaret(const std::wstring& shortText);
