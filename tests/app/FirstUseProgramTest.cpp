// The README's first program made in the running program as a new user makes it: a new project,
// a loop with two outputs and two delays dragged from the icon toolbar and filled in through
// their dialogs, an LED placed from the components bar and connected, a run that flashes it, a
// step, the HEX built and Compile and Program reaching avrdude. Every wait is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/ControlProgramFixture.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "controls/led/LedTexts.h"
#include "document/CBrevantoDoc.h"
#include "document/ProgramGenerator.h"
#include "document/ui/DebugWindows.h"
#include "document/ui/VariableView.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/dialogs/DlgEditDecision.h"
#include "editor/ui/dialogs/DlgEditLoop.h"
#include "editor/ui/dialogs/DlgEditPort.h"
#include "model/BVDelayCmd.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/BVPortCmds.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "platform/text/Text.h"
#include "platform/ui/Dialog.h"
#include "targets/BVPICDevice.h"

namespace {

using apptest::Frame;
using apptest::PumpUntil;
using icondlg::DlgEditDelay;
using icondlg::DlgEditLoop;
using icondlg::PortIconDialog;

constexpr unsigned kIconOutput = 32803, kIconDelay = 32804, kIconLoop = 32808;
constexpr unsigned kCmdPause = 32784, kCmdCompileAndProgram = 32792;

class FirstUseControlProgramTest : public apptest::ControlProgramFixture, protected apptest::DialogDriver {
protected:
    // The expression field of an icon dialog, for typing.
    static wxWindow* Field(wxDialog& d) {
        if (auto* loop = dynamic_cast<DlgEditLoop*>(&d))
            return loop->GetField() ? static_cast<wxWindow*>(loop->GetField()->GetEditor()) : nullptr;
        auto* dialog = dynamic_cast<icondlg::ExpressionFieldDialog*>(&d);
        return dialog && dialog->GetField() ? static_cast<wxWindow*>(dialog->GetField()->GetEditor()) : nullptr;
    }
    // The icon of the toolbar command dropped at the point, then double-clicked and filled in.
    BVCommand* DropAndEdit(unsigned command, wxPoint at, BVFlowline* into, const std::vector<Step>& steps) {
        const std::vector<BVCommand*> before = into->GetCommands();
        if (!apptest::DropFromIconToolBar(DialogDriver::sim, command, *m_view, at)) return nullptr;
        BVCommand* added = nullptr;
        for (BVCommand* icon : into->GetCommands())
            if (std::find(before.begin(), before.end(), icon) == before.end()) added = icon;
        if (!added) return nullptr;
        Relayout();
        if (!EditByDoubleClick(*m_view, added, steps, 20000)) return nullptr;
        Relayout();
        return added;
    }
    // An output icon setting bit 0 of PORTB to the value, at the point.
    BVCommand* DropOutput(wxPoint at, BVFlowline* into, const std::string& value) {
        return DropAndEdit(
            kIconOutput, at, into,
            {Choose(PortIconDialog::kPortId, L"PORTB"), Click(PortIconDialog::kSingleBitId),
             Choose(PortIconDialog::kBitId, L"0"), FocusAndReplace(Field, value), Click(plat::ui::kIdOk)});
    }
    BVCommand* DropDelay(wxPoint at, BVFlowline* into) {
        return DropAndEdit(
            kIconDelay, at, into,
            {FocusAndReplace(Field, "500"), Click(DlgEditDelay::kMillisecondsId), Click(plat::ui::kIdOk)});
    }
    void Relayout() {
        m_view->RefreshViewsOfSameFlowline(true);
        PumpUntil([] { return false; }, 200);
    }
    // Inside the loop, below the icon (the loop itself: the top of its body).
    wxPoint InLoopAfter(BVLoopCmd* loop, BVCommand* after) {
        return apptest::ScreenBetween(*m_view, apptest::IconRectOf(*m_view, after), apptest::TailRectOf(*m_view, loop));
    }

    CBrevantoView* m_view = nullptr;
};

}  // namespace

TEST_F(FirstUseControlProgramTest, TheReadmesFirstProgramFlashesItsLedStepsBuildsAndReachesTheProgrammer) {
    // 1. File > New Project with the options proposed: the ATmega324P.
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    ASSERT_NE(doc->GetDevice(), nullptr);
    EXPECT_EQ(doc->GetDevice()->GetRequestedName(), L"ATMEGA324P");
    m_view = ShownFlowView();
    ASSERT_NE(m_view, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    const std::vector<BVCommand*> ends = main->GetCommands();
    ASSERT_EQ(ends.size(), 2u);

    // 2. A loop while 1 between Begin and End.
    auto* loop = dynamic_cast<BVLoopCmd*>(DropAndEdit(
        kIconLoop,
        apptest::ScreenBetween(*m_view, apptest::IconRectOf(*m_view, ends[0]), apptest::IconRectOf(*m_view, ends[1])),
        main, {Click(DlgEditLoop::kWhileId), FocusAndReplace(Field, "1"), Click(plat::ui::kIdOk)}));
    ASSERT_NE(loop, nullptr) << Messages();
    BVFlowline* body = loop->GetBody();

    // 3. PB0 on, 500 ms, PB0 off, 500 ms.
    BVCommand* on = DropOutput(InLoopAfter(loop, loop), body, "1");
    ASSERT_NE(on, nullptr) << Messages();
    BVCommand* wait = DropDelay(InLoopAfter(loop, on), body);
    ASSERT_NE(wait, nullptr) << Messages();
    BVCommand* off = DropOutput(InLoopAfter(loop, wait), body, "0");
    ASSERT_NE(off, nullptr) << Messages();
    ASSERT_NE(DropDelay(InLoopAfter(loop, off), body), nullptr) << Messages();
    ASSERT_EQ(body->GetCommands().size(), 6u);  // its own ends and the four icons
    auto* first = dynamic_cast<BVOutputCmd*>(on);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->GetSelection().singleBit);
    EXPECT_EQ(first->GetSelection().mask, 0x01u);
    EXPECT_EQ(first->GetSelection().port.GetIndex(), 1);
    EXPECT_EQ(dynamic_cast<BVDelayCmd*>(wait)->GetUnit(), BVDelayCmd::kMilliseconds);

    // 4. An LED from the outputs, its pin on port B bit 0.
    BVComponent* led = Place(*doc, kOutputs, led::kClsidLED);
    ASSERT_NE(led, nullptr);
    Connect(*doc, led, {{0, 1, 0}});
    EXPECT_EQ(led->GetInterface().GetPort(0), 1);
    EXPECT_EQ(led->GetInterface().GetBit(0), 0);

    // 5. The run flashes it: its pin is seen lit and dark.
    bool lit = false, dark = false;
    ASSERT_TRUE(RunUntil(*doc,
                         [&] {
                             const std::vector<bool> pins = SimPins(led);
                             if (!pins.empty() && pins[0]) lit = true;
                             if (!pins.empty() && !pins[0] && lit) dark = true;
                             return lit && dark;
                         }))
        << "the LED does not flash" << Messages();

    // 6. Paused, Step Into moves the mark from icon to icon.
    apptest::ChooseCommand(Frame(), kCmdPause);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationPaused(); })) << Messages();
    // A delay paused midway lasts its time; a loop's head and tail are a step each.
    PumpUntil([] { return false; }, 600);
    std::vector<const BVCommand*> marked{doc->GetExecContext()->GetHighlighted()};
    for (int i = 0; i < 5 && marked.size() < 3; ++i) {
        const std::uint32_t steps = doc->GetExecContext()->GetStepCount();
        apptest::ChooseCommand(Frame(), apptest::kCmdStepInto);
        ASSERT_TRUE(PumpUntil([&] { return doc->GetExecContext()->GetStepCount() > steps; }, 20000)) << Messages();
        ASSERT_TRUE(doc->IsSimulationPaused());
        if (doc->GetExecContext()->GetHighlighted() != marked.back())
            marked.push_back(doc->GetExecContext()->GetHighlighted());
    }
    EXPECT_EQ(marked.size(), 3u) << "Step Into does not move the mark from icon to icon";
    // The Variables window, where watches are added, shows with the run.
    VariableView* variables = Frame().GetDebugWindows().GetVariableView();
    ASSERT_NE(variables, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return variables->IsShownOnScreen(); }, 20000));
    ASSERT_TRUE(StopRun(*doc));

    // 7. Saved, Compile to HEX.
    std::string why;
    ASSERT_TRUE(BuildHex(*doc, "FirstProgram.qvf", why)) << why;
    const std::filesystem::path hex = dir / "FirstProgram.hex";
    EXPECT_TRUE(std::filesystem::exists(hex));

    // 8. Compile and Program runs avrdude on that file; with no programmer on this machine it
    // says so in the compiler messages.
    CMainFrame& frame = *CBrevantoApp::Get()->GetMainFrame();
    apptest::ChooseCommand(frame, kCmdCompileAndProgram);
    std::wstring said;
    ASSERT_TRUE(PumpUntil(
        [&] {
            CCompMsgFrm* window = frame.GetBuildWindows().GetCompilerMessagesIfMade();
            if (!window || window->IsBusy()) return false;
            said.clear();
            for (const std::wstring& line : window->GetLines()) said += line + L"\n";
            return said.find(L"avrdude") != std::wstring::npos;
        },
        90000))
        << plat::ToUtf8(said) << Messages();
    EXPECT_NE(said.find(L"usbasp"), std::wstring::npos) << plat::ToUtf8(said);
}
