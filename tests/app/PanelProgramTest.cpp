// The simulation panel in the running program's main frame, with a project that has the
// analogue-input control (QV5_AVR_ADC.so) placed and a flowchart that keeps reading it into a
// variable: the knob turned with the mouse in simulation mode is read by the running
// flowchart; the panel's menu entries; Delete on the control's item removes the component;
// the item's Component Properties command opens the control's page, made by its plug-in, in
// the property frame, and OK applies the edit to the component.
// Every wait is bounded, and message boxes are noted, not shown.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelHost.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/adc/AdcTexts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/framework/ui/PropertyFrame.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ProjectDocumentFactory.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/CommandRefList.h"
#include "model/Variable.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TestLog.h"
#include "support/ui/MessageBoxUi.h"
#include "tools/ExampleProjects.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Choose;
using apptest::Frame;
using apptest::kCmdRun;
using apptest::kCmdStop;
using apptest::Template;

constexpr CLSID kAdc = adc::kClsidADC;

using apptest::ModalDriver;
using apptest::PumpUntil;

// The new project takes the proposed options (the default chip) as they are.
class AcceptingFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData&) override { return true; }
};

// Each test first writes a small project to disk with a document and panel of its own, then opens
// that file in the running program's main frame and works on it with mouse, keys and menu
// commands. ReadV looks into the running flowchart to see what the control delivered.
class PanelProgramTest : public apptest::ProgramProjectTest {
protected:
    void SetUp() override {
        ProgramProjectTest::SetUp();
        // The control is created from its class id, so its library must be registered before a
        // project places or loads it.
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_ADC.so")), S_OK);
        CBrevantoDoc::SetDefaultChip(L"", true);  // the ATmega328P, with its converter
        // The cached default is dropped too, so the next new project picks up the chip set above.
        CBrevantoDoc::ResetDefaultChipCache();
    }
    // Questions are answered without saving anything.
    int Answer(const std::wstring&, UINT type) override {
        // The low four bits hold the set of buttons and higher bits the icon, so they are masked
        // first: MB_YESNO with a question icon is 0x24 and leaves 4. Yes/No questions get the
        // chosen answer, other boxes OK.
        return (type & 0xF) == MB_YESNOCANCEL || (type & 0xF) == MB_YESNO ? answer : IDOK;
    }
    // The compile errors of the last start.
    static std::string Errors(CBrevantoDoc& doc) {
        // Without a list the result is an empty string, so this can be added to any failure text.
        std::string out;
        if (CommandRefList* list = doc.GetCommandRefList(0))
            for (int i = 0; i < list->GetCount(); ++i) out += plat::ToUtf8(list->GetText(i)) + "\n";
        return out;
    }

    // The project: the control on the panel, a byte v, and a main macro that reads the
    // control into v for ever. Returns the control's instance name.
    std::wstring WriteProject(const std::filesystem::path& file) {
        // The placement point is shared between projects; resetting it puts the control in the
        // same place in every test.
        CPanelCreatorPane::ResetPlacementPoint();
        CPanelHost panel;
        AcceptingFrame frame;
        // Declared after the panel and the frame, so it is destroyed before them: the document
        // refers to both until its end.
        auto doc = std::make_unique<CBrevantoDoc>();
        doc->SetRoles(frame.Roles());
        doc->SetPanelHost(&panel);
        EXPECT_TRUE(doc->OnNewDocument());
        CPanelCreatorPane* pane = panel.GetPanelPane();
        EXPECT_NE(pane, nullptr);
        // ASSERT cannot be used in a function that returns a value, so the failure is noted by
        // EXPECT and an empty name goes back to the caller.
        if (!pane) return {};
        auto adc = std::make_unique<BVComponent>(kAdc, pane, doc.get(), doc->NextInstanceNumber(kAdc));
        EXPECT_TRUE(adc->HasControl());
        // Kept as a plain pointer because the document takes over ownership two lines below. The
        // pane gets the same pointer for display and must not outlive the component's use.
        BVComponent* c = adc.get();
        pane->AddComponent(c);
        doc->AddComponent(std::move(adc));
        doc->AutoConnectPins(c);
        const std::wstring name = c->FormatName(1);
        qvexamples::Global(*doc, L"v", VAR_BYTE);
        // The condition "1" keeps the loop going, so a change of the knob shows up in v on the
        // next pass.
        BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
        auto* read = new BVMacroCallCmd(true);
        read->SetComponentName(name);
        read->SetCall(L"ReadAsByte", {}, L"v");
        qvexamples::Add(body, read);
        EXPECT_TRUE(doc->OnSaveDocument(plat::FromUtf8(file.string())))
            << plat::ToUtf8(doc->GetFileIO().GetLastError());
        // The panel is taken down while the document and the component it shows are still alive;
        // both go when the function returns.
        panel.DestroyPanel();
        return name;
    }

    // Gives -1 while there is no run or no variable v. A byte is never negative, so a test that
    // waits for 0 cannot be satisfied before the run has created the variable.
    static std::int64_t ReadV(CBrevantoDoc& doc) {
        BVExecContext* context = doc.GetExecContext();
        KTE_Var* v = context ? context->GetCore().GetGlobals().Find(L"v") : nullptr;
        return v ? v->GetInt64(0) : -1;
    }

    wxUIActionSimulator sim;
    // Starts as No, so questions about saving are turned down; a test that wants a deletion sets
    // it to Yes first.
    int answer = IDNO;
};

// Sends the frame the same update event that wxWidgets uses to refresh a menu entry, so the answer
// comes from the command's handler and not from a state stored in the menu. The tick is passed
// back only if asked for.
bool IsEnabled(UINT command, bool* checked = nullptr) {
    wxUpdateUIEvent event(plat::ui::WxIdOf(command));
    event.SetEventObject(&Frame());
    Frame().GetEventHandler()->ProcessEvent(event);
    if (checked) *checked = event.GetChecked();
    return event.GetEnabled();
}

// The panel's entries of the document's menus.
constexpr UINT kPanelMenuCommands[] = {32926, 33205, 32996, 32997, 32998, 32999, 33000, 33001, 33002, 33006};

TEST_F(PanelProgramTest, TheKnobTurnedWithTheMouseIsReadByTheRunningFlowchart) {
    const auto file = dir / "knob.qvf";
    const std::wstring name = WriteProject(file);
    ASSERT_FALSE(name.empty());

    CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetComponentCount(), 1);
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(name));
    ASSERT_NE(item, nullptr);
    // The item must show the component of the opened document; the one made in WriteProject is
    // gone by now.
    ASSERT_EQ(item->GetComponent(), doc->FindComponent(name));
    const RECT r = item->GetRect();
    // The mouse positions below count on this width: the knob's centre is taken to be 25 pixels in
    // from the item's corner.
    ASSERT_EQ(r.right - r.left, 50);
    Frame().Raise();
    // Being visible is not enough: a pane too small for the control would leave the simulated
    // clicks outside it.
    ASSERT_TRUE(PumpUntil([&] {
        const wxSize client = window->GetClientSize();
        return window->IsShownOnScreen() && client.x >= r.right && client.y >= r.bottom;
    })) << "the panel does not show the control";

    Choose(kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning() && window->GetSimulationMode() == 1; }))
        << Messages() << Errors(*doc);
    // A v of 0 could just be its starting value, so a step count above 2 is required as well,
    // which shows that the flowchart is under way.
    ASSERT_TRUE(PumpUntil([&] {
        return doc->GetExecContext() && doc->GetExecContext()->GetStepCount() > 2 && ReadV(*doc) == 0;
    })) << "v is "
        << ReadV(*doc);

    // A press above the knob's centre turns it half way: 50 of 100, read as a byte 127.
    auto at = [&](int x, int y) { return window->ClientToScreen(wxPoint(r.left + x, r.top + y)); };
    // The point lies 20 pixels straight above the centre. Half of the knob's range gives 50 * 255
    // / 100 = 127.5, cut to 127.
    sim.MouseMove(at(25, 5));
    PumpUntil([] { return false; }, 50);
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return ReadV(*doc) == 127; })) << "v is " << ReadV(*doc);
    // Dragged round to the right with the button held: 80, read as 204.
    for (int i = 1; i <= 4; ++i) {
        // The angle falls from 67.5 degrees to 0 in four steps along a circle of 20 pixels. The
        // sine is subtracted because y grows downwards; the last point is (45, 25), right of the
        // centre, and 80 * 255 / 100 = 204.
        const double angle = 3.14159265 / 2 * (1 - i / 4.0);
        sim.MouseMove(at(25 + static_cast<int>(20 * std::cos(angle)), 25 - static_cast<int>(20 * std::sin(angle))));
        PumpUntil([] { return false; }, 30);
    }
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return ReadV(*doc) == 204; })) << "v is " << ReadV(*doc);
    // Simulating, the click selected nothing on the panel.
    EXPECT_EQ(window->GetCurrentItem(), nullptr);
    // The drag turned the knob and must not have moved the item on the panel.
    EXPECT_EQ(item->GetRect().left, r.left);

    Choose(kCmdStop);
    // The run's end and the panel's return to editing are separate states, so both are waited for.
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning() && window->GetSimulationMode() == 0; }));
    // No box in the run but the missing image control's, should the program folder lack it.
    for (const std::wstring& m : messages)
        EXPECT_NE(m.find(L"AlphaImageControl"), std::wstring::npos) << plat::ToUtf8(m);
}

TEST_F(PanelProgramTest, ThePanelsMenuEntriesAndDeleteOnTheControlsItem) {
    auto module = plat::ui::GetResourceModule();
    ASSERT_TRUE(module);
    for (UINT menu : {426u, 428u}) {
        // The menu bar is loaded just to be searched and is never attached to a frame, so the
        // pointer here has to free it.
        std::unique_ptr<wxMenuBar> bar(module->LoadMenuBar(menu));
        ASSERT_NE(bar, nullptr) << menu;
        for (UINT command : kPanelMenuCommands)
            EXPECT_NE(bar->FindItem(plat::ui::WxIdOf(command)), nullptr) << "menu " << menu << " command " << command;
    }

    const auto file = dir / "menu.qvf";
    const std::wstring name = WriteProject(file);
    CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    wxMenuBar* bar = Frame().GetMenuBar();
    for (UINT command : kPanelMenuCommands) EXPECT_NE(bar->FindItem(plat::ui::WxIdOf(command)), nullptr) << command;
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));

    // Add Text from the menu puts a text on the panel; the panel entry is ticked and hides it.
    bool ticked = false;
    EXPECT_TRUE(IsEnabled(32996));
    const size_t items = window->GetItems().size();
    Choose(32996);
    // Checked without a wait: the command has been carried out by the time Choose returns.
    EXPECT_EQ(window->GetItems().size(), items + 1);
    EXPECT_TRUE(IsEnabled(32926, &ticked));
    EXPECT_TRUE(ticked);
    Choose(32926);
    ASSERT_TRUE(PumpUntil([&] { return !window->IsShownOnScreen(); }));
    // With the panel hidden there is nowhere to add an item, so the entry must be disabled until
    // the same command shows the panel again.
    EXPECT_FALSE(IsEnabled(32996));
    Choose(32926);
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    EXPECT_TRUE(IsEnabled(32996));

    // While simulating no item can be added.
    Choose(kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); })) << Messages();
    EXPECT_FALSE(IsEnabled(32996));
    Choose(kCmdStop);
    // The panel must be back in mode 0 before the click below, since a click in simulation turns
    // the knob and selects nothing.
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning() && window->GetSimulationMode() == 0; }));

    // A click selects the control's item; Delete asks and, since a flowchart icon calls the
    // control, refuses: the component stays. Without the call, Yes removes it.
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(name));
    ASSERT_NE(item, nullptr);
    const RECT r = item->GetRect();
    sim.MouseMove(window->ClientToScreen(wxPoint(r.left + 25, r.top + 25)));
    PumpUntil([] { return false; }, 50);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return window->GetCurrentItem() == item && !wxWindow::GetCapture(); }));
    EXPECT_TRUE(doc->IsComponentSelected());
    EXPECT_TRUE(window->IsCommandEnabled(33201));
    EXPECT_TRUE(window->IsCommandEnabled(33202));
    // Cleared so that the count below covers the Delete key alone.
    messages.clear();
    sim.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); })) << "Delete asked nothing";
    PumpUntil([] { return false; }, 100);
    // The refusal comes by itself; the extra 100 ms above gave any further box time to appear.
    ASSERT_EQ(messages.size(), 1u) << Messages();
    EXPECT_NE(messages[0].find(L"cannot be removed"), std::wstring::npos) << Messages();
    EXPECT_EQ(doc->GetComponentCount(), 1);

    BVFlowline* main = doc->GetFirstMacro();
    BVCommand* loop = nullptr;
    // Takes the first loop of the main macro. The one call to the control sits in its body, so
    // deleting the loop removes what stood in the way of the deletion.
    for (BVCommand* icon : main->GetCommands())
        if (!loop && dynamic_cast<BVLoopCmd*>(icon)) loop = icon;
    ASSERT_NE(loop, nullptr);
    ASSERT_TRUE(main->DeleteCommand(loop));
    doc->RefreshViews(main, true);
    answer = IDYES;
    messages.clear();
    // The key goes to the window that has the focus, so the panel is given it again after the
    // flowchart was changed.
    window->SetFocus();
    sim.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetComponentCount() == 0; })) << Messages();
    // Compares the whole list: exactly one question, naming the control, and no refusal this time.
    EXPECT_EQ(messages, (std::vector<std::wstring>{L"Delete " + name + L"?"}));
    EXPECT_EQ(window->FindItem(name), nullptr);
    EXPECT_EQ(doc->FindComponent(name), nullptr);
    EXPECT_TRUE(doc->IsModified());
    // With the item gone nothing is selected, so its properties command has to be off.
    EXPECT_FALSE(window->IsCommandEnabled(33201));
}

TEST_F(PanelProgramTest, TheItemsPropertiesCommandOpensThePluginsPageAndOkAppliesIt) {
    const auto file = dir / "pages.qvf";
    const std::wstring name = WriteProject(file);
    CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(name));
    ASSERT_NE(item, nullptr);
    BVComponent* component = doc->FindComponent(name);
    ASSERT_NE(component, nullptr);
    // Holds its own reference to the control, so the property can be read before and after the
    // dialog. The 0 checked here makes the later 1 the dialog's doing.
    plat::ComPtr<IDispatch> control;
    ASSERT_EQ(control.QueryFrom(component->GetControlUnknown()), S_OK);
    ASSERT_EQ(vb::GetIntegerProperty(control.Get(), L"VRefOpt"), 0);
    // Cleared so that the modified flag checked at the end can be put down to OK in the property
    // frame.
    doc->SetModifiedFlag(false);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));

    // The user picks Component Properties from the item's context menu.
    bool offered = false;
    // Plays the user's choice in the popup menu by returning the entry's id, or 0 if it is absent
    // or disabled. It refers to a local variable and has to be reset before the test ends.
    CPanelCreatorPaneWnd::SetMenuRunner([&](wxWindow&, wxMenu& menu, const wxPoint&) {
        wxMenuItem* entry = menu.FindItem(plat::ui::WxIdOf(33201));
        offered = entry && entry->IsEnabled();
        return offered ? entry->GetId() : 0;
    });
    std::wstring caption, tab, pageLibrary;
    // Set up before the right click, because the property frame opens while that click is handled.
    // The handler returns false as long as the frame, its single page or the list is not there,
    // which leaves the driver trying until its time limit.
    ModalDriver driver(
        [&](wxDialog& dialog) {
            auto* frame = dynamic_cast<PropertyFrame*>(&dialog);
            if (!frame || frame->PageCount() != 1) return false;
            caption = dialog.GetTitle().ToStdWstring();
            tab = dynamic_cast<wxNotebook*>(frame->PageHolder(0)->GetParent())->GetPageText(0).ToStdWstring();
            auto* vref = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("ucComboVrefOpt", frame));
            if (!vref) return false;
            // The page's window is an object of the plug-in's code.
            pageLibrary = plat::ModulePathOf(*reinterpret_cast<void* const*>(vref->GetParent()));
            vref->SetListIndex(1);
            auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
            // OK is pressed by sending its event to the button directly, so this part does not
            // depend on where the frame appears on the screen.
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(ok);
            ok->GetEventHandler()->ProcessEvent(click);
            return true;
        },
        qvtest::kHangMs);
    const RECT r = item->GetRect();
    sim.MouseMove(window->ClientToScreen(wxPoint(r.left + 25, r.top + 25)));
    PumpUntil([] { return false; }, 50);
    // The left click selects the item first; the right click at the same point then opens the menu
    // for it.
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return window->GetCurrentItem() == item && !wxWindow::GetCapture(); }));
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    // Waits one second longer than the driver itself, so the driver gives up first and its
    // timedOut flag explains the failure.
    const bool closed = PumpUntil([&] { return driver.done || driver.timedOut; }, qvtest::kHangMs + 1000);
    driver.Stop();
    // Reset before the assertions, since a failing one leaves the test at once.
    CPanelCreatorPaneWnd::SetMenuRunner(nullptr);
    ASSERT_TRUE(offered) << "the context menu offers no Component Properties";
    ASSERT_TRUE(closed && driver.done && !driver.timedOut) << "the property frame did not open" << Messages();

    EXPECT_EQ(caption, L"Component Properties");
    EXPECT_EQ(tab, L"ADC");
    // The value was looked up from the first word of the page's window object. That word points to
    // the table of virtual functions, which lies in the library that defines the class.
    EXPECT_EQ(pageLibrary, plat::ProgramPath(L"QV5_AVR_ADC.so"));
    EXPECT_EQ(vb::GetIntegerProperty(control.Get(), L"VRefOpt"), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(messages.empty()) << Messages();
}

TEST_F(PanelProgramTest, DigitKeysF8AndF5ReachTheRunningSimulationThroughTheInstalledTarget) {
    // The application's own target from start-up on: the open project's run control.
    ASSERT_NE(dynamic_cast<DocumentKeyTarget*>(CBrevantoApp::Get()->GetSimulationKeyTarget()), nullptr);
    const auto file = dir / "keys.qvf";
    const std::wstring name = WriteProject(file);
    CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
    // Key 5 drives the knob's second element: one step up.
    doc->GetKeyMap().SetName(5, name);
    // The key is assigned in the opened document after loading; the project file written earlier
    // knows nothing of it.
    doc->GetKeyMap().SetValue(5, 2);
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(window, nullptr);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));

    Choose(kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning() && ReadV(*doc) == 0; })) << Messages();
    // Keys go to the window with the focus, so the panel must have it before the digits are sent.
    window->SetFocus();
    // Three presses of one step each bring the knob to 3, read as 3 * 255 / 100 = 7.65, cut to 7.
    // The pause after each press lets it be handled before the next.
    for (int i = 0; i < 3; ++i) {
        sim.Char('5');
        PumpUntil([] { return false; }, 30);
    }
    // 3 of 100, read as a byte.
    ASSERT_TRUE(PumpUntil([&] { return ReadV(*doc) == 7; })) << "v is " << ReadV(*doc);

    // While the flowchart runs freely, the first F8 brings it to a pause; the second one is used
    // to count a single step.
    sim.Char(WXK_F8);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationPaused(); })) << "F8 did not step";
    PumpUntil([] { return false; }, 50);
    // Read after 50 ms of events, so that the count has settled before the exact comparison below.
    const std::uint32_t steps = doc->GetExecContext()->GetStepCount();
    sim.Char(WXK_F8);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetExecContext()->GetStepCount() == steps + 1; }))
        << doc->GetExecContext()->GetStepCount() << " after " << steps;
    EXPECT_TRUE(doc->IsSimulationPaused());
    sim.Char(WXK_F5);
    // More than five further steps, with the pause lifted, tell a run that goes on from another
    // single step.
    ASSERT_TRUE(PumpUntil([&] {
        return !doc->IsSimulationPaused() && doc->GetExecContext()->GetStepCount() > steps + 5;
    })) << "F5 did not run on";
    Choose(kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
}

}  // namespace

TEST_F(PanelProgramTest, EveryShippedExampleOpensWithThePanelsCaption) {
    for (const qvexamples::Example& example : qvexamples::Examples()) {
        const std::string name = plat::ToUtf8(example.file);
        // Adds the example's name to each failure message inside the loop, since the checks are
        // the same for all of them.
        SCOPED_TRACE(name);
        ASSERT_NE(OpenExampleCopy(name), nullptr);
        auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
        ASSERT_NE(window, nullptr);
        wxAuiManager* aui = wxAuiManager::GetManager(&Frame());
        ASSERT_NE(aui, nullptr);
        // For a window it does not manage, GetPane returns an invalid entry and not a null, so
        // IsOk is checked before the caption is read.
        const wxAuiPaneInfo& pane = aui->GetPane(window);
        ASSERT_TRUE(pane.IsOk());
        EXPECT_EQ(pane.caption.ToStdWstring(), LanguageText(554));
        EXPECT_EQ(window->GetBackground().GetText(), LanguageText(554));
        // The flag is cleared so that closing raises no question about saving, and the document is
        // closed before the next example opens.
        CBrevantoApp::GetDocument()->SetModifiedFlag(false);
        CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
    }
}
