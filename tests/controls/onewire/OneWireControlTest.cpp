// The one-wire control: its code file through the template, its placeholders from the bus pin,
// the port width and the DORN flag of the device file, its bag and its C built for the chip.
#include <optional>

#include "controls/harness/ControlCode.h"
#include "controls/onewire/One_WireTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

class OneWireControlTest : public controltest::ControlFixture {
protected:
    OneWireControlTest() : ControlFixture(L"QV5_AVR_One_Wire.so", onewire::kClsidOne_Wire) {}

    static const wchar_t* Text() { return L"%a|%b|%c|%d|%x|%y|%e|%f|%C"; }

    qvtest::TempDir dir;
};

TEST_F(OneWireControlTest, TheCodeFileMakesTheBusPinAndTheMacros) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    EXPECT_EQ(c.Description(), L"One-wire bus");
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"One-wire bus");
    EXPECT_EQ(c.Direction(0), 3);
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.MacroNames().size(), 7u);
    EXPECT_EQ(c.MacroNames()[0], L"OW_Reset|OW_Reset|KT_UINT8");
    EXPECT_EQ(c.MacroParameters(3), (std::vector<std::wstring>{L"Data|Data|KT_UINT8"}));
    EXPECT_TRUE(c.HasInitialisation());
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_One_Wire.c"));
    EXPECT_EQ(vb::GetStringProperty(Dispatch(o.Get()).Get(), L"VERSION_STRING"), L"v5.0");
    // A DORN target takes the "_MS.c" file.
    c.PutQvdFilename(DeviceFile(dir, 8, true));
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_One_Wire_MS.c"));
    EXPECT_NE(c.MacroCode(0).find(L"KT_DORN_OneWireReset"), std::wstring::npos);
    EXPECT_TRUE(boxes.empty());
}

// %a prefix, %b CRC, %c port letter, %d bit, %x %y the DORN pair; no %e, %f or upper case.
TEST_F(OneWireControlTest, PlaceholdersFromTheBusPinAndTheTarget) {
    struct Case {
        int bits;
        bool dorn;
        LONG port, bit;
        std::wstring c, d, x, y;
    };
    const std::wstring error = L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n";
    const Case cases[] = {
        {8, false, 1, 3, L"b", L"3", L"dummy", L"dummy"},
        {16, false, 1, 3, L"a", L"11", L"dummy", L"dummy"},
        {32, false, 5, 2, L"b", L"10", L"dummy", L"dummy"},
        {8, false, 65537, 5, L"b", L"5", L"dummy", L"dummy"},
        {16, false, 65537, 5, L"b", L"5", L"dummy", L"dummy"},
        {8, false, -1, -1, L"0", L"-1", L"dummy", L"dummy"},
        {16, false, -1, -1, L"0", L"-9", L"dummy", L"dummy"},
        {8, true, 2, 4, L"c", L"4", L"0", L"2"},
        {16, true, 3, 4, L"b", L"12", L"0", L"1"},
        {8, true, 65536 + 300, 1, L"\u012d", L"1", L"1", L"44"},
        {8, true, -1, -1, L"0", L"-1", error, L"dummy"},
    };
    for (const Case& k : cases) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, DeviceFile(dir, k.bits, k.dorn));
        SetInstance(c, 4);
        c.PutPort(0, k.port);
        c.PutBit(0, k.bit);
        if (k.port == 65536 + 300) {
            // A port index beyond the 8-bit character set fails the pass, the text unchanged.
            BSTR text = plat::ToBstr(Text());
            EXPECT_NE(c.Get()->MacroCodeOverride(&text), S_OK);
            EXPECT_EQ(plat::FromBstr(text), Text());
            SysFreeString(text);
            continue;
        }
        EXPECT_EQ(c.MacroCodeOverride(Text()),
                  L"ONEWIRE_4|0|" + k.c + L"|" + k.d + L"|" + k.x + L"|" + k.y + L"|%e|%f|%C")
            << k.bits << " " << k.port;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OneWireControlTest, TheCrcChoiceAndTheInstanceBeforeTheHostGivesIt) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c);
    EXPECT_EQ(c.MacroCodeOverride(L"%a %b %a"), L"ONEWIRE_ 0 ONEWIRE_");
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"UseCRC", true);
    EXPECT_EQ(c.MacroCodeOverride(L"%b"), L"1");
    plat::ComPtr<IPersistStorage> persist;
    persist.QueryFrom(o.Get());
    EXPECT_EQ(persist->IsDirty(), S_FALSE);  // the property does nothing but store
    // Before the device file the port width is none: the bit cannot be made.
    plat::ComPtr<IUnknown> fresh = Create();
    IQuorvaneComponentV5Ptr f(fresh.Get());
    EXPECT_THROW(f.MacroCodeOverride(L"%d"), plat::ComError);
}

TEST_F(OneWireControlTest, TheBagHoldsThePinThenUseCrc) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.PutPort(0, 2);
    c.PutBit(0, 6);
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"UseCRC", true);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.GetPort(0), 2);
    EXPECT_EQ(l.GetBit(0), 6);
    EXPECT_TRUE(vb::GetBooleanProperty(Dispatch(loaded.Get()).Get(), L"UseCRC"));
    // A bag without the keys: the pin unconnected and no CRC.
    plat::ComPtr<IUnknown> empty = Create();
    vb::PutBooleanProperty(Dispatch(empty.Get()).Get(), L"UseCRC", true);
    Control(empty.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(IQuorvaneComponentV5Ptr(empty.Get()).GetPort(0), -1);
    EXPECT_FALSE(vb::GetBooleanProperty(Dispatch(empty.Get()).Get(), L"UseCRC"));
}

// The component's C for an AVR target builds at either clock, and on a DORN target with the
// bus pin unconnected the compile stops at the #error with its text.
TEST_F(OneWireControlTest, TheCodeBuildsAndAnUnconnectedDornPinStopsTheCompile) {
    for (const bool dorn : {false, true}) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, DeviceFile(dir, 8, dorn));
        SetInstance(c, 1);
        if (!dorn) {
            c.PutPort(0, 1);
            c.PutBit(0, 2);
        }
        const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
                                   controlcode::ComponentProgram(c, L"OW1");
        std::string log;
        const bool built = avrrun::CompileOnly(source, log);
        if (!dorn) {
            EXPECT_TRUE(built) << log;
        } else {
            EXPECT_FALSE(built);
            EXPECT_NE(log.find("Error: DORN System substitution problem"), std::string::npos) << log;
        }
    }
}

}  // namespace
