// The SPI control through its interfaces: its placeholders from the settings and the pins, the
// software pins, the enable pins placed on the port of the chip's SPI data input, its bag, the
// industrial target and back, and the simulated macros on the console, which the chip's C does
// alike.
#include <algorithm>
#include <utility>

#include "controls/framework/PropertyAccess.h"
#include "controls/harness/ChipRun.h"
#include "controls/spi_legacy/SPI_LegacyTexts.h"
#include "platform/com/Dispatch.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

constexpr LONG kSpiSend = 2, kSpiReceive = 4;

class SPILegacyControlTest : public controltest::ControlFixture {
protected:
    SPILegacyControlTest() : ControlFixture(L"QV5_AVR_SPI_Legacy.so", spi_legacy::kClsidSPI_Legacy) {}

    std::wstring Chip(const std::string& misoPort, bool dorn = false, const std::string& bits = "8") {
        return DeviceFile(dir, (dorn ? "dorn" : "chip") + misoPort + bits + ".qvd",
                          {{"PortBits", bits}, {"DORNSystem", dorn ? "1" : "0"}},
                          {"#define KT_UART_1_TX_PORT portc", "#define KT_SPI_1_MISO_PORT " + misoPort});
    }
    plat::ComPtr<IUnknown> Placed(const std::string& misoPort = "portb", bool dorn = false) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetInstance(c, 3);
        SetTarget(c, Chip(misoPort, dorn));
        return o;
    }
    static void Put(IUnknown* o, const wchar_t* name, LONG value) {
        vb::PutLongProperty(Dispatch(o).Get(), name, value);
    }
    static LONG Get(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }

    static bool Shows(IUnknown* o, const std::wstring& text) {
        plat::RecordingDC dc(400, 400);
        EXPECT_EQ(View(o)->Draw(&dc, 0, 0), S_OK);
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText" && call.text == text) return true;
        return false;
    }
    // The queue filled through the face's add button.
    void Queue(IUnknown* o, const std::wstring& answer) {
        ControlInputSink before =
            SetControlInputSink([&](const std::wstring&, const std::wstring&, const std::wstring&) {
                return std::optional<std::wstring>(answer);
            });
        EXPECT_EQ(View(o)->OnMouse(QV_WM_LBUTTONDOWN, 230, 228, QV_MK_LBUTTON), S_OK);
        SetControlInputSink(before);
    }

    qvtest::TempDir dir;
};

TEST_F(SPILegacyControlTest, ANewControlPlacesItsEnablePinsOnTheDataInputPort) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.MacroNames().size(), 5u);
    EXPECT_EQ(c.GetPort(0), 1);
    EXPECT_EQ(c.GetBit(0), 7);
    EXPECT_EQ(c.GetPort(1), 1);
    EXPECT_EQ(c.GetBit(1), 6);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.MacroCodeOverride(L"%a%a|%b|%i|%j|%k|%l|%m|%n|%o|%c|%d|%x|%y|%A"),
              L"SPI_3SPI_3|1|5|4|0|7|b|6|b|-1|0|dummy|dummy|%A");
    EXPECT_EQ(c.MultipleAllowed(), 0);
    EXPECT_EQ(Get(o.Get(), L"CharMode"), -1);
    EXPECT_EQ(Get(o.Get(), L"ppSPI_clock_edge"), 64);
    EXPECT_TRUE(Shows(o.Get(), L"SPI Legacy"));
    EXPECT_TRUE(Shows(o.Get(), L"Characters sent"));
    EXPECT_TRUE(boxes.empty());

    // A port name the look-up does not know leaves the pins unconnected, on their bits.
    plat::ComPtr<IUnknown> upper = Placed("portB");
    IQuorvaneComponentV5Ptr u(upper.Get());
    EXPECT_EQ(u.GetPort(0), -1);
    EXPECT_EQ(u.GetBit(0), 7);
    EXPECT_EQ(u.GetPort(1), -1);
    EXPECT_EQ(u.MacroCodeOverride(L"%m"), L"0");
}

TEST_F(SPILegacyControlTest, TheSettingsGiveTheModeTheDividerAndTheChannel) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    struct Mode {
        LONG polarity, edge, sample;
        const wchar_t* expected;
    };
    for (const Mode& m : {Mode{16, 0, 128, L"2"}, Mode{0, 0, 0, L"7"}, Mode{16, 64, 128, L"0"}, Mode{1, 1, 1, L"0"}}) {
        Put(o.Get(), L"ppSPI_clock_polarity", m.polarity);
        Put(o.Get(), L"ppSPI_clock_edge", m.edge);
        Put(o.Get(), L"ppSPI_sample_bit", m.sample);
        EXPECT_EQ(c.MacroCodeOverride(L"%i"), m.expected) << m.polarity << " " << m.edge << " " << m.sample;
    }
    struct Clock {
        LONG value;
        const wchar_t* expected;
    };
    for (const Clock& k : {Clock{0, L"4"}, Clock{1, L"16"}, Clock{2, L"64"}, Clock{-1, L"4"}, Clock{3, L"4"}}) {
        Put(o.Get(), L"ppSPI_clock", k.value);
        EXPECT_EQ(c.MacroCodeOverride(L"%j"), k.expected) << k.value;
    }
    Put(o.Get(), L"prop_iHW_Channel", 2);
    EXPECT_EQ(c.MacroCodeOverride(L"%b"), L"2");
    struct Software {
        LONG value;
        LONG pins;
        const wchar_t* channel;
    };
    for (const Software& s :
         {Software{1, 5, L"0"}, Software{-1, 2, L"0"}, Software{2, 2, L"0"}, Software{0, 2, L"2"}}) {
        Put(o.Get(), L"prop_bSW", s.value);
        EXPECT_EQ(c.PinCount(), s.pins) << s.value;
        EXPECT_EQ(c.MacroCodeOverride(L"%b"), s.channel) << s.value;
    }
    Put(o.Get(), L"prop_bSW", 1);
    EXPECT_EQ(c.PinName(2), L"SDO");
    EXPECT_EQ(c.PinName(3), L"SCK");
    EXPECT_EQ(c.PinName(4), L"SDI");
    c.PutPort(2, 2);
    c.PutBit(2, 1);
    c.PutPort(3, 3);
    c.PutBit(3, 2);
    c.PutPort(4, 0);
    c.PutBit(4, 5);
    EXPECT_EQ(c.MacroCodeOverride(L"%c%d %g%h %e%f"), L"1c 2d 5a");
}

TEST_F(SPILegacyControlTest, TheBagSavesTheEnableBitsAsNotToBePlacedAgain) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"ppSPI_clock", 2);
    Put(o.Get(), L"prop_bSW", 1);
    Put(o.Get(), L"CharMode", 0);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"ppSPI_DAC_enable", 0), -2);
    EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"ppSPI_NVM_enable", 0), -2);
    EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"Port4", 0), -1);
    EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"Bit0", 0), 7);
    EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"CharMode", 1), 0);

    // Read back: the settings and pins as saved, the enable bits -2, and the pins, once
    // cleared, stay unconnected under a new target.
    plat::ComPtr<IUnknown> loaded = Create();
    IQuorvaneComponentV5Ptr l(loaded.Get());
    Control(loaded.Get())->LoadFromBag(bag.Get());
    SetTarget(l, Chip("portb"));
    EXPECT_EQ(Get(loaded.Get(), L"ppSPI_DAC_enable"), -2);
    EXPECT_EQ(Get(loaded.Get(), L"ppSPI_clock"), 2);
    EXPECT_EQ(l.PinCount(), 5);
    EXPECT_EQ(l.GetPort(0), 1);
    l.PutPort(0, -1);
    l.PutPort(1, -1);
    l.PutQvdFilename(Chip("portc"));
    EXPECT_EQ(l.GetPort(0), -1);
    EXPECT_EQ(l.GetPort(1), -1);

    // A bag without the edge key gives edge 0.
    plat::ComPtr<IUnknown> empty = Create();
    Control(empty.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(Get(empty.Get(), L"ppSPI_clock_edge"), 0);
    EXPECT_EQ(Get(empty.Get(), L"prop_iHW_Channel"), 1);
}

TEST_F(SPILegacyControlTest, AnIndustrialTargetOffersOnePinAndLeavingItGivesThePinsBack) {
    plat::ComPtr<IUnknown> o = Placed("portb", true);
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"SPI");
    EXPECT_EQ(c.MultipleAllowed(), 1);
    c.PutPort(0, 258);
    EXPECT_EQ(c.MacroCodeOverride(L"%x %y %m"), L"1 2 0");
    c.PutPort(0, -1);
    EXPECT_EQ(c.MacroCodeOverride(L"%x"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n");
    c.PutQvdFilename(Chip("portb"));
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.PinName(0), L"DAC_EN");
    EXPECT_EQ(c.MultipleAllowed(), 0);
    EXPECT_EQ(c.MacroCodeOverride(L"%x %y"), L"dummy dummy");
}

TEST_F(SPILegacyControlTest, TheSimulationShowsTheBytesSentAndReadsTheQueue) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    EXPECT_TRUE(Shows(o.Get(), L"Characters sent"));
    EXPECT_EQ(c.SimMacroCall(kSpiSend, {65}).cycles, 2);
    EXPECT_EQ(c.SimMacroCall(kSpiSend, {66}).cycles, 2);
    EXPECT_TRUE(Shows(o.Get(), L"AB"));
    Put(o.Get(), L"CharMode", 0);
    EXPECT_TRUE(Shows(o.Get(), L"65,66"));

    // An empty queue gives 255; 255 from the queue is given and not shown.
    EXPECT_EQ(c.SimMacroCall(kSpiReceive, {}).result, 255);
    Queue(o.Get(), L"255,7");
    EXPECT_TRUE(Shows(o.Get(), L"255,7"));
    EXPECT_EQ(c.SimMacroCall(kSpiReceive, {}).result, 255);
    EXPECT_FALSE(Shows(o.Get(), L"255"));
    EXPECT_EQ(c.SimMacroCall(kSpiReceive, {}).result, 7);
    EXPECT_TRUE(Shows(o.Get(), L"7"));

    // In byte mode a queued backslash is a byte; in character mode it starts an escape.
    Queue(o.Get(), L"92,110");
    EXPECT_EQ(c.SimMacroCall(kSpiReceive, {}).result, 92);
    EXPECT_EQ(c.SimMacroCall(kSpiReceive, {}).result, 110);
    Put(o.Get(), L"CharMode", -1);
    Queue(o.Get(), L"\\n\\x41");
    EXPECT_EQ(c.SimMacroCall(kSpiReceive, {}).result, 10);
    EXPECT_EQ(c.SimMacroCall(kSpiReceive, {}).result, 65);

    // A run leaves the lists as they were.
    c.StopSimulation();
    c.StartSimulation();
    Put(o.Get(), L"CharMode", 0);
    EXPECT_TRUE(Shows(o.Get(), L"65,66"));
    EXPECT_TRUE(Shows(o.Get(), L"7,92,110,10,65"));
    EXPECT_TRUE(boxes.empty());

    // The other macros simulate nothing; the second form knows no macro of the table.
    c.SimMacroCall(3, {1});
    EXPECT_TRUE(boxes.empty());
    c.SimMacroCall2(3, {});
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error in <SimMacroCall2>"}));
}

TEST_F(SPILegacyControlTest, TheQueueRefusesWhatIsNoByteAndKeepsItsItems) {
    plat::ComPtr<IUnknown> o = Placed();
    Put(o.Get(), L"CharMode", 0);
    Queue(o.Get(), L"1,2");
    for (const wchar_t* bad : {L"300", L"10,,20", L"abc"}) Queue(o.Get(), bad);
    EXPECT_FALSE(boxes.empty());
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.SimMacroCall(kSpiReceive, {}).result, 1);
    EXPECT_EQ(c.SimMacroCall(kSpiReceive, {}).result, 2);
}

TEST_F(SPILegacyControlTest, TheMacroQueriesWaitForTheHostVersion) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_TRUE(c.MacroNames().empty());
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error: <MacroArray> has not been initialised"}));
    const plat::ComVariant pins = c.SimReadPins();
    ASSERT_TRUE(pins.IsArrayOf(VT_BOOL));
}

// The console's conversions answer by name: MyHex of a Long, MyHexToInt of a text ("FFFF" is
// -1; no hexadecimal number gives 255).
TEST_F(SPILegacyControlTest, TheConsolesHexMethodsAnswerByName) {
    plat::ComPtr<IUnknown> o = Create();
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    plat::ComVariant value = plat::ComVariant::Long(171);
    const plat::ComVariant hex = plat::DispatchCall(d.Get(), L"MyHex", {&value});
    ASSERT_EQ(hex.vt, VT_BSTR);
    EXPECT_EQ(plat::FromBstr(hex.bstrVal), L"AB");
    for (const auto& [text, number] : {std::pair{L"1F", 31}, std::pair{L"FFFF", -1}, std::pair{L"xyz", 255}}) {
        plat::ComVariant arg = plat::ComVariant::String(text);
        const plat::ComVariant back = plat::DispatchCall(d.Get(), L"MyHexToInt", {&arg});
        ASSERT_EQ(back.vt, VT_I2) << plat::ToUtf8(text);
        EXPECT_EQ(back.iVal, number) << plat::ToUtf8(text);
    }
}

// The same calls in the simulation and on the chip's SPI: the bytes sent are the console's sent
// list, and the device answering the queue's bytes gives the results the simulation takes from
// the queue, 255 once it is empty.
TEST_F(SPILegacyControlTest, TheChipSendsAndReceivesAsTheSimulationDoes) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"CharMode", 0);
    const std::vector<BYTE> sends = {0x41, 0x80, 0};
    const std::vector<std::uint8_t> answers = {90, 1, 200};
    c.StartSimulation();
    for (BYTE b : sends) c.SimMacroCall(kSpiSend, {b});
    Queue(o.Get(), L"90,1,200");
    std::vector<LONG> received;
    for (size_t i = 0; i <= answers.size(); ++i) received.push_back(c.SimMacroCall(kSpiReceive, {}).result);
    ASSERT_TRUE(Shows(o.Get(), L"65,128,0"));
    c.StopSimulation();
    ASSERT_EQ(received, (std::vector<LONG>{90, 1, 200, 255}));

    controlcode::ChipRun run;
    run.Declare("volatile KT_UINT8 got[4];\n");
    run.AddComponent(c, L"SPI3");
    std::string body = "\tQVD_SPI3_SPI_Init();\n";
    for (BYTE b : sends) body += "\tQVD_SPI3_SPI_Send_Char(" + std::to_string(b) + ");\n";
    body += "\t{ KT_UINT8 i; for (i = 0; i < 4; i++) got[i] = QVD_SPI3_SPI_Get_Char(); }\n";
    run.Main(body);
    // The sends come first; each read's byte out is answered with the next queued byte.
    size_t exchanged = 0;
    run.SpiDevice([&](std::uint8_t) {
        const size_t n = exchanged++;
        if (n < sends.size()) return std::uint8_t{0};
        return n - sends.size() < answers.size() ? answers[n - sends.size()] : std::uint8_t{0xFF};
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    ASSERT_EQ(run.Spi().size(), sends.size() + received.size());
    for (size_t i = 0; i < sends.size(); ++i) EXPECT_EQ(run.Spi()[i].sent, sends[i]) << i;
    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(static_cast<LONG>(run.Unsigned("got", 1, i)), received[i]) << i;
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// The SPI console has a layout of its own, a little taller than the serial console's, and is
// painted over all of it.
TEST_F(SPILegacyControlTest, TheConsoleTakesItsOwnLayout) {
    plat::ComPtr<IUnknown> o = Create();
    const SIZE size = Extent(o.Get());
    EXPECT_EQ(size.cx, 3750 / 15);
    EXPECT_EQ(size.cy, 4335 / 15);
    const auto picture = Render(o.Get());
    EXPECT_EQ(ColourAt(*picture, 100, size.cy - 1), 0xC0C0C0u);
    // The sent box from 15 twips on: the first column is the console's grey.
    EXPECT_EQ(ColourAt(*picture, 0, 60), 0xC0C0C0u);
    EXPECT_TRUE(Shows(o.Get(), L"SPI Legacy"));
}

}  // namespace
