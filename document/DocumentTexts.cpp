/*
 * Finds a message text by number and fills in its values, for the caller or for a message box.
 * Without a text, number 633 with values A and B gives "[633] A B".
 */
#include "document/DocumentTexts.h"

#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

std::wstring DocText(UINT number, const std::vector<std::wstring>& values) {
    const std::wstring text = LoadNumberedText(number);
    if (!text.empty()) return FormatMessageText(text, values);
    std::wstring fallback = L"[" + std::to_wstring(number) + L"]";
    for (const auto& v : values) fallback += L" " + v;
    return fallback;
}

int DocMessage(UINT number, const std::vector<std::wstring>& values, UINT type) {
    return ShowMessageBox(DocText(number, values), type);
}
