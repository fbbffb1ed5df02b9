#pragma once
// The program's own message dialog: any row of buttons with the answer each gives, an icon,
// a default button and the answer of Escape. The platform's message boxes have button sets
// (Abort/Retry/Ignore, Cancel/Try Again/Continue) that GTK's dialog does not offer.
#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>
#include <vector>

#include "platform/PlatformApi.h"

namespace plat::ui {

// Dialog answers (the platform's numbers).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdHelp = 9;
inline constexpr int kIdTryAgain = 10;
inline constexpr int kIdContinue = 11;

enum class MessageIcon { None, Error, Question, Warning, Information };
// The art of the icon (wxART_ERROR ...); empty for None.
QV_PLATFORM_API wxString MessageIconArt(MessageIcon icon);

struct MessageButton {
    int id;
    wxString label;
};

class QV_PLATFORM_API MessageDialog : public wxDialog {
public:
    // escapeId 0: Escape and the close box do nothing (a box without a way out but its buttons).
    MessageDialog(wxWindow* parent, const wxString& text, const wxString& caption, MessageIcon icon,
                  const std::vector<MessageButton>& buttons, size_t defaultIndex, int escapeId);
    const wxString& GetMessage() const { return m_text; }
    // Ends the dialog as if that button were pressed (the Help button runs the help handler
    // instead); false when it has no such button.
    bool PressButton(int id);
    void SetHelpHandler(std::function<void()> onHelp) { m_onHelp = std::move(onHelp); }

private:
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    wxString m_text;
    int m_escapeId;
    std::vector<int> m_ids;
    std::function<void()> m_onHelp;
};

// Shows it modally and returns the answer. Without a parent the application's active or top
// window owns it. The caption is the application's display name.
QV_PLATFORM_API int ShowMessageDialog(wxWindow* parent, const wxString& text, MessageIcon icon,
                                      const std::vector<MessageButton>& buttons, size_t defaultIndex, int escapeId,
                                      std::function<void()> onHelp = {});

// The window that owns a box opened without a parent: the active top-level window of the
// application, else its top window.
QV_PLATFORM_API wxWindow* DefaultOwner();

}  // namespace plat::ui
