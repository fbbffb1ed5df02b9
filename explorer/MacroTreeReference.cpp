/*
 * Derives the text to insert from a full reference, and the caret position from that text.
 */
#include "explorer/MacroTreeReference.h"

MacroTreeReference MakeMacroTreeReference(const std::wstring& full,
                                          const std::function<bool(const std::wstring&)>& isString) {
    // "Main.a[3]" becomes ".a[3]", then ".a", then ".a[]", or stays ".a" for a string. The full
    // reference is left whole, since isString is asked about it.
    MacroTreeReference reference{full, full};
    std::wstring& text = reference.shortText;
    const size_t dot = text.find(L'.');
    if (dot != std::wstring::npos) text = text.substr(dot);
    const size_t bracket = text.find(L'[', 1);
    if (bracket != std::wstring::npos) {
        text.resize(bracket);
        if (isString && !isString(full)) text += L"[]";
    }
    return reference;
}

// Parentheses win over brackets: "f()" gives 2, ".a[]" gives 3, and ".a" gives its length, 2.
size_t MacroTreeReferenceCaret(const std::wstring& shortText) {
    const size_t paren = shortText.find(L'(');
    if (paren != std::wstring::npos) return paren + 1;
    const size_t bracket = shortText.find(L'[');
    if (bracket != std::wstring::npos) return bracket + 1;
    return shortText.size();
}
