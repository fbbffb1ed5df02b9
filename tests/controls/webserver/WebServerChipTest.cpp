// The WebServer control's C on a simulated ATmega328P: the start-up macro writes the
// addresses set into the module's registers over the bus of the board (SPI frames for the
// second board, I2C writes at the board's address for the first), a page goes into the
// module's transmit memory with its variable's value, and every code file builds in every
// wiring with awkward page texts.
#include <map>

#include "controls/framework/PropertyAccess.h"
#include "controls/webserver/WebServerTexts.h"
#include "tests/controls/framework/ControlFixture.h"
#include "tests/controls/harness/ChipRun.h"

namespace {

using controlcode::ChipRun;

class WebServerChipTest : public controltest::ControlFixture {
protected:
    WebServerChipTest() : ControlFixture(L"QV5_AVR_WebServer.so", webserver::kClsidWebServer) {}

    // The pins in order on port B from bit 0 up (CS on bit 2 of the second board).
    plat::ComPtr<IUnknown> Board(std::int16_t hw, std::int16_t sw, const std::wstring& qvd = {}) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        plat::ComPtr<IDispatch> d = Dispatch(o.Get());
        vb::PutIntegerProperty(d.Get(), L"prop_iHWVersion", hw);
        vb::PutIntegerProperty(d.Get(), L"prop_bSW", sw);
        if (qvd.empty())
            SetTarget(c);
        else
            SetTarget(c, qvd);
        SetInstance(c, 1);
        const LONG bits[] = {2, 1, 5, 3, 4};
        for (LONG p = 0; p < c.PinCount(); ++p) {
            c.PutPort(p, 1);
            c.PutBit(p, hw != 0 ? bits[p] : p);
        }
        return o;
    }

    // The module's registers as the SPI frames wrote them.
    static std::map<unsigned, std::vector<std::uint8_t>> SpiWrites(const ChipRun& run) {
        std::map<unsigned, std::vector<std::uint8_t>> writes;
        const auto& bytes = run.Spi();
        for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
            const unsigned address = static_cast<unsigned>(bytes[i + 1].sent << 8 | bytes[i + 2].sent);
            if (bytes[i].sent == 0xF0) writes[address].push_back(bytes[i + 3].sent);
        }
        return writes;
    }
};

TEST_F(WebServerChipTest, TheSecondBoardOnSpi) {
    plat::ComPtr<IUnknown> o = Board(1, 0);
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutIntegerProperty(d.Get(), L"SIPR_3", 77);
    vb::PutIntegerProperty(d.Get(), L"SHAR_5", 0xAB);
    vb::PutStringProperty(d.Get(), L"HTML_TEXT", L"<p>T=%TEMP%</p>");
    ChipRun run;
    run.Declare("volatile int QVV_TEMP = -21;");
    run.SpiDevice([](std::uint8_t) { return std::uint8_t{0}; });
    run.AddComponent(c, L"WS1");
    run.Main("\tQVD_WS1_StartServer();\n\tQVD_WS1_SendPage(1);\n");
    ASSERT_TRUE(run.Run()) << run.Log() << run.Program();
    auto writes = SpiWrites(run);
    const std::vector<std::uint8_t> expected{192, 168, 0, 10, 255, 255, 255, 0, 0, 8, 220, 0, 0, 0xAB, 192, 168, 0, 77};
    for (unsigned r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(writes[1 + r].size(), 1u) << r;
        EXPECT_EQ(writes[1 + r][0], expected[r]) << r;
    }
    EXPECT_EQ(writes[0x0404].back(), 0);
    EXPECT_EQ(writes[0x0405].back(), 80);
    std::string page;
    for (unsigned a = 0x4000; writes.count(a); ++a) page += static_cast<char>(writes[a][0]);
    EXPECT_EQ(page, "<p>T=-21</p>\r\n");
    EXPECT_EQ(writes[0x0425].front(), page.size());
    // The reset pulse, and CS high between frames.
    EXPECT_EQ(run.Level('B', 1), 1);
    EXPECT_EQ(run.Level('B', 2), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WebServerChipTest, TheFirstBoardOnI2c) {
    plat::ComPtr<IUnknown> o = Board(0, 0);
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutBooleanProperty(d.Get(), L"WR_A9", false);
    vb::PutIntegerProperty(d.Get(), L"GAR_3", 254);
    ChipRun run;
    controlcode::TwiDevice module;
    module.address = 0x55;  // 1010, A10 1, A9 0, A8 1
    run.AddTwiDevice(module);
    run.PullUp('C', 4);
    run.PullUp('C', 5);
    run.AddComponent(c, L"WS1");
    run.Main("\tQVD_WS1_StartServer();\n");
    ASSERT_TRUE(run.Run()) << run.Log() << run.Program();
    std::map<unsigned, std::uint8_t> writes;
    std::vector<std::uint8_t> frame;
    for (const controlcode::TwiEvent& e : run.Twi()) {
        if (e.kind == controlcode::TwiEvent::Start) {
            EXPECT_EQ(e.value, 0xAA);
            EXPECT_TRUE(e.acked);
            frame.clear();
        } else if (e.kind == controlcode::TwiEvent::Write) {
            frame.push_back(e.value);
        } else if (e.kind == controlcode::TwiEvent::Stop && frame.size() == 3) {
            writes[static_cast<unsigned>(frame[0] << 8 | frame[1])] = frame[2];
        }
    }
    EXPECT_EQ(writes[0x0001], 192);
    EXPECT_EQ(writes[0x0004], 254);
    EXPECT_EQ(writes[0x0008], 0);
    EXPECT_EQ(writes[0x000B], 220);
    EXPECT_EQ(writes[0x000F], 192);
    EXPECT_EQ(writes[0x0012], 2);
    EXPECT_EQ(writes[0x0405], 80);
    EXPECT_TRUE(boxes.empty());
}

// Every code file in every wiring builds with quotes, backslashes and percent signs in the
// pages and their names.
TEST_F(WebServerChipTest, EveryCodeFileBuilds) {
    qvtest::TempDir dir;
    struct Case {
        std::int16_t hw, sw;
        bool dorn;
    };
    for (const Case& k :
         {Case{1, 0, false}, Case{1, 1, false}, Case{0, 0, false}, Case{0, 1, false}, Case{1, 0, true}}) {
        plat::ComPtr<IUnknown> o = Board(k.hw, k.sw, k.dorn ? DeviceFile(dir, 8, true) : std::wstring());
        IQuorvaneComponentV5Ptr c(o.Get());
        plat::ComPtr<IDispatch> d = Dispatch(o.Get());
        if (k.dorn) c.PutPort(0, 65794);
        vb::PutStringProperty(d.Get(), L"HTML_TEXT2", L"<a href=\"x\">%V%\\\r\n50% %x; }{ %\r\n\"); for(;;); (\"\\");
        vb::PutStringProperty(d.Get(), L"HTML3NAME", L"a\"b\\");
        vb::PutStringProperty(d.Get(), L"HTML_TEXT4", L"");
        ChipRun run;
        run.Declare("int QVV_V = 1;");
        run.AddComponent(c, L"WS1");
        run.Main(
            "\tQVD_WS1_StartServer();\n\tQVD_WS1_SendPage(2);\n\tif (QVD_WS1_Connected())\n\t\tQVD_WS1_SendPage(4);\n");
        EXPECT_TRUE(run.Build()) << k.hw << "/" << k.sw << "/" << k.dorn << run.Log() << run.Program();
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
