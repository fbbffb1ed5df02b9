// The WLAN control and the network core under it: code blocks and keys of fixture code files,
// the pin names of the network wirings, the UART choice a target leaves, the bag, the
// placeholders of the module's settings and the interface's answers.
#include <chrono>
#include <future>

#include "controls/framework/CodeFile.h"
#include "controls/framework/network/NetworkCore.h"
#include "controls/wlan/WLANTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controltest::ControlFixture;

// Tests the WLAN control through its COM interfaces and, below it, the code file reader and
// network helpers by direct calls on small files written to a temporary folder. Most control tests
// follow one path: Placed gives a control with a target and instance 1, a property is put through
// IDispatch, and Sub passes a text through MacroCodeOverride to see what the placeholders become.
// Tests of a bare control use Create alone, since a target changes its state, such as the UART
// count. Message boxes are collected in boxes, and most tests end by checking that none appeared.
class WlanControlTest : public ControlFixture {
protected:
    WlanControlTest() : ControlFixture(L"QV5_AVR_WLAN.so", wlan::kClsidWLAN) {}

    // A WLAN control on a target, instance 1.
    plat::ComPtr<IUnknown> Placed(const std::wstring& qvd = plat::ProgramPath(L"QVD/ATMEGA328P.qvd")) {
        // The instance number shows up in the generated names: instance 1 makes %a come out as
        // WLAN_1.
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, qvd);
        SetInstance(c, 1);
        return o;
    }
    static std::wstring Sub(IUnknown* o, const std::wstring& text) {
        return IQuorvaneComponentV5Ptr(o).MacroCodeOverride(text);
    }
    // Writes a device file that sets the port width and the UART count. Both numbers are part of
    // the file name, so devices that differ in either do not overwrite each other within a test.
    std::wstring Device(int portBits, int uarts) {
        return DeviceFile(dir, "uarts" + std::to_string(uarts) + "_" + std::to_string(portBits) + ".qvd",
                          {{"PortBits", std::to_string(portBits)}, {"UARTCount", std::to_string(uarts)}});
    }
    std::wstring Folder() const { return plat::FromUtf8(dir.path().string()); }

    // The framework builds a new fixture object for each test, so the NET files of one test are
    // not seen by another.
    qvtest::TempDir dir;
};

// --- Code files -------------------------------------------------------------------------------

TEST_F(WlanControlTest, CodeBlocksOfAFixtureFile) {
    const std::string value(300, 'v');
    // Each block breaks or bends one rule of the markers: a blank after the start marker, a start
    // with no end, a name used twice, and a block with nothing in it. The lines end in CR LF,
    // while the code read back has bare LF.
    qvtest::WriteAll((dir / "NET.c").string(),
                     "[Settings]\r\nDescription=Net\r\nLong=" + value +
                         "\r\n/*Blank_Start*/ \r\nx\r\n/*Blank_End*/\r\n"
                         "/*Open_Start*/\r\nline\r\n"
                         "/*Twice_Start*/\r\none\r\n/*Twice_End*/\r\n/*Empty_Start*/\r\n/*Empty_End*/\r\n"
                         "/*Twice_Start*/\r\ntwo\r\nthree\r\n/*Twice_End*/\r\n");
    CodeFile code(Folder(), L"NET");
    struct Case {
        const wchar_t* block;
        std::wstring expected;
    };
    // An empty block gives empty text and an unreadable one gives an error comment, so the two can
    // be told apart. Blocks that share a name are joined in file order: "one" from the first, then
    // "two" and "three" from the second.
    const Case cases[] = {
        {L"Blank", L"//Error Reading Code For Net::Blank\r\n"},  // a start marker with a trailing blank
        {L"Open", L"//Error Reading Code For Net::Open\r\n"},    // a start without an end
        {L"Empty", L""},
        {L"Twice", L"one\ntwo\nthree\n"},
        {L"Absent", L"//Error Reading Code For Net::Absent\r\n"},
    };
    for (const Case& k : cases) EXPECT_EQ(code.GetCodeFromFile(k.block, L"Net"), k.expected) << k.block;
    // Values are cut to 254 characters.
    EXPECT_EQ(code.GetIniKeyValue(L"Settings", L"Long", L""), std::wstring(254, L'v'));
    // A block the file lacks stops the compile with its text; any other code is unchanged.
    EXPECT_EQ(network::MissingBlockAsError(code.GetCodeFromFile(L"Open", L"Net")),
              L"#error \"Error Reading Code For Net::Open\"\r\n");
    EXPECT_EQ(network::MissingBlockAsError(L"x = 1;\n"), L"x = 1;\n");
    EXPECT_TRUE(boxes.empty());
}

// The board variant chooses the code file; the wiring the pins it names.
TEST_F(WlanControlTest, VariantsAndPinNamesOfTheNetworkWirings) {
    // The first argument outweighs the second: when it is set the suffix is _MS whatever the
    // board, otherwise board 0 gives _1 and board 1 gives _2.
    EXPECT_EQ(network::CodeFileVariant(1, 1), L"_MS");
    EXPECT_EQ(network::CodeFileVariant(0, 1), L"_2");
    EXPECT_EQ(network::CodeFileVariant(0, 0), L"_1");
    qvtest::WriteAll((dir / "NET_2.c").string(), "[Pins]\nCount=5\n1=CS\n2=INT\n3=CLK\n");
    qvtest::WriteAll((dir / "NET_MS.c").string(), "[Pins]\nCount=1\n");
    CodeFile second(Folder(), L"NET");
    second.SetVariant(L"_2");
    struct Case {
        bool dorn;
        int hw, sw;
        std::vector<std::wstring> names;
    };
    // The number of names comes from the board and the mode, not from the file's Count: board 1
    // takes five pins in software mode and two in hardware mode, board 0 three and one. With
    // Count=5 in the file, board 1 in hardware mode still yields just CS and INT.
    const Case cases[] = {
        {false, 1, 1, {L"CS", L"INT", L"CLK", L"??", L"??"}},
        {false, 1, 0, {L"CS", L"INT"}},
        {false, 0, 1, {L"CS", L"INT", L"CLK"}},
        {false, 0, 0, {L"CS"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(network::LoadPinNames(second, k.dorn, k.hw, k.sw), k.names) << k.hw << "/" << k.sw;
        // No wiring may need more pins than kMaxPins.
        EXPECT_LE(network::PinCountFor(k.dorn, k.hw, k.sw), network::kMaxPins);
    }
    CodeFile dorn(Folder(), L"NET");
    dorn.SetVariant(L"_MS");
    // Board 1 in software mode would take five pins, but the flag overrides both. The single pin
    // is called Ethernet although the file has no key for it, so this name does not come from the
    // file.
    EXPECT_EQ(network::LoadPinNames(dorn, true, 1, 1), std::vector<std::wstring>{L"Ethernet"});
    EXPECT_TRUE(boxes.empty());
    // A variant without its file: the message, the defaults and the error line.
    CodeFile missing(Folder(), L"NET");
    // No NET_1.c was written, so this variant points at a file that does not exist.
    missing.SetVariant(L"_1");
    EXPECT_EQ(network::LoadPinNames(missing, false, 0, 0), std::vector<std::wstring>{L"??"});
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind(L"Error - cannot find C code file:\r\n\r\n", 0), 0u);
    // With the whole file missing the reader returns empty text, not the error comment it gives
    // for a block absent from an existing file.
    EXPECT_EQ(missing.GetCodeFromFile(L"DefinesCode", L"Net"), L"");
}

TEST_F(WlanControlTest, TheUartChoiceFollowsTheTargetsUarts) {
    // The choice is capped at the number of UARTs and never raised: 2 becomes 0 with none, 1 with
    // one, and stays 2 with two.
    EXPECT_EQ(network::LimitCommsOpt(2, 0), 0);
    EXPECT_EQ(network::LimitCommsOpt(2, 1), 1);
    EXPECT_EQ(network::LimitCommsOpt(2, 2), 2);
    struct Case {
        int uarts;
        std::int16_t commsOpt;
    };
    for (const Case& k : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}}) {
        plat::ComPtr<IUnknown> o = Placed();
        plat::ComPtr<IDispatch> d = Dispatch(o.Get());
        // The choice is put before the new device arrives, because it is the change of target that
        // brings it into range. With three UARTs it stays 2.
        vb::PutIntegerProperty(d.Get(), L"CommsOpt", 2);
        IQuorvaneComponentV5Ptr(o.Get()).PutQvdFilename(Device(8, k.uarts));
        EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"UARTCount"), k.uarts);
        EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"CommsOpt"), k.commsOpt) << k.uarts;
        // The text replacement must see the corrected choice, not the one put before.
        EXPECT_EQ(Sub(o.Get(), L"%b"), std::to_wstring(k.commsOpt));
    }
    EXPECT_TRUE(boxes.empty());
}

// --- Settings and the bag -------------------------------------------------------------------------

TEST_F(WlanControlTest, ANewControlAndItsBag) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_WLAN.c"));
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.PinName(0), L"Trigger");
    EXPECT_EQ(c.PinName(1), L"Reset");
    // A pin that is not connected answers -1 for both port and bit.
    EXPECT_EQ(c.GetPort(0), -1);
    EXPECT_EQ(c.GetBit(1), -1);
    // Without a target no UARTs are known yet.
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"UARTCount"), 0);
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"SSID"), L"Quorvane");
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"HTML_TEXT4"), L"<html>\n</html>");
    EXPECT_TRUE(vb::GetBooleanProperty(d.Get(), L"WR_A9"));

    // Every key, in order, also those equal to their default.
    controltest::KeyLog log;
    // KeyLog stands in for a real bag and records the keys as they are written, so their order and
    // number can be checked.
    Control(o.Get())->SaveToBag(&log);
    const std::vector<std::wstring> head{L"Port0",  L"Bit0",    L"Port1",    L"Bit1",   L"WR_A8",    L"WR_A9",
                                         L"WR_A10", L"I2C_INT", L"I2C_BAUD", L"SPI_CS", L"CommsOpt", L"VAR_1"};
    ASSERT_EQ(log.keys.size(), 62u);
    EXPECT_EQ(std::vector<std::wstring>(log.keys.begin(), log.keys.begin() + 12), head);
    EXPECT_EQ(log.keys.back(), L"Timeout");
    // The UART count belongs to the target and is read again from its device file, so it is not
    // saved.
    EXPECT_EQ(std::count(log.keys.begin(), log.keys.end(), L"UARTCount"), 0);

    // Out-of-range values round-trip unchanged; a missing key loads its own default.
    c.PutPort(1, 2);
    // Just the second pin is connected; the first must come back as -1, which shows that the
    // unconnected state survives saving as well.
    c.PutBit(1, 5);
    vb::PutIntegerProperty(d.Get(), L"GAR_0", 300);
    vb::PutIntegerProperty(d.Get(), L"Channel", 20);
    // 40000 does not fit a signed 16-bit integer, whose limit is 32767, hence the Long property.
    vb::PutLongProperty(d.Get(), L"ServerPort", 40000);
    vb::PutStringProperty(d.Get(), L"HTML_TEXT2", L"<p>\r\n\"a\\b\"</p>");
    vb::PutBooleanProperty(d.Get(), L"WR_A10", false);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> again = Create();
    Control(again.Get())->LoadFromBag(bag.Get());
    plat::ComPtr<IDispatch> e = Dispatch(again.Get());
    EXPECT_EQ(IQuorvaneComponentV5Ptr(again.Get()).GetPort(1), 2);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(again.Get()).GetBit(1), 5);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(again.Get()).GetPort(0), -1);
    EXPECT_EQ(vb::GetIntegerProperty(e.Get(), L"GAR_0"), 300);
    EXPECT_EQ(vb::GetIntegerProperty(e.Get(), L"Channel"), 20);
    EXPECT_EQ(vb::GetLongProperty(e.Get(), L"ServerPort"), 40000);
    EXPECT_EQ(vb::GetStringProperty(e.Get(), L"HTML_TEXT2"), L"<p>\r\n\"a\\b\"</p>");
    EXPECT_FALSE(vb::GetBooleanProperty(e.Get(), L"WR_A10"));

    // Loading an empty bag shows the defaults used for missing keys, which are not quite those of
    // a new control: the page text here is "<html></html>" on one line, where a new control has a
    // line break between the tags.
    plat::ComPtr<plat::PropertyBag> empty = plat::PropertyBag::Create();
    plat::ComPtr<IUnknown> bare = Create();
    Control(bare.Get())->LoadFromBag(empty.Get());
    plat::ComPtr<IDispatch> f = Dispatch(bare.Get());
    EXPECT_EQ(vb::GetStringProperty(f.Get(), L"HTML_TEXT3"), L"<html></html>");
    EXPECT_TRUE(vb::GetBooleanProperty(f.Get(), L"WR_A9"));
    EXPECT_EQ(vb::GetIntegerProperty(f.Get(), L"SHAR_2"), 220);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(bare.Get()).GetPort(1), -1);
    EXPECT_TRUE(boxes.empty());
}

// --- Placeholders ---------------------------------------------------------------------------------

TEST_F(WlanControlTest, ANewControlsPlaceholders) {
    plat::ComPtr<IUnknown> o = Placed();
    EXPECT_EQ(Sub(o.Get(), L"%r"),
              L"#define KT_WLAN_GIP \"WG192.168.0.10\"\n#define KT_WLAN_MSK \"WS255.255.255.0\"\n"
              L"#define KT_WLAN_IP \"WI192.168.0.2\"\n#define KT_WLAN_DCP \"WH192.168.0.10_192.168.0.10\"\n");
    // The final %A must stay as it is: placeholder letters are case-sensitive, and a text that is
    // no placeholder passes through unchanged.
    EXPECT_EQ(Sub(o.Get(), L"%a %g %h %i %j %k %l %m %n %o %p %q %s %A"),
              L"WLAN_1 0 1 0 14 48 1 5000 Quorvane Quorvane 2 0 4 %A");
    EXPECT_EQ(Sub(o.Get(), L"%a-%a"), L"WLAN_1-WLAN_1");
    EXPECT_EQ(Sub(o.Get(), L"no placeholder"), L"no placeholder");
    // The block has one guarded part for each page. A search with rfind from position 0 can match
    // just at the start, so the first check fixes how the block begins and the next one that page
    // 4 is in it.
    const std::wstring block = Sub(o.Get(), L"%x");
    EXPECT_EQ(block.rfind(L"#ifdef KT_WLAN_USE_PAGE1\n  const char* KT_WLAN_HTML_PAGE1 = \"index.htm\";\n"
                          L"  void KT_WLAN_SendHTMLPage1();\n#endif\n",
                          0),
              0u);
    EXPECT_NE(block.find(L"\"page4.htm\""), std::wstring::npos);
    EXPECT_EQ(Sub(o.Get(), L"%y"),
              L"QVD_WLAN0_Send_String(\"<html>\",0,1);\nQVD_WLAN0_Send_String(\"</html>\",0,1);\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WlanControlTest, SettingsReachTheirPlaceholders) {
    // One control serves all the rows, so settings pile up from row to row; each row reads a
    // placeholder that depends on the property it has just put.
    plat::ComPtr<IUnknown> o = Placed();
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    struct Case {
        const wchar_t* property;
        std::int16_t value;
        const wchar_t* placeholder;
        const wchar_t* expected;
    };
    // DataRate is an index into a list of rates: 2 gives 5 and 7 gives 54, while an index outside
    // the list, such as -1 or 8, falls back to 48. BroadcastSSID and DHCP come out inverted, so 1
    // becomes 0. Mode is multiplied by three, and the rest pass through as they are.
    const Case cases[] = {
        {L"DataRate", 2, L"%k", L"5"},   {L"DataRate", 7, L"%k", L"54"},     {L"DataRate", 8, L"%k", L"48"},
        {L"DataRate", -1, L"%k", L"48"}, {L"BroadcastSSID", 1, L"%h", L"0"}, {L"BroadcastSSID", 0, L"%h", L"1"},
        {L"Mode", 1, L"%g", L"3"},       {L"DHCP", 1, L"%l", L"0"},          {L"MAX_PAGES", 1, L"%s", L"1"},
        {L"Channel", 13, L"%i", L"13"},  {L"Security", 1, L"%q", L"1"},      {L"Timeout", 60, L"%p", L"60"},
    };
    for (const Case& k : cases) {
        vb::PutIntegerProperty(d.Get(), k.property, k.value);
        EXPECT_EQ(Sub(o.Get(), k.placeholder), k.expected) << k.property << "=" << k.value;
    }
    // MAX_PAGES 1 still declares and converts all four pages.
    EXPECT_NE(Sub(o.Get(), L"%x").find(L"KT_WLAN_USE_PAGE4"), std::wstring::npos);
    EXPECT_NE(Sub(o.Get(), L"%zc").find(L"</html>"), std::wstring::npos);
    // A mode whose triple leaves 16 bits fails and leaves the text whole.
    vb::PutIntegerProperty(d.Get(), L"Mode", 20000);
    // 20000 times 3 is 60000, above the 16-bit limit of 32767. The raw interface is called here so
    // that the error code and the caller's own string can both be looked at. Even %a, which stands
    // before the failing %g, must remain unreplaced.
    IQuorvaneComponentV5Ptr c(o.Get());
    BSTR text = SysAllocString(u"%a %g");
    EXPECT_EQ(c.Get()->MacroCodeOverride(&text), CTL_E_OVERFLOW);
    EXPECT_EQ(plat::FromBstr(text), L"%a %g");
    // The string was allocated here and is still this test's to free, also after the failed call.
    SysFreeString(text);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WlanControlTest, PinsAndPageNames) {
    struct Case {
        int bits;
        std::wstring letter, bit;
    };
    // Port 1, bit 3 on an 8-bit device is port b, bit 3. On a 16-bit device two such ports share
    // one letter, so port 1 is the upper half of port a and the bit becomes 8 + 3 = 11.
    for (const Case& k : {Case{8, L"b", L"3"}, Case{16, L"a", L"11"}}) {
        plat::ComPtr<IUnknown> o = Placed(Device(k.bits, 1));
        IQuorvaneComponentV5Ptr c(o.Get());
        c.PutPort(0, 1);
        c.PutBit(0, 3);
        // Port letter and bit each have two placeholders for the Trigger pin, and both must agree.
        EXPECT_EQ(Sub(o.Get(), L"%d %t %c %u"), k.letter + L" " + k.letter + L" " + k.bit + L" " + k.bit);
        // The unconnected Reset pin: the arithmetic's own values.
        EXPECT_EQ(Sub(o.Get(), L"%f %e"), k.bits == 8 ? L"` -1" : L"a -9");
    }
    plat::ComPtr<IUnknown> o = Placed();
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    // An empty page name still gets its extension. In the third name the quote and the backslash
    // must be escaped, or they would break the C string they are put in.
    vb::PutStringProperty(d.Get(), L"HTML2NAME", L"");
    vb::PutStringProperty(d.Get(), L"HTML3NAME", L"a\"b\\c");
    const std::wstring block = Sub(o.Get(), L"%x");
    EXPECT_NE(block.find(L"KT_WLAN_HTML_PAGE1 = \"index.htm\";"), std::wstring::npos);
    EXPECT_NE(block.find(L"KT_WLAN_HTML_PAGE2 = \".htm\";"), std::wstring::npos);
    EXPECT_NE(block.find(L"KT_WLAN_HTML_PAGE3 = \"a\\\"b\\\\c.htm\";"), std::wstring::npos);
    EXPECT_TRUE(boxes.empty());
}

// Values are never searched again: an SSID holding placeholders stays as typed (escaped for
// its string) and the pass ends.
TEST_F(WlanControlTest, AnSsidHoldingPlaceholdersEnds) {
    plat::ComPtr<IUnknown> o = Placed();
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    // The name contains %n, the very placeholder it replaces; a pass that searched its own output
    // would find it again and again.
    vb::PutStringProperty(d.Get(), L"SSID", L"%n%o%zc\"\\");
    // The replacement runs on another thread so that the wait can have a limit, and a pass that
    // does not finish is reported as a failed check.
    auto done = std::async(std::launch::async, [&] { return Sub(o.Get(), L"\"[%n][%o]\""); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(done.get(), L"\"[%n%o%zc\\\"\\\\][%n%o%zc\\\"\\\\]\"");
}

// A page of 40,000 characters comes out whole: every line converted, the placeholders after
// it replaced.
TEST_F(WlanControlTest, ALongPageIsConvertedWhole) {
    plat::ComPtr<IUnknown> o = Placed();
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    // A filler line has 23 characters with its CR LF, so 1740 of them make 40020, the first length
    // not below 40000.
    std::wstring page;
    while (page.size() < 40000) page += L"<p>%TEMP% degrees</p>\r\n";
    page += L"<p>end %LAST%</p>";
    vb::PutStringProperty(d.Get(), L"HTML_TEXT", page);
    const std::wstring out = Sub(o.Get(), L"%y|%a|%zc");
    // The last line adds 17 characters, fewer than a whole filler line, so the division still
    // gives 1740. With that last line and page 4's two, 1743 send lines are expected.
    const size_t lines = page.size() / 23;
    size_t sends = 0;
    for (size_t at = out.find(L"QVD_WLAN0_Send_String("); at != std::wstring::npos;
         at = out.find(L"QVD_WLAN0_Send_String(", at + 1))
        ++sends;
    EXPECT_EQ(sends, lines + 1 + 2);  // page 1's lines, its last line, page 4's two
    // The last line followed directly by the replaced %a shows that the text was not cut at the
    // end of the long page.
    EXPECT_NE(out.find(L"WLAN_1_SUB_VAL[0] = QVV_LAST;\nQVD_WLAN0_Send_String(\"<p>end %1</p>\",0,1);\n|WLAN_1|"),
              std::wstring::npos);
}

// --- Interface and face ---------------------------------------------------------------------------

TEST_F(WlanControlTest, InterfaceAnswersAndTheFace) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    // Index 5 lies beyond the two pins. Reading it gives 0, not the -1 of an unconnected pin, and
    // writing it is ignored, but asking for its desired port is an error.
    EXPECT_EQ(c.GetPort(5), 0);
    c.PutPort(5, 3);
    EXPECT_EQ(c.GetPort(5), 0);
    EXPECT_THROW(c.DesiredPort(5), plat::ComError);
    EXPECT_FALSE(c.GeneralGet(1).boolVal);
    EXPECT_EQ(c.GeneralGet(2).vt, VT_I2);
    EXPECT_EQ(c.GeneralGet(2).iVal, 0);
    EXPECT_EQ(plat::FromBstr(c.GeneralGet(3).bstrVal), plat::ProgramPath(L"QV5_AVR_WLAN.c"));
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_FALSE(c.MultipleAllowed());
    EXPECT_EQ(c.Description(), L"WLAN module");
    EXPECT_FALSE(c.HasInitialisation());
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"StartModule|StartModule|void", L"SendPage|SendPage|void",
                                                         L"GetRequest|GetRequest|KT_UINT8"}));
    // There are three macros, numbered from 0, so index 3 is one past the end and gives empty text
    // instead of an error.
    EXPECT_EQ(c.MacroCode(3), L"");
    const plat::ComVariant pins = c.SimReadPins();
    EXPECT_EQ(plat::SafeArrayCount(pins.parray), 1u);
    // 560 x 560 twips, drawn outside a simulation and blank while it runs.
    const SIZE s = Extent(o.Get());
    // At 15 twips to the pixel the side is 37 pixels, the fraction being dropped.
    EXPECT_EQ(s.cx, 560 / 15);
    EXPECT_EQ(s.cy, 560 / 15);
    // Renders the control anew at each call and takes one red pixel near the corner as the sign
    // that the face was drawn.
    auto drawn = [&] {
        const auto b = Render(o.Get());
        return ColourAt(*b, 1, 1) == RGB(255, 0, 0);
    };
    EXPECT_TRUE(drawn());
    c.StartSimulation();
    EXPECT_FALSE(drawn());
    // Starting twice does not count up: a single stop must bring the face back.
    c.StartSimulation();
    EXPECT_FALSE(drawn());
    c.StopSimulation();
    EXPECT_TRUE(drawn());
    EXPECT_TRUE(boxes.empty());
    // Macro calls simulate nothing; before the macros are loaded they say so.
    plat::ComPtr<IUnknown> fresh = Create();
    // This control was created without a target, so its macro list is not yet loaded when the call
    // comes.
    IQuorvaneComponentV5Ptr(fresh.Get()).SimMacroCall(0, {});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Error: <MacroArray> has not been initialised");
}

}  // namespace
