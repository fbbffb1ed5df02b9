/*
 * Shows the network client's log and puts its questions, boxes and alerts on the screen. The pane
 * owns no log history: it starts from the text it is given and then takes appended pieces,
 * trimming itself. The host class turns the client's requests into dialogs tied to an owner window
 * it holds weakly, and reaches the diagram through two callbacks set from outside. The wake hook
 * joins the client's queue to the window thread, where the queued work runs.
 */
#include "vnet/ui/CVNetClientPane.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/ui/Commands.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/ui/DesktopAlert.h"
#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/VNetUiQueue.h"
#include "vnet/ui/CVNetDialogs.h"

namespace {

UINT IconOf(IVNetClientHost::Icon icon) {
    switch (icon) {
        case IVNetClientHost::iconInformation:
            return IDI_INFORMATION;
        case IVNetClientHost::iconWarning:
            return IDI_WARNING;
        case IVNetClientHost::iconError:
            return IDI_ERROR;
        default:
            return 0;
    }
}

}  // namespace

bool CVNetClientPane::CreatePane(wxWindow* parent, const std::wstring& logText) {
    if (!wxPanel::Create(parent, plat::ui::WxIdOf(kPaneId), wxDefaultPosition, wxSize(320, 200))) return false;
    SetName("VNetClient");
    m_log = new wxTextCtrl(this, plat::ui::WxIdOf(kLogControl), wxString(logText), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_PROCESS_ENTER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_log, 1, wxEXPAND);
    SetSizer(sizer);
    return true;
}

// Text that comes before CreatePane has made the control is dropped.
void CVNetClientPane::AppendLog(const std::wstring& text) {
    if (!m_log) return;
    m_log->AppendText(wxString(text));
    // As the client's log, the most recent characters only.
    const long length = m_log->GetLastPosition();
    // Trimming goes down to half the limit, so that it isn't needed again at each append. With a
    // limit of 1000, a log of 1001 characters loses its first 501 and keeps 500.
    if (length > static_cast<long>(CQuorClientManager::kLogLimit))
        m_log->Remove(0, length - static_cast<long>(CQuorClientManager::kLogLimit / 2));
}

void CVNetClientWindows::SetDiagramAccess(std::function<IVNetDiagram*()> get, std::function<void(bool)> show) {
    m_getDiagram = std::move(get);
    m_showDiagram = std::move(show);
}

bool CVNetClientWindows::ShowCreateJoinDialog(bool create, const VName& current, VName& chosen) {
    CVNetCreateJoinDialog dialog(current, create, m_owner.get());
    // On cancel, chosen keeps the value the caller gave it.
    if (dialog.DoModal() != IDOK) return false;
    chosen = dialog.GetChosenName();
    return true;
}

bool CVNetClientWindows::ShowMessageBox(const std::wstring& text, bool yesNo, Icon icon) {
    UINT type = yesNo ? MB_YESNO : MB_OK;
    if (icon == iconWarning) type |= MB_ICONEXCLAMATION;
    if (icon == iconError) type |= MB_ICONERROR;
    if (icon == iconInformation) type |= MB_ICONINFORMATION;
    const int answer = ::ShowMessageBox(text, type);
    // For a yes/no box, any answer but Yes counts as a refusal.
    return yesNo ? answer == IDYES : answer == IDOK;
}

void CVNetClientWindows::ShowAlert(const std::wstring& text, Icon icon) {
    // The weak reference turns null when the owner window is destroyed; the alert is then dropped.
    if (!m_owner) return;
    ShowDesktopAlert(m_owner.get(), wxString(text), FADE, 30, 200, true, true, 4, IconOf(icon));
}

void InstallVNetWakeHook(const std::shared_ptr<VNetUiQueue>& queue, std::function<void()> afterRun) {
    // The queue stores the hook, so a strong pointer captured in it would keep the queue alive
    // forever.
    std::weak_ptr<VNetUiQueue> weak = queue;
    queue->SetWakeHook([weak, afterRun] {
        if (!wxTheApp) return;
        wxTheApp->CallAfter([weak, afterRun] {
            // The queue is locked only now, since it may have gone between the post and this call.
            // The lock also keeps it alive while its work runs.
            auto q = weak.lock();
            if (!q) return;
            q->RunPending();
            if (afterRun) afterRun();
        });
    });
}
