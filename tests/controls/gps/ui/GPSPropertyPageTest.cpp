// ppgGPS in the property frame: the channels offered from the target's UART count, the page
// marked changed once shown, and Apply writing rate, mode and channel.
#include <wx/stattext.h>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/gps/GPSTexts.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"

namespace {

// Shows the control's property page in a property frame and checks both directions: what the page
// displays from the control and its device file, and what Apply writes back. Target writes a
// device file with a chosen number of UARTs and hands it over, and this has to happen before the
// frame is shown for the channel list to have entries. Put and Get then reach the control's
// integer properties directly, past the page.
class GPSPageTest : public pagetest::PageFrameFixture {
protected:
    GPSPageTest() : PageFrameFixture(L"QV5_AVR_GPS.so", gps::kClsidGPS) {}

    // The target hand-over with a device file of that many UARTs.
    void Target(int uarts) {
        const std::string path = (dir / "chip.qvd").string();
        // The file is written before its path is handed over, so the control finds the UART count
        // in it.
        qvtest::WriteAll(path, "[Device]\nPortBits=8\nDORNSystem=0\nUARTCount=" + std::to_string(uarts) + "\n");
        IQuorvaneComponentV5Ptr c(control.Get());
        c.PutQuorVaneVersion(5 * 256 + 1);
        c.PutQvdFilename(plat::FromUtf8(path));
    }
    void Put(const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(dispatch.Get(), name, v); }
    std::int16_t Get(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }

    qvtest::TempDir dir;
};

TEST_F(GPSPageTest, TheChannelsComeFromTheDeviceFile) {
    Target(3);
    // Channel 5 does not exist on a target with three UARTs. The page selects the first entry
    // instead, and Apply then stores channel 1.
    Put(L"prop_iHW_Channel", 5);
    vb::PutLongProperty(dispatch.Get(), L"BaudSelect", 2);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(TabText(pf), "GPS");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblVersion")->GetLabel(), "v5.0.3");
    EXPECT_EQ(Widget<wxStaticText>(pf, "lblRate1")->GetLabel(), "TK-718 = 4800");
    auto* channels = Widget<pagewidgets::ComboBox>(pf, "cboHwChannel");
    // The list is used through this pointer from here on, so the test stops if the widget is not
    // found.
    ASSERT_NE(channels, nullptr);
    ASSERT_EQ(channels->ListCount(), 3);
    EXPECT_EQ(channels->GetString(0), "1");
    EXPECT_EQ(channels->GetString(2), "3");
    EXPECT_EQ(channels->ListIndex(), 0);
    EXPECT_TRUE(channels->IsEnabled());
    EXPECT_FALSE(Widget<wxWindow>(pf, "chkSW")->IsShown());
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboBaudRate")->ListIndex(), 2);
    // Marked changed once shown: OK and Apply write the values back.
    EXPECT_EQ(pf.Page(0)->IsPageDirty(), S_OK);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"prop_iHW_Channel"), 1);
    EXPECT_EQ(vb::GetLongProperty(dispatch.Get(), L"BaudSelect"), 2);
    EXPECT_EQ(Get(L"prop_bSW"), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GPSPageTest, SoftwareModeDisablesTheChannelAndIsKept) {
    Target(2);
    Put(L"prop_bSW", 1);
    Put(L"prop_iHW_Channel", 2);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_FALSE(Widget<wxWindow>(pf, "cboHwChannel")->IsEnabled());
    EXPECT_FALSE(Widget<wxWindow>(pf, "lblHwChannel")->IsEnabled());
    // The list is disabled but still shows the stored channel, 2 at index 1, so Apply writes the
    // same channel back.
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboHwChannel")->ListIndex(), 1);
    Widget<pagewidgets::ComboBox>(pf, "cboBaudRate")->SetListIndex(3);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"prop_bSW"), 1);
    EXPECT_EQ(Get(L"prop_iHW_Channel"), 2);
    EXPECT_EQ(vb::GetLongProperty(dispatch.Get(), L"BaudSelect"), 3);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(control.Get()).PinCount(), 2);
    // With no device file there is no channel to offer; channel 1 is written.
    plat::ComPtr<IUnknown> fresh;
    // A second control that never gets a target, so its page has no UART count to build the list
    // from.
    ASSERT_EQ(CoCreateInstance(gps::kClsidGPS, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, fresh.OutVoid()), S_OK);
    PropertyFrame none(frame.get(), L"QuorvaneV5", fresh.Get());
    none.Show();
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(none, "cboHwChannel")->ListCount(), 0);
    ASSERT_TRUE(none.ApplyPages());
    plat::ComPtr<IDispatch> d;
    d.QueryFrom(fresh.Get());
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"prop_iHW_Channel"), 1);
}

}  // namespace
