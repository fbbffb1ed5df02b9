// A LIN master and a MIDI port in the running program as a new user meets them: each placed
// from the Communication drop-down, connected in the pin dialog, the master's rate chosen on
// its page, their macros called by icons in a run that shows no message box, the HEX built,
// the project saved and opened again with its rate.
#include <gtest/gtest.h>
#include <wx/radiobut.h>

#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/linmaster/LinMasterTexts.h"
#include "controls/midi/MIDITexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVTreeWalk.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

class LinMasterMidiControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kCommunication = 661;
};

TEST_F(LinMasterMidiControlProgramTest, AMasterAndAMidiPortArePlacedRunBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* master = Place(*doc, kCommunication, linmaster::kClsidLinMaster);
    ASSERT_NE(master, nullptr);
    BVComponent* port = Place(*doc, kCommunication, midi::kClsidMIDI);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(master->GetInterface().PinCount(), 5);
    EXPECT_EQ(port->GetInterface().PinCount(), 2);
    Connect(*doc, master,
            {{0, qvexamples::kPortB, 0},
             {1, qvexamples::kPortB, 1},
             {2, qvexamples::kPortB, 2},
             {3, qvexamples::kPortB, 3},
             {4, qvexamples::kPortB, 4}});
    Connect(*doc, port, {{0, qvexamples::kPortD, 1}, {1, qvexamples::kPortD, 0}});
    EXPECT_EQ(master->GetInterface().GetBit(4), 4);
    EXPECT_EQ(port->GetInterface().GetPort(0), qvexamples::kPortD);

    // The fast rate on the master's page; the MIDI page opened and applied as it is.
    ASSERT_TRUE(OpenPages(*doc, master, [](PropertyFrame& frame) {
        auto* fast = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("BaudRate2", &frame));
        if (!fast) return false;
        fast->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, fast->GetId());
        click.SetEventObject(fast);
        fast->GetEventHandler()->ProcessEvent(click);
        return true;
    }));
    EXPECT_EQ(vb::GetLongProperty(Control(master).Get(), L"BaudRate"), 19200);
    ASSERT_TRUE(OpenPages(
        *doc, port, [](PropertyFrame& frame) { return wxWindow::FindWindowByName("Label1", &frame) != nullptr; }));

    // Every turn: a LIN frame of two bytes, a note on and off, and the count n of turns.
    qvexamples::Global(*doc, L"n", VAR_BYTE);
    qvexamples::Global(*doc, L"b", VAR_BYTE);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, master, L"SetByte", {L"0", L"n"});
    CallMacro(body, master, L"SendFrame", {L"16", L"2"});
    CallMacro(body, master, L"GetByte", {L"0"}, L"b");
    CallMacro(body, port, L"NoteOn", {L"1", L"60", L"100"});
    CallMacro(body, port, L"NoteOff", {L"1", L"60", L"0"});
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 20; })) << "n " << Global(*doc, L"n") << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "lin-midi.qvf", why)) << why;
    const std::vector<std::wstring> names = {master->FormatName(1), port->FormatName(1)};
    doc = SaveAndReopen(*doc, "lin-midi.qvf");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetComponentCount(), 2);
    BVComponent* masterAgain = doc->FindComponent(names[0]);
    BVComponent* portAgain = doc->FindComponent(names[1]);
    ASSERT_TRUE(masterAgain && portAgain);
    EXPECT_EQ(vb::GetLongProperty(Control(masterAgain).Get(), L"BaudRate"), 19200);
    EXPECT_EQ(masterAgain->GetInterface().GetBit(3), 3);
    EXPECT_EQ(portAgain->GetInterface().GetBit(0), 1);
    std::vector<std::wstring> calls;
    for (BVCommand* icon = doc->GetFirstMacro()->GetFirstCommand(); icon;
         icon = GetNextCommand(icon, nullptr, kWalkAll))
        if (auto* call = dynamic_cast<BVMacroCallCmd*>(icon); call && call->IsComponentCall())
            calls.push_back(call->GetComponentName() + L"." + call->GetMacroName());
    EXPECT_EQ(calls,
              (std::vector<std::wstring>{names[0] + L".SetByte", names[0] + L".SendFrame", names[0] + L".GetByte",
                                         names[1] + L".NoteOn", names[1] + L".NoteOff"}));
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
