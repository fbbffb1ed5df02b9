#include "support/ui/MessageBoxUi.h"

#include <wx/event.h>
#include <wx/intl.h>
#include <wx/stockitem.h>
#include <wx/window.h>

#include "platform/ui/DataExchange.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

using namespace plat::ui;

namespace {

MessageButton Button(int id) {
    switch (id) {
        case IDOK:
            return {id, wxGetStockLabel(wxID_OK)};
        case IDCANCEL:
            return {id, wxGetStockLabel(wxID_CANCEL)};
        case IDABORT:
            return {id, wxGetTranslation("&Abort")};
        case IDRETRY:
            return {id, wxGetTranslation("&Retry")};
        case IDIGNORE:
            return {id, wxGetTranslation("&Ignore")};
        case IDYES:
            return {id, wxGetStockLabel(wxID_YES)};
        case IDNO:
            return {id, wxGetStockLabel(wxID_NO)};
        case IDTRYAGAIN:
            return {id, wxGetTranslation("&Try Again")};
        case IDCONTINUE:
            return {id, wxGetTranslation("&Continue")};
        default:
            return {kIdHelp, wxGetStockLabel(wxID_HELP)};
    }
}

// The failure's language text with %1 and %2 filled in; the English text when the library has none.
std::wstring FailureText(const ValidationFailure& failure) {
    UINT number = 0;
    switch (failure.kind) {
        case ValidationFailure::NotInteger:
            number = AFX_IDP_PARSE_INT;
            break;
        case ValidationFailure::NotNumber:
            number = AFX_IDP_PARSE_REAL;
            break;
        case ValidationFailure::IntRange:
            number = AFX_IDP_PARSE_INT_RANGE;
            break;
        case ValidationFailure::NumberRange:
            number = AFX_IDP_PARSE_REAL_RANGE;
            break;
        case ValidationFailure::TooLong:
            number = AFX_IDP_PARSE_STRING_SIZE;
            break;
    }
    const std::wstring text = LanguageText(number);
    return text.empty() ? DefaultValidationText(failure) : FormatValidationText(text, failure);
}

}  // namespace

MessageBoxLayout MessageBoxLayoutOf(UINT type) {
    MessageBoxLayout layout;
    std::vector<int> ids;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            ids = {IDOK, IDCANCEL};
            layout.escapeId = IDCANCEL;
            break;
        case MB_ABORTRETRYIGNORE:
            ids = {IDABORT, IDRETRY, IDIGNORE};
            break;
        case MB_YESNOCANCEL:
            ids = {IDYES, IDNO, IDCANCEL};
            layout.escapeId = IDCANCEL;
            break;
        case MB_YESNO:
            ids = {IDYES, IDNO};
            break;
        case MB_RETRYCANCEL:
            ids = {IDRETRY, IDCANCEL};
            layout.escapeId = IDCANCEL;
            break;
        case MB_CANCELTRYCONTINUE:
            ids = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
            layout.escapeId = IDCANCEL;
            break;
        default:
            ids = {IDOK};
            layout.escapeId = IDOK;
            break;
    }
    for (int id : ids) layout.buttons.push_back(Button(id));
    if (type & MB_HELP) layout.buttons.push_back(Button(kIdHelp));
    const size_t defaultIndex = (type & MB_DEFMASK) >> 8;
    layout.defaultIndex = defaultIndex < layout.buttons.size() ? defaultIndex : 0;
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            layout.icon = MessageIcon::Error;
            break;
        case MB_ICONQUESTION:
            layout.icon = MessageIcon::Question;
            break;
        case MB_ICONEXCLAMATION:
            layout.icon = MessageIcon::Warning;
            break;
        case MB_ICONASTERISK:
            layout.icon = MessageIcon::Information;
            break;
        default:
            break;
    }
    return layout;
}

void InstallMessageBoxHook() {
    SetMessageBoxHook([](const std::wstring& text, UINT type, UINT helpId) {
        const MessageBoxLayout layout = MessageBoxLayoutOf(type);
        wxWindow* owner = DefaultOwner();
        // The help button asks the owner for help on the box's context, as the platform's
        // boxes send their owner a help message.
        auto onHelp = [owner, helpId] {
            if (!owner) return;
            wxHelpEvent event(wxEVT_HELP, static_cast<int>(helpId));
            event.SetEventObject(owner);
            owner->GetEventHandler()->ProcessEvent(event);
        };
        return ShowMessageDialog(owner, text, layout.icon, layout.buttons, layout.defaultIndex, layout.escapeId,
                                 onHelp);
    });
    SetValidationPrompt(
        [](const ValidationFailure& failure) { ShowMessageBox(FailureText(failure), MB_OK | MB_ICONEXCLAMATION); });
}
