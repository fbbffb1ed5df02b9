#pragma once
// The program's network client with its windows: the queue that brings the reader's work to
// the window thread, the client, the host of its dialogs, the commands that create, join
// and leave a net and set the server, and the hand-over of received bus messages to the
// running simulation.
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
    // Hands the queued bus messages to the document while its simulation runs.
    void DeliverMessages();

    // Scripted control for tests, off unless QV_VNET_SCRIPT names a file: its lines are
    // commands run as they are appended; the client's log and answers go to standard output.
    void SetCommandPoster(std::function<void(UINT command)> post) { m_post = std::move(post); }
    bool IsScripted() const { return !m_scriptPath.empty(); }
    // The pane that shows the client's log.
    void SetLogPane(CVNetClientPane* pane) { m_logPane = pane; }

private:
    explicit VNetSession(wxWindow* owner);
    ~VNetSession() override;
    void OnTick(wxTimerEvent& event);
    // The tick runs only while it has work: joined to a net (received messages are handed to
    // the simulation) or following a script. The queue wakes the program by itself.
    void UpdateTick();
    void ReadScript();
    void RunScriptLine(const std::wstring& line);

    std::shared_ptr<VNetUiQueue> m_queue;
    CVNetClientWindows m_windows;
    CQuorClientManager* m_client = nullptr;
    IVNetDocument* m_document = nullptr;
    wxTimer m_timer;
    std::string m_scriptPath;
    size_t m_scriptOffset = 0;
    std::function<void(UINT)> m_post;
    wxWeakRef<CVNetClientPane> m_logPane;
};
