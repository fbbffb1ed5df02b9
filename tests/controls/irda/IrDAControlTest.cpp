// The IrDA control through its interfaces: the flow-control pins offered by FCHardware, its
// placeholders from the settings, the chosen chip's rates and the pins, the port width, its
// bag, and the simulated macros on the console (read back from what the face draws), which the
// chip's C does alike.
#include <algorithm>

#include "controls/framework/PropertyAccess.h"
#include "controls/harness/ChipRun.h"
#include "controls/irda/IrDATexts.h"
#include "platform/gfx/RecordingDC.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// Indices into the control's macro table, which has just these two entries, so 2 is the first id
// outside it.
constexpr LONG kIrDASend = 0, kIrDAReceive = 1;

// Each test creates the control from its module and reaches it three ways: the component pointer
// for pins, code and simulation calls, named properties for the settings, and the view for drawing
// and clicks. The lists have no accessor here, so they are read back from the drawing.
class IrDAControlTest : public controltest::ControlFixture {
protected:
    IrDAControlTest() : ControlFixture(L"QV5_AVR_IrDA.so", irda::kClsidIrDA) {}

    // The width is part of the file name, so one test can use several widths in the same directory
    // without one file replacing another.
    std::wstring Chip(const std::string& bits) {
        return DeviceFile(dir, "chip" + bits + ".qvd", {{"PortBits", bits}, {"UARTCount", "1"}});
    }
    // A control on a chip of that port width, given instance 3.
    plat::ComPtr<IUnknown> Placed(const std::string& bits = "8") {
        // Create alone leaves the macro table unloaded, as the test of the inert calls shows; a
        // control that has to answer macro calls is given its target first. Instance 3 returns in
        // the expansion of %a as IRDA_3.
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, Chip(bits));
        SetInstance(c, 3);
        return o;
    }
    static void Put(IUnknown* o, const wchar_t* name, LONG value) {
        vb::PutLongProperty(Dispatch(o).Get(), name, value);
    }
    static LONG Get(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }

    // The texts the face draws, in drawing order.
    static std::vector<std::wstring> Drawn(IUnknown* o) {
        // Larger than the face, which is 250 by 285 pixels, so the whole of it fits.
        plat::RecordingDC dc(400, 400);
        EXPECT_EQ(View(o)->Draw(&dc, 0, 0), S_OK);
        std::vector<std::wstring> texts;
        // Texts only: lines, boxes and empty strings are passed over, so an empty result means
        // that no text was drawn, not that nothing was drawn.
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText" && !call.text.empty()) texts.push_back(call.text);
        return texts;
    }
    // Compares whole drawn texts, not parts of them: a console line "AB" does not count as showing
    // "A".
    static bool Shows(IUnknown* o, const std::wstring& text) {
        const std::vector<std::wstring> texts = Drawn(o);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The console's three lists in byte mode, sent, received and queue, told apart by the box
    // each line is drawn in.
    static std::vector<std::wstring> Lists(IUnknown* o) {
        // Byte mode draws each entry as a number, so the lists can be compared whatever mode the
        // test runs in. The mode is changed only around the draw and put back at once, so the
        // caller's later input is still read in its own mode.
        const LONG mode = Get(o, L"CharMode");
        Put(o, L"CharMode", 0);
        plat::RecordingDC dc(400, 400);
        EXPECT_EQ(View(o)->Draw(&dc, 0, 0), S_OK);
        Put(o, L"CharMode", mode);
        std::vector<std::wstring> lists(3);
        // The captions are drawn with the same call as the entries and have to be left out.
        // Nothing from a list is lost by this, since in byte mode the lists hold numbers and
        // commas.
        const std::vector<std::wstring> captions{L"IrDA", L"Bytes sent", L"Bytes received", L"Bytes in queue"};
        for (const plat::RecordedCall& call : dc.Calls()) {
            if (call.name != "DrawText" || call.text.empty() || call.args.size() < 2) continue;
            if (std::find(captions.begin(), captions.end(), call.text) != captions.end()) continue;
            // The boxes' tops: 480, 1815 and 3180 twips.
            const int top = call.args[1];
            // The tops in pixels at 15 twips each: 480 / 15 = 32, 1815 / 15 = 121 and 3180 / 15 =
            // 212. A text at y = 130 is thus in the received box, and one at 212 or below it in
            // the queue. A change of the face's layout needs new limits here.
            const size_t box = top >= 212 ? 2 : (top >= 121 ? 1 : 0);
            // A list drawn over several lines is joined in drawing order, with nothing put between
            // the lines.
            lists[box] += call.text;
        }
        return lists;
    }
    static void Click(IUnknown* o, POINT p) {
        EXPECT_EQ(View(o)->OnMouse(QV_WM_LBUTTONDOWN, p.x, p.y, QV_MK_LBUTTON), S_OK);
    }
    // Pixels on the face, one point inside each button. They follow the boxes: 85 lies beside the
    // sent list (32 to 120), 172 beside the received list (121 to 211), 228 and 265 beside the
    // queue.
    static constexpr POINT kClearSend{230, 85}, kClearReceive{230, 172}, kAddQueue{230, 228}, kClearQueue{230, 265};

    // The queue filled through the face's add button, answered with text.
    void Queue(IUnknown* o, const std::wstring& answer) {
        // The sink stands in for the input box, so the click returns with the answer already
        // taken. The answer is parsed by the control in its current CharMode: "65" is two
        // characters in character mode and one byte in byte mode.
        ControlInputSink before =
            SetControlInputSink([&](const std::wstring&, const std::wstring&, const std::wstring&) {
                return std::optional<std::wstring>(answer);
            });
        Click(o, kAddQueue);
        // Must be put back before returning: the lambda holds a reference to answer, which does
        // not outlive the call.
        SetControlInputSink(before);
    }
    static LONG Receive(IQuorvaneComponentV5Ptr& c) { return c.SimMacroCall(kIrDAReceive, {0}).result; }

    qvtest::TempDir dir;
};

// Follows one control from its defaults through flow control on, off and on again, because the pin
// connections have to survive the time in which no pins are offered.
TEST_F(IrDAControlTest, FlowControlOffersTheTwoPins) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.MacroNames().size(), 2u);
    EXPECT_EQ(c.MultipleAllowed(), 0);
    // %a appears twice to show that every occurrence is replaced, and %A and %n to show that
    // unknown codes stay as they are, case included. The pairs -1|0 are pins without a connection.
    EXPECT_EQ(c.MacroCodeOverride(L"%a%a|%b|%c|%d|%e|%f|%g|%h|%i|%j|%k|%l|%m|%A|%n"),
              L"IRDA_3IRDA_3|1|-1|0|-1|0|0|-1|0|-1|0|9600|0|%A|%n");
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, LONG>>{{L"PORT_RTS", 2},
                                                                                  {L"PORT_CTS", 2},
                                                                                  {L"RTS", 0},
                                                                                  {L"CTS", 4},
                                                                                  {L"BAUD_RATE", 0},
                                                                                  {L"ChipSelect", 0},
                                                                                  {L"FCHardware", 0},
                                                                                  {L"RS_DEBUG", 0},
                                                                                  {L"RS_ECHO", 0},
                                                                                  {L"CharMode", -1},
                                                                                  {L"ShowHex", 0},
                                                                                  {L"ShowSim", -1}})
        EXPECT_EQ(Get(o.Get(), name), value) << plat::ToUtf8(name);
    const SIZE size = Extent(o.Get());
    EXPECT_EQ(size.cx, 250);
    EXPECT_EQ(size.cy, 285);
    EXPECT_TRUE(Shows(o.Get(), L"IrDA"));
    EXPECT_TRUE(Shows(o.Get(), L"Characters sent"));

    // Any value but zero is stored as -1, so 7 reads back as -1.
    Put(o.Get(), L"FCHardware", 7);
    EXPECT_EQ(Get(o.Get(), L"FCHardware"), -1);
    ASSERT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.PinName(0), L"RTS");
    EXPECT_EQ(c.PinName(1), L"CTS");
    c.PutPort(0, 2);
    c.PutBit(0, 1);
    c.PutPort(1, 3);
    c.PutBit(1, 6);
    // For each pin the bit comes before the port letter, and ports count from 0 = a: port 2 bit 1
    // gives 1|c, port 3 bit 6 gives 6|d. %g is 1 for the flag, not -1.
    EXPECT_EQ(c.MacroCodeOverride(L"%g|%h|%i|%j|%k"), L"1|1|c|6|d");
    // Cleared: no pins offered, the connections kept for the next time.
    Put(o.Get(), L"FCHardware", 0);
    EXPECT_EQ(c.PinCount(), 0);
    // Only %g changes; %h and %i still give the RTS connection although the pin is no longer
    // offered.
    EXPECT_EQ(c.MacroCodeOverride(L"%g|%h|%i"), L"0|1|c");
    Put(o.Get(), L"FCHardware", -1);
    EXPECT_EQ(c.GetPort(1), 3);
    EXPECT_EQ(c.GetBit(1), 6);
    EXPECT_TRUE(boxes.empty());
}

// The rate of %l is the one the page shows for the chosen chip at that index.
TEST_F(IrDAControlTest, TheRateFollowsTheChosenChip) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    struct Case {
        LONG chip, rate;
        const wchar_t* expected;
    };
    // BAUD_RATE is an index, not a rate: index 2 is 38400 for chip 0 and 57600 for chip 1. Chip 5
    // takes the same list as chip 1. An index outside 0 to 3 gives the text 0.
    for (const Case& k : {Case{0, 0, L"9600"}, Case{0, 1, L"19200"}, Case{0, 2, L"38400"}, Case{0, 3, L"57600"},
                          Case{1, 0, L"9600"}, Case{1, 1, L"19200"}, Case{1, 2, L"57600"}, Case{1, 3, L"115200"},
                          Case{5, 3, L"115200"}, Case{0, 5, L"0"}, Case{1, -1, L"0"}}) {
        Put(o.Get(), L"ChipSelect", k.chip);
        Put(o.Get(), L"BAUD_RATE", k.rate);
        EXPECT_EQ(c.MacroCodeOverride(L"%l"), k.expected) << k.chip << " " << k.rate;
        // Choosing a chip or expanding %l does not correct the index: 5 and -1 stay stored.
        EXPECT_EQ(Get(o.Get(), L"BAUD_RATE"), k.rate);
    }
    struct Setting {
        const wchar_t* name;
        LONG value, readBack;
        const wchar_t* text;
        const wchar_t* expected;
    };
    // The cases run in order on one control, so the %m of the CharMode case is 0 because the case
    // before it cleared RS_ECHO. RTS is no flag: it keeps 5 instead of becoming -1, and it does
    // not move %h, which follows the pin's connection.
    for (const Setting& s : {Setting{L"RS_ECHO", 3, -1, L"%m", L"1"}, Setting{L"RS_ECHO", 0, 0, L"%m", L"0"},
                             Setting{L"CharMode", 5, -1, L"%m", L"0"}, Setting{L"RS_DEBUG", 2, -1, L"%g", L"0"},
                             Setting{L"ShowHex", -4, -1, L"%g", L"0"}, Setting{L"RTS", 5, 5, L"%h", L"-1"}}) {
        Put(o.Get(), s.name, s.value);
        EXPECT_EQ(Get(o.Get(), s.name), s.readBack) << plat::ToUtf8(s.name);
        EXPECT_EQ(c.MacroCodeOverride(s.text), s.expected) << plat::ToUtf8(s.name);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IrDAControlTest, ThePortWidthShapesTheUnconnectedBits) {
    struct Case {
        const char* bits;
        const wchar_t* expected;
        bool message;
    };
    // 0 and 12 are not port widths the control knows: it reports this once for the whole text, not
    // once per placeholder, and goes on with the values of 8-bit ports.
    for (const Case& k :
         {Case{"8", L"-1|0|-1|0", false}, Case{"16", L"-9|0|-9|0", false}, Case{"32", L"-9|0|-9|0", false},
          Case{"0", L"-1|0|-1|0", true}, Case{"12", L"-1|0|-1|0", true}}) {
        // Cleared before the control is placed, so a message raised while the chip is set counts
        // as well.
        boxes.clear();
        plat::ComPtr<IUnknown> o = Placed(k.bits);
        IQuorvaneComponentV5Ptr c(o.Get());
        EXPECT_EQ(c.MacroCodeOverride(L"%c|%d|%e|%f"), k.expected) << k.bits;
        EXPECT_EQ(boxes, k.message ? std::vector<std::wstring>{L"Internal error: PORT_WIDTH is set wrong. Please "
                                                               L"report this problem to technical support."}
                                   : std::vector<std::wstring>{})
            << k.bits;
        // The code file is the same on an industrial controller.
        EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_IrDA.c"));
    }
    // 16-bit ports: the host's second port is the high byte of the first wide one, letter and
    // bit mapped alike.
    plat::ComPtr<IUnknown> o = Placed("16");
    IQuorvaneComponentV5Ptr c(o.Get());
    // Set first, so that pin 0 is offered when it is connected.
    Put(o.Get(), L"FCHardware", -1);
    c.PutPort(0, 1);
    c.PutBit(0, 3);
    // Port 1 is the high half of the wide port a, so bit 3 becomes 3 + 8 = 11.
    EXPECT_EQ(c.MacroCodeOverride(L"%h|%i"), L"11|a");
}

// The values set here differ from a new control's defaults, so a setting lost on the way through
// the bag would show.
TEST_F(IrDAControlTest, TheBagKeepsTheSettings) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"FCHardware", -1);
    c.PutPort(0, 1);
    c.PutBit(0, 3);
    Put(o.Get(), L"BAUD_RATE", 3);
    Put(o.Get(), L"ChipSelect", 1);
    Put(o.Get(), L"CharMode", 0);
    Put(o.Get(), L"ShowSim", 0);
    Put(o.Get(), L"CTS", 6);
    // CharMode is already 0, so this queues the one byte 65. It is there before the save, which
    // gives the empty lists after the load their meaning.
    Queue(o.Get(), L"65");
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    // Names and order are both fixed. Four port and bit pairs are written although the control
    // offers at most two pins.
    EXPECT_EQ(log.keys,
              (std::vector<std::wstring>{L"Port0",   L"Bit0",       L"Port1",     L"Bit1",       L"Port2",
                                         L"Bit2",    L"Port3",      L"Bit3",      L"PORT_RTS",   L"PORT_CTS",
                                         L"RTS",     L"CTS",        L"BAUD_RATE", L"FCHardware", L"RS_DEBUG",
                                         L"RS_ECHO", L"ChipSelect", L"CharMode",  L"ShowHex",    L"ShowSim"}));
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.PinCount(), 2);
    EXPECT_EQ(l.GetPort(0), 1);
    EXPECT_EQ(l.GetBit(0), 3);
    // An unconnected pin has to come back as -1; 0 would be port a.
    EXPECT_EQ(l.GetPort(1), -1);
    // RS_ECHO is stored as 0 and has to stay 0: were it taken for a missing key, it would load as
    // -1, as below.
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, LONG>>{
             {L"BAUD_RATE", 3}, {L"ChipSelect", 1}, {L"CharMode", 0}, {L"ShowSim", 0}, {L"CTS", 6}, {L"RS_ECHO", 0}})
        EXPECT_EQ(Get(loaded.Get(), name), value) << plat::ToUtf8(name);
    // The console's lists are not kept.
    EXPECT_EQ(Lists(loaded.Get()), (std::vector<std::wstring>{L"", L"", L""}));

    // A bag without the three flags: all three set, the two pins offered.
    plat::ComPtr<IUnknown> empty = Create();
    // The defaults of a load are not those of a new control: for these three flags a missing key
    // means -1, where a control just placed has 0.
    Control(empty.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    for (const wchar_t* name : {L"FCHardware", L"RS_DEBUG", L"RS_ECHO"}) EXPECT_EQ(Get(empty.Get(), name), -1);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(empty.Get()).PinCount(), 2);
    EXPECT_EQ(Get(empty.Get(), L"ShowSim"), -1);
    EXPECT_EQ(Get(empty.Get(), L"CTS"), 4);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IrDAControlTest, SendingWritesTheSentListAndWithEchoTheReceivedList) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    EXPECT_EQ(c.SimMacroCall(kIrDASend, {65}).cycles, 2);
    // A new control is in character mode, so byte 65 is drawn as A.
    EXPECT_TRUE(Shows(o.Get(), L"A"));
    Put(o.Get(), L"RS_ECHO", -1);
    c.SimMacroCall(kIrDASend, {66});
    // The echo applies from the next send on: 65 was sent before it was set and is missing from
    // the received list, 66 is in both.
    EXPECT_EQ(Lists(o.Get()), (std::vector<std::wstring>{L"65,66", L"66", L""}));
    // The receive is not echoed.
    Queue(o.Get(), L"C");
    EXPECT_EQ(Receive(c), 67);
    EXPECT_EQ(Lists(o.Get()), (std::vector<std::wstring>{L"65,66", L"66,67", L""}));
    // The cycles are set, whatever the host passed; the result is left alone.
    plat::ComVariant block = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray({7}));
    plat::ComVariant affected;
    LONG result = 99, cycles = 40;
    // Called on the interface itself, because result and cycles have to hold known values
    // beforehand: 40 must become 2 and 99 must remain.
    ASSERT_EQ(c.Get()->SimMacroCall(kIrDASend, block, &result, &affected, &cycles), S_OK);
    EXPECT_EQ(cycles, 2);
    EXPECT_EQ(result, 99);
    Click(o.Get(), kClearSend);
    Click(o.Get(), kClearReceive);
    EXPECT_EQ(Lists(o.Get()), (std::vector<std::wstring>{L"", L"", L""}));
    c.StopSimulation();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IrDAControlTest, ReceivingTakesTheQueue) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    // An empty queue: 255, and 255 in the received list.
    EXPECT_EQ(Receive(c), 255);
    EXPECT_EQ(Lists(o.Get())[1], L"255");
    Click(o.Get(), kClearReceive);
    // Escapes in character mode.
    struct Escape {
        const wchar_t* typed;
        std::vector<LONG> got;
    };
    // An unknown escape gives the backslash and uses up the letter after it, so \qz is received as
    // 92 and z. \x without digits gives 0.
    for (const Escape& e : {Escape{L"\\n", {10}}, Escape{L"\\r", {13}}, Escape{L"\\t", {9}}, Escape{L"\\\\", {92}},
                            Escape{L"\\x41", {65}}, Escape{L"\\qz", {92, 'z'}}, Escape{L"\\x", {0}}}) {
        Queue(o.Get(), e.typed);
        std::vector<LONG> got;
        // Takes exactly as many bytes as are expected; the empty queue checked afterwards shows
        // that the text gave no more.
        for (size_t i = 0; i < e.got.size(); ++i) got.push_back(Receive(c));
        EXPECT_EQ(got, e.got) << plat::ToUtf8(e.typed);
        EXPECT_EQ(Lists(o.Get())[2], L"") << plat::ToUtf8(e.typed);
    }
    // No escapes in byte mode; items kept as typed, received rounded half to even.
    Click(o.Get(), kClearReceive);
    Put(o.Get(), L"CharMode", 0);
    Queue(o.Get(), L"92,110,255.4,2.5");
    EXPECT_EQ(Lists(o.Get())[2], L"92,110,255.4,2.5");
    // The oldest item comes first. 255.4 is received as 255, and 2.5 as 2, the even neighbour.
    for (LONG expected : {92, 110, 255, 2}) EXPECT_EQ(Receive(c), expected);
    // The received list takes over the item's text, not the rounded result.
    EXPECT_EQ(Lists(o.Get())[1], L"92,110,255.4,2.5");
    EXPECT_TRUE(boxes.empty());
    c.StopSimulation();
}

TEST_F(IrDAControlTest, ByteEntriesOutsideAByteAreRefused) {
    plat::ComPtr<IUnknown> o = Placed();
    Put(o.Get(), L"CharMode", 0);
    const std::wstring notNumber =
        L"Invalid input. One or more numbers are invalid. Please input single byte values 0 to 255 only.";
    const std::wstring outside = L"Invalid input. Please input single byte values 0 to 255 only.";
    struct Case {
        const wchar_t* typed;
        const wchar_t* queued;
        std::vector<std::wstring> messages;
    };
    // The range is checked on the rounded value: 255.4 becomes 255 and passes, 255.5 becomes 256
    // and is refused. A refused item does not stop the others: of 1,300,x,2 the items 1 and 2 are
    // queued, and the messages come in the order of the items. The empty item in 10,,20 counts as
    // not a number.
    for (const Case& k : {Case{L"255.4", L"255.4", {}}, Case{L"255.5", L"", {outside}}, Case{L"-1", L"", {outside}},
                          Case{L"100000", L"", {outside}}, Case{L"abc", L"", {notNumber}},
                          Case{L"10,,20", L"10,20", {notNumber}}, Case{L"1,300,x,2", L"1,2", {outside, notNumber}}}) {
        boxes.clear();
        // One control serves all cases, and an answer is added to what is queued, so the queue has
        // to be emptied first.
        Click(o.Get(), kClearQueue);
        Queue(o.Get(), k.typed);
        EXPECT_EQ(Lists(o.Get())[2], k.queued) << plat::ToUtf8(k.typed);
        EXPECT_EQ(boxes, k.messages) << plat::ToUtf8(k.typed);
    }
}

TEST_F(IrDAControlTest, TheRestOfTheSimulationIsInert) {
    // Before the host's version: the table is not loaded.
    plat::ComPtr<IUnknown> early = Create();
    IQuorvaneComponentV5Ptr e(early.Get());
    // Whether a macro gives a value is answered without the table's check.
    EXPECT_FALSE(e.MacroIsFunction(kIrDAReceive));
    EXPECT_TRUE(boxes.empty());
    e.SimMacroCall(kIrDASend, {65});
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error: <MacroArray> has not been initialised"}));
    // The call stops at the missing table, so the byte does not reach the sent list.
    EXPECT_EQ(Lists(early.Get())[0], L"");

    boxes.clear();
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_TRUE(c.MacroIsFunction(kIrDAReceive));
    EXPECT_FALSE(c.MacroIsFunction(kIrDASend));
    EXPECT_FALSE(c.MacroIsFunction(2));
    // Queued before the run starts: the last check of the lists shows that starting keeps the
    // queue.
    Queue(o.Get(), L"A");
    c.StartSimulation();
    // Ids outside the table are ignored without a message.
    for (LONG id : {2, 7, -1}) c.SimMacroCall(id, {65});
    EXPECT_TRUE(boxes.empty());
    // The second call form is refused for the two valid ids as well, with one message for each
    // call.
    for (LONG id : {0, 1, 2}) c.SimMacroCall2(id, {65});
    EXPECT_EQ(boxes, std::vector<std::wstring>(3, L"Error in <SimMacroCall2>"));
    EXPECT_EQ(Lists(o.Get()), (std::vector<std::wstring>{L"", L"", L"65"}));
    // One false flag, with or without the flow-control pins.
    Put(o.Get(), L"FCHardware", -1);
    // The length of the array does not follow the pins: two are offered here and it still has one
    // element. Type and count are asserted before the element is read from the raw data.
    const plat::ComVariant pins = c.SimReadPins();
    ASSERT_TRUE(pins.IsArrayOf(VT_BOOL));
    ASSERT_EQ(plat::SafeArrayCount(pins.parray), 1u);
    EXPECT_EQ(static_cast<const VARIANT_BOOL*>(pins.parray->pvData)[0], VARIANT_FALSE);
    EXPECT_FALSE(Redraw(c));
    c.StopSimulation();
}

TEST_F(IrDAControlTest, ShowSimZeroHidesTheConsoleDuringARun) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Queue(o.Get(), L"A");
    Put(o.Get(), L"ShowSim", 0);
    // ShowSim counts only during a run; outside one the console is drawn whatever its value.
    EXPECT_TRUE(Shows(o.Get(), L"A"));
    c.StartSimulation();
    EXPECT_TRUE(Drawn(o.Get()).empty());
    // Takes effect at the next draw, without restarting the run.
    Put(o.Get(), L"ShowSim", -1);
    EXPECT_TRUE(Shows(o.Get(), L"IrDA"));
    Put(o.Get(), L"ShowSim", 0);
    EXPECT_TRUE(Drawn(o.Get()).empty());
    c.StopSimulation();
    // The queue's A is back after the stop: hiding the console did not empty it.
    EXPECT_TRUE(Shows(o.Get(), L"A"));
}

// The same calls in the simulation and on the chip's UART: the bytes sent are the sent list,
// and the bytes received from the same bytes arriving are the results, 255 when none is left.
TEST_F(IrDAControlTest, TheChipSendsAndReceivesAsTheSimulationDoes) {
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"));
    SetInstance(c, 1);
    // Includes 0 and two values above 127, which handling as text or as signed characters would
    // alter.
    const std::vector<BYTE> sends = {72, 0x80, 0, 255};
    const std::string arriving = "o!~";
    c.StartSimulation();
    for (BYTE b : sends) c.SimMacroCall(kIrDASend, {b});
    for (char ch : arriving) Queue(o.Get(), std::wstring(1, static_cast<wchar_t>(ch)));
    std::vector<LONG> received;
    // One call more than there are bytes, so the last one meets an empty queue.
    for (size_t i = 0; i <= arriving.size(); ++i) received.push_back(Receive(c));
    const std::wstring sentList = Lists(o.Get())[0];
    c.StopSimulation();
    // The simulation's own results are checked first, so the chip is not compared with a wrong
    // model.
    ASSERT_EQ(sentList, L"72,128,0,255");
    ASSERT_EQ(received.back(), 255);

    controlcode::ChipRun run;
    // One element for each received result, three bytes and the final 255. A change of arriving
    // also needs a change here, in the loop limit below and in the index of the last call.
    // Volatile keeps the stores, since the program itself never reads them.
    run.Declare("volatile KT_UINT8 got[4];\n");
    run.AddComponent(c, L"IR1");
    // The initialisation code contains placeholders and has to be expanded before it can be
    // compiled.
    std::string body = plat::ToUtf8(c.MacroCodeOverride(c.InitialisationCode()));
    for (BYTE b : sends) body += "\tQVD_IR1_SendIrDAChar(" + std::to_string(b) + ");\n";
    body += "\t{ KT_UINT8 i; for (i = 0; i < 3; i++) got[i] = QVD_IR1_ReceiveIrDAChar(100); }\n";
    body += "\tgot[3] = QVD_IR1_ReceiveIrDAChar(1);\n";
    run.Main(body);
    run.UartSend(arriving, run.Cycles(8000));
    ASSERT_TRUE(run.Run()) << run.Log();
    std::wstring chipSent;
    // Written as decimal numbers with commas, the form in which Lists gives the sent list, so the
    // two can be compared directly.
    for (const controlcode::UartByte& b : run.UartSent())
        chipSent += (chipSent.empty() ? L"" : L",") + std::to_wstring(b.value);
    EXPECT_EQ(chipSent, sentList);
    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(static_cast<LONG>(run.Unsigned("got", 1, i)), received[i]) << i;
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
