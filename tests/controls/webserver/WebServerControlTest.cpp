// The WebServer control: a new control's board and pages, the bag with its missing keys, the
// pins of each wiring (every table entry kept), the code file of each variant and target, and
// the placeholders of its settings, pins and pages.
#include <algorithm>
#include <chrono>
#include <future>

#include "controls/framework/PropertyAccess.h"
#include "controls/webserver/WebServerTexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controltest::ControlFixture;

// Drives a WebServer control through its COM interfaces and checks what it answers for its pins,
// code file name, saved keys and generated code. A test creates a control, usually with a target
// and an instance number, then sets properties through IDispatch and pins through the component
// interface. It then reads the result back as a pin count, a file name or a text with its
// placeholders replaced. Board variant, software mode and target together decide the pins and the
// file, so tests change those first and query afterwards. Save and load tests go through a
// property bag, and most tests end by requiring that no message box appeared.
class WebServerControlTest : public ControlFixture {
protected:
    WebServerControlTest() : ControlFixture(L"QV5_AVR_WebServer.so", webserver::kClsidWebServer) {}

    // Gives the control a target and an instance number on top of Create. The instance number
    // shows up in generated names, such as WEBSERVER_1 or WEBSERVER_2, so tests that compare
    // generated text depend on it.
    plat::ComPtr<IUnknown> Placed(const std::wstring& qvd = plat::ProgramPath(L"QVD/ATMEGA328P.qvd"),
                                  UINT instance = 1) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, qvd);
        SetInstance(c, instance);
        return o;
    }
    // Returns the text with its placeholders replaced by the control's current settings, so a
    // property set just before the call already counts.
    static std::wstring Sub(IUnknown* o, const std::wstring& text) {
        return IQuorvaneComponentV5Ptr(o).MacroCodeOverride(text);
    }
    // Drops the directory, so that expectations don't depend on where the program lies. Without a
    // slash, rfind gives npos, npos + 1 wraps to 0 and the whole name is returned.
    static std::wstring FileOf(IUnknown* o) {
        const std::wstring path = IQuorvaneComponentV5Ptr(o).CodeFilename();
        return path.substr(path.rfind(L'/') + 1);
    }
    // A bag of a saved control without the keys named.
    plat::ComPtr<plat::PropertyBag> BagWithout(const std::vector<std::wstring>& absent,
                                               const std::vector<std::pair<std::wstring, LONG>>& values = {}) {
        // The control is saved twice: into a real bag for the values and into a KeyLog for the key
        // names. The names are then walked in order and copied with their values, except for those
        // in absent. The values given are set before both saves, so they are part of the copy.
        plat::ComPtr<IUnknown> o = Create();
        plat::ComPtr<IDispatch> d = Dispatch(o.Get());
        for (const auto& [name, v] : values) vb::PutIntegerProperty(d.Get(), name, static_cast<std::int16_t>(v));
        plat::ComPtr<plat::PropertyBag> full = plat::PropertyBag::Create();
        Control(o.Get())->SaveToBag(full.Get());
        controltest::KeyLog log;
        Control(o.Get())->SaveToBag(&log);
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        for (const std::wstring& key : log.keys) {
            if (std::find(absent.begin(), absent.end(), key) != absent.end()) continue;
            plat::ComVariant v;
            plat::ComBstr name(key);
            // Each logged key must also be in the full bag, otherwise the copy would lack more
            // keys than the caller named.
            EXPECT_EQ(full->Read(name.Get(), v.Out(), nullptr), S_OK);
            EXPECT_EQ(bag->Write(name.Get(), &v), S_OK);
        }
        return bag;
    }

    // A fixture member, so the device file written there for the industrial target lasts as long
    // as the test that uses it.
    qvtest::TempDir dir;
};

TEST_F(WebServerControlTest, ANewControl) {
    // No target or instance is set here, so the answers come from the control's own defaults.
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    EXPECT_EQ(FileOf(o.Get()), L"QV5_AVR_WebServer_2.c");
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"prop_iHWVersion"), 1);
    EXPECT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.PinName(0), L"CS");
    EXPECT_EQ(c.PinName(1), L"Reset");
    for (const wchar_t* page : {L"HTML_TEXT", L"HTML_TEXT2", L"HTML_TEXT3", L"HTML_TEXT4"})
        EXPECT_EQ(vb::GetStringProperty(d.Get(), page), L"<html>\n</html>") << page;
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"HTML1NAME"), L"index");
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"HTML4NAME"), L"page4");
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"MAX_PAGES"), 4);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"SHAR_2"), 220);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"I2C_BAUD"), 48);
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"VAR_3"), L"Not_Assigned");
    EXPECT_TRUE(vb::GetBooleanProperty(d.Get(), L"WR_A10"));
    EXPECT_EQ(c.Description(), L"Ethernet web server");

    // Every key, also those equal to their defaults; pins for all five table entries.
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    // Ten keys are a port and a bit for five pins, though only two pins are visible in this
    // wiring; the other 43 are settings.
    ASSERT_EQ(log.keys.size(), 10u + 43u);
    const std::vector<std::wstring> head{L"Port0", L"Bit0",  L"Port1", L"Bit1",  L"Port2", L"Bit2",  L"Port3",
                                         L"Bit3",  L"Port4", L"Bit4",  L"WR_A8", L"WR_A9", L"WR_A10"};
    // The order of keys is checked too: ten pin keys and three address bits make the first 13, and
    // four settings close the bag.
    EXPECT_EQ(std::vector<std::wstring>(log.keys.begin(), log.keys.begin() + 13), head);
    const std::vector<std::wstring> tail{L"MAX_PAGES", L"HW_VERSION", L"prop_bSW", L"prop_iHW_Channel"};
    EXPECT_EQ(std::vector<std::wstring>(log.keys.end() - 4, log.keys.end()), tail);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WebServerControlTest, MissingKeysLoadTheirDefaults) {
    // No HW_VERSION: the first board, its file, one pin; three in software mode.
    plat::ComPtr<IUnknown> o = Create();
    // A missing key doesn't mean the value of a new control. Without HW_VERSION the variant loads
    // as 0, where a new control has 1, and a missing page text loads with \r\n between its tags,
    // where a new one has a bare \n. HTML_TEXT2 is in the bag and keeps its \n.
    Control(o.Get())->LoadFromBag(BagWithout({L"HW_VERSION", L"HTML_TEXT3"}).Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"prop_iHWVersion"), 0);
    EXPECT_EQ(FileOf(o.Get()), L"QV5_AVR_WebServer_1.c");
    EXPECT_EQ(IQuorvaneComponentV5Ptr(o.Get()).PinCount(), 1);
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"HTML_TEXT3"), L"<html>\r\n</html>");
    EXPECT_EQ(vb::GetStringProperty(d.Get(), L"HTML_TEXT2"), L"<html>\n</html>");
    plat::ComPtr<IUnknown> sw = Create();
    Control(sw.Get())->LoadFromBag(BagWithout({L"HW_VERSION", L"Port3", L"Bit3"}, {{L"prop_bSW", 1}}).Get());
    IQuorvaneComponentV5Ptr s(sw.Get());
    EXPECT_EQ(s.PinCount(), 3);
    EXPECT_EQ(s.PinName(1), L"SDA");
    EXPECT_EQ(s.PinName(2), L"SCL");
    // Index 3 lies past the three visible pins but can still be read, and its missing keys load as
    // port -1.
    EXPECT_EQ(s.GetPort(3), -1);
    EXPECT_TRUE(boxes.empty());
}

// Every property comes back, the board variant (kept as HW_VERSION) and all five pins too.
TEST_F(WebServerControlTest, ASaveAndLoadRestoreEverything) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    ComponentControl* control = Control(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    // The counter gives the integers different values from 300 up and makes the booleans
    // alternate, so two properties swapped on the way through the bag would show. Variant and
    // software mode are left out of it because they choose the pins and the file checked at the
    // end.
    LONG n = 3;
    for (const framework::PropertyRow& row : control->PropertyRows()) {
        if (row.type == framework::PropertyType::String)
            vb::PutStringProperty(d.Get(), row.name, L"t\r\n\"" + row.name);
        else if (row.type == framework::PropertyType::Boolean)
            vb::PutBooleanProperty(d.Get(), row.name, n++ % 2 == 0);
        else if (row.name == L"prop_iHWVersion" || row.name == L"prop_bSW")
            vb::PutIntegerProperty(d.Get(), row.name, row.name == L"prop_iHWVersion" ? 0 : 1);
        else
            vb::PutIntegerProperty(d.Get(), row.name, static_cast<std::int16_t>(300 + n++));
    }
    // All five pins are set although this wiring shows three. The ports run 0, 1, 2, 0, 1 and the
    // bits 7 down to 3, so no two pins share a value pair.
    for (LONG p = 0; p < 5; ++p) {
        c.PutPort(p, p % 3);
        c.PutBit(p, 7 - p);
    }
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    control->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> again = Create();
    ComponentControl* loaded = Control(again.Get());
    loaded->LoadFromBag(bag.Get());
    // Compares through the property table, so a row added to the control is covered without a
    // change here.
    for (const framework::PropertyRow& row : control->PropertyRows()) {
        const framework::PropertyRow* other = framework::RowOf(Dispatch(again.Get()).Get(), row.name);
        ASSERT_NE(other, nullptr) << row.name;
        if (row.type == framework::PropertyType::String)
            EXPECT_EQ(other->text(*loaded), row.text(*control)) << row.name;
        else
            EXPECT_EQ(other->number(*loaded), row.number(*control)) << row.name;
    }
    IQuorvaneComponentV5Ptr a(again.Get());
    for (LONG p = 0; p < 5; ++p) {
        EXPECT_EQ(a.GetPort(p), p % 3);
        EXPECT_EQ(a.GetBit(p), 7 - p);
    }
    // Follows from the restored settings: variant 0 selects the "_1.c" file, and with software
    // mode on it has three pins.
    EXPECT_EQ(FileOf(again.Get()), L"QV5_AVR_WebServer_1.c");
    EXPECT_EQ(a.PinCount(), 3);
    EXPECT_TRUE(boxes.empty());
}

// The pin table holds five entries whatever the "_1.c" file names, so each wiring's pins
// exist; the count and names follow the board and the bus.
TEST_F(WebServerControlTest, PinsOfEachWiring) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    struct Case {
        std::int16_t hw, sw;
        std::vector<std::wstring> names;
    };
    // The first wiring comes again at the end, so the full set of five pins must return after the
    // single pin of the case before it.
    const Case cases[] = {
        {1, 1, {L"CS", L"Reset", L"SCK", L"MOSI", L"MISO"}},
        {1, 0, {L"CS", L"Reset"}},
        {0, 1, {L"Reset", L"SDA", L"SCL"}},
        {0, 0, {L"Reset"}},
        {1, 1, {L"CS", L"Reset", L"SCK", L"MOSI", L"MISO"}},
    };
    // One control goes through all the cases, so the pins must follow the properties at once, with
    // no reload in between.
    for (const Case& k : cases) {
        vb::PutIntegerProperty(d.Get(), L"prop_iHWVersion", k.hw);
        vb::PutIntegerProperty(d.Get(), L"prop_bSW", k.sw);
        ASSERT_EQ(c.PinCount(), static_cast<LONG>(k.names.size())) << k.hw << "/" << k.sw;
        for (size_t i = 0; i < k.names.size(); ++i) EXPECT_EQ(c.PinName(static_cast<LONG>(i)), k.names[i]);
        // Every wiring's code reads its pins.
        EXPECT_NO_THROW(Sub(o.Get(), L"%d%e%f%g%i%j%za%zb%zc%zd"));
    }
    // Settings stored as given.
    vb::PutIntegerProperty(d.Get(), L"prop_iHW_Channel", 7);
    vb::PutIntegerProperty(d.Get(), L"SPI_CS", 9);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"prop_iHW_Channel"), 7);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"SPI_CS"), 9);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WebServerControlTest, PlaceholdersOfTheSettings) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    // On this target %x and %y give "dummy", as they carry a value only on an industrial one.
    // Placeholders are case-sensitive: %A stays as it is while %a becomes the instance name.
    EXPECT_EQ(Sub(o.Get(), L"%a %b %c %h %o %p %q %r %s %x %y %A"),
              L"WEBSERVER_1 1 9600 14 4 index page2 page3 page4 dummy dummy %A");
    EXPECT_EQ(Sub(o.Get(), L"no placeholder"), L"no placeholder");
    EXPECT_EQ(Sub(o.Get(), L"%k"),
              L"#define WEBSERVER_1_GAR_0         192\n#define WEBSERVER_1_GAR_1         168\n"
              L"#define WEBSERVER_1_GAR_2         0\n#define WEBSERVER_1_GAR_3         10");
    const std::wstring shar = Sub(o.Get(), L"%m");
    // Six lines have five line breaks, as the last one ends without a break; the code file has to
    // supply its own.
    EXPECT_EQ(std::count(shar.begin(), shar.end(), L'\n'), 5);
    EXPECT_EQ(shar.substr(shar.rfind(L'\n')), L"\n#define WEBSERVER_1_SHAR_5         0");
    vb::PutIntegerProperty(d.Get(), L"GAR_0", 300);
    // A value over 255 is written out unchanged. The 37 characters are 25 for "#define
    // WEBSERVER_1_GAR_0", 9 spaces and 3 digits.
    EXPECT_EQ(Sub(o.Get(), L"%k").substr(0, 37), L"#define WEBSERVER_1_GAR_0         300");
    vb::PutIntegerProperty(d.Get(), L"prop_iHW_Channel", 2);
    // %b is the hardware channel, here 2, and becomes 0 once software mode is on. The pin
    // placeholders of the bus are 0 while the hardware drives it.
    EXPECT_EQ(Sub(o.Get(), L"%b %d %e %f %g %za %zb"), L"2 0 0 0 0 0 0");
    vb::PutIntegerProperty(d.Get(), L"prop_bSW", 1);
    EXPECT_EQ(Sub(o.Get(), L"%b"), L"0");
    struct Bits {
        bool a8, a9, a10;
        const wchar_t* h;
    };
    // %h adds 2 for WR_A8, 4 for WR_A9 and 8 for WR_A10, so A9 and A10 without A8 give 4 + 8 = 12.
    for (const Bits& k : {Bits{true, false, false, L"2"}, Bits{true, true, true, L"14"},
                          Bits{false, false, false, L"0"}, Bits{false, true, true, L"12"}}) {
        vb::PutBooleanProperty(d.Get(), L"WR_A8", k.a8);
        vb::PutBooleanProperty(d.Get(), L"WR_A9", k.a9);
        vb::PutBooleanProperty(d.Get(), L"WR_A10", k.a10);
        EXPECT_EQ(Sub(o.Get(), L"%h"), k.h);
    }
    vb::PutIntegerProperty(d.Get(), L"MAX_PAGES", 1);
    EXPECT_EQ(Sub(o.Get(), L"%o"), L"1");
    // Lowering MAX_PAGES to 1 changes %o but doesn't empty %w, which still writes its page.
    EXPECT_NE(Sub(o.Get(), L"%w").find(L"WEBSERVER_1_WriteString(\"</html>\");"), std::wstring::npos);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WebServerControlTest, PlaceholdersOfThePins) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    // Pins 0 to 4 become b1, b2, b3, c4 and c5. No bit is 0, so a "0" in the result can only come
    // from a pin the wiring doesn't use.
    for (LONG p = 0; p < 5; ++p) {
        c.PutPort(p, p < 3 ? 1 : 2);
        c.PutBit(p, p + 1);
    }
    struct Case {
        std::int16_t hw, sw;
        const wchar_t* expected;  // %i%j %d%e %f%g %za%zb %zc%zd
    };
    // The same placeholder reads a different pin in each wiring. Reset is pin 1 on the second
    // board and appears in %zc%zd as b2, but is pin 0 on the first and appears in %i%j as b1. In
    // software mode %d%e is MOSI, pin 3, on the second board and SDA, pin 1, on the first.
    const Case cases[] = {
        {1, 1, L"b1 c4 b3 c5 b2"},
        {1, 0, L"b1 00 00 00 b2"},
        {0, 1, L"b1 b2 b3 00 00"},
        {0, 0, L"b1 00 00 00 00"},
    };
    for (const Case& k : cases) {
        vb::PutIntegerProperty(d.Get(), L"prop_iHWVersion", k.hw);
        vb::PutIntegerProperty(d.Get(), L"prop_bSW", k.sw);
        EXPECT_EQ(Sub(o.Get(), L"%i%j %d%e %f%g %za%zb %zc%zd"), k.expected) << k.hw << "/" << k.sw;
    }
    // A pin not connected: "0" and its bit on the port width.
    c.PutPort(0, -1);
    c.PutBit(0, -1);
    EXPECT_EQ(Sub(o.Get(), L"%i %j"), L"0 -1");
    EXPECT_TRUE(boxes.empty());
}

// On an industrial target: one pin, the "_MS.c" file and the module's address from pin 0.
TEST_F(WebServerControlTest, AnIndustrialTarget) {
    plat::ComPtr<IUnknown> o = Placed(DeviceFile(dir, 8, true));
    IQuorvaneComponentV5Ptr c(o.Get());
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    // Software mode is switched on to show that the target outweighs it: there is still one pin
    // and the "_MS.c" file.
    vb::PutIntegerProperty(d.Get(), L"prop_bSW", 1);
    EXPECT_EQ(FileOf(o.Get()), L"QV5_AVR_WebServer_MS.c");
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"Ethernet");
    // Until pin 0 has a port, %x puts an #error line into the code, so the build stops with a
    // message.
    EXPECT_EQ(Sub(o.Get(), L"%x/%y"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n/dummy");
    c.PutPort(0, 65794);
    c.PutBit(0, 0);
    // 65794 is 0x10102: %y is its low byte, 2, and %x is 1. Port 3 below has nothing above the low
    // byte and gives 0 and 3.
    EXPECT_EQ(Sub(o.Get(), L"%x/%y"), L"1/2");
    c.PutPort(0, 3);
    EXPECT_EQ(Sub(o.Get(), L"%x/%y %d%e%f%g%i%j%za%zb%zc%zd"), L"0/3 0000000000");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WebServerControlTest, ThePagesInTheirForm) {
    plat::ComPtr<IUnknown> o = Placed(plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), 2);
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    vb::PutStringProperty(d.Get(), L"HTML_TEXT2", L"<p>%TEMP% \"C\"</p>\r\n\r\n<b>%x%</b>\n");
    // Each line of the page becomes one WriteString call, whether it ends in \r\n or \n, and the
    // final line break adds an empty one. A variable is stored in SUB_VAL before the call and
    // appears as %1 in the string, with the index starting at 0 again on each line. Double quotes
    // turn into single ones, as they would end the C string.
    EXPECT_EQ(Sub(o.Get(), L"%u"),
              L"WEBSERVER_2_SUB_VAL[0] = QVV_TEMP;\nWEBSERVER_2_WriteString(\"<p>%1 'C'</p>\");\n"
              L"WEBSERVER_2_WriteString(\"\");\n"
              L"WEBSERVER_2_SUB_VAL[0] = QVV_x;\nWEBSERVER_2_WriteString(\"<b>%1</b>\");\n"
              L"WEBSERVER_2_WriteString(\"\");\n");
    // Inserted values are never searched again: a page name holding placeholders stays as
    // typed (escaped for its string), and the pass ends.
    vb::PutStringProperty(d.Get(), L"HTML1NAME", L"a%qb%p\"");
    // The name contains %p, its own placeholder, so a pass that searched inserted text again would
    // never finish. It runs on another thread to put a time limit on the wait, and get is called
    // only once the result is ready.
    auto done = std::async(std::launch::async, [&] { return Sub(o.Get(), L"\"%p|%q\""); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(done.get(), L"\"a%qb%p\\\"|page2\"");
    EXPECT_TRUE(boxes.empty());
}

// A page of 40,000 characters is converted whole, and a placeholder far past it is replaced.
TEST_F(WebServerControlTest, ALongPage) {
    plat::ComPtr<IUnknown> o = Placed();
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    std::wstring page;
    while (page.size() < 40000) page += L"<p>%TEMP% degrees</p>\r\n";
    vb::PutStringProperty(d.Get(), L"HTML_TEXT", page);
    // The 40,000 spaces push %a far behind the page, both in the input and in the result.
    const std::wstring out = Sub(o.Get(), L"%t" + std::wstring(40000, L' ') + L"%a");
    size_t writes = 0;
    for (size_t at = out.find(L"WEBSERVER_1_WriteString("); at != std::wstring::npos;
         at = out.find(L"WEBSERVER_1_WriteString(", at + 1))
        ++writes;
    // A page line has 23 characters with its \r\n, so 1740 lines make 40,020 characters. That
    // gives 1740 writes and one more for the empty text after the last break.
    EXPECT_EQ(writes, page.size() / 23 + 1);
    EXPECT_EQ(out.substr(out.size() - 12), L" WEBSERVER_1");
    EXPECT_EQ(out.find(L"%a"), std::wstring::npos);
}

TEST_F(WebServerControlTest, InterfaceAnswers) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    // True although this test connects no pin.
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_TRUE(c.MultipleAllowed());
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"StartServer|StartServer|void",
                                                         L"Connected|Connected|KT_UINT8", L"SendPage|SendPage|void"}));
    // Integer division, so the expected width is 37.
    EXPECT_EQ(Extent(o.Get()).cx, 560 / 15);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

TEST_F(WebServerControlTest, TheComponentVersionIsTheLibrarysFiveOne) {
    plat::ComPtr<IUnknown> o = Create();
    // The major number sits in the high byte and the minor in the low one: 5 * 256 + 1 = 1281.
    EXPECT_EQ(IQuorvaneComponentV5Ptr(o.Get()).ComponentVersion(), 5 * 256 + 1);
}

}  // namespace
