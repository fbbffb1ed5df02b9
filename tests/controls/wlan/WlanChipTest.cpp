// The WLAN control's C on a simulated ATmega328P: the start-up macro's commands on the UART
// carry the settings and addresses of the placeholders, a page goes out line by line with its
// variable's value, a request from the module is read back, and awkward user texts (quotes,
// backslashes, percent signs) keep the C valid and arrive as typed.
#include "controls/harness/ChipRun.h"
#include "controls/wlan/WLANTexts.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;

class WlanChipTest : public controltest::ControlFixture {
protected:
    WlanChipTest() : ControlFixture(L"QV5_AVR_WLAN.so", wlan::kClsidWLAN) {}

    // On port B: Trigger bit 1, Reset bit 0.
    plat::ComPtr<IUnknown> Module() {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, 1);
        c.PutPort(0, 1);
        c.PutBit(0, 1);
        c.PutPort(1, 1);
        c.PutBit(1, 0);
        return o;
    }
};

TEST_F(WlanChipTest, TheStartUpCommandsCarryTheSettings) {
    plat::ComPtr<IUnknown> o = Module();
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutIntegerProperty(d.Get(), L"SIPR_3", 77);
    vb::PutIntegerProperty(d.Get(), L"Channel", 6);
    vb::PutLongProperty(d.Get(), L"ServerPort", 40000);
    vb::PutStringProperty(d.Get(), L"HTML_TEXT", L"<html>\r\n<p>T=%TEMP%</p>\r\n</html>");
    ChipRun run;
    run.Declare("volatile KT_UINT8 request;\nvolatile int QVV_TEMP = -21;");
    run.AddComponent(c, L"WLAN1");
    run.Main(
        "\tQVD_WLAN1_StartModule();\n\tQVD_WLAN1_SendPage(1);\n\twhile (!(request = QVD_WLAN1_GetRequest()))\n\t\t;\n");
    run.UartSend("92", 16000000 / 2);
    ASSERT_TRUE(run.Run()) << run.Log() << run.Program();
    const std::string sent = run.UartText();
    const std::string expected =
        "AT+MODE=0\r\nAT+SSID=Quorvane\r\nAT+HIDDEN=1\r\nAT+CHANNEL=6\r\nAT+POWER=14\r\nAT+RATE=48\r\nAT+DHCP=1\r\n"
        "AT+SECURITY=0\r\nWG192.168.0.10\r\nWS255.255.255.0\r\nWI192.168.0.77\r\nWH192.168.0.10_192.168.0.10\r\n"
        "AT+PORT=40000\r\nAT+TIMEOUT=2\r\nAT+PAGES=4\r\nAT+PAGE1=index.htm\r\nAT+PAGE2=page2.htm\r\n"
        "AT+PAGE3=page3.htm\r\nAT+PAGE4=page4.htm\r\nAT+START\r\n"
        "<html>\r\n<p>T=-21</p>\r\n</html>\r\nAT+END\r\n";
    EXPECT_EQ(sent, expected);
    // "9" is no page; "2" is.
    EXPECT_EQ(run.Unsigned("request", 1), 2u);
    // The Reset pin was pulsed low, the Trigger pin high while the page went out.
    const auto reset = run.Changes('B', 0);
    ASSERT_GE(reset.size(), 1u);
    EXPECT_EQ(reset.back().level, 1);
    const auto trigger = run.Changes('B', 1);
    ASSERT_GE(trigger.size(), 2u);
    EXPECT_EQ(trigger[trigger.size() - 2].level, 1);
    EXPECT_EQ(trigger.back().level, 0);
    EXPECT_TRUE(boxes.empty());
}

// Quotes, backslashes (one at a line's end), percent signs and a name that is no C name: the
// program builds, and every text reaches the module as typed.
TEST_F(WlanChipTest, AwkwardTextsKeepTheCValid) {
    plat::ComPtr<IUnknown> o = Module();
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutStringProperty(d.Get(), L"SSID", L"My \"net\" %y\\");
    vb::PutStringProperty(d.Get(), L"HTML2NAME", L"a\"b");
    vb::PutStringProperty(d.Get(), L"HTML_TEXT",
                          L"<a href=\"x.htm\">%TEMP%\\\r\n50% %x; }{ %\r\n%z c% %%\n\"); for(;;); (\"\\");
    vb::PutIntegerProperty(d.Get(), L"MAX_PAGES", 2);
    ChipRun run;
    run.Declare("KT_UINT8 QVV_TEMP = 7;");
    run.AddComponent(c, L"WLAN1");
    run.Main("\tQVD_WLAN1_StartModule();\n\tQVD_WLAN1_SendPage(1);\n");
    ASSERT_TRUE(run.Run()) << run.Log() << run.Program();
    const std::string sent = run.UartText();
    EXPECT_NE(sent.find("AT+SSID=My \"net\" %y\\\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("AT+PAGE2=a\"b.htm\r\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("AT+PAGE3="), std::string::npos);
    EXPECT_NE(
        sent.find("AT+START\r\n<a href='x.htm'>7\\\r\n50% %x; }{ %\r\n%z c% %\r\n'); for(;;); ('\\\r\nAT+END\r\n"),
        std::string::npos)
        << sent;
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
