// The I2C master control through its interfaces: its placeholders from the settings and the
// target, its bag, the industrial target and back, and the bus log and queue of its face
// during simulated macro calls.
#include <algorithm>
#include <optional>

#include "controls/framework/PropertyAccess.h"
#include "controls/i2c_master/I2C_MasterTexts.h"
#include "platform/gfx/RecordingDC.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// Macro ids as SimMacroCall and MacroIsFunction take them. They run from 0 without gaps, so the
// order is part of the contract, and 8 is the first id past the table.
enum : LONG { kInit, kStart, kRestart, kStop, kTransmit, kReceive, kWriteTransaction, kReadTransaction };

// The face's buttons, in the control's pixels.
constexpr POINT kClearData{230, 174}, kAddQueue{230, 229}, kClearQueue{230, 265};

// Shown for an item that does not read as a number, an empty item between two commas included.
const wchar_t* const kNotANumber =
    L"Invalid input. One or more numbers are invalid - please input single byte values 0 to 255";
// Shown for an item that is a number but lies outside 0 to 255, such as 256 or -1.
const wchar_t* const kOutOfRange = L"Invalid input. Please input single byte values 0 to 255 only.";

// Drives the control from outside, by named properties, the component interface, drawing and mouse
// clicks, so the tests depend on what a host sees and not on the control's own state.
class I2CMasterControlTest : public controltest::ControlFixture {
protected:
    I2CMasterControlTest() : ControlFixture(L"QV5_AVR_I2C_Master.so", i2c_master::kClsidI2C_Master) {}

    // The file name carries the width and the kind of target, so different targets get different
    // files in the same directory, and the same arguments give the same path again. A test can
    // therefore call Chip() a second time to compare paths.
    std::wstring Chip(const std::string& bits = "8", bool dorn = false) {
        return DeviceFile(dir, (dorn ? "dorn" : "chip") + bits + ".qvd",
                          {{"PortBits", bits}, {"DORNSystem", dorn ? "1" : "0"}, {"I2CCount", "1"}, {"Ports", "3"}},
                          {});
    }
    // A control with instance number 3, which comes back in the %a placeholder as I2CMASTER_3, and
    // with its target already set.
    plat::ComPtr<IUnknown> Placed(const std::string& bits = "8", bool dorn = false) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetInstance(c, 3);
        SetTarget(c, Chip(bits, dorn));
        return o;
    }
    static void Put(IUnknown* o, const wchar_t* name, LONG value) {
        vb::PutLongProperty(Dispatch(o).Get(), name, value);
    }
    static void PutFlag(IUnknown* o, const wchar_t* name, bool value) {
        vb::PutBooleanProperty(Dispatch(o).Get(), name, value);
    }
    // Reads flags too: a true flag comes back as -1, the automation form of true, and a false one
    // as 0.
    static LONG Get(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }

    // The texts the face draws.
    static std::vector<std::wstring> Drawn(IUnknown* o) {
        // The canvas is larger than the 254 by 289 face.
        plat::RecordingDC dc(400, 400);
        EXPECT_EQ(View(o)->Draw(&dc, 0, 0), S_OK);
        std::vector<std::wstring> texts;
        // The texts stay in drawing order, so comparing two of these lists also compares the order
        // of drawing.
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText") texts.push_back(call.text);
        return texts;
    }
    // Compares whole texts, blanks included: L"S" is found only where a drawn text is exactly S,
    // not inside a longer log line.
    static bool Shows(IUnknown* o, const std::wstring& text) {
        const std::vector<std::wstring> texts = Drawn(o);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // S_OK when the face took the click.
    static HRESULT Click(IUnknown* o, POINT at) {
        return View(o)->OnMouse(QV_WM_LBUTTONDOWN, at.x, at.y, QV_MK_LBUTTON);
    }
    // The queue filled through the face's add button, the input box answered.
    HRESULT Queue(IUnknown* o, const std::wstring& answer) {
        // The sink is global to the control code, so the one in place is kept and put back below.
        // The lambda refers to this call's answer and to the fixture, and must not stay installed
        // after the return.
        ControlInputSink before =
            SetControlInputSink([&](const std::wstring& prompt, const std::wstring& title, const std::wstring&) {
                prompts.push_back(title + L": " + prompt);
                return std::optional<std::wstring>(answer);
            });
        // The input box is answered inside this call. If the face does not take the click, no
        // prompt is recorded and the result is S_FALSE.
        const HRESULT hr = Click(o, kAddQueue);
        SetControlInputSink(before);
        return hr;
    }

    qvtest::TempDir dir;
    // Grows with each box opened through Queue, as title, colon and prompt; nothing empties it
    // during a test.
    std::vector<std::wstring> prompts;
};

TEST_F(I2CMasterControlTest, ANewControlHasNoPinsEightMacrosAndItsFace) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.MacroNames().size(), 8u);
    EXPECT_EQ(c.ComponentVersion(), 1282);
    EXPECT_EQ(c.MultipleAllowed(), 0);
    EXPECT_EQ(c.Description(), L"I2C Master");
    // With the defaults, %b is the channel counted from 1, %c the baud rate, %f%g the SDA pin d4
    // and %h%i the SCL pin d3. Without an industrial target %x and %y give dummy. The closing %A
    // stays as it is, because the letters are case-sensitive.
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%c|%d|%e|%f|%g|%h|%i|%x|%y|%A"),
              L"I2CMASTER_3|1|100000|0|0|d|4|d|3|dummy|dummy|%A");
    EXPECT_EQ(Get(o.Get(), L"ShowSim"), -1);
    EXPECT_EQ(Get(o.Get(), L"lClockSpeed"), 16000000);
    EXPECT_EQ(vb::GetStringProperty(Dispatch(o.Get()).Get(), L"QvdFile"), Chip());
    const SIZE extent = Extent(o.Get());
    EXPECT_EQ(extent.cx, 254);
    EXPECT_EQ(extent.cy, 289);
    for (const wchar_t* caption : {L"I2C Master", L"Data:", L"Bytes in queue:"})
        EXPECT_TRUE(Shows(o.Get(), caption)) << caption;
    // An id past the table is no function, and says nothing.
    EXPECT_FALSE(c.MacroIsFunction(8));
    // Receive hands back a byte, so it counts as a function; start returns nothing.
    EXPECT_TRUE(c.MacroIsFunction(kReceive));
    EXPECT_FALSE(c.MacroIsFunction(kStart));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(I2CMasterControlTest, TheSettingsAndThePortWidthGiveThePlaceholders) {
    // One combination of target width and settings, with the text the placeholders must give for
    // it.
    struct Case {
        const char* bits;
        bool software;
        LONG select, port, scl, sda;
        const wchar_t* expected;  // %b %f %g %h %i
    };
    // On wide ports the letter is the wide port's, as the bit is (port 1 of a 16-bit target
    // is the upper byte of port "a").
    for (const Case& k : {Case{"8", true, 2, 0, 3, 4, L"0 a4 a3"}, Case{"8", false, 2, 3, 6, 7, L"3 d7 d6"},
                          Case{"16", false, 0, 1, 5, 3, L"1 a11 a13"}, Case{"16", true, 3, 2, 0, 1, L"0 b1 b0"},
                          Case{"32", false, 1, 3, 2, 7, L"2 a31 a26"}}) {
        // A fresh control for each case, so no setting carries over from the one before.
        plat::ComPtr<IUnknown> o = Placed(k.bits);
        IQuorvaneComponentV5Ptr c(o.Get());
        PutFlag(o.Get(), L"bSoftware", k.software);
        Put(o.Get(), L"I2Cselect", k.select);
        Put(o.Get(), L"nPort", k.port);
        Put(o.Get(), L"nSCL", k.scl);
        Put(o.Get(), L"nSDA", k.sda);
        // Software mode gives %b as 0, otherwise it is the selected channel plus one. For 16 bits,
        // port 1 with SDA 3 and SCL 5 becomes a11 and a13, since 8 is added for the upper byte.
        // For 32 bits, port 3 adds 24, so SDA 7 is a31 and SCL 2 is a26.
        EXPECT_EQ(c.MacroCodeOverride(L"%b %f%g %h%i"), k.expected) << k.bits << " " << k.port;
    }
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    PutFlag(o.Get(), L"bSMBus", true);
    PutFlag(o.Get(), L"bSlew", true);
    Put(o.Get(), L"lBaud", 400000);
    // Every occurrence, inside a C format string too.
    EXPECT_EQ(c.MacroCodeOverride(L"printf(\"%d %e\", %d); %c"), L"printf(\"1 1\", 1); 400000");
    EXPECT_TRUE(boxes.empty());

    // A port width the control does not know shows its message once for each device file, and
    // the placeholders use 8 bits.
    plat::ComPtr<IUnknown> odd = Create();
    // Made without Placed, so the target is set just once and a single message is due.
    IQuorvaneComponentV5Ptr w(odd.Get());
    SetTarget(w, Chip("12"));
    EXPECT_EQ(boxes,
              (std::vector<std::wstring>{
                  L"Internal error: PORT_WIDTH is set wrong. Please report this problem to technical support."}));
    Put(odd.Get(), L"nPort", 1);
    // SDA is still at its default of 4. Port 1 with 8-bit ports is b4; a 16-bit reading would have
    // given a12.
    EXPECT_EQ(w.MacroCodeOverride(L"%f%g"), L"b4");
}

TEST_F(I2CMasterControlTest, TheBagKeepsEverySettingAndNotTheClock) {
    plat::ComPtr<IUnknown> o = Placed();
    // Records the key names in the order they are saved, so the check below fixes the order as
    // well as the set.
    controltest::KeyLog keys;
    Control(o.Get())->SaveToBag(&keys);
    EXPECT_EQ(keys.keys, (std::vector<std::wstring>{L"Port0", L"Bit0", L"bSMBus", L"bSlew", L"bCustomBaud", L"lBaud",
                                                    L"bSoftware", L"nPort", L"nSCL", L"nSDA", L"lClockSpeed",
                                                    L"bShowHex", L"ShowSim", L"I2Cselect"}));

    // The values set here differ from the defaults, so a setting lost between save and load shows
    // up below.
    PutFlag(o.Get(), L"bSMBus", true);
    PutFlag(o.Get(), L"bCustomBaud", true);
    Put(o.Get(), L"lBaud", 77405);
    PutFlag(o.Get(), L"bSoftware", true);
    Put(o.Get(), L"nPort", 1);
    Put(o.Get(), L"nSCL", 6);
    Put(o.Get(), L"nSDA", 7);
    PutFlag(o.Get(), L"bShowHex", true);
    PutFlag(o.Get(), L"ShowSim", false);
    Put(o.Get(), L"I2Cselect", 2);
    Put(o.Get(), L"lClockSpeed", 5);  // accepted and ignored
    EXPECT_EQ(Get(o.Get(), L"lClockSpeed"), 16000000);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    // The fallback passed to each of these reads differs from the expected value, so a missing key
    // fails the check.
    EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"lClockSpeed", 0), 16000000);
    EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"ShowSim", 1), 0);
    EXPECT_EQ(framework::ReadBagLong(bag.Get(), L"bSMBus", 0), -1);

    plat::ComPtr<IUnknown> loaded = Create();
    IQuorvaneComponentV5Ptr l(loaded.Get());
    // Set before loading: the bag holds 16000000, and the load must leave this clock speed alone.
    l.PutClockSpeed(8000000);
    Control(loaded.Get())->LoadFromBag(bag.Get());
    struct Value {
        const wchar_t* name;
        LONG value;
    };
    for (const Value& v :
         {Value{L"bSMBus", -1}, Value{L"bSlew", 0}, Value{L"bCustomBaud", -1}, Value{L"lBaud", 77405},
          Value{L"bSoftware", -1}, Value{L"nPort", 1}, Value{L"nSCL", 6}, Value{L"nSDA", 7}, Value{L"bShowHex", -1},
          Value{L"ShowSim", 0}, Value{L"I2Cselect", 2}, Value{L"lClockSpeed", 8000000}})
        EXPECT_EQ(Get(loaded.Get(), v.name), v.value) << v.name;

    // A bag without the keys gives the defaults.
    plat::ComPtr<IUnknown> empty = Create();
    // The temporary bag lives to the end of this statement, long enough for the load.
    Control(empty.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    for (const Value& v : {Value{L"ShowSim", -1}, Value{L"lBaud", 100000}, Value{L"nPort", 3}, Value{L"nSCL", 3},
                           Value{L"nSDA", 4}, Value{L"bSoftware", 0}, Value{L"I2Cselect", 0}})
        EXPECT_EQ(Get(empty.Get(), v.name), v.value) << v.name;
}

TEST_F(I2CMasterControlTest, AnIndustrialTargetOffersTheTerminalAndLeavingItTakesItAway) {
    plat::ComPtr<IUnknown> o = Placed("8", true);
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"I2C");
    // The terminal is offered but not yet chosen, so the control is not connected.
    EXPECT_FALSE(c.ConnectedOK());
    // While unconnected, %x brings an #error directive on a line of its own, which stops a C build
    // instead of letting a wrong terminal through.
    EXPECT_EQ(c.MacroCodeOverride(L"%x"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n");
    // 258 is 1 * 256 + 2, and the placeholders below come out as 1 and 2.
    c.PutPort(0, 258);
    c.PutBit(0, 0);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.MacroCodeOverride(L"%x %y"), L"1 2");
    // Changing to a plain target withdraws the terminal: the pin goes, its name becomes XX, and
    // the control is connected again although nothing was unassigned.
    c.PutQvdFilename(Chip());
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_EQ(c.PinName(0), L"XX");
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.MacroCodeOverride(L"%x %y"), L"dummy dummy");
}

// The log of each call as the face shows it; the queue holds 12 and 34.
TEST_F(I2CMasterControlTest, EachCallAddsItsRecordToBothLinesOfTheLog) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(Queue(o.Get(), L"12,34"), S_OK);
    EXPECT_EQ(prompts,
              (std::vector<std::wstring>{
                  L"Add byte(s) to queue: Enter comma separated byte values (0-255) to be added to the queue."}));
    c.StartSimulation();
    // One call with its expected result and cycles, and the two log lines as they stand after it.
    // The steps build on each other, so their order matters.
    struct Step {
        LONG macro;
        std::vector<BYTE> arguments;
        LONG result, cycles;
        // Both lines have the same length. A byte on one is matched by as many blanks on the
        // other, so 160 sent puts three blanks below it and 12 received leaves two blanks above
        // it.
        const wchar_t *sent, *received;
    };
    for (const Step& s :
         {Step{kStart, {}, 0, 2, L"S", L" "}, Step{kTransmit, {160}, 0, 2, L"S,160", L" ,   "},
          Step{kTransmit, {5}, 0, 2, L"S,160,5", L" ,   , "}, Step{kRestart, {}, 0, 2, L"S,160,5,R", L" ,   , , "},
          Step{kTransmit, {161}, 0, 2, L"S,160,5,R,161", L" ,   , , ,   "},
          Step{kReceive, {1}, 12, 0, L"S,160,5,R,161,  ", L" ,   , , ,   ,12"},
          Step{kStop, {}, 0, 2, L"S,160,5,R,161,  ,P", L" ,   , , ,   ,12, "}}) {
        const IQuorvaneComponentV5Ptr::MacroCallResult r = c.SimMacroCall(s.macro, s.arguments);
        EXPECT_EQ(r.result, s.result) << s.sent;
        EXPECT_EQ(r.cycles, s.cycles) << s.sent;
        EXPECT_TRUE(Shows(o.Get(), s.sent)) << s.sent;
        EXPECT_TRUE(Shows(o.Get(), s.received)) << s.sent;
    }
    // The receive step took 12 from the front of the queue.
    EXPECT_TRUE(Shows(o.Get(), L"34")) << "the queue keeps 34";
    // Initialising logs nothing; an id past the table, or the second form, neither.
    EXPECT_EQ(c.SimMacroCall(kInit, {}).cycles, 0);
    EXPECT_EQ(c.SimMacroCall(8, {}).cycles, 0);
    EXPECT_TRUE(Shows(o.Get(), L"S,160,5,R,161,  ,P"));
    EXPECT_TRUE(boxes.empty());
    // The second call form is not supported and answers with a message box.
    c.SimMacroCall2(kReceive, {});
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error in <SimMacroCall2>"}));
}

TEST_F(I2CMasterControlTest, TheTransactionsLogWholeTransfersAndTheLineBreaksAtColumn22) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    PutFlag(o.Get(), L"bShowHex", true);  // the log is decimal all the same
    // Address 80 goes out as 160 for writing the bytes 1 and 2, then as 161 after the restart for
    // reading. The queue is empty, so the byte read is 255.
    const IQuorvaneComponentV5Ptr::MacroCallResult read = c.SimMacroCall(kReadTransaction, {80, 1, 2});
    EXPECT_EQ(read.result, 255);
    EXPECT_EQ(read.cycles, 0);
    EXPECT_TRUE(Shows(o.Get(), L"S,160,1,2,R,161,   ,P"));
    // The 15 blanks stand under S,160,1,2,R,161: a transaction pads its sent part as one stretch,
    // without the commas that separate single calls. With the 255 the line reaches 21 characters.
    EXPECT_TRUE(Shows(o.Get(), std::wstring(15, L' ') + L",255, "));

    // The next record's comma stands at column 22: the display line breaks there in both.
    c.SimMacroCall(kTransmit, {7});
    const std::vector<std::wstring> texts = Drawn(o.Get());
    for (const std::wstring& line : {std::wstring(L"S,160,1,2,R,161,   ,P,"), std::wstring(L"7"),
                                     std::wstring(15, L' ') + L",255, ,", std::wstring(L" ")})
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << "[" << plat::ToUtf8(line) << "]";
    // A rebuild for another reason breaks at the same place.
    EXPECT_EQ(Click(o.Get(), kClearQueue), S_OK);
    // The queue was already empty, so the click changes no data and the whole face must come out
    // the same, line breaks included.
    EXPECT_EQ(Drawn(o.Get()), texts);

    // The address byte of a write is the 7-bit address doubled.
    EXPECT_EQ(c.SimMacroCall(kWriteTransaction, {200, 1, 2, 3}).cycles, 2);
    EXPECT_TRUE(Shows(o.Get(), L"7,S,144,1,2,3,P"));
    // Cleared, the next record starts the lines without a comma.
    EXPECT_EQ(Click(o.Get(), kClearData), S_OK);
    EXPECT_FALSE(Shows(o.Get(), L"7,S,144,1,2,3,P"));
    c.SimMacroCall(kStart, {});
    EXPECT_TRUE(Shows(o.Get(), L"S"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(I2CMasterControlTest, TheQueueTakesBytesAsTypedAndRefusesTheRest) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Queue(o.Get(), L"1,2");
    // An answer holding at least one refused item, with the messages due in the order of those
    // items.
    struct Bad {
        const wchar_t* answer;
        std::vector<std::wstring> messages;
    };
    for (const Bad& b :
         {Bad{L"300", {kOutOfRange}}, Bad{L"256", {kOutOfRange}}, Bad{L"10,,20", {kNotANumber}},
          Bad{L"abc", {kNotANumber}}, Bad{L"5,abc,300,7", {kNotANumber, kOutOfRange}}, Bad{L"-1", {kOutOfRange}}}) {
        // Each case must see its own messages only.
        boxes.clear();
        Queue(o.Get(), b.answer);
        EXPECT_EQ(boxes, b.messages) << plat::ToUtf8(b.answer);
    }
    // Refusal goes item by item: 10 and 20 survive the empty item between them, and 5 and 7
    // survive abc and 300.
    EXPECT_TRUE(Shows(o.Get(), L"1,2,10,20,5,7"));
    boxes.clear();
    Queue(o.Get(), L"");  // cancelled: nothing
    // Blanks around a number are ignored; 2.5 becomes 2 and 3.5 becomes 4. Both ends of the range,
    // 0 and 255, are accepted.
    Queue(o.Get(), L" 2.5 ,3.5,0,255");
    // Read in order, rounded halves to even; then the empty queue gives 255 and stays empty.
    for (LONG expected : {1, 2, 10, 20, 5, 7, 2, 4, 0, 255, 255})
        EXPECT_EQ(c.SimMacroCall(kReceive, {0}).result, expected);
    // A display line ends at the first comma at column 22 or beyond. Here the comma after 0 is at
    // column 20 and the next at 24, so the line runs to 24 and the last 255 starts a new one.
    EXPECT_TRUE(Shows(o.Get(), L"1,2,10,20,5,7,2,4,0,255,"));
    EXPECT_TRUE(Shows(o.Get(), L"255"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(I2CMasterControlTest, WithShowSimClearARunDrawsNothingAndTheRecordsShowAfterIt) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    PutFlag(o.Get(), L"ShowSim", false);
    EXPECT_TRUE(Shows(o.Get(), L"I2C Master")) << "outside a run the face is shown";
    c.StartSimulation();
    c.SimMacroCall(kStart, {});
    // Drawing still succeeds during the hidden run, but puts out no text.
    EXPECT_TRUE(Drawn(o.Get()).empty());
    // The buttons are hidden too.
    EXPECT_EQ(Queue(o.Get(), L"9"), S_FALSE);
    EXPECT_TRUE(prompts.empty());
    c.StopSimulation();
    // The start was recorded while the face was hidden, and appears once the run is over.
    EXPECT_TRUE(Shows(o.Get(), L"S"));
    PutFlag(o.Get(), L"ShowSim", true);
    c.StartSimulation();
    // Starting another run does not clear the log.
    EXPECT_TRUE(Shows(o.Get(), L"S"));
    c.StopSimulation();
}

TEST_F(I2CMasterControlTest, NoCustomImages) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.ReadCustomImages(0), L"");
    c.WriteCustomImages(3, L"x.bmp");
    // The single box comes from the write, which names the id and the file; the read gives an
    // empty text without a message.
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"id=3  and filename = \r\nx.bmp"}));
}

}  // namespace
