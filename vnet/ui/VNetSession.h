#pragma once
// The program's network client with its windows: the queue that brings the reader's work to
// the window thread, the client, the host of its dialogs, the commands that create, join
// and leave a net and set the server, and the keep-alive of a joined client. Received bus
// messages reach the components in the simulation's tick (the document's network link).
#include <wx/event.h>
#include <wx/timer.h>

#include <memory>
#include <string>

#include "vnet/ui/CVNetClientPane.h"

class CQuorClientManager;
class VNetUiQueue;
class wxWindow;

class VNetSession : public wxEvtHandler {
public:
    // Makes the one session (and the client) with the owner window; again: the same one.
    static VNetSession& Start(wxWindow* owner);
    static VNetSession* Get();
    // Shuts the client down and deletes it with the session.
    static void End();

    CQuorClientManager& Client() { return *m_client; }
    CVNetClientWindows& Windows() { return m_windows; }
    VNetUiQueue& Queue() { return *m_queue; }

    void SetDocument(IVNetDocument* document);
    IVNetDocument* GetDocument() const { return m_document; }

    void CreateNet();
    void JoinNet();
    void LeaveNet();
    // The server dialog on the client's address and port; true when they were changed.
    bool EditServerSettings();
    // The pane that shows the client's log.
    void SetLogPane(CVNetClientPane* pane) { m_logPane = pane; }

private:
    explicit VNetSession(wxWindow* owner);
    ~VNetSession() override;
    void OnTick(wxTimerEvent& event);
    // The tick runs only while joined (the keep-alive). The queue wakes the program by itself.
    void UpdateTick();

    std::shared_ptr<VNetUiQueue> m_queue;
    CVNetClientWindows m_windows;
    CQuorClientManager* m_client = nullptr;
    IVNetDocument* m_document = nullptr;
    wxTimer m_timer;
    wxWeakRef<CVNetClientPane> m_logPane;
};
