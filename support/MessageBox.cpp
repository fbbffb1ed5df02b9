#include "support/MessageBox.h"

#include <cstdio>

#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/TestLog.h"

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

int ShowOnScreen(const std::wstring& text, UINT type, UINT helpId) {
    if (const MessageBoxHook& hook = Hook()) return hook(text, type, helpId);
    std::fprintf(stderr, "%s\n", plat::ToUtf8(text).c_str());
    return 0;
}

int LogAndAnswer(std::wstring_view text, UINT type) {
    std::wstring line = L"AfxMessageBox: ";
    line += text;
    KT_ATE::Log(line, L':');
    return BatchMessageBoxAnswer(type);
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

bool HasMessageBoxHook() {
    return static_cast<bool>(Hook());
}

int BatchMessageBoxAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_OKCANCEL:
            return IDCANCEL;
        case MB_ABORTRETRYIGNORE:
            return IDIGNORE;
        case MB_YESNOCANCEL:
            return IDYES;
        case MB_YESNO:
            return IDYES;
        case MB_RETRYCANCEL:
            return IDCANCEL;
        case MB_CANCELTRYCONTINUE:
            return IDCONTINUE;
        default:
            return IDOK;
    }
}

int ShowMessageBox(std::wstring_view text, UINT type, UINT helpId) {
    if (!KT_ATE::IsRunning()) return ShowOnScreen(std::wstring(text), type, helpId);
    return LogAndAnswer(text, type);
}

int ShowMessageBoxId(UINT textNumber, UINT type, UINT helpId) {
    const std::wstring text = LanguageText(textNumber);
    if (!KT_ATE::IsRunning()) return ShowOnScreen(text, type, helpId == static_cast<UINT>(-1) ? textNumber : helpId);
    return LogAndAnswer(text, type);
}

void ShowUnexpectedErrorBox() {
    ShowMessageBoxId(283, MB_OK | MB_ICONERROR, 0);
}
