// PropertyPage1 of the IrDA control in the property frame: the rate list follows the chosen
// chip at the same entry, flow control only for the MCP2150 (keeping its tick), values outside
// the page's choices written back as the choice shown, the fields it does not show kept, and a
// typed rate taken only when it is one of the chip's.
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/irda/IrDATexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

class IrDAPageTest : public pagetest::PageFrameFixture {
protected:
    IrDAPageTest() : PageFrameFixture(L"QV5_AVR_IrDA.so", irda::kClsidIrDA) {}

    void SetUp() override {
        PageFrameFixture::SetUp();
        IQuorvaneComponentV5Ptr c(control.Get());
        c.PutQuorVaneVersion(5 * 256 + 1);
        c.PutQvdFilename(plat::ProgramPath(L"QVD/ATMEGA328P.qvd"));
    }
    static wxRadioButton* Option(const PropertyFrame& pf, const std::string& name) {
        return Widget<wxRadioButton>(pf, name);
    }
    // An option chosen as the user's click chooses it.
    static void Choose(wxRadioButton* option) {
        option->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, option->GetId());
        click.SetEventObject(option);
        option->GetEventHandler()->ProcessEvent(click);
    }
    static std::vector<std::wstring> Entries(pagewidgets::ComboBox* list) {
        std::vector<std::wstring> entries;
        for (int i = 0; i < list->ListCount(); ++i)
            entries.push_back(list->GetString(static_cast<unsigned>(i)).ToStdWstring());
        return entries;
    }
    // The list's edit field clicked into, its text selected and the text typed with the keyboard.
    static bool TypeInto(pagewidgets::ComboBox* list, const std::string& text) {
        if (!list || !list->IsShownOnScreen()) return false;
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(list))) top->Raise();
        list->SetFocus();
        if (!uitest::PumpUntil([&] {
                const wxWindow* focus = wxWindow::FindFocus();
                return focus && (focus == list || focus->GetParent() == list);
            }))
            return false;
        list->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text.c_str());
        return uitest::PumpUntil([&] { return list->GetValue().utf8_string() == text; });
    }
};

TEST_F(IrDAPageTest, TheRateListFollowsTheChip) {
    Put(L"BAUD_RATE", 2);
    Put(L"ChipSelect", 0);
    Put(L"RS_DEBUG", -1);
    Put(L"ShowHex", -1);
    Put(L"ShowSim", 0);
    Put(L"CharMode", 0);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "IrDA Properties");
    auto* rate = Widget<pagewidgets::ComboBox>(pf, "setRate");
    auto* flow = Widget<pagewidgets::CheckBox>(pf, "chkFCHardware");
    ASSERT_TRUE(rate && flow && Option(pf, "rdoMCP2150"));
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.1");
    EXPECT_EQ(Entries(rate), (std::vector<std::wstring>{L"9600", L"19200", L"38400", L"57600"}));
    EXPECT_EQ(rate->GetValue(), "38400");
    EXPECT_TRUE(Option(pf, "rdoMCP2120")->GetValue());
    EXPECT_FALSE(flow->IsEnabled());
    EXPECT_TRUE(Option(pf, "optBytes")->GetValue());
    EXPECT_FALSE(Widget<pagewidgets::CheckBox>(pf, "chkShowSim")->Value());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);

    Choose(Option(pf, "rdoMCP2150"));
    EXPECT_EQ(Entries(rate), (std::vector<std::wstring>{L"9600", L"19200", L"57600", L"115200"}));
    EXPECT_EQ(rate->ListIndex(), 2);
    EXPECT_EQ(rate->GetValue(), "57600");
    EXPECT_TRUE(flow->IsEnabled());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 2);
    EXPECT_EQ(Long(L"ChipSelect"), 1);
    // The fields the page does not show come back as they were read.
    EXPECT_EQ(Long(L"RS_DEBUG"), -1);
    EXPECT_EQ(Long(L"ShowHex"), -1);
    EXPECT_EQ(Long(L"ShowSim"), 0);
    EXPECT_EQ(Long(L"CharMode"), 0);

    // Another rate chosen, and nothing else: the page is changed.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_FALSE);
    rate->SetListIndex(3);
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 3);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IrDAPageTest, ValuesOutsideTheChoicesAreWrittenAsShown) {
    Put(L"BAUD_RATE", 7);
    Put(L"ChipSelect", 5);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* rate = Widget<pagewidgets::ComboBox>(pf, "setRate");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->GetValue(), "9600");
    EXPECT_TRUE(Option(pf, "rdoMCP2150")->GetValue());
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 0);
    EXPECT_EQ(Long(L"ChipSelect"), 1);
}

TEST_F(IrDAPageTest, TheMcp2120KeepsTheFlowControlTick) {
    Put(L"FCHardware", -1);
    Put(L"ChipSelect", 1);
    Put(L"RS_ECHO", 0);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* flow = Widget<pagewidgets::CheckBox>(pf, "chkFCHardware");
    ASSERT_NE(flow, nullptr);
    EXPECT_TRUE(flow->IsEnabled());
    Choose(Option(pf, "rdoMCP2120"));
    EXPECT_FALSE(flow->IsEnabled());
    EXPECT_TRUE(flow->Value());
    Widget<pagewidgets::CheckBox>(pf, "chkRS_ECHO")->SetValue(true);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"FCHardware"), -1);
    EXPECT_EQ(Long(L"ChipSelect"), 0);
    EXPECT_EQ(Long(L"RS_ECHO"), -1);
}

// A rate typed into the list: one of the chip's rates is that entry; any other text is refused
// with a message and nothing is written.
TEST_F(IrDAPageTest, ATypedRateMustBeOneOfTheChips) {
    Put(L"ChipSelect", 1);
    Put(L"BAUD_RATE", 0);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* rate = Widget<pagewidgets::ComboBox>(pf, "setRate");
    ASSERT_TRUE(TypeInto(rate, "115200"));
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 3);
    EXPECT_TRUE(boxes.empty());

    for (const char* typed : {"38400", "4800", "fast"}) {
        SCOPED_TRACE(typed);
        boxes.clear();
        ASSERT_TRUE(TypeInto(rate, typed));
        EXPECT_FALSE(pf.ApplyPages());
        EXPECT_EQ(Long(L"BAUD_RATE"), 3);
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Invalid baud rate. Please choose one of the rates of the list.",
                                                    L"Type mismatch"}));
        EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    }
    // Chosen from the list again: written.
    boxes.clear();
    rate->SetListIndex(1);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BAUD_RATE"), 1);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
