// The CAN control: its registers in the bag, the defines of its code, its node's frames and
// acceptance on the simulated bus, and its simulated macros.
#include "controls/can/CANTexts.h"
#include "controls/framework/VNodeMessage.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// Drives the CAN control through its COM interfaces as a host would and compares it with fixed
// numbers: pins and target, properties and their saved form, the generated defines, and the
// simulated node. Make gives a test a fresh control; Put and Get then work on its properties,
// Macro stands in for a flowchart call, Fetch takes an outgoing message and VNodeMsgWrite delivers
// an incoming one. Message boxes raised by the control collect in the fixture's boxes, so tests
// compare that list to prove that something was reported or that nothing was.
class CanControlTest : public controltest::ControlFixture {
protected:
    CanControlTest() : ControlFixture(L"QV5_AVR_CAN.so", canbus::kClsidCAN) {}

    // Three views of one control: object keeps the identity, c calls the component interface and d
    // reaches the properties by name. They must come from the same object, or a property set
    // through d would not show in what c returns.
    struct Placed {
        plat::ComPtr<IUnknown> object;
        IQuorvaneComponentV5Ptr c;
        plat::ComPtr<IDispatch> d;
    };
    // The target is set before a test touches the control because the macro table depends on it:
    // without that step SimMacroCall is refused with a message, as the last part of
    // MacrosWithoutSimulationLeaveTheResult shows. Instance 0 is what turns %a into CAN_0 in the
    // define texts.
    Placed Make() {
        Placed p;
        p.object = Create();
        p.c = IQuorvaneComponentV5Ptr(p.object.Get());
        p.d = Dispatch(p.object.Get());
        SetTarget(p.c);
        SetInstance(p.c, 0);
        return p;
    }
    static void Put(Placed& p, const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(p.d.Get(), name, v); }
    static std::int16_t Get(Placed& p, const wchar_t* name) { return vb::GetIntegerProperty(p.d.Get(), name); }
    // Polls the node for its next outgoing message. A result that is no byte array gives an empty
    // vector, which differs from the two zero bytes of a node with nothing to send, so a wrong
    // result type cannot pass for an idle node.
    static std::vector<BYTE> Fetch(Placed& p) {
        const plat::ComVariant v = p.c.GeneralMethod(0, plat::ComVariant());
        std::vector<BYTE> bytes;
        if (v.IsArrayOf(VT_UI1)) plat::ReadByteArray(v.parray, bytes);
        return bytes;
    }
    // Calls a simulated macro by its position in MacroNames and hands back just its result; the
    // arguments travel as raw bytes, so none can exceed 255.
    static LONG Macro(Placed& p, LONG index, const std::vector<BYTE>& args) {
        return p.c.SimMacroCall(index, args).result;
    }

    qvtest::TempDir dir;
};

TEST_F(CanControlTest, TheCodeFileGivesOneChipSelectPinAndTheMacros) {
    Placed p = Make();
    EXPECT_EQ(p.c.PinCount(), 1);
    EXPECT_EQ(p.c.PinName(0), L"Chip select");
    EXPECT_EQ(p.c.MacroNames().size(), 22u);
    EXPECT_EQ(p.c.MacroNames()[12], L"SendBuffer|SendBuffer|void");
    EXPECT_EQ(p.c.VNodeCount(), 1);
    EXPECT_EQ(p.c.VNodeProtocol(0), 2);
    EXPECT_EQ(p.c.VNodeName(0), L"CAN");
    EXPECT_EQ(vb::GetLongProperty(p.d.Get(), L"Fosc_VAL"), 16000000);
    EXPECT_EQ(Get(p, L"InternalCANCount"), 0);
    // The chip-select pin is not connected: the external controller cannot be built.
    EXPECT_FALSE(p.c.ConnectedOK());
    // Switching to the internal module removes the chip-select pin, and with no pin left to
    // connect the control counts as connected.
    vb::PutBooleanProperty(p.d.Get(), L"UseInternalCAN", true);
    EXPECT_EQ(p.c.PinCount(), 0);
    EXPECT_TRUE(p.c.ConnectedOK());
    Put(p, L"OVERRIDE_VAL", 5);
    // The property reads back -1 although 5 was just written, so the put must be accepted without
    // an error and without effect.
    EXPECT_EQ(Get(p, L"OVERRIDE_VAL"), -1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanControlTest, TheDeviceFileGivesANewControlItsChipSelectPinAndTheDornPinCount) {
    // The define lines test the parsing as well as the value: KT_SPI_1_MISOX merely starts like
    // the wanted key and must not match, while the real key has two spaces before its value and
    // one after it.
    const std::wstring qvd =
        DeviceFile(dir, "can.qvd", {{"PortBits", "8"}, {"CANCount", "2"}},
                   {"#define QV_CHIP_X", "#define KT_SPI_1_MISOX portb", "#define KT_SPI_1_MISO_PORT  portc "});
    Placed p = Make();
    p.c.PutQvdFilename(qvd);
    // Ports count from 0, so portc is 2; a match on the MISOX line would have given 1 for portb.
    EXPECT_EQ(p.c.GetPort(0), 2);
    EXPECT_EQ(p.c.GetBit(0), 6);
    EXPECT_EQ(Get(p, L"InternalCANCount"), 2);
    EXPECT_TRUE(p.c.ConnectedOK());
    // Saved and loaded: the pin stays as the user left it, the device file no longer moves it.
    p.c.PutPort(0, -1);
    p.c.PutBit(0, -1);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    // The pin was set back to -1 before saving, so the loaded control can be told apart from a new
    // one, which would take port 2 from the same device file.
    Control(p.object.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr l(o.Get());
    Control(o.Get())->LoadFromBag(bag.Get());
    // The target is set after the load, the order in which a stored -1 could be overwritten by the
    // device file's port.
    SetTarget(l, qvd);
    EXPECT_EQ(l.GetPort(0), -1);
    // AltChipName DORN, exactly, has no pins.
    for (const auto& [alt, pins] : std::vector<std::pair<std::string, LONG>>{{"DORN", 0}, {"dorn", 1}}) {
        Placed d = Make();
        // Both spellings differ just in case, so the pair shows that the comparison is
        // case-sensitive: DORN gives 0 pins, dorn keeps the usual 1.
        d.c.PutQvdFilename(DeviceFile(dir, "alt.qvd", {{"PortBits", "8"}, {"AltChipName", alt}}));
        EXPECT_EQ(d.c.PinCount(), pins) << alt;
    }
    // The first define key empty ends the search.
    Placed e = Make();
    // The list of keys starts with an empty one, and although a valid MISO port define follows,
    // the port stays at -1.
    e.c.PutQvdFilename(DeviceFile(dir, "empty.qvd", {{"PortBits", "8"}}, {"", "#define KT_SPI_1_MISO_PORT portc"}));
    EXPECT_EQ(e.c.GetPort(0), -1);
    EXPECT_TRUE(boxes.empty());
}

// Values are changed away from their defaults before saving, so reading them back proves that they
// went through the bag and were not simply set up again by the new control.
TEST_F(CanControlTest, TheBagKeepsTheRegistersAndStoresTheAssignmentKeysAsMinusTwo) {
    Placed p = Make();
    Put(p, L"TXB1SID_VAL", 1234);
    Put(p, L"RXM1SID_VAL", 0x700);
    vb::PutBooleanProperty(p.d.Get(), L"RXB3SID_ENB", false);
    Put(p, L"BUS_RATE", 1);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(p.object.Get())->SaveToBag(bag.Get());
    // The fallback 0 differs from the expected -2, so a key missing from the bag fails here; the
    // fallbacks -9 and 99 below serve the same end.
    for (const wchar_t* key : {L"CAN_CHIPSEL", L"CAN_INTERRUPT", L"CAN_INT_MASK"})
        EXPECT_EQ(framework::ReadBagInteger(bag.Get(), key).value_or(0), -2) << key;
    EXPECT_EQ(framework::ReadBagInteger(bag.Get(), L"SJW").value_or(-9), 0);
    EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"Port0", 99), -1);
    plat::ComPtr<IUnknown> o = Create();
    Control(o.Get())->LoadFromBag(bag.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"TXB1SID_VAL"), 1234);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"RXM1SID_VAL"), 0x700);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"BUS_RATE"), 1);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"CAN_CHIPSEL"), -2);
    EXPECT_FALSE(vb::GetBooleanProperty(d.Get(), L"RXB3SID_ENB"));
    EXPECT_TRUE(vb::GetBooleanProperty(d.Get(), L"UseHex"));
    // A bag without keys: the load defaults, which differ from a new control's here and there.
    plat::ComPtr<IUnknown> e = Create();
    plat::ComPtr<IDispatch> ed = Dispatch(e.Get());
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"TXB1CTRL"), 2);
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"TXB1DLC"), 7);
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"RXB0SID_VAL"), 697);
    // The temporary bag lives until the end of this statement, long enough for the load. Loading
    // with no keys still overwrites the properties: the identifier of RXB0 goes from 697 to 688
    // and the length of TXB1 from 7 to 8.
    Control(e.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"TXB1CTRL"), 0);
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"TXB1DLC"), 8);
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"RXB0SID_VAL"), 688);
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"CAN_CHIPSEL"), -2);
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"TXB0SIDH"), 182);
    // A data byte beyond a byte is stored and then refused.
    EXPECT_THROW(vb::PutIntegerProperty(ed.Get(), L"TXB0DB0", 300), plat::ComError);
    // The value survives the refused put, so a caller that catches the error must not assume that
    // the old value is still there.
    EXPECT_EQ(vb::GetIntegerProperty(ed.Get(), L"TXB0DB0"), 300);
}

TEST_F(CanControlTest, TheDefineBlocksOfANewControl) {
    Placed p = Make();
    // The identifier is split over two registers: the high one holds it shifted right by 3, the
    // low one its last three bits shifted left by 5. Here 688 gives 86 and 0. The data bytes 85
    // and 170 are the 0x55 and 0xAA that the frame test later finds on the bus.
    EXPECT_EQ(p.c.MacroCodeOverride(L"%c"),
              L"//Transmission message (TXB0):\n"
              L"#define TXB0CTRL_VAL   3\n"
              L"#define TXB0SIDH_VAL   86\n"
              L"#define TXB0SIDL_VAL   0\n"
              L"#define TXB0DLC_VAL    2\n"
              L"#define TXB0DB0_VAL    85\n"
              L"#define TXB0DB1_VAL    170\n"
              L"#define TXB0DB2_VAL    0\n"
              L"#define TXB0DB3_VAL    0\n"
              L"#define TXB0DB4_VAL    0\n"
              L"#define TXB0DB5_VAL    0\n"
              L"#define TXB0DB6_VAL    0\n"
              L"#define TXB0DB7_VAL    0\n");
    // Filter 0 holds 697, so 697 / 8 gives 87 and the remainder 1, shifted left by 5, gives 32.
    // Filter 1 and the mask hold 2047, which fills all eleven bits: 255 and 224.
    EXPECT_EQ(p.c.MacroCodeOverride(L"%f"),
              L"//Reception (RXB0)\n"
              L"#define RXB0CTRL_VAL   96\n"
              L"#define RXF0SIDH_VAL   87\n"
              L"#define RXF0SIDL_VAL   32\n"
              L"#define RXF1SIDH_VAL   255\n"
              L"#define RXF1SIDL_VAL   224\n"
              L"#define RXM0SIDH_VAL   255\n"
              L"#define RXM0SIDL_VAL   224\n");
    // Filter 2 starts at 704, which is 88 * 8. The two lines are searched as one text, so their
    // order and the spacing between name and value count too.
    EXPECT_NE(p.c.MacroCodeOverride(L"%g").find(L"#define RXB1CTRL_VAL   96\n#define RXF2SIDH_VAL   88\n"),
              std::wstring::npos);
    // A code is a per cent sign and one letter, so %ab becomes CAN_0 followed by a plain b.
    // Letters are case-sensitive: %A is not known and stays as it is, as does text without a per
    // cent sign. The bars keep neighbouring results apart, so an empty or wrong one can be placed.
    EXPECT_EQ(p.c.MacroCodeOverride(L"%h %i %j|%k%l%m%n%o%p%q|%r|%v|%w|%x|%y|%ab|%A|no per cent"),
              L"9 144 2|10a0a0a|(hardcoded)|0|12|0|1|CAN_0b|%A|no per cent");
}

TEST_F(CanControlTest, ModesRolloverDisabledFiltersAndPinFunctionsInTheDefines) {
    struct Case {
        const wchar_t* property;
        std::int16_t value;
        const wchar_t* text;
        std::wstring expected;
    };
    // Each row changes one property of a new control. Rollover adds 4 to the mode, so 96 becomes
    // 100. Mode 0 sets bit 8 in the low filter register, so 697 gives 32 + 8 = 40. Mode 7 of
    // buffer 1 and the pin choices 3 and 5 are outside their lists and give 0 or an empty text.
    // The identifier 4095 has more than eleven bits and comes out like 2047.
    const Case cases[] = {
        {L"RXB0ROLL", 0, L"%f", L"#define RXB0CTRL_VAL   100\n"},
        {L"RXB0CTRL_VAL", 0, L"%f", L"#define RXF0SIDL_VAL   40\n"},
        {L"RXB0CTRL_VAL", 2, L"%f", L"#define RXB0CTRL_VAL   32\n"},
        {L"RXB1CTRL_VAL", 7, L"%g", L"#define RXB1CTRL_VAL   0\n"},
        {L"BFPCTRL_VAL", 3, L"[%w]", L"[]"},
        {L"BFPCTRL_VAL", 2, L"[%w]", L"[15]"},
        {L"TXRTSCTRL_VAL", 0, L"[%x]", L"[7]"},
        {L"TXRTSCTRL_VAL", 5, L"[%x]", L"[]"},
        {L"TXB2SID_VAL", 4095, L"%e", L"#define TXB2SIDH_VAL   255\n#define TXB2SIDL_VAL   224\n"},
    };
    for (const Case& k : cases) {
        // A fresh control per row keeps an earlier row's property from changing a later row's
        // text.
        Placed p = Make();
        Put(p, k.property, k.value);
        EXPECT_NE(p.c.MacroCodeOverride(k.text).find(k.expected), std::wstring::npos) << k.property << k.value;
    }
    // A disabled filter 2 keeps standard frames out even while buffer 1 accepts all.
    Placed p = Make();
    vb::PutBooleanProperty(p.d.Get(), L"RXB2SID_ENB", false);
    // Filter 2 holds 704, whose low register is 0, so the 8 found here is purely the bit added for
    // the disabled filter.
    EXPECT_NE(p.c.MacroCodeOverride(L"%g").find(L"#define RXF2SIDL_VAL   8\n"), std::wstring::npos);
    vb::PutBooleanProperty(p.d.Get(), L"UseInternalCAN", true);
    EXPECT_EQ(p.c.MacroCodeOverride(L"%b"), L"1");
}

TEST_F(CanControlTest, RequestedBuffersLeaveLowestFirstAsFrameMessages) {
    Placed p = Make();
    // Two zero bytes are a length of 0: nothing is waiting. The same pair after a message shows
    // that fetching it also clears the request.
    EXPECT_EQ(Fetch(p), (std::vector<BYTE>{0, 0}));
    EXPECT_EQ(Macro(p, 12, {0}), 0);
    // The message follows its own length, 16, given once in front and once as its first field.
    // Then come the trailer's offset 9, the identifier 0x02B0 with the high byte first, the data
    // length 2, the two data bytes and a seven-byte trailer that begins with protocol 2. The
    // offset counts from the message's start: 7 bytes of head plus 2 of data.
    EXPECT_EQ(Fetch(p), (std::vector<BYTE>{0x10, 0x00, 0x10, 0x00, 0x09, 0x00, 0x02, 0xB0, 0x02, 0x55, 0xAA, 0x02, 0x01,
                                           0x00, 0x03, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Fetch(p), (std::vector<BYTE>{0, 0}));
    // Requests are made out of order on purpose: 2 before 0 must still leave as 0, then 2. Neither
    // 3 nor 5 may produce a message, so the third fetch finds nothing.
    Macro(p, 12, {2});
    Macro(p, 12, {0});
    Macro(p, 12, {3});  // the spare entry, never sent
    Macro(p, 12, {5});
    // Declarators in one statement are initialised from left to right, so first holds the earlier
    // of the two messages.
    std::vector<BYTE> first = Fetch(p), second = Fetch(p);
    ASSERT_GE(first.size(), 8u);
    // The low identifier byte tells the buffers apart: 0xB0 is from buffer 0's 688, whereas buffer
    // 1's 704 would give 0xC0.
    EXPECT_EQ(first[7], 0xB0);
    // Buffer 2 has no data: a 14-byte message with its trailer at 7.
    ASSERT_EQ(second.size(), 16u);
    EXPECT_EQ(second[2], 14);
    EXPECT_EQ(second[4], 7);
    EXPECT_EQ(Fetch(p), (std::vector<BYTE>{0, 0}));
    // Identifier and data loaded by the macros, the properties untouched.
    EXPECT_EQ(Macro(p, 19, {1, 0x56, 0x00}), 0);
    // The call carries the buffer, a length and always eight data bytes, of which the length picks
    // the first three. The message grows to 14 + 3 = 17 bytes with its trailer at 7 + 3 = 10.
    EXPECT_EQ(Macro(p, 18, {1, 3, 1, 2, 3, 4, 5, 6, 7, 8}), 0);
    Macro(p, 12, {1});
    EXPECT_EQ(Fetch(p), (std::vector<BYTE>{17, 0, 17, 0, 10, 0, 0x02, 0xB0, 3, 1, 2, 3, 2, 1, 0, 3, 0, 0, 0}));
    // The macros load the simulated registers and not the property, so what the user entered is
    // still 704 after the run has changed the identifier.
    EXPECT_EQ(Get(p, L"TXB1SID_VAL"), 704);
    Macro(p, 19, {1, 0xFF, 0xE0});
    Macro(p, 12, {1});
    // Registers 0xFF and 0xE0 make identifier 0x7FF, whose high byte is 7.
    EXPECT_EQ(Fetch(p)[6], 0x07);
    // Nine arguments, or a length no frame carries, change nothing.
    Macro(p, 18, {1, 1, 9, 9, 9, 9, 9, 9, 9});
    Macro(p, 18, {1, 9, 1, 1, 1, 1, 1, 1, 1, 1});
    Macro(p, 12, {1});
    // An offset of 10 means that three data bytes are still loaded, so neither refused call
    // altered the length.
    EXPECT_EQ(Fetch(p)[4], 10);
    EXPECT_TRUE(boxes.empty());
}

// Buffer 0 is set to filter on 0x123 with a full mask and buffer 1 to take no standard frame, so a
// frame's fate depends on one filter at a time. Filter 1 is disabled because it also belongs to
// buffer 0.
TEST_F(CanControlTest, ArrivingFramesPassModesMasksAndFilters) {
    Placed p = Make();
    Put(p, L"RXB0CTRL_VAL", 2);
    Put(p, L"RXM0SID_VAL", 0x7FF);
    Put(p, L"RXB0SID_VAL", 0x123);
    vb::PutBooleanProperty(p.d.Get(), L"RXB1SID_ENB", false);
    Put(p, L"RXB1CTRL_VAL", 0);
    p.c.VNodeMsgWrite(0, VNodeMessage::MakeCan(0x124, {1}, 3).Bytes());
    EXPECT_EQ(Macro(p, 13, {0}), 0);
    p.c.VNodeMsgWrite(0, VNodeMessage::MakeCan(0x123, {0x11, 0x22, 0x33}, 3).Bytes());
    EXPECT_EQ(Macro(p, 16, {0}), 3);
    EXPECT_EQ(Macro(p, 17, {0, 2}), 0x33);
    // Data positions run from 0 to 7; position 8 gives 0.
    EXPECT_EQ(Macro(p, 17, {0, 8}), 0);
    // Macros 21 and 20 return the identifier in register form: 0x123 splits into 0x24 and 0x60.
    EXPECT_EQ(Macro(p, 21, {0}), 0x24);
    EXPECT_EQ(Macro(p, 20, {0}), 0x60);
    // Any buffer number other than 0 means buffer 1, which has received nothing so far and
    // therefore reads 0.
    EXPECT_EQ(Macro(p, 21, {2}), 0);
    // Full, and buffer 1 rejects: the next frame is dropped and the first one kept.
    p.c.VNodeMsgWrite(0, VNodeMessage::MakeCan(0x123, {0x44}, 3).Bytes());
    // The check reports the waiting frame once and frees the buffer, yet the length read
    // afterwards is still 3: the contents remain until another frame is taken.
    EXPECT_EQ(Macro(p, 13, {0}), 1);
    EXPECT_EQ(Macro(p, 13, {0}), 0);
    EXPECT_EQ(Macro(p, 16, {0}), 3);
    // Buffer 1 accepting all takes what buffer 0 leaves; b other than 0 reads it.
    Put(p, L"RXB1CTRL_VAL", 1);
    p.c.VNodeMsgWrite(0, VNodeMessage::MakeCan(0x700, {0x5A, 0xA5}, 3).Bytes());
    EXPECT_EQ(Macro(p, 13, {1}), 1);
    EXPECT_EQ(Macro(p, 17, {5, 1}), 0xA5);
    // A mask of 0 lets every identifier through an enabled filter.
    Put(p, L"RXM0SID_VAL", 0);
    p.c.VNodeMsgWrite(0, VNodeMessage::MakeCan(0x001, {}, 3).Bytes());
    EXPECT_EQ(Macro(p, 13, {0}), 1);
    EXPECT_TRUE(boxes.empty());
}

// Filters 0 and 1 belong to buffer 0, filters 2 to 5 to buffer 1: with one filter enabled and
// matching, a frame is taken only by the buffer that filter belongs to.
TEST_F(CanControlTest, EachFilterServesItsOwnBufferOnly) {
    for (int k = 0; k < 6; ++k) {
        for (int filtered = 0; filtered < 2; ++filtered) {
            SCOPED_TRACE("filter " + std::to_string(k) + ", buffer " + std::to_string(filtered) + " filtered");
            Placed p = Make();
            for (int f = 0; f < 6; ++f) {
                const std::wstring name = L"RXB" + std::to_wstring(f) + L"SID_";
                // The two identifiers differ in their low ten bits and the masks compare all
                // eleven, so a frame with 0x155 can match filter k alone.
                Put(p, (name + L"VAL").c_str(), f == k ? 0x155 : 0x2AA);
                vb::PutBooleanProperty(p.d.Get(), (name + L"ENB").c_str(), f == k);
            }
            Put(p, L"RXM0SID_VAL", 0x7FF);
            Put(p, L"RXM1SID_VAL", 0x7FF);
            // Mode 2 applies the filters to standard frames, and mode 0 keeps such frames out, so
            // just the buffer under test can accept.
            Put(p, L"RXB0CTRL_VAL", filtered == 0 ? 2 : 0);
            Put(p, L"RXB1CTRL_VAL", filtered == 1 ? 2 : 0);
            p.c.VNodeMsgWrite(0, VNodeMessage::MakeCan(0x155, {7}, 3).Bytes());
            // With filter 1, for example, buffer 0 reports the frame when it is the filtered one;
            // when buffer 1 is filtered instead, neither buffer does.
            const int owner = k < 2 ? 0 : 1;
            EXPECT_EQ(Macro(p, 13, {0}), filtered == 0 && owner == 0 ? 1 : 0);
            EXPECT_EQ(Macro(p, 13, {1}), filtered == 1 && owner == 1 ? 1 : 0);
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanControlTest, BadMessagesAreDroppedAndForeignOnesReportedOnce) {
    Placed p = Make();
    p.c.StartSimulation();
    std::vector<BYTE> nine = VNodeMessage::MakeCan(0x10, {1, 2, 3, 4, 5, 6, 7, 8}, 3).Bytes();
    // Data starts at byte 7, so eight bytes end at 14 and the ninth goes in at 15. Total length
    // 23, trailer offset 16 and data length 9 are then adjusted to agree with one another, leaving
    // the excessive data length as the sole reason to drop the message.
    nine.insert(nine.begin() + 15, 9);  // a ninth data byte
    nine[0] = 23;
    nine[2] = 16;
    nine[6] = 9;
    std::vector<BYTE> shifted = VNodeMessage::MakeCan(0x10, {1, 2}, 3).Bytes();
    shifted[2] = 12;  // a trailer beyond the data
    std::vector<BYTE> truncated = VNodeMessage::MakeCan(0x10, {1, 2}, 3).Bytes();
    // The complete message has 14 + 2 = 16 bytes; cut to 13, it still claims 16 in its first byte.
    truncated.resize(13);
    for (const std::vector<BYTE>& m : {nine, shifted, truncated}) {
        p.c.VNodeMsgWrite(0, m);
        EXPECT_EQ(Macro(p, 13, {0}), 0);
        EXPECT_EQ(Macro(p, 13, {1}), 0);
    }
    EXPECT_TRUE(boxes.empty());
    // A frame of the right length on another protocol.
    std::vector<BYTE> foreign = VNodeMessage::MakeCan(0x10, {1}, 3).Bytes();
    // With one data byte the trailer starts at 8, and its first byte is the protocol, 2 for CAN.
    foreign[8] = 1;
    for (int i = 0; i < 3; ++i) p.c.VNodeMsgWrite(0, foreign);
    for (int i = 0; i < 3; ++i) p.c.VNodeMsgWrite(0, VNodeMessage::MakeCan(0x10, {1}, 0).Bytes());
    // Three messages of each kind give one box of each kind, so the control remembers the two
    // reports separately.
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Non-CAN message received", L"CAN bus rate error"}));
    EXPECT_EQ(Macro(p, 13, {0}), 0);
    // A new run reports again.
    p.c.StopSimulation();
    p.c.StartSimulation();
    p.c.VNodeMsgWrite(0, VNodeMessage::MakeCan(0x10, {1}, 0).Bytes());
    // The third box shows that starting a run clears that memory.
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(CanControlTest, MacrosWithoutSimulationLeaveTheResult) {
    Placed p = Make();
    for (LONG index : {0, 5, 11, 14, 15}) {
        plat::ComVariant params = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray({0, 0, 0}));
        // The results are filled with 77 and 5 beforehand and the raw interface is called, because
        // the wrapper used by Macro would hide whether the control wrote to them.
        LONG ret = 77, cycles = 5;
        plat::ComVariant affected;
        EXPECT_EQ(p.c.Get()->SimMacroCall(index, params, &ret, &affected, &cycles), S_OK);
        EXPECT_EQ(ret, 77) << index;
        EXPECT_EQ(cycles, 5);
    }
    EXPECT_TRUE(boxes.empty());
    p.c.SimMacroCall2(12, {0});
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error in <SimMacroCall2>"}));
    // Before the host's version no macro table: the call is refused with a message.
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr f(o.Get());
    // This control was created without Make, so no target was set before the call.
    f.SimMacroCall(12, {0});
    EXPECT_EQ(boxes.back(), L"Error: <MacroArray> has not been initialised");
}

}  // namespace

namespace {

// The length tests come before the protocol's: a message of another protocol that is no frame
// by its length is ignored without a report.
TEST_F(CanControlTest, AMessageFailingTheLengthTestsIsIgnoredBeforeItsProtocolIsRead) {
    Placed p = Make();
    p.c.StartSimulation();
    const std::vector<BYTE> serial = VNodeMessage::MakeSerial({'a', 'b', 'c', 'd', 'e', 'f', 'g'}, 3, 8).Bytes();
    std::vector<BYTE> longer = VNodeMessage::MakeCan(0x10, {1}, 3).Bytes();
    // The message really has 15 bytes but claims 16, and its protocol is changed as well. Were the
    // protocol looked at first, this would raise the Non-CAN box.
    longer[0] = 16;  // byte 6 plus 14 is 15
    longer[8] = 1;
    for (const std::vector<BYTE>& m : {serial, longer}) {
        p.c.VNodeMsgWrite(0, m);
        EXPECT_EQ(Macro(p, 13, {0}), 0);
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
