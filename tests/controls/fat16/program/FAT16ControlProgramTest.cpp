// The FAT16 control in the running program as a new user meets it: placed from the Storage
// drop-down, software SPI and FAT32 chosen on its page (four pins then), the pins connected in
// the pin dialog, a flowchart that starts the card, makes a file, writes to it and closes it
// during a run without a message box, the HEX built from C that carries the build's date, the
// project saved and opened again with its settings and connections.
#include <gtest/gtest.h>
#include <wx/radiobut.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/fat16/FAT16Texts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "tools/ProjectBuilder.h"

namespace {

class FAT16ControlProgramTest : public apptest::ControlProgramFixture {
protected:
    static constexpr UINT kStorage = 664;

    void SetUp() override {
        ControlProgramFixture::SetUp();
        // 22:49:59 on 13 December 2026, as a reproducible build gives it.
        if (const char* old = std::getenv("SOURCE_DATE_EPOCH")) m_epoch = old;
        setenv("SOURCE_DATE_EPOCH", "1797202199", 1);
    }
    void TearDown() override {
        if (m_epoch.empty())
            unsetenv("SOURCE_DATE_EPOCH");
        else
            setenv("SOURCE_DATE_EPOCH", m_epoch.c_str(), 1);
        ControlProgramFixture::TearDown();
    }

    std::string m_epoch;
};

TEST_F(FAT16ControlProgramTest, ACardFileIsWrittenByTheFlowchartBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* card = Place(*doc, kStorage, fat16::kClsidFAT16);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetInterface().PinCount(), 1);
    EXPECT_EQ(card->GetInterface().PinName(0), L"CS");

    ASSERT_TRUE(OpenPages(*doc, card, [](PropertyFrame& frame) {
        auto* sw = dynamic_cast<pagewidgets::CheckBox*>(wxWindow::FindWindowByName("chkSW", &frame));
        auto* fat32 = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("optFatSelect1", &frame));
        auto* channel = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("cboHwChannel", &frame));
        if (!sw || !fat32 || !channel || !channel->IsEnabled()) return false;
        sw->SetValue(true);
        if (channel->IsEnabled()) return false;
        fat32->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, fat32->GetId());
        click.SetEventObject(fat32);
        fat32->GetEventHandler()->ProcessEvent(click);
        return true;
    }));
    EXPECT_EQ(vb::GetIntegerProperty(Control(card).Get(), L"prop_bSW"), 1);
    EXPECT_EQ(vb::GetIntegerProperty(Control(card).Get(), L"sValue1"), 1);
    ASSERT_EQ(card->GetInterface().PinCount(), 4);
    Connect(*doc, card,
            {{0, qvexamples::kPortB, 2},
             {1, qvexamples::kPortB, 5},
             {2, qvexamples::kPortB, 3},
             {3, qvexamples::kPortB, 4}});
    EXPECT_TRUE(card->GetInterface().ConnectedOK());

    // The card started into r and a file made, five turns of a text and a byte written to it,
    // the file closed; then the turns of an idle loop counted in m.
    qvexamples::Global(*doc, L"r", VAR_BYTE);
    qvexamples::Global(*doc, L"n", VAR_INT);
    qvexamples::Global(*doc, L"m", VAR_INT);
    BVFlowline* top = doc->GetFirstMacro();
    CallMacro(top, card, L"FAT_Initialise", {}, L"r");
    CallMacro(top, card, L"FAT_Create_File", {L"\"LOG.TXT\""}, L"r");
    BVFlowline* body = qvexamples::WhileLoop(top, L"n < 5")->GetBody();
    CallMacro(body, card, L"FAT_Write_String", {L"\"reading \""}, L"r");
    CallMacro(body, card, L"FAT_Write_Byte", {L"65"}, L"r");
    qvexamples::Calc(body, {L"n = n + 1"});
    CallMacro(top, card, L"FAT_Close_File", {}, L"r");
    qvexamples::Calc(qvexamples::WhileLoop(top, L"1")->GetBody(), {L"m = m + 1"});
    messages.clear();
    ASSERT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"m") >= 3; })) << Messages();
    EXPECT_EQ(Global(*doc, L"n"), 5);
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    ASSERT_TRUE(BuildHex(*doc, "card.qvf", why)) << why;
    // The program's C carries the date and time of its making in the directory's form.
    const std::vector<unsigned char> bytes = qvtest::ReadAll(dir / "card.c");
    const std::string c(bytes.begin(), bytes.end());
    EXPECT_NE(c.find("_DATE 23949"), std::string::npos);
    EXPECT_NE(c.find("_TIME 46653"), std::string::npos);
    EXPECT_NE(c.find("_SYSTEM 1"), std::string::npos);
    const std::wstring name = card->FormatName(1);
    doc = SaveAndReopen(*doc, "card.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInterface().PinCount(), 4);
    for (LONG i = 0; i < 4; ++i) EXPECT_EQ(again->GetInterface().GetPort(i), qvexamples::kPortB) << i;
    EXPECT_EQ(again->GetInterface().GetBit(1), 5);
    EXPECT_EQ(vb::GetIntegerProperty(Control(again).Get(), L"prop_bSW"), 1);
    EXPECT_EQ(vb::GetIntegerProperty(Control(again).Get(), L"sValue1"), 1);
    EXPECT_TRUE(again->GetInterface().ConnectedOK());
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
