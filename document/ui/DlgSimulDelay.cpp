/*
 * Shows a delay's progress and turns its buttons into a cancel, optionally followed by a pause or
 * stop command. The model holds a DelayWindowLink, which forwards calls while the window exists;
 * the window writes a cancel into the DelayState it was given. Start resets and shows the window,
 * SetProgress moves the bar, and hiding leaves it ready for another Start.
 */
#include "document/ui/DlgSimulDelay.h"

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "model/BVDelayCmd.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"

namespace {
constexpr int IDC_PROGRESS = 1130;
constexpr int IDC_TEXT = 1131;
constexpr int IDC_PAUSE = 3;
constexpr int IDC_STOP = 4;
constexpr UINT kTextDelay = 219;
// What the delay icon holds: the window while it exists.
class DelayWindowLink : public BVDelayWindow {
public:
    explicit DelayWindowLink(DlgSimulDelay* window) : m_window(window) {}
    // Deleting the link takes the window with it, unless the window has already gone and the weak
    // reference is null.
    ~DelayWindowLink() override {
        if (m_window) m_window->Destroy();
    }
    void SetDelayState(DelayState* state) override {
        if (m_window) m_window->SetDelayState(state);
    }
    void Start(std::uint32_t seconds, bool buttonsEnabled) override {
        if (m_window) m_window->Start(seconds, buttonsEnabled);
    }
    void SetProgress(int position) override {
        if (m_window) m_window->SetProgress(position);
    }
    void Hide() override {
        if (m_window) m_window->Hide();
    }
    DlgSimulDelay* Window() const { return m_window.get(); }

private:
    wxWeakRef<DlgSimulDelay> m_window;
};

}  // namespace

DlgSimulDelay::DlgSimulDelay(wxWindow* owner) : plat::ui::Dialog(176, owner), m_owner(owner) {
    if (CreateFromTemplate()) {
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { CancelAndPost(kCmdPause); }, IDC_PAUSE);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { CancelAndPost(kCmdStop); }, IDC_STOP);
    }
    plat::ui::Dialog::Hide();
}

BVDelayWindow* DlgSimulDelay::Make() {
    // With no top window the owner is null; the buttons then still cancel but post no command.
    return new DelayWindowLink(new DlgSimulDelay(wxTheApp ? wxTheApp->GetTopWindow() : nullptr));
}

DlgSimulDelay* DlgSimulDelay::WindowOf(BVDelayWindow* link) {
    auto* made = dynamic_cast<DelayWindowLink*>(link);
    return made ? made->Window() : nullptr;
}

void DlgSimulDelay::Start(std::uint32_t seconds, bool buttonsEnabled) {
    if (wxWindow* pause = FindWindow(IDC_PAUSE)) pause->Enable(buttonsEnabled);
    if (wxWindow* stop = FindWindow(IDC_STOP)) stop->Enable(buttonsEnabled);
    if (auto* bar = dynamic_cast<wxGauge*>(FindWindow(IDC_PROGRESS))) {
        // The range matches the clamp in SetProgress, so 128 is half way, 300 shows as 256 and -5
        // as 0.
        bar->SetRange(256);
        bar->SetValue(0);
    }
    if (auto* text = dynamic_cast<wxStaticText*>(FindWindow(IDC_TEXT)))
        text->SetLabel(wxString(FormatMessageText(LanguageText(kTextDelay), {std::to_wstring(seconds)})));
    Show();
}

void DlgSimulDelay::SetProgress(int position) {
    if (auto* bar = dynamic_cast<wxGauge*>(FindWindow(IDC_PROGRESS))) bar->SetValue(std::clamp(position, 0, 256));
}

void DlgSimulDelay::OnCancel() {
    // The result is written to the shared state, so whoever holds it can see the cancel; the
    // window itself is only hidden, not destroyed.
    if (m_state) m_state->state = 2;
    Hide();
}

void DlgSimulDelay::CancelAndPost(UINT command) {
    // Cancelling comes first, so the delay's state is already changed when the owner handles the
    // command.
    OnCancel();
    if (!m_owner) return;
    auto* event = new wxCommandEvent(wxEVT_MENU, plat::ui::WxIdOf(command));
    event->SetEventObject(m_owner);
    // Queued rather than processed here, so the command runs from the event loop after the button
    // handler returns. The queue takes ownership of the event.
    wxQueueEvent(m_owner->GetEventHandler(), event);
}

int DlgSimulDelay::GetPosition() const {
    auto* bar = dynamic_cast<wxGauge*>(FindWindow(IDC_PROGRESS));
    // -1 stands for a missing gauge, which a real position cannot be.
    return bar ? bar->GetValue() : -1;
}

wxString DlgSimulDelay::GetText() const {
    auto* text = dynamic_cast<wxStaticText*>(FindWindow(IDC_TEXT));
    return text ? text->GetLabel() : wxString();
}
