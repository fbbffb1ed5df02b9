// The Extended CAN control: its chip-select pin and the device file, its registers in the bag,
// and the register defines of its code.
#include <algorithm>

#include "controls/can2/CAN2Texts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// A bag that notes the order of its keys.
class KeyOrderBag final : public IPropertyBag {
public:
    std::vector<std::wstring> keys;
    // The real storage. The test loads a second control from it directly, once the order of the
    // keys has been noted.
    plat::ComPtr<plat::PropertyBag> inner = plat::PropertyBag::Create();

    // Any interface asked for is answered with this same object. Together with the fixed reference
    // counts this means that the bag is owned by the scope it is declared in and must outlive the
    // code using it.
    HRESULT QueryInterface(REFIID, void** ppv) override {
        *ppv = this;
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override { return inner->Read(name, value, log); }
    HRESULT Write(LPCOLESTR name, VARIANT* value) override {
        // OLE strings have 16-bit characters here, unlike std::wstring, so the name is copied
        // character by character from a range and can't be passed as it is.
        keys.emplace_back(name, name + std::char_traits<char16_t>::length(name));
        return inner->Write(name, value);
    }
};

class Can2ControlTest : public controltest::ControlFixture {
protected:
    Can2ControlTest() : ControlFixture(L"QV5_AVR_CAN2.so", can2::kClsidCAN2) {}

    struct Placed {
        plat::ComPtr<IUnknown> object;
        IQuorvaneComponentV5Ptr c;
        plat::ComPtr<IDispatch> d;
    };
    // Without a device file the control gets the fixture's usual target. The instance number 0 is
    // what makes the %a placeholder CAN2_0.
    Placed Make(const std::wstring& qvd = {}) {
        Placed p;
        p.object = Create();
        p.c = IQuorvaneComponentV5Ptr(p.object.Get());
        p.d = Dispatch(p.object.Get());
        if (qvd.empty())
            SetTarget(p.c);
        else
            SetTarget(p.c, qvd);
        SetInstance(p.c, 0);
        return p;
    }
    static void Put(Placed& p, const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(p.d.Get(), name, v); }
    static void PutLong(Placed& p, const wchar_t* name, std::int32_t v) { vb::PutLongProperty(p.d.Get(), name, v); }
    static void PutFlag(Placed& p, const wchar_t* name, bool v) { vb::PutBooleanProperty(p.d.Get(), name, v); }
    static std::int16_t Get(Placed& p, const wchar_t* name) { return vb::GetIntegerProperty(p.d.Get(), name); }
    // A chip whose SPI data-in line is on port B.
    std::wstring SpiChip() {
        // This one define places the chip select pin: portb becomes port number 1, and the bit is
        // 6.
        return DeviceFile(dir, "spib.qvd", {{"PortBits", "8"}}, {"#define KT_SPI_1_MISO_PORT portb"});
    }
    static bool Has(const std::wstring& text, const std::wstring& part) {
        return text.find(part) != std::wstring::npos;
    }

    qvtest::TempDir dir;
};

TEST_F(Can2ControlTest, OneChipSelectPinThatTheInternalModuleDoesWithout) {
    Placed p = Make(SpiChip());
    EXPECT_EQ(p.c.PinCount(), 1);
    EXPECT_EQ(p.c.PinName(0), L"Chip select");
    EXPECT_EQ(p.c.VNodeCount(), 0);
    // 1280 is 5 * 256, a 5 in the high byte and 0 in the low one.
    EXPECT_EQ(p.c.ComponentVersion(), 1280);
    // Bit 6 of the SPI data-in line's port.
    EXPECT_EQ(p.c.GetPort(0), 1);
    EXPECT_EQ(p.c.GetBit(0), 6);
    EXPECT_TRUE(p.c.ConnectedOK());
    // Unconnected, the external controller cannot be built.
    p.c.PutPort(0, -1);
    EXPECT_FALSE(p.c.ConnectedOK());
    PutFlag(p, L"UseInternalCan", true);
    EXPECT_EQ(p.c.PinCount(), 0);
    EXPECT_TRUE(p.c.ConnectedOK());
    std::vector<bool> read;
    plat::ReadBoolArray(p.c.SimReadPins().parray, read);
    // The pin read-out still has one element, false, although the internal module reports no pins.
    EXPECT_EQ(read, (std::vector<bool>{false}));
    EXPECT_EQ(p.c.MacroCodeOverride(L"%b"), L"1");
    PutFlag(p, L"UseInternalCan", false);
    EXPECT_EQ(p.c.PinCount(), 1);
    // Once the host disconnected it, the next device file places it again.
    SetTarget(p.c, SpiChip());
    EXPECT_EQ(p.c.GetPort(0), 1);
    Put(p, L"OVERRIDE_VAL", 5);
    // The property works like a Basic Boolean: what isn't 0 is stored as -1, so the 5 can't be
    // read back.
    EXPECT_EQ(Get(p, L"OVERRIDE_VAL"), -1);
    Put(p, L"OVERRIDE_VAL", 0);
    EXPECT_EQ(Get(p, L"OVERRIDE_VAL"), 0);
    // Setters keep what they are given; the pages refuse it.
    Put(p, L"TXB0SID_VAL", 5000);
    Put(p, L"TXB0DLC", 12);
    // 5000 is above the 11-bit limit of 2047 and 12 above the eight data bytes of a frame, and
    // both are stored unchanged. Code that sets properties directly must keep the ranges itself.
    EXPECT_EQ(Get(p, L"TXB0SID_VAL"), 5000);
    EXPECT_EQ(Get(p, L"TXB0DLC"), 12);
    EXPECT_TRUE(boxes.empty());
    // No simulation: calls leave the result; the second form is refused with a message.
    LONG ret = 77, cycles = 5;
    plat::ComVariant affected;
    plat::ComVariant params = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray({0}));
    // The raw interface is used here so that the returned HRESULT can be checked: the call reports
    // success and still leaves the outputs as they were.
    EXPECT_EQ(p.c.Get()->SimMacroCall(3, params, &ret, &affected, &cycles), S_OK);
    EXPECT_EQ(ret, 77);
    EXPECT_EQ(cycles, 5);
    EXPECT_TRUE(boxes.empty());
    p.c.SimMacroCall2(3, {0});
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error in <SimMacroCall2>"}));
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr fresh(o.Get());
    // This control has been given neither a target nor an instance number, unlike the ones from
    // Make, and the call answers with a message.
    fresh.SimMacroCall(0, {0});
    EXPECT_EQ(boxes.back(), L"Error: <MacroArray> has not been initialised");
}

TEST_F(Can2ControlTest, TheDeviceFileNamesTheChipSelectPortOnce) {
    struct Case {
        std::vector<std::string> defines;
        LONG port;
    };
    // The value is matched in lower case, so PORTC places nothing. Extra spaces around portd don't
    // matter, nor does another define before it. Ports count from 0, which makes portc 2 and portd
    // 3.
    const Case cases[] = {
        {{"#define KT_SPI_1_MISO_PORT portc"}, 2},
        {{"#define KT_SPI_1_MISO_PORT PORTC"}, -1},
        {{"#define QV_OTHER 1", "#define KT_SPI_1_MISO_PORT  portd "}, 3},
        {{}, -1},
    };
    for (const Case& k : cases) {
        Placed p = Make(DeviceFile(dir, "spi.qvd", {{"PortBits", "8"}}, k.defines));
        EXPECT_EQ(p.c.GetPort(0), k.port) << (k.defines.empty() ? "" : k.defines.back());
        // The bit is 6 even when no port was found, so it says nothing about whether the pin is
        // connected. GetPort has to be asked for that.
        EXPECT_EQ(p.c.GetBit(0), 6);
    }
    // Define3 after a missing Define2 is never read.
    const std::string gap = (dir / "gap.qvd").string();
    qvtest::WriteAll(
        gap, "[Device]\nPortBits=8\n[Defines]\nDefine1=#define A 1\nDefine3=#define KT_SPI_1_MISO_PORT portc\n");
    Placed g = Make(plat::FromUtf8(gap));
    EXPECT_EQ(g.c.GetPort(0), -1);
    EXPECT_TRUE(boxes.empty());
    // A port width the control cannot use: the message, then 8 bits.
    Placed w = Make(DeviceFile(dir, "w12.qvd", {{"PortBits", "12"}}, {"#define KT_SPI_1_MISO_PORT portc"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"PORT_WIDTH"), std::wstring::npos);
    // The refused width doesn't stop the rest of the device file from being used: the pin is still
    // placed at port c, bit 6.
    EXPECT_EQ(w.c.MacroCodeOverride(L"%v%u"), L"c6");
    // Saved and restored: the device file no longer moves the pin.
    w.c.PutPort(0, -1);
    w.c.PutBit(0, -1);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(w.object.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr r(o.Get());
    Control(o.Get())->LoadFromBag(bag.Get());
    // This file names port c, which would give port 2 on a new control. After a load the saved -1
    // stands, unlike in the first test, where the same live control was placed again.
    SetTarget(r, DeviceFile(dir, "spi8.qvd", {{"PortBits", "8"}}, {"#define KT_SPI_1_MISO_PORT portc"}));
    EXPECT_EQ(r.GetPort(0), -1);
    EXPECT_FALSE(r.ConnectedOK());
    // Unconnected, the port letter is "0" and the bit -1.
    EXPECT_EQ(r.MacroCodeOverride(L"%v|%u"), L"0|-1");
}

TEST_F(Can2ControlTest, TheBagKeepsEveryKeyInItsOrderAndTheAssignmentsAsMinusTwo) {
    Placed p = Make(SpiChip());
    Put(p, L"TXB2SID_VAL", 0x123);
    PutLong(p, L"TXB2EID_VAL", 0x2ABCD);
    PutFlag(p, L"TXB2IsExtended", true);
    Put(p, L"RXB1CTRL_VAL", 7);
    PutLong(p, L"RXF4EID_VAL", 12345);
    PutFlag(p, L"RXF3SID_ENB", false);
    Put(p, L"sjw", 2);
    // -1 is no byte value, but it has to come back from the bag with its sign.
    Put(p, L"TXB0DB3", -1);
    KeyOrderBag bag;
    Control(p.object.Get())->SaveToBag(&bag);
    // The count and the positions fix the storage layout. A key added or moved in the save code
    // shifts the entries behind it and shows up here.
    ASSERT_EQ(bag.keys.size(), 82u);
    const std::vector<std::wstring> head(bag.keys.begin(), bag.keys.begin() + 12);
    EXPECT_EQ(head, (std::vector<std::wstring>{L"Port0", L"Bit0", L"CAN_CHIPSEL", L"CAN_INTERRUPT", L"CAN_INT_MASK",
                                               L"CNF1_VAL", L"CNF2_VAL", L"CNF3_VAL", L"BFPCTRL_VAL", L"TXRTSCTRL_VAL",
                                               L"TXB0CTRL", L"TXB0SID_VAL"}));
    EXPECT_EQ(bag.keys[13], L"TXB0IsExtended");
    EXPECT_EQ(bag.keys[49], L"RXB0ROLL");
    EXPECT_EQ(bag.keys[52], L"RXF0SID_ENB");
    // From 58 to 70 there are twelve keys, room for an identifier and an extension for each of six
    // filters. Four mask keys and the last eight complete the 82.
    EXPECT_EQ(bag.keys[58], L"RXF0SID_VAL");
    EXPECT_EQ(bag.keys[70], L"RXM0SID_VAL");
    const std::vector<std::wstring> tail(bag.keys.end() - 8, bag.keys.end());
    // The bag writes the key as SJW while the tests use the property as sjw, so the two spellings
    // aren't a slip to be evened out.
    EXPECT_EQ(tail, (std::vector<std::wstring>{L"BUS_RATE", L"SAMPLE_POINT", L"SJW", L"OVERRIDE_VAL", L"UseHex",
                                               L"UseSuggested", L"HasInternalCan", L"UseInternalCan"}));
    // A new control has 6 for CAN_CHIPSEL, yet -2 is saved. A missing key would read as 0 through
    // value_or and fail the comparison.
    for (const wchar_t* key : {L"CAN_CHIPSEL", L"CAN_INTERRUPT", L"CAN_INT_MASK"})
        EXPECT_EQ(framework::ReadBagInteger(bag.inner.Get(), key).value_or(0), -2) << key;
    plat::ComPtr<IUnknown> o = Create();
    Control(o.Get())->LoadFromBag(bag.inner.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"TXB2SID_VAL"), 0x123);
    EXPECT_EQ(vb::GetLongProperty(d.Get(), L"TXB2EID_VAL"), 0x2ABCD);
    EXPECT_TRUE(vb::GetBooleanProperty(d.Get(), L"TXB2IsExtended"));
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"RXB1CTRL_VAL"), 7);
    EXPECT_EQ(vb::GetLongProperty(d.Get(), L"RXF4EID_VAL"), 12345);
    EXPECT_FALSE(vb::GetBooleanProperty(d.Get(), L"RXF3SID_ENB"));
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"sjw"), 2);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"TXB0DB3"), -1);
    // 262143 is 0x3FFFF, all 18 extension bits. It doesn't fit in 16 bits, which is why the
    // extensions go through the long accessors. This test hasn't set it, so it is the value the
    // control started with.
    EXPECT_EQ(vb::GetLongProperty(d.Get(), L"RXM0EID_VAL"), 262143);
    for (const wchar_t* key : {L"CAN_CHIPSEL", L"CAN_INTERRUPT", L"CAN_INT_MASK"})
        EXPECT_EQ(vb::GetIntegerProperty(d.Get(), key), -2) << key;
    EXPECT_EQ(IQuorvaneComponentV5Ptr(o.Get()).GetPort(0), 1);
    // An empty bag: the load defaults, which differ from a new control's here and there.
    plat::ComPtr<IUnknown> e = Create();
    plat::ComPtr<IDispatch> ed = Dispatch(e.Get());
    // These are the values before a load. The same properties give 8, 688 and -2 after loading the
    // empty bag, so the two sets of defaults must be kept apart.
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"TXB1DLC"), 7);
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"RXF0SID_VAL"), 697);
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"CAN_CHIPSEL"), 6);
    Control(e.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    const std::pair<const wchar_t*, LONG> defaults[] = {
        {L"CAN_CHIPSEL", -2}, {L"CAN_INTERRUPT", -2}, {L"CAN_INT_MASK", -2}, {L"TXB1CTRL", 0}, {L"TXB2CTRL", 2},
        {L"TXB1DLC", 8},      {L"RXF0SID_VAL", 688},  {L"CNF2_VAL", 144},    {L"TXB1DB0", 9},  {L"RXB0ROLL", 1}};
    for (const auto& [name, value] : defaults) EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), name), value) << name;
    // An extension mask of 0 ignores the extension bits, while a new control starts RXM0 with all
    // of them set.
    EXPECT_EQ(vb::GetLongProperty(ed.Get(), L"RXM0EID_VAL"), 0);
    EXPECT_EQ(vb::GetLongProperty(ed.Get(), L"RXM1EID_VAL"), 0);
    EXPECT_TRUE(vb::GetBooleanProperty(ed.Get(), L"UseHex"));
    EXPECT_EQ(IQuorvaneComponentV5Ptr(e.Get()).PinCount(), 1);
    // Extra pin keys are ignored; a Boolean stored as 1 loads as true.
    plat::ComPtr<plat::PropertyBag> extra = plat::PropertyBag::Create();
    framework::WriteBag(extra.Get(), L"Port0", plat::ComVariant::Long(3));
    framework::WriteBag(extra.Get(), L"Bit0", plat::ComVariant::Long(4));
    framework::WriteBag(extra.Get(), L"Port1", plat::ComVariant::Long(2));
    framework::WriteBag(extra.Get(), L"UseInternalCan", plat::ComVariant::Short(1));
    plat::ComPtr<IUnknown> x = Create();
    Control(x.Get())->LoadFromBag(extra.Get());
    IQuorvaneComponentV5Ptr xc(x.Get());
    EXPECT_EQ(xc.GetPort(0), 3);
    EXPECT_EQ(xc.GetBit(0), 4);
    // The stored 1 turned the internal module on, so no pin is reported. Port and bit were loaded
    // all the same and can be read.
    EXPECT_EQ(xc.PinCount(), 0);
    EXPECT_TRUE(vb::GetBooleanProperty(Dispatch(x.Get()).Get(), L"UseInternalCan"));
}

TEST_F(Can2ControlTest, TransmitBlocksStandardAndExtended) {
    Placed p = Make(SpiChip());
    // The default identifier 688 is split over two registers: 688 >> 3 = 86 = 0x56, and its low
    // three bits are 0.
    EXPECT_EQ(p.c.MacroCodeOverride(L"%c"),
              L"//Transmission message (TXB0):\n"
              L"#define TXB0CTRL_VAL   0x3\n"
              L"#define TXB0SIDH_VAL   0x56\n"
              L"#define TXB0SIDL_VAL   0x0\n"
              L"#define TXB0EID8_VAL   0x0\n"
              L"#define TXB0EID0_VAL   0x0\n"
              L"#define TXB0DLC_VAL    0x2\n"
              L"#define TXB0DB0_VAL    0x55\n"
              L"#define TXB0DB1_VAL    0xAA\n"
              L"#define TXB0DB2_VAL    0x0\n"
              L"#define TXB0DB3_VAL    0x0\n"
              L"#define TXB0DB4_VAL    0x0\n"
              L"#define TXB0DB5_VAL    0x0\n"
              L"#define TXB0DB6_VAL    0x0\n"
              L"#define TXB0DB7_VAL    0x0\n");
    Put(p, L"TXB0SID_VAL", 0x123);
    PutLong(p, L"TXB0EID_VAL", 0x2ABCD);
    // Standard: the extension stays out.
    EXPECT_TRUE(Has(p.c.MacroCodeOverride(L"%c"), L"#define TXB0EID8_VAL   0x0\n#define TXB0EID0_VAL   0x0\n"));
    PutFlag(p, L"TXB0IsExtended", true);
    // 0x123 >> 3 = 0x24. The low byte is 3 << 5 = 0x60, plus 0x08 for an extended frame, plus the
    // top two extension bits 2, giving 0x6A. The remaining 16 bits of 0x2ABCD are 0xAB and 0xCD.
    EXPECT_TRUE(Has(p.c.MacroCodeOverride(L"%c"),
                    L"#define TXB0SIDH_VAL   0x24\n#define TXB0SIDL_VAL   0x6A\n#define TXB0EID8_VAL   0xAB\n"
                    L"#define TXB0EID0_VAL   0xCD\n"));
    Put(p, L"TXB2SID_VAL", 0x7FF);
    PutLong(p, L"TXB2EID_VAL", 0x3FFFF);
    PutFlag(p, L"TXB2IsExtended", true);
    Put(p, L"TXB2DB7", -1);
    const std::wstring b2 = p.c.MacroCodeOverride(L"%e");
    EXPECT_TRUE(Has(b2,
                    L"//Transmission message (TXB2):\n#define TXB2CTRL_VAL   0x1\n#define TXB2SIDH_VAL   0xFF\n"
                    L"#define TXB2SIDL_VAL   0xEB\n#define TXB2EID8_VAL   0xFF\n#define TXB2EID0_VAL   0xFF\n"));
    // A negative value comes out as its 16-bit pattern: nothing cuts it down to a byte when the
    // define is written.
    EXPECT_TRUE(Has(b2, L"#define TXB2DB7_VAL    0xFFFF\n"));
    EXPECT_TRUE(Has(p.c.MacroCodeOverride(L"%d"), L"#define TXB1DLC_VAL    0x7\n#define TXB1DB0_VAL    0x9\n"));
    // The other placeholders, and texts they leave alone.
    EXPECT_EQ(p.c.MacroCodeOverride(L"%a|%h %i %j|%k%l%m%n%o%p%q|%r%s%t|%v%u|%w|%x|%y|%A|%z|%%c|end%"),
              L"CAN2_0|9 144 2|10a0a0a|(hardcoded)(hardcoded)(hardcoded)|b6|12|0|1|%A|%z|%" +
                  p.c.MacroCodeOverride(L"%c") + L"|end%");
    EXPECT_EQ(p.c.MacroCodeOverride(L""), L"");
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr bare(o.Get());
    EXPECT_EQ(bare.MacroCodeOverride(L"%a"), L"CAN2_");
}

TEST_F(Can2ControlTest, ReceiveBlocksFollowTheModes) {
    Placed p = Make();
    EXPECT_EQ(p.c.MacroCodeOverride(L"%f"),
              L"//Reception (RXB0)\n"
              L"#define RXB0CTRL_VAL   0x40\n"
              L"#define RXM0SIDH_VAL   0xFF\n"
              L"#define RXM0SIDL_VAL   0xE3\n"
              L"#define RXM0EID8_VAL   0xFF\n"
              L"#define RXM0EID0_VAL   0xFF\n"
              L"#define RXF0SIDH_VAL   0x57\n"
              L"#define RXF0SIDL_VAL   0x28\n"
              L"#define RXF0EID8_VAL   0x0\n"
              L"#define RXF0EID0_VAL   0x0\n"
              L"#define RXF1SIDH_VAL   0xFF\n"
              L"#define RXF1SIDL_VAL   0xE8\n"
              L"#define RXF1EID8_VAL   0x0\n"
              L"#define RXF1EID0_VAL   0x0\n");
    const std::wstring b1 = p.c.MacroCodeOverride(L"%g");
    EXPECT_TRUE(Has(b1, L"//Reception (RXB1)\n#define RXB1CTRL_VAL   0x40\n#define RXM1SIDH_VAL   0xFF\n"));
    EXPECT_TRUE(Has(b1, L"#define RXF5EID0_VAL   0x0\n"));
    // A heading, the control register, four mask bytes and four bytes for each of the four
    // filters: 1 + 1 + 4 + 16 = 22 lines.
    EXPECT_EQ(std::count(b1.begin(), b1.end(), L'\n'), 22);
    // Mode, roll-over, filter: the bytes of the mode table.
    struct Case {
        int mode, roll;
        bool enabled;
        std::wstring ctrl, mask, filter;
    };
    // Roll-over 0 adds 0x04 to the control byte, as in 0x24 and 0x64. Disabling a filter flips its
    // 0x08 bit, so it waits for the frame type the mode doesn't receive: 0xE0 becomes 0xE8 in mode
    // 0. Modes 9 and -1 are outside the table and give 0 for the control byte and the mask.
    const Case cases[] = {
        {0, 0, true, L"0x24", L"0xFF 0xE0 0x0 0x0", L"0xFF 0xE0 0x0 0x0"},
        {0, 1, false, L"0x20", L"0xFF 0xE0 0x0 0x0", L"0xFF 0xE8 0x0 0x0"},
        {1, 1, true, L"0x40", L"0xFF 0xE3 0xFF 0xFF", L"0xFF 0xEB 0xFF 0xFF"},
        {1, 1, false, L"0x40", L"0xFF 0xE3 0xFF 0xFF", L"0xFF 0xE0 0xFF 0xFF"},
        {2, 1, true, L"0x20", L"0xFF 0xE0 0x0 0x0", L"0xFF 0xE8 0x0 0x0"},
        {3, 0, true, L"0x64", L"0x0 0x0 0x0 0x0", L"0xFF 0xE0 0x0 0x0"},
        {4, 1, false, L"0x20", L"0x0 0x0 0x0 0x0", L"0xFF 0xE8 0x0 0x0"},
        {5, 1, true, L"0x40", L"0x0 0x0 0x0 0x0", L"0xFF 0xE8 0x0 0x0"},
        {6, 1, true, L"0x20", L"0x24 0x60 0x0 0x0", L"0xFF 0xE0 0x0 0x0"},
        {7, 1, true, L"0x40", L"0x24 0x62 0xAB 0xCD", L"0xFF 0xEB 0xFF 0xFF"},
        {9, 0, true, L"0x0", L"0x0 0x0 0x0 0x0", L"0xFF 0xE0 0x0 0x0"},
        {-1, 1, false, L"0x0", L"0x0 0x0 0x0 0x0", L"0xFF 0xE0 0x0 0x0"},
    };
    auto bytes = [](const std::wstring& block, const std::wstring& reg) {
        std::wstring out;
        for (const wchar_t* part : {L"SIDH", L"SIDL", L"EID8", L"EID0"}) {
            // The number of spaces belongs to the label and fits the five-letter-and-digit padding
            // of these register names; another width gives the ? result and a failed comparison.
            const std::wstring label = L"#define " + reg + part + L"_VAL   ";
            const size_t at = block.find(label);
            if (at == std::wstring::npos) return std::wstring(L"?");
            const size_t start = at + label.size();
            out += (out.empty() ? L"" : L" ") + block.substr(start, block.find(L'\n', start) - start);
        }
        return out;
    };
    for (const Case& k : cases) {
        // A new control for each case keeps the settings of one row from reaching the next.
        Placed q = Make();
        Put(q, L"RXB0CTRL_VAL", static_cast<std::int16_t>(k.mode));
        Put(q, L"RXB0ROLL", static_cast<std::int16_t>(k.roll));
        Put(q, L"RXM0SID_VAL", 0x123);
        PutLong(q, L"RXM0EID_VAL", 0x2ABCD);
        Put(q, L"RXF0SID_VAL", 0x7FF);
        PutLong(q, L"RXF0EID_VAL", 0x3FFFF);
        PutFlag(q, L"RXF0SID_ENB", k.enabled);
        const std::wstring b = q.c.MacroCodeOverride(L"%f");
        EXPECT_TRUE(Has(b, L"#define RXB0CTRL_VAL   " + k.ctrl + L"\n")) << k.mode << " " << b;
        EXPECT_EQ(bytes(b, L"RXM0"), k.mask) << k.mode;
        EXPECT_EQ(bytes(b, L"RXF0"), k.filter) << k.mode << k.enabled;
    }
    // Buffer 1 never rolls over: mode 3 is 0x60 whatever RXB0ROLL holds.
    Placed q = Make();
    Put(q, L"RXB1CTRL_VAL", 3);
    Put(q, L"RXB0ROLL", 0);
    // The same two settings on buffer 0 give 0x64, as the row for mode 3 above shows.
    EXPECT_TRUE(Has(q.c.MacroCodeOverride(L"%g"), L"#define RXB1CTRL_VAL   0x60\n"));
    Put(q, L"BFPCTRL_VAL", 2);
    Put(q, L"TXRTSCTRL_VAL", 0);
    // Both properties are choices that get translated: 2 becomes the register value 15 and 0
    // becomes 7.
    EXPECT_EQ(q.c.MacroCodeOverride(L"[%w][%x]"), L"[15][7]");
    Put(q, L"BFPCTRL_VAL", 3);
    Put(q, L"TXRTSCTRL_VAL", 2);
    // 3 and 2 lie beyond the last choice of their lists. The placeholder then becomes an empty
    // text, neither 0 nor the number itself.
    EXPECT_EQ(q.c.MacroCodeOverride(L"[%w][%x]"), L"[][]");
}

}  // namespace
