/*
 * Registers the docking panes of the network client and turns its commands into calls on the
 * VNetSession. Start must run before the panes are created, as it sets up the session and
 * registers them; End leaves the net and closes the session. Creating a project's diagram pane
 * makes g_document and gives it to the session, and destroying that pane leaves the net and clears
 * both. The nodes pane also reads g_document, which ties it to the diagram pane's place in the
 * order.
 */
#include "app/ui/NetworkPanes.h"

#include <memory>

#include "app/CBrevantoApp.h"
#include "app/VNetProjectLink.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/MainFramePanes.h"
#include "document/CBrevantoDoc.h"
#include "platform/ui/Commands.h"
#include "support/LanguageText.h"
#include "vnet/client/CQuorClientManager.h"
#include "vnet/ui/CVNetClientPane.h"
#include "vnet/ui/CVNetDiagramPane.h"
#include "vnet/ui/CVNetDialogs.h"
#include "vnet/ui/CVNetNodesManagerPane.h"
#include "vnet/ui/VNetSession.h"

namespace network_panes {

namespace {

constexpr UINT kCreate = 33015, kJoin = 33016, kLeave = 33017, kServer = 33018, kLogPane = 33019,
               kNodesPaneCommand = 33020;
// Execute passes these on to a joined net. Update has no case for them and returns false, leaving
// their state to the caller.
constexpr UINT kRun = 32783, kPause = 32784, kStop = 32785;

// The open project as the client sees it; made with the project's panes.
std::unique_ptr<VNetProjectDocument> g_document;

void Register() {
    MainFramePane client;
    client.name = kClientPane;
    client.lifetime = MainFramePane::Lifetime::Frame;
    client.create = [](plat::ui::PaneHost& host, CBrevantoDoc*) -> wxWindow* {
        // Without a session there is nothing to log; the null result makes FramePanes skip the
        // pane.
        VNetSession* session = VNetSession::Get();
        if (!session) return nullptr;
        auto* pane = new CVNetClientPane;
        // The pane starts with the log text collected so far. If its window cannot be made, nobody
        // else holds the object yet, so it is deleted here.
        if (!pane->CreatePane(host.GetPaneParent(), session->Client().GetLogText())) {
            delete pane;
            return nullptr;
        }
        session->SetLogPane(pane);
        return pane;
    };
    // The caption is loaded at registration, which happens once, so this code does not read the
    // text again later.
    client.info = wxAuiPaneInfo().Caption(wxString(LoadNumberedText(579))).Left().BestSize(320, 200).Hide();
    client.toggleCommand = static_cast<int>(kLogPane);
    RegisterMainFramePane(std::move(client));

    MainFramePane diagram;
    diagram.name = kDiagramPane;
    diagram.lifetime = MainFramePane::Lifetime::Document;
    diagram.create = [](plat::ui::PaneHost& host, CBrevantoDoc* doc) -> wxWindow* {
        auto* pane = new CVNetDiagramPane;
        if (!pane->CreatePane(host.GetPaneParent())) {
            delete pane;
            return nullptr;
        }
        if (VNetSession* session = VNetSession::Get(); session && doc) {
            g_document = std::make_unique<VNetProjectDocument>(*doc);
            session->SetDocument(g_document.get());
        }
        // The project's panes go when it closes: the client leaves its net and forgets it.
        pane->Bind(wxEVT_DESTROY, [pane](wxWindowDestroyEvent& event) {
            // Skip lets the remaining destroy handlers run as well.
            event.Skip();
            // Destroy events travel up from child windows, so without this test the loss of any
            // child control would leave the net.
            if (event.GetEventObject() != pane) return;
            if (VNetSession* session = VNetSession::Get()) {
                // The session has a plain pointer to g_document, so it leaves the net and drops
                // the pointer before the object is freed below.
                session->LeaveNet();
                session->SetDocument(nullptr);
            }
            g_document.reset();
        });
        return pane;
    };
    diagram.info = wxAuiPaneInfo()
                       .Caption(wxString(LoadNumberedText(579)))
                       .Right()
                       .BestSize(400, 500)
                       .FloatingPosition(200, 200)
                       .FloatingSize(600, 600)
                       .Hide();
    RegisterMainFramePane(std::move(diagram));

    MainFramePane nodes;
    nodes.name = kNodesPane;
    nodes.lifetime = MainFramePane::Lifetime::Document;
    nodes.create = [](plat::ui::PaneHost& host, CBrevantoDoc*) -> wxWindow* {
        auto* pane = new CVNetNodesManagerPane;
        if (!pane->CreatePane(host.GetPaneParent())) {
            delete pane;
            return nullptr;
        }
        // FramePanes creates panes in the order of registration, so the diagram pane's create has
        // already run and set g_document. Registering the nodes pane first would hand it the
        // pointer too early.
        pane->SetDocument(g_document.get());
        return pane;
    };
    nodes.info =
        wxAuiPaneInfo().Caption("Manage Nodes").Float().FloatingPosition(100, 300).FloatingSize(385, 290).Hide();
    nodes.toggleCommand = static_cast<int>(kNodesPaneCommand);
    RegisterMainFramePane(std::move(nodes));
}

}  // namespace

void Start(CMainFrame& frame) {
    VNetSession& session = VNetSession::Start(&frame);
    // The diagram pane is made anew with each project, so both lambdas look it up by name at each
    // call instead of keeping a pointer. They hold the frame by reference and must not be called
    // after it is gone.
    session.Windows().SetDiagramAccess([&frame]() -> IVNetDiagram* { return GetDiagramPane(frame); },
                                       [&frame](bool show) { frame.GetPanes().ShowPane(kDiagramPane, show); });
    SetVNetHelpHandler([](DWORD context) {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(context, 15);
    });
    static bool registered = false;
    // The registered panes outlive a session, so a later Start calls VNetSession::Start again but
    // does not repeat the registration.
    if (!registered) Register();
    registered = true;
}

void End() {
    // The net has to be left while the session still exists.
    if (VNetSession* session = VNetSession::Get()) session->LeaveNet();
    VNetSession::End();
    SetVNetHelpHandler(nullptr);
}

CVNetDiagramPane* GetDiagramPane(CMainFrame& frame) {
    // Null when no diagram pane is recorded or the recorded window is of another type.
    return dynamic_cast<CVNetDiagramPane*>(frame.GetPanes().GetPane(kDiagramPane));
}

// True means the command is finished here; false lets the caller go on with its usual handling.
// The net commands return true even when their condition fails and nothing is done.
bool Execute(CMainFrame&, UINT command) {
    VNetSession* session = VNetSession::Get();
    if (!session) return false;
    CQuorClientManager& client = session->Client();
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    switch (command) {
        case kCreate:
            if (doc && !client.IsJoined()) session->CreateNet();
            return true;
        case kJoin:
            if (doc && !client.IsJoined()) session->JoinNet();
            return true;
        case kLeave:
            session->LeaveNet();
            return true;
        case kServer:
            if (!client.IsConnected()) session->EditServerSettings();
            return true;
        case kRun:
            // While joined the run starts when the net's owner lets it (the echo of the request).
            if (!client.IsJoined() || !doc || (doc->IsSimulationRunning() && !doc->IsSimulationPaused())) return false;
            // Reached from a stopped or a paused simulation, so resuming sends the same state as
            // starting. Returning true holds back the local start until the net answers.
            client.SendSimulationState(1);
            return true;
        case kPause:
            // Pause and Stop return false, so the local command still takes its course after the
            // net has been told.
            if (client.IsJoined()) client.SendSimulationState(2);
            return false;
        case kStop:
            if (client.IsJoined() && doc && doc->IsSimulationRunning()) client.SendSimulationState(4);
            return false;
        default:
            return false;
    }
}

bool Update(CMainFrame&, UINT command, wxUpdateUIEvent& event) {
    VNetSession* session = VNetSession::Get();
    if (!session) return false;
    const CQuorClientManager& client = session->Client();
    const bool hasDoc = CBrevantoApp::GetDocument() != nullptr;
    switch (command) {
        case kCreate:
        case kJoin:
            event.Enable(hasDoc && !client.IsJoined() && !client.IsConnected());
            return true;
        case kLeave:
            event.Enable(client.IsJoined());
            return true;
        case kServer:
            event.Enable(!client.IsConnected());
            return true;
        default:
            return false;
    }
}

}  // namespace network_panes
