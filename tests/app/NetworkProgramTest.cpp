// The network simulation's windows in the running program: the net diagram pane drawn on
// with the mouse (a wire with two bends, Escape, the context menu by what was hit), its
// toolbar, the create/join dialog's recent names, the menu's network commands, and a member on
// the relay flooding the owner with run requests or with long bus messages.
// Every wait is bounded; message boxes are noted, not shown (the flood's run question is shown and
// answered by the test as its user would).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/aui/framemanager.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/NetRelay.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/NetworkPanes.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ProjectDocumentFactory.h"
#include "model/BVExecContext.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageDialog.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TestLog.h"
#include "support/ui/DesktopAlert.h"
#include "support/ui/MessageBoxUi.h"
#include "tests/components/host/plugin/HostTestIds.h"
#include "tools/ProjectBuilder.h"
#include "vnet/client/CQuorClientManager.h"
#include "vnet/client/VNetPacket.h"
#include "vnet/ui/CVNetClientPane.h"
#include "vnet/ui/CVNetDiagramPane.h"
#include "vnet/ui/CVNetDialogs.h"
#include "vnet/ui/CVNetNodesManagerPane.h"
#include "vnet/ui/CVNetToolBar.h"
#include "vnet/ui/VNetSession.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes its heap has handed out and not taken back.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using apptest::PumpUntil;

// The bytes the program's heap holds now (freed blocks not counted).
size_t HeldBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

CMainFrame& NetFrame() {
    return *CBrevantoApp::Get()->GetMainFrame();
}

class NetAcceptingFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData&) override { return true; }
};

bool NetCommandEnabled(UINT command) {
    wxUpdateUIEvent event(plat::ui::WxIdOf(command));
    event.SetEventObject(&NetFrame());
    NetFrame().GetEventHandler()->ProcessEvent(event);
    return event.GetEnabled();
}

// The test control's call log.
std::vector<std::wstring> ControlLogOf(BVComponent& c) {
    const plat::ComVariant v = c.GetInterface().GeneralGet(kHostTestGetLog);
    std::vector<std::wstring> out;
    if (v.IsArrayOf(VT_BSTR)) plat::ReadStringArray(v.parray, out);
    return out;
}

POINT RectCentre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class NetworkProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(CBrevantoApp::Get(), nullptr);
        ASSERT_NE(CBrevantoApp::Get()->GetMainFrame(), nullptr);
        ASSERT_NE(VNetSession::Get(), nullptr) << "the frame starts the network client";
        m_factory = CBrevantoApp::Get()->GetDocumentFactory();
        KT_ATE::SetRunning(false);
        SetMessageBoxHook([this](const std::wstring& text, UINT type, UINT) {
            messages.push_back(plat::ToUtf8(text));
            return (type & 0xF) == MB_YESNO ? answer : IDOK;
        });
        const auto file = dir / "net.qvf";
        CBrevantoDoc::SetDefaultChip(L"", true);
        CBrevantoDoc::ResetDefaultChipCache();
        {
            CPanelHost panel;
            NetAcceptingFrame frame;
            auto doc = std::make_unique<CBrevantoDoc>();
            doc->SetRoles(frame.Roles());
            doc->SetPanelHost(&panel);
            ASSERT_TRUE(doc->OnNewDocument());
            ASSERT_TRUE(doc->OnSaveDocument(plat::FromUtf8(file.string())))
                << plat::ToUtf8(doc->GetFileIO().GetLastError());
            panel.DestroyPanel();
        }
        ASSERT_NE(CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile(plat::FromUtf8(file.string())), nullptr);
        pane = network_panes::GetDiagramPane(NetFrame());
        ASSERT_NE(pane, nullptr);
    }
    void TearDown() override {
        CVNetDiagramPane::SetMenuRunner(nullptr);
        if (CBrevantoApp::GetDocument()) CBrevantoApp::GetDocument()->SetModifiedFlag(false);
        CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
        CBrevantoApp::Get()->SetDocumentFactory(m_factory);
        apptest::PumpOnce();
        InstallMessageBoxHook();
        KT_ATE::SetRunning(true);
    }
    // This instance becomes the owner of net "lab" as "alpha", as the server's reply makes it.
    void BecomeOwner() {
        const std::vector<BYTE> body = vnet::TextBody(L"lab.alpha");
        ASSERT_TRUE(VNetSession::Get()->Client().OnCreateReply(static_cast<DWORD>(body.size()), body.data()));
        ASSERT_TRUE(VNetSession::Get()->Client().IsNetOwner());
        ASSERT_NE(pane->GetNet(), nullptr);
        NetFrame().GetPanes().ShowPane(network_panes::kDiagramPane, true);
        NetFrame().Raise();
        ASSERT_TRUE(PumpUntil([&] {
            const wxSize size = pane->GetClientSize();
            return pane->IsShownOnScreen() && size.x >= 210 && size.y >= 360;
        })) << pane->GetClientSize().x
            << "x" << pane->GetClientSize().y;
    }
    // Both members placed side by side, each with two nodes.
    void PlaceTwoMembers() {
        ASSERT_TRUE(pane->AddMember(L"beta"));
        ASSERT_TRUE(pane->UpdateMemberNodes(L"alpha", L",a1:1,a2:1,"));
        ASSERT_TRUE(pane->UpdateMemberNodes(L"beta", L",b1:1,b2:1,"));
        pane->OnCommand(33100);
        pane->OnCommand(33100);
        ASSERT_EQ(pane->GetNet()->PlacedMembers().size(), 2u);
        alpha = pane->GetNet()->FindMember(L"alpha");
        beta = pane->GetNet()->FindMember(L"beta");
        alpha->SetRect(RECT{10, 60, 60, 100});
        beta->SetRect(RECT{140, 60, 190, 100});
        alpha->LayoutNodes();
        beta->LayoutNodes();
        pane->Refresh();
        apptest::PumpOnce();
    }
    // Opens a project with the test control and its one serial node (the name given back);
    // its main macro loops for ever when asked.
    CBrevantoDoc* OpenProjectWithNode(std::wstring& name, bool loop) {
        EXPECT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_HostTest.so")), S_OK);
        CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
        const auto file = dir / "node.qvf";
        {
            CPanelCreatorPane::ResetPlacementPoint();
            CPanelHost panel;
            NetAcceptingFrame frame;
            auto doc = std::make_unique<CBrevantoDoc>();
            doc->SetRoles(frame.Roles());
            doc->SetPanelHost(&panel);
            if (!doc->OnNewDocument()) return nullptr;
            CPanelCreatorPane* panelPane = panel.GetPanelPane();
            if (!panelPane) return nullptr;
            auto control = std::make_unique<BVComponent>(CLSID_HostTestControl, panelPane, doc.get(),
                                                         doc->NextInstanceNumber(CLSID_HostTestControl));
            if (!control->HasControl()) return nullptr;
            name = control->FormatName(1);
            panelPane->AddComponent(control.get());
            doc->AddComponent(std::move(control));
            if (loop) qvexamples::WhileLoop(doc->GetFirstMacro(), L"1");
            if (!doc->OnSaveDocument(plat::FromUtf8(file.string()))) return nullptr;
            panel.DestroyPanel();
        }
        // The project document that loads its components.
        CBrevantoApp::Get()->SetDocumentFactory([] { return CreateProjectDocument(); });
        return CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile(plat::FromUtf8(file.string()));
    }
    wxPoint Screen(POINT p) const { return pane->ClientToScreen(wxPoint(p.x, p.y)); }
    void MoveTo(POINT p) {
        sim.MouseMove(Screen(p));
        PumpUntil([] { return false; }, 60);
    }
    void ClickAt(POINT p) {
        MoveTo(p);
        sim.MouseClick();
        // The release must have arrived before the next move, or that move drags.
        PumpUntil([&] { return !pane->HasCapture() && !wxGetMouseState().LeftIsDown(); }, 3000);
        PumpUntil([] { return false; }, 100);
    }
    POINT NodeCentre(VQVInstance* member, size_t index) const { return RectCentre(member->Nodes()[index]->GetRect()); }

    qvtest::TempDir dir;
    CBrevantoApp::DocumentFactory m_factory;
    wxUIActionSimulator sim;
    std::vector<std::string> messages;
    int answer = IDNO;
    CVNetDiagramPane* pane = nullptr;
    VQVInstance* alpha = nullptr;
    VQVInstance* beta = nullptr;
};

TEST_F(NetworkProgramTest, AWireFromNodeToNodeWithTwoBendsAndEscapeDropsAWireBeingDrawn) {
    BecomeOwner();
    PlaceTwoMembers();

    ClickAt(NodeCentre(alpha, 0));
    EXPECT_TRUE(pane->IsDrawing());
    ClickAt(POINT{40, 200});
    ClickAt(POINT{110, 200});
    ClickAt(NodeCentre(beta, 0));
    ASSERT_FALSE(pane->IsDrawing());
    ASSERT_EQ(pane->GetNet()->Segments().size(), 1u);
    const auto& vertices = pane->GetNet()->Segments()[0]->Vertices();
    ASSERT_EQ(vertices.size(), 4u);
    const LONG kinds[] = {VVertex::nodeEnd, VVertex::bend, VVertex::bend, VVertex::nodeEnd};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(vertices[i]->GetType(), kinds[i]) << i;
    EXPECT_EQ(vertices[1]->GetPoint().x, 40);
    EXPECT_TRUE(alpha->Nodes()[0]->IsConnected());
    EXPECT_TRUE(beta->Nodes()[0]->IsConnected());

    // A second wire from the other node, one bend, then Escape: bend gone, node free again.
    ClickAt(NodeCentre(alpha, 1));
    ASSERT_TRUE(pane->IsDrawing());
    ClickAt(POINT{40, 260});
    EXPECT_EQ(pane->GetNet()->PendingVertices().size(), 2u);
    // The key as the pane gets it when it has the focus (the virtual display has no window
    // manager to give the frame the focus).
    wxKeyEvent escape(wxEVT_KEY_UP);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(pane);
    pane->GetEventHandler()->ProcessEvent(escape);
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsDrawing(); })) << "Escape did not reach the pane";
    EXPECT_TRUE(pane->GetNet()->PendingVertices().empty());
    EXPECT_FALSE(alpha->Nodes()[1]->IsConnected());
    EXPECT_EQ(pane->GetNet()->Segments().size(), 1u);
}

TEST_F(NetworkProgramTest, TheContextMenuFollowsWhatTheRightClickHit) {
    BecomeOwner();
    PlaceTwoMembers();
    ClickAt(NodeCentre(alpha, 0));
    ClickAt(POINT{40, 200});
    ClickAt(POINT{110, 200});
    ClickAt(NodeCentre(beta, 0));
    ASSERT_EQ(pane->GetNet()->Segments().size(), 1u);

    std::vector<int> shown;
    std::vector<std::vector<UINT>> items;
    CVNetDiagramPane::SetMenuRunner([&](int sub, wxMenu& menu) {
        shown.push_back(sub);
        std::vector<UINT> commands;
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator()) commands.push_back(plat::ui::CommandOf(item->GetId()));
        items.push_back(commands);
        return 0;
    });
    const struct {
        POINT at;
        int subMenu;
        const char* what;
    } cases[] = {
        {NodeCentre(alpha, 0), 0, "a connected node"}, {POINT{35, 90}, 1, "a member's body"},
        {NodeCentre(beta, 1), 1, "a free node"},       {POINT{75, 200}, 2, "a wire"},
        {POINT{100, 330}, 3, "empty space"},
    };
    for (const auto& c : cases) {
        shown.clear();
        MoveTo(c.at);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }, qvtest::kHangMs)) << c.what;
        EXPECT_EQ(shown.front(), c.subMenu) << c.what;
    }
    // The wire's menu holds its delete, the empty space's the sending of the net.
    EXPECT_EQ(items[3], std::vector<UINT>{33028});
    EXPECT_EQ(items[4], (std::vector<UINT>{33029, 33030}));
    // A member that is not the owner sees only the refresh.
    VNetSession::Get()->Client().LeaveNet();
    const std::vector<BYTE> body = vnet::TextBody(L"lab.gamma");
    VNetSession::Get()->Client().OnJoinReply(static_cast<DWORD>(body.size()), body.data());
    ASSERT_FALSE(VNetSession::Get()->Client().IsNetOwner());
    CloseDesktopAlert();
    NetFrame().GetPanes().ShowPane(network_panes::kDiagramPane, true);
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    shown.clear();
    MoveTo(POINT{100, 330});
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }, qvtest::kHangMs));
    EXPECT_EQ(shown.front(), 4);
    VNetSession::Get()->Client().LeaveNet();
}

TEST_F(NetworkProgramTest, TheToolbarHasTheOwnersButtonsThenOneButtonPerUnplacedMember) {
    BecomeOwner();
    ASSERT_TRUE(pane->AddMember(L"beta"));
    CVNetToolBar* bar = pane->GetToolBar();
    std::vector<std::pair<UINT, std::wstring>> tools;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
        wxAuiToolBarItem* tool = bar->FindToolByIndex(static_cast<int>(i));
        if (tool->GetKind() == wxITEM_SEPARATOR)
            tools.emplace_back(0, L"|");
        else
            tools.emplace_back(plat::ui::CommandOf(tool->GetId()), tool->GetLabel().ToStdWstring());
    }
    const std::vector<std::pair<UINT, std::wstring>> expected{
        {33029, L"Send"}, {33030, L"Get"}, {0, L"|"}, {33100, L"alpha"}, {33101, L"beta"}};
    EXPECT_EQ(tools, expected);
    EXPECT_EQ(bar->GetButtonText(33101), L"beta");
    EXPECT_EQ(bar->GetButtonText(33102), L"");
    EXPECT_EQ(bar->GetToolTipText(0), L"Send" + LoadNumberedText(670));
    EXPECT_EQ(bar->GetToolTipText(2), L"");
    // A click on a member's button places it; the button goes.
    wxCommandEvent click(wxEVT_TOOL, plat::ui::WxIdOf(33101));
    click.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(click);
    EXPECT_NE(pane->GetNet()->FindMember(L"beta"), nullptr);
    ASSERT_EQ(pane->GetNet()->PlacedMembers().size(), 1u);
    EXPECT_EQ(bar->GetButtonText(33101), L"");
    // Tool tips are cut to 79 characters.
    bar->RemoveAllItems();
    bar->AddItem(std::wstring(100, L'x'), 33029);
    bar->Rebuild(L"");
    EXPECT_EQ(bar->GetToolTipText(0).size(), 79u);
    VNetSession::Get()->Client().LeaveNet();
}

TEST_F(NetworkProgramTest, TheCreateDialogOffersTheRecentNamesAndPutsTheConfirmedNameFirst) {
    {
        plat::RegKey parent;
        ASSERT_EQ(parent.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorVaneV4\\VNet"), ERROR_SUCCESS);
        parent.RecurseDeleteKey(L"RecentNames");
        plat::RegKey key;
        ASSERT_EQ(key.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorVaneV4\\VNet\\RecentNames"),
                  ERROR_SUCCESS);
        const wchar_t* names[] = {L"abc", L"Bob", L"x"};
        for (int i = 0; i < 3; ++i) key.SetStringValue(plat::Format(L"Name%d", i), names[i]);
    }
    const struct {
        const wchar_t* typed;
        std::vector<std::wstring> after;
    } cases[] = {
        {L"ab", {L"ab", L"abc", L"Bob", L"x"}},
        {L"BOB", {L"BOB", L"ab", L"abc", L"x"}},
    };
    for (const auto& c : cases) {
        CVNetCreateJoinDialog dialog(VName(L"lab", L"start"), true, &NetFrame());
        ASSERT_TRUE(dialog.CreateFromTemplate());
        dialog.OnInitDialog();
        auto* instance = dynamic_cast<wxComboBox*>(dialog.GetDlgItem(CVNetCreateJoinDialog::kInstanceCombo));
        ASSERT_NE(instance, nullptr);
        // The most recent name shows, not the starting one.
        EXPECT_EQ(instance->GetValue().ToStdWstring(), CVNetCreateJoinDialog::ReadRecentNames().front());
        EXPECT_EQ(dialog.GetTitle(), "Create Network");
        instance->SetValue(c.typed);
        dialog.GetNetCombo()->SetValue("lab");
        dialog.OnOK();
        EXPECT_EQ(dialog.GetChosenName().ToString(), std::wstring(L"lab.") + c.typed);
        EXPECT_EQ(CVNetCreateJoinDialog::ReadRecentNames(), c.after);
    }
    // Ten names at most; an empty net name is refused with its message.
    CVNetCreateJoinDialog dialog(VName(), true, &NetFrame());
    ASSERT_TRUE(dialog.CreateFromTemplate());
    dialog.OnInitDialog();
    auto* instance = dynamic_cast<wxComboBox*>(dialog.GetDlgItem(CVNetCreateJoinDialog::kInstanceCombo));
    for (int i = 0; i < 8; ++i) instance->Append(wxString::Format("n%d", i));
    instance->SetValue("new");
    messages.clear();
    dialog.OnOK();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], plat::ToUtf8(LoadNumberedText(461)));
    dialog.GetNetCombo()->SetValue("lab");
    dialog.OnOK();
    const auto saved = CVNetCreateJoinDialog::ReadRecentNames();
    ASSERT_EQ(saved.size(), 10u);
    EXPECT_EQ(saved.front(), L"new");
}

TEST_F(NetworkProgramTest, TheServerDialogChecksThePortAndTheAddress) {
    const struct {
        const char* port;
        const wchar_t* address;
        UINT refusal;  // 0: accepted
    } cases[] = {
        {"65535", L"10.0.0.2", 0}, {"65536", L"10.0.0.2", 454}, {"-1", L"10.0.0.2", 454},
        {"", L"10.0.0.2", 454},    {"abc", L"10.0.0.2", 0},     {"4360", L"", 455},
    };
    for (const auto& c : cases) {
        CVNetOptionsDialog dialog(&NetFrame());
        dialog.m_port = L"1";
        dialog.m_address = c.address;
        ASSERT_TRUE(dialog.CreateFromTemplate());
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.ReadAddress(), c.address);
        auto* port = dynamic_cast<wxTextCtrl*>(dialog.GetDlgItem(CVNetOptionsDialog::kPortEdit));
        ASSERT_NE(port, nullptr);
        port->SetValue(c.port);
        messages.clear();
        dialog.OnOK();
        if (c.refusal) {
            ASSERT_EQ(messages.size(), 1u) << c.port;
            EXPECT_EQ(messages[0], plat::ToUtf8(LoadNumberedText(c.refusal))) << c.port;
        } else {
            EXPECT_TRUE(messages.empty()) << c.port;
            EXPECT_EQ(dialog.m_port, plat::FromUtf8(c.port));
        }
    }
}

TEST_F(NetworkProgramTest, TheNetworkMenuCommandsFollowTheClientsState) {
    EXPECT_TRUE(NetCommandEnabled(33015));
    EXPECT_TRUE(NetCommandEnabled(33016));
    EXPECT_FALSE(NetCommandEnabled(33017));
    EXPECT_TRUE(NetCommandEnabled(33018));
    EXPECT_TRUE(NetCommandEnabled(33019));
    EXPECT_TRUE(NetCommandEnabled(33020));
    // With the server unreachable, create says so and stays unconnected.
    VNetSession::Get()->Client().SetServer(L"127.0.0.1", L"1");
    messages.clear();
    apptest::ChooseCommand(NetFrame(), 33015);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], plat::ToUtf8(LoadNumberedText(456)));
    EXPECT_FALSE(VNetSession::Get()->Client().IsConnected());
    // The log pane's command shows it.
    apptest::ChooseCommand(NetFrame(), 33019);
    EXPECT_TRUE(PumpUntil([&] { return NetFrame().GetPanes().IsPaneVisible(network_panes::kClientPane); }));
    apptest::ChooseCommand(NetFrame(), 33019);
    EXPECT_TRUE(PumpUntil([&] { return !NetFrame().GetPanes().IsPaneVisible(network_panes::kClientPane); }));
}

TEST_F(NetworkProgramTest, TheNodesPaneMovesAComponentOntoTheNetAndRemovingTheComponentDropsItsNode) {
    std::wstring name;
    CBrevantoDoc* doc = OpenProjectWithNode(name, false);
    ASSERT_NE(doc, nullptr);
    auto* nodes = dynamic_cast<CVNetNodesManagerPane*>(NetFrame().GetPanes().GetPane(network_panes::kNodesPane));
    ASSERT_NE(nodes, nullptr);
    apptest::ChooseCommand(NetFrame(), 33020);
    ASSERT_TRUE(PumpUntil([&] { return NetFrame().GetPanes().IsPaneVisible(network_panes::kNodesPane); }));
    ASSERT_NE(nodes->GetDocument(), nullptr);
    ASSERT_EQ(doc->GetComponentCount(), 1) << [&] {
        std::string all;
        for (const std::string& m : messages) all += m + "\n";
        return all;
    }();
    ASSERT_EQ(doc->GetComponentAt(0)->GetVNodeCount(), 1);
    ASSERT_EQ(nodes->GetDocument()->ListNetNodes(false).size(), 1u);
    // Within a refresh the component shows off the net.
    ASSERT_TRUE(PumpUntil([&] { return nodes->GetList(false)->GetCount() == 1; }, qvtest::kHangMs));
    EXPECT_EQ(nodes->GetList(false)->GetString(0).ToStdWstring(), name);
    EXPECT_EQ(nodes->GetList(true)->GetCount(), 0u);
    nodes->GetList(false)->SetSelection(0);
    nodes->OnAddNode();
    BVComponent* component = doc->FindComponent(name);
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->IsNodeOnNet(0));
    const auto& map = VNetSession::Get()->Client().NodeMap();
    EXPECT_EQ(map.count(plat::ToUtf16(name)), 1u);
    ASSERT_TRUE(PumpUntil([&] { return nodes->GetList(true)->GetCount() == 1; }, qvtest::kHangMs));
    EXPECT_EQ(nodes->GetList(false)->GetCount(), 0u);

    ASSERT_TRUE(doc->RemoveComponent(component, false));
    EXPECT_EQ(VNetSession::Get()->Client().NodeMap().count(plat::ToUtf16(name)), 0u);
}

// A received bus message reaches its component inside the simulation's next tick: between
// its arrival and the component's receipt only that tick's steps run.
TEST_F(NetworkProgramTest, AReceivedBusMessageReachesItsComponentWithinOneTick) {
    std::wstring name;
    CBrevantoDoc* doc = OpenProjectWithNode(name, true);
    ASSERT_NE(doc, nullptr);
    BVComponent* component = doc->FindComponent(name);
    ASSERT_NE(component, nullptr);
    CQuorClientManager& client = VNetSession::Get()->Client();
    const std::vector<BYTE> joined = vnet::TextBody(L"lab.beta");
    ASSERT_TRUE(client.OnJoinReply(static_cast<DWORD>(joined.size()), joined.data()));
    CloseDesktopAlert();
    doc->RunSimulation(true);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetExecContext() && doc->GetExecContext()->GetStepCount() > 100; }));
    const auto receipts = [&] {
        size_t n = 0;
        for (const std::wstring& line : ControlLogOf(*component)) n += line.rfind(L"VNodeMsgWrite", 0) == 0;
        return n;
    };
    ASSERT_EQ(receipts(), 0u);
    std::vector<BYTE> record;
    ASSERT_TRUE(vnet::BuildBusRecord(1, L"lab.alpha." + name, 2, reinterpret_cast<const BYTE*>("hi"), 2, record));
    ASSERT_TRUE(client.OnBusMessage(static_cast<DWORD>(record.size()), record.data()));
    // The tick the run takes next, taken here with nothing else in between.
    const std::uint32_t arrived = doc->GetExecContext()->GetStepCount();
    doc->SimulationTick();
    const std::uint32_t afterTick = doc->GetExecContext()->GetStepCount();
    EXPECT_EQ(receipts(), 1u) << "not handed over in the tick";
    EXPECT_GT(afterTick, arrived);
    std::printf("[ steps ] %u steps between the message's arrival and its receipt\n", afterTick - arrived);
    // A message from another net is not handed over.
    ASSERT_TRUE(vnet::BuildBusRecord(1, L"far.alpha." + name, 2, reinterpret_cast<const BYTE*>("no"), 2, record));
    client.OnBusMessage(static_cast<DWORD>(record.size()), record.data());
    doc->SimulationTick();
    EXPECT_EQ(receipts(), 1u);
    doc->StopSimulation();
    client.LeaveNet();
    CloseDesktopAlert();
}

// This program creates the net "lab" as "alpha" on a relay started for the test; a member
// "beta" joins it over its own connection.
struct OwnedNet {
    apptest::RelayServer relay{apptest::FreeLoopbackPort()};
    std::unique_ptr<apptest::RelayMember> member;

    bool Start(CQuorClientManager& client) {
        if (!relay.Started() || !relay.WaitListening()) return false;
        client.SetServer(L"127.0.0.1", std::to_wstring(relay.Port()));
        if (!client.Connect()) return false;
        const std::vector<BYTE> body = vnet::TextBody(L"lab.alpha");
        client.SendPacket(vnet::msgCreate, static_cast<DWORD>(body.size()), body.data());
        if (!PumpUntil([&] { return client.IsJoined(); })) return false;
        CloseDesktopAlert();
        member = std::make_unique<apptest::RelayMember>(relay.Port());
        return member->Connected() && member->SendText(vnet::msgJoin, L"lab.beta") &&
               member->WaitFor(vnet::msgJoinReply);
    }
};

// How late the window thread runs what is posted to it: a thread posts every 20 ms and the
// longest wait is kept.
class WindowLatency {
public:
    WindowLatency() {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const auto posted = std::chrono::steady_clock::now();
                wxTheApp->CallAfter([this, posted, alive = m_alive] {
                    if (!*alive) return;
                    const auto late = std::chrono::steady_clock::now() - posted;
                    m_longest = std::max<long long>(
                        m_longest, std::chrono::duration_cast<std::chrono::milliseconds>(late).count());
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~WindowLatency() {
        m_stop = true;
        m_thread.join();
        *m_alive = false;
    }
    long long LongestMs() const { return m_longest; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_longest{0};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::thread m_thread;
};

// A member sends 1,000 run requests in 10 s while the owner's user, shown the real question,
// reads it for half a second and answers No: the program asks once for all of them, and the
// window keeps running what comes to it.
TEST_F(NetworkProgramTest, AFloodOfRunRequestsAsksTheOwnerOnce) {
    CQuorClientManager& client = VNetSession::Get()->Client();
    OwnedNet net;
    ASSERT_TRUE(net.Start(client));
    InstallMessageBoxHook();
    const std::wstring question = plat::FromUtf8(plat::ToUtf8(LoadNumberedText(677)).substr(0, 20));
    // Each question the user sees is marked when first seen.
    size_t questions = 0;
    static int seen = 0;
    wxStopWatch shown;
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* box = dynamic_cast<plat::ui::MessageDialog*>(w);
            if (!box || !box->IsModal() || box->GetMessage().ToStdWstring().rfind(question, 0) != 0) continue;
            if (box->GetClientData() != &seen) {
                box->SetClientData(&seen);
                ++questions;
                shown.Start();
            } else if (shown.Time() >= 500) {
                box->PressButton(plat::ui::kIdNo);
            }
        }
    });
    user.Start(20);
    std::atomic<bool> sent{false};
    std::atomic<int> sends{0};
    std::unique_ptr<WindowLatency> latency = std::make_unique<WindowLatency>();
    std::thread flood([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
            if (net.member->SendText(vnet::msgRunRequest, L"lab.beta")) ++sends;
        }
        sent = true;
    });
    // The flood, and two seconds after it for what the program still has to read.
    wxStopWatch after;
    const bool ended = PumpUntil([&] {
        if (!sent) after.Start();
        return sent && after.Time() > 2000 && !apptest::TopModalDialog();
    });
    flood.join();
    user.Stop();
    const long long longest = latency->LongestMs();
    latency.reset();
    apptest::PumpOnce();
    EXPECT_TRUE(ended);
    EXPECT_EQ(sends, 1000);
    EXPECT_EQ(questions, 1u);
    std::printf("[ latency ] the window ran what was posted to it at most %lld ms late\n", longest);
    EXPECT_FALSE(apptest::TopModalDialog());
    client.LeaveNet();
    CloseDesktopAlert();
}

// A member floods the owner with bus messages of what the server passes (1 MiB of text) while
// no simulation takes them, the log pane shown: once the queue is full, what the program holds
// stops growing; the log and its pane keep their bound.
TEST_F(NetworkProgramTest, AFloodOfLongBusMessagesKeepsTheClientsMemoryBounded) {
    CQuorClientManager& client = VNetSession::Get()->Client();
    OwnedNet net;
    ASSERT_TRUE(net.Start(client));
    NetFrame().GetPanes().ShowPane(network_panes::kClientPane, true);
    auto* pane = dynamic_cast<CVNetClientPane*>(NetFrame().GetPanes().GetPane(network_panes::kClientPane));
    ASSERT_NE(pane, nullptr);
    std::vector<BYTE> message;
    const std::string data(vnet::kMaxMessageLength - vnet::kBusHeaderSize, 'm');
    ASSERT_TRUE(vnet::BuildBusRecord(1, L"lab.beta.node", 6, reinterpret_cast<const BYTE*>(data.data()),
                                     static_cast<DWORD>(data.size()), message));
    ASSERT_EQ(message.size(), vnet::kMaxMessageLength);
    // Each message is followed by a short one from another node, awaited in the log: the
    // flood goes as fast as the program reads (the server drops a member that falls behind).
    int sent = 0;
    const auto flood = [&](int messages) {
        for (int i = 0; i < messages; ++i) {
            const std::wstring mark = L"lab.beta.mark" + std::to_wstring(++sent);
            std::vector<BYTE> last;
            vnet::BuildBusRecord(1, mark, 6, reinterpret_cast<const BYTE*>("x"), 1, last);
            if (!net.member->Send(vnet::msgBus, message) || !net.member->Send(vnet::msgBus, last)) return false;
            if (!PumpUntil([&] { return client.GetLogText().find(L"FROM: " + mark + L",") != std::wstring::npos; },
                           60000))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(flood(CQuorClientManager::kQueueBytesLimit / vnet::kMaxMessageLength + 2));
    const size_t before = HeldBytes();
    ASSERT_TRUE(flood(10));
    const size_t after = HeldBytes();
    std::printf("[ memory ] 10 more messages of 1 MiB: the heap went from %.1f to %.1f MB\n", before / 1e6,
                after / 1e6);
    EXPECT_LT(after, before + (5u << 20)) << "the heap grew with the messages";
    EXPECT_LE(client.GetLogText().size(), CQuorClientManager::kLogLimit);
    EXPECT_LE(static_cast<size_t>(pane->GetLog()->GetLastPosition()), CQuorClientManager::kLogLimit);
    client.LeaveNet();
    CloseDesktopAlert();
}

// The relay server with a net of another member's that it has accepted.
class JoinRelayServer : public apptest::RelayServer {
public:
    JoinRelayServer() : apptest::RelayServer(apptest::FreeLoopbackPort()) {}
    ~JoinRelayServer() {
        if (m_owner >= 0) close(m_owner);
    }
    // Another member's connection that creates the net: true once the server accepted it.
    bool CreateNet(const std::wstring& name) {
        for (int tries = 0; tries < 200 && m_owner < 0; ++tries) {
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(Port()));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                m_owner = s;
            } else {
                close(s);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (m_owner < 0) return false;
        const std::vector<BYTE> body = vnet::TextBody(name);
        for (const auto& p : vnet::BuildPackets(vnet::msgCreate, static_cast<DWORD>(body.size()), body.data()))
            if (send(m_owner, p.data(), p.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(p.size())) return false;
        BYTE reply[vnet::kPacketSize];
        size_t got = 0;
        timeval limit{30, 0};
        setsockopt(m_owner, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        while (got < sizeof reply) {
            const ssize_t n = recv(m_owner, reply + got, sizeof reply - got, 0);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return vnet::ReadPacketFields(reply).type == vnet::msgCreateReply;
    }

private:
    int m_owner = -1;
};

// The Join dialog worked with the mouse alone: the nets the server lists are in the drop-down
// when it opens, a click on its arrow shows them, a click picks one, and Join joins.
TEST_F(NetworkProgramTest, TheJoinDialogIsWorkedWithTheMouseAlone) {
    JoinRelayServer relay;
    ASSERT_TRUE(relay.Started());
    ASSERT_TRUE(relay.WaitListening());
    ASSERT_TRUE(relay.CreateNet(L"lab.alpha"));
    {
        // The instance name this user gave before (the dialog offers the most recent one).
        plat::RegKey key;
        ASSERT_EQ(key.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorVaneV4\\VNet\\RecentNames"),
                  ERROR_SUCCESS);
        key.SetStringValue(L"Name0", L"beta");
    }
    CQuorClientManager& client = VNetSession::Get()->Client();
    client.SetServer(L"127.0.0.1", std::to_wstring(relay.Port()));
    NetFrame().Raise();
    enum { waitList, openList, pickEntry, pressJoin, done } stage = waitList;
    bool droppedDown = false;
    std::string why;
    apptest::ModalDriver driver(
        [&](wxDialog& dialog) {
            auto* nets = dynamic_cast<wxComboBox*>(dialog.FindWindow(CVNetCreateJoinDialog::kNetCombo));
            if (!nets) return false;
            const wxRect box = nets->GetScreenRect();
            switch (stage) {
                case waitList:
                    // The list came while the dialog is open, without touching the drop-down.
                    if (nets->GetCount() == 0) return false;
                    nets->Bind(wxEVT_COMBOBOX_DROPDOWN, [&](wxCommandEvent& e) {
                        droppedDown = true;
                        e.Skip();
                    });
                    stage = openList;
                    return false;
                case openList:
                    sim.MouseMove(wxPoint(box.GetRight() - box.GetHeight() / 2, box.GetTop() + box.GetHeight() / 2));
                    sim.MouseClick();
                    stage = pickEntry;
                    return false;
                case pickEntry:
                    if (!droppedDown) return false;
                    // The list shows below the field, its first entry at the top.
                    sim.MouseMove(wxPoint(box.GetLeft() + box.GetWidth() / 3, box.GetBottom() + box.GetHeight() / 2));
                    sim.MouseClick();
                    stage = pressJoin;
                    return false;
                case pressJoin: {
                    if (nets->GetValue() != "lab") return false;
                    wxWindow* join = dialog.FindWindow(1);
                    if (!join) return false;
                    sim.MouseMove(apptest::ScreenCentre(join));
                    sim.MouseClick();
                    stage = done;
                    return true;
                }
                default:
                    return true;
            }
        },
        qvtest::kHangMs);
    apptest::ChooseCommand(NetFrame(), 33016);
    ASSERT_TRUE(PumpUntil([&] { return stage == done && !apptest::TopModalDialog(); }, qvtest::kHangMs))
        << "stage " << stage << (droppedDown ? " (the list dropped down)" : "");
    driver.Stop();
    EXPECT_FALSE(driver.timedOut);
    ASSERT_TRUE(PumpUntil([&] { return client.IsJoined(); }, qvtest::kHangMs));
    EXPECT_EQ(client.GetNetName(), L"lab");
    EXPECT_EQ(client.GetInstanceName(), L"beta");
    EXPECT_TRUE(messages.empty()) << messages.front();
    client.LeaveNet();
    CloseDesktopAlert();
}

}  // namespace
