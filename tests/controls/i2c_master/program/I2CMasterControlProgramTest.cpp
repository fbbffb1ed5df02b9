// The I2C master in the running program as a new user meets it: placed from the
// Communication drop-down, the 400 kHz preset chosen on its page, a flowchart that writes to
// the memory at address 80 and reads it back during a run, the bus log on the panel, reply
// bytes typed with real keys into the input box of the queue's add button and read by the
// flowchart, the HEX built, the project saved and reopened.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "app/ConsoleTyping.h"
#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/i2c_master/I2C_MasterTexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVDecisionCmd.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/text/Text.h"
#include "tools/ProjectBuilder.h"

namespace {

class I2CMasterControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kCommunication = 661;

    // The texts the control's face draws on the panel now.
    static std::vector<std::wstring> FaceTexts(BVComponent* c) {
        plat::ComPtr<IQuorvaneViewV5> view;
        if (c) view.QueryFrom(c->GetControlUnknown());
        std::vector<std::wstring> texts;
        if (!view) return texts;
        plat::RecordingDC dc(400, 400);
        view->Draw(&dc, 0, 0);
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText") texts.push_back(call.text);
        return texts;
    }
    // The bus log's line of the bytes read as drawn now (its display lines, yellow, joined).
    static std::wstring ReadLine(BVComponent* c) {
        plat::ComPtr<IQuorvaneViewV5> view;
        if (c) view.QueryFrom(c->GetControlUnknown());
        std::wstring line;
        if (!view) return line;
        plat::RecordingDC dc(400, 400);
        view->Draw(&dc, 0, 0);
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "TextLine" && call.detail.find("#00ffff") != std::string::npos) line += call.text;
        return line;
    }
    // A drawn text holds the part.
    static bool FaceShows(BVComponent* c, const std::wstring& part) {
        const std::vector<std::wstring> texts = FaceTexts(c);
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::wstring& t) { return t.find(part) != std::wstring::npos; });
    }
};

TEST_F(I2CMasterControlProgramTest, TheBusLogOnThePanelShowsTheTransfersOfARun) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* master = Place(*doc, kCommunication, i2c_master::kClsidI2C_Master);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetInterface().PinCount(), 0);
    EXPECT_TRUE(master->GetInterface().ConnectedOK());
    ASSERT_TRUE(OpenPages(*doc, master, [](PropertyFrame& frame) {
        auto* presets = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("cboBaud", &frame));
        if (!presets || !presets->IsEnabled()) return false;
        presets->SetListIndex(1);
        return true;
    }));
    EXPECT_EQ(vb::GetLongProperty(Control(master).Get(), L"lBaud"), 400000);

    // 42 written at 0x0005 of the memory at 80; then every 500th turn the byte read back into r
    // (255 off the empty queue), each one that came (not 255) kept in t, the one before it in u;
    // the turns counted in n, the reads in e. However fast the run goes, the log keeps what the
    // test reads of it: two reads at first, more only once the test sets w, none after the 9.
    qvexamples::Global(*doc, L"r", VAR_BYTE);
    qvexamples::Global(*doc, L"t", VAR_BYTE);
    qvexamples::Global(*doc, L"u", VAR_BYTE);
    qvexamples::Global(*doc, L"n", VAR_INT);
    qvexamples::Global(*doc, L"e", VAR_INT);
    qvexamples::Global(*doc, L"w", VAR_BYTE);
    CallMacro(doc->GetFirstMacro(), master, L"I2C_Init", {});
    CallMacro(doc->GetFirstMacro(), master, L"I2C_Write_Transaction", {L"80", L"0", L"5", L"42"});
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    qvexamples::Calc(body, {L"n = n + 1"});
    BVDecisionCmd* turn = qvexamples::Decision(body, L"(n MOD 500) = 0 AND (e < 2 OR w = 1) AND t <> 9");
    CallMacro(turn->GetTrueBranch(), master, L"I2C_Read_Transaction", {L"80", L"0", L"5"}, L"r");
    qvexamples::Calc(turn->GetTrueBranch(), {L"e = e + 1"});
    BVDecisionCmd* got = qvexamples::Decision(turn->GetTrueBranch(), L"r < 255");
    qvexamples::Calc(got->GetTrueBranch(), {L"u = t", L"t = r"});
    messages.clear();
    ASSERT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 600 && Global(*doc, L"e") >= 2; })) << Messages();
    EXPECT_EQ(Global(*doc, L"t"), 0);
    // The log on the panel: the write, then the reads from the empty queue (255).
    EXPECT_TRUE(FaceShows(master, L"S,160,0,5,42,P,S,160,0,"));
    EXPECT_TRUE(FaceShows(master, L",255,"));
    EXPECT_TRUE(FaceShows(master, L"Bytes in queue:"));
    EXPECT_EQ(Global(*doc, L"r"), 255);

    // Two reply bytes typed into the input box of the queue's add button, digits and comma
    // as real keys during the run; the flowchart reads them in turn off the queue.
    KTE_Var* reading = doc->GetExecContext()->GetCore().GetGlobals().Find(L"w");
    ASSERT_NE(reading, nullptr);
    reading->SetValue(0, KTE_Value(std::uint64_t{1}));
    const apptest::ConsoleTyping typing =
        apptest::TypeIntoConsole(sim, apptest::Frame().GetPanel().GetPanelPane(), *master, "7,9",
                                 [&] { return Global(*doc, L"t") == 9 && Global(*doc, L"u") == 7; });
    ASSERT_TRUE(typing.shown) << typing.why;
    EXPECT_TRUE(typing.typed);
    EXPECT_TRUE(typing.arrived) << "t is " << Global(*doc, L"t") << ", u is " << Global(*doc, L"u");
    // The log's line of bytes read shows both, each read in a transfer of its own.
    const std::wstring read = ReadLine(master);
    EXPECT_NE(read.find(L",7,"), std::wstring::npos) << plat::ToUtf8(read);
    EXPECT_NE(read.find(L",9,"), std::wstring::npos) << plat::ToUtf8(read);
    EXPECT_LT(read.find(L",7,"), read.find(L",9,")) << plat::ToUtf8(read);

    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "i2c.qvf", why)) << why;
    const std::wstring name = master->FormatName(1);
    doc = SaveAndReopen(*doc, "i2c.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().PinCount(), 0);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"lBaud"), 400000);
    EXPECT_EQ(vb::GetLongProperty(Control(again).Get(), L"ShowSim"), -1);
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
