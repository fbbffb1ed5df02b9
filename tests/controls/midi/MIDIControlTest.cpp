// The MIDI control: the instance's prefix and its two pins' port letters and bits at each port
// width, its two kept values in the bag, and its C built for the chip.
#include "cgen/AvrRun.h"
#include "controls/harness/ControlCode.h"
#include "controls/midi/MIDITexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class MIDIControlTest : public controltest::ControlFixture {
protected:
    MIDIControlTest() : ControlFixture(L"QV5_AVR_MIDI.so", midi::kClsidMIDI) {}
    qvtest::TempDir dir;
};

TEST_F(MIDIControlTest, ThePrefixAndThePinsAtEachPortWidth) {
    const struct {
        int bits;
        LONG port, bit;
        const wchar_t *letter, *number;
    } cases[] = {
        {8, 1, 3, L"b", L"3"},     {16, 3, 2, L"b", L"10"},    {32, 5, 1, L"b", L"9"},
        {8, 65538, 5, L"c", L"5"}, {16, 65538, 5, L"c", L"5"}, {32, 65538, 5, L"c", L"5"},
        {8, -1, -1, L"0", L"-1"},  {16, -1, -1, L"0", L"-9"},  {32, -1, -1, L"0", L"-9"},
    };
    for (const auto& k : cases) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, DeviceFile(dir, k.bits, false));
        SetInstance(c, 2);
        c.PutPort(0, k.port);
        c.PutBit(0, k.bit);
        c.PutPort(1, k.port);
        c.PutBit(1, k.bit);
        const std::wstring pin = std::wstring(k.number) + L"|" + k.letter;
        EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%c|%d|%e|%f|%a|%A|%F"),
                  L"MIDI_2|0|" + pin + L"|" + pin + L"|MIDI_2|%A|%F")
            << k.bits << " " << k.port;
    }
    // Before the instance the prefix stands alone; before the device file no bit can be made.
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_THROW(c.MacroCodeOverride(L"%c"), plat::ComError);
    SetTarget(c);
    EXPECT_EQ(c.MacroCodeOverride(L"%a"), L"MIDI_");
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_MIDI.c"));
    // No port width in the device file: told, then 8-bit ports.
    c.PutQvdFilename(DeviceFile(dir, "none.qvd", {{"DORNSystem", "1"}}));
    EXPECT_EQ(boxes,
              (std::vector<std::wstring>{
                  L"Internal error: PORT_WIDTH is set wrong. Please report this problem to technical support."}));
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_MIDI.c"));
    c.PutPort(0, 2);
    c.PutBit(0, 6);
    EXPECT_EQ(c.MacroCodeOverride(L"%d%c"), L"c6");
}

TEST_F(MIDIControlTest, TheTwoValuesSurviveTheBag) {
    plat::ComPtr<IUnknown> o = Create();
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(o.Get()).Get(), L"sValue1"), 0);
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"sValue1", -5);
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"sValue2", 300);
    controltest::KeyLog keys;
    Control(o.Get())->SaveToBag(&keys);
    EXPECT_EQ(keys.keys, (std::vector<std::wstring>{L"Port0", L"Bit0", L"Port1", L"Bit1", L"Value1", L"Value2"}));
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(loaded.Get()).Get(), L"sValue1"), -5);
    EXPECT_EQ(vb::GetIntegerProperty(Dispatch(loaded.Get()).Get(), L"sValue2"), 300);
}

TEST_F(MIDIControlTest, TheCodeBuilds) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    SetInstance(c, 1);
    c.PutPort(0, 3);
    c.PutBit(0, 1);
    c.PutPort(1, 3);
    c.PutBit(1, 0);
    const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
                               controlcode::ComponentProgram(c, L"MIDI1");
    std::string log;
    EXPECT_TRUE(avrrun::CompileOnly(source, log)) << log;
}

}  // namespace
