// The RS232 control through its interfaces: its placeholders from the settings, the pins and
// the target; the UART choice and the device file's UART count; its bag; the simulated macros
// on the console (read back from what the face draws) and its network node, alone and two
// controls talking to each other.
#include <algorithm>
#include <utility>

#include "controls/framework/VNodeMessage.h"
#include "controls/rs232/RS232Texts.h"
#include "platform/com/Dispatch.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/text/Text.h"
#include "support/TestLog.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

constexpr LONG kSendChar = 0, kSendString = 1, kReceiveChar = 2, kReceiveString = 3;

class RS232ControlTest : public controltest::ControlFixture {
protected:
    RS232ControlTest() : ControlFixture(L"QV5_AVR_RS232.so", rs232::kClsidRS232) {}

    // A control on a chip with that many UARTs (a device file of its own), given instance 3.
    plat::ComPtr<IUnknown> Placed(int uarts = 1, bool dorn = false) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(
            c, DeviceFile(dir, dorn ? "dorn.qvd" : "chip" + std::to_string(uarts) + ".qvd",
                          {{"PortBits", "8"}, {"UARTCount", std::to_string(uarts)}, {"DORNSystem", dorn ? "1" : "0"}}));
        SetInstance(c, 3);
        return o;
    }
    static void Put(IUnknown* o, const wchar_t* name, LONG value) {
        vb::PutLongProperty(Dispatch(o).Get(), name, value);
    }
    static LONG Get(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }

    // The texts the face draws, in drawing order.
    static std::vector<std::wstring> Drawn(IUnknown* o) {
        plat::RecordingDC dc(400, 400);
        EXPECT_EQ(View(o)->Draw(&dc, 0, 0), S_OK);
        std::vector<std::wstring> texts;
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText" && !call.text.empty()) texts.push_back(call.text);
        return texts;
    }
    static bool Shows(IUnknown* o, const std::wstring& text) {
        const std::vector<std::wstring> texts = Drawn(o);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    static void Click(IUnknown* o, LONG x, LONG y) {
        EXPECT_EQ(View(o)->OnMouse(QV_WM_LBUTTONDOWN, x, y, QV_MK_LBUTTON), S_OK);
    }
    // The buttons' middles, in pixels.
    static constexpr POINT kClearSend{230, 85}, kClearReceive{230, 172}, kAddQueue{230, 228}, kClearQueue{230, 265};

    static std::vector<BYTE> Arguments(std::initializer_list<BYTE> bytes) { return std::vector<BYTE>(bytes); }
    static std::vector<BYTE> StringArgument(const std::string& text) {
        std::vector<BYTE> block(128, 0);
        std::copy(text.begin(), text.end(), block.begin());
        return block;
    }
    static std::vector<BYTE> Fetch(IQuorvaneComponentV5Ptr& c) {
        const plat::ComVariant v = c.GeneralMethod(0, plat::ComVariant());
        std::vector<BYTE> bytes;
        if (v.IsArrayOf(VT_UI1)) plat::ReadByteArray(v.parray, bytes);
        return bytes;
    }
    // The queue filled through the face's add button, answered with text.
    void Queue(IUnknown* o, const std::wstring& answer) {
        ControlInputSink before =
            SetControlInputSink([&](const std::wstring&, const std::wstring&, const std::wstring&) {
                return std::optional<std::wstring>(answer);
            });
        Click(o, kAddQueue.x, kAddQueue.y);
        SetControlInputSink(before);
    }

    qvtest::TempDir dir;
};

TEST_F(RS232ControlTest, ANewControlOffersNoPinsAndTheHardwareUart) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_FALSE(c.ConnectedOK());
    EXPECT_EQ(c.MacroNames().size(), 4u);
    EXPECT_EQ(c.MacroNames()[3], L"ReceiveRS232String|ReceiveRS232String|KT_STRING");
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%c|%d|%e|%f|%g|%h|%i|%j|%k|%l|%m|%n|%o|%x|%y|%A|%l"),
              L"RS232_3|1|0|a|0|a|0|4|c|0|c|9600|8|0|0|dummy|dummy|%A|9600");
    EXPECT_EQ(c.VNodeCount(), 1);
    EXPECT_EQ(c.VNodeProtocol(0), 6);
    EXPECT_EQ(c.VNodeName(0), L"RS232");
    EXPECT_EQ(Get(o.Get(), L"UART_COUNT"), 1);
    EXPECT_EQ(Get(o.Get(), L"CharMode"), -1);
    EXPECT_EQ(Get(o.Get(), L"SHOW_SIM"), 1);
    EXPECT_EQ(Get(o.Get(), L"PORT_RX"), -1);
    EXPECT_EQ(Get(o.Get(), L"TX"), 1);
    EXPECT_EQ(Get(o.Get(), L"SWBAUD_LOOPS"), 0);
    EXPECT_EQ(Get(o.Get(), L"ClockSpeed"), 16000000);
    const SIZE size = Extent(o.Get());
    EXPECT_EQ(size.cx, 250);
    EXPECT_EQ(size.cy, 285);
    EXPECT_TRUE(Shows(o.Get(), L"Characters sent"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RS232ControlTest, PlaceholdersFollowTheSettingsAndThePins) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"UART_SELECT", 0);
    ASSERT_EQ(c.PinCount(), 2);
    EXPECT_EQ(c.PinName(0), L"Rx");
    EXPECT_EQ(c.PinName(1), L"Tx");
    c.PutPort(0, 1);
    c.PutBit(0, 3);
    c.PutPort(1, 1);
    c.PutBit(1, 4);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.MacroCodeOverride(L"%b %e %f %c %d"), L"0 3 b 4 b");
    // The same selection again keeps the pins; another drops them.
    Put(o.Get(), L"UART_SELECT", 0);
    EXPECT_EQ(c.GetPort(0), 1);
    struct Case {
        const wchar_t* name;
        LONG value;
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"DATA_BITS", 1, L"%m", L"9"},
        {L"DATA_BITS", 2, L"%m", L"7"},
        {L"DATA_BITS", 0, L"%m", L"8"},
        {L"RTS", 5, L"%j", L"5"},
        {L"PORT_RTS", 3, L"%k", L"d"},
        {L"FCHardware", 7, L"%g", L"1"},
        {L"RS_ECHO", 1, L"%o", L"1"},
        {L"RET_TYPE", 1, L"%n", L"1"},
        {L"BAUD_RATE", 115200, L"%l", L"115200"},
        {L"UART_SELECT", 2, L"%b %c %f", L"2 0 a"},
    };
    for (const Case& k : cases) {
        Put(o.Get(), k.name, k.value);
        EXPECT_EQ(c.MacroCodeOverride(k.text), k.expected) << plat::ToUtf8(k.name);
    }
    EXPECT_EQ(Get(o.Get(), L"FCHardware"), -1);
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_EQ(c.GetPort(0), -1);
}

TEST_F(RS232ControlTest, TheDeviceFileChoosesTheUart) {
    // No hardware UART: the software UART with two unconnected pins.
    plat::ComPtr<IUnknown> none = Placed(0);
    IQuorvaneComponentV5Ptr n(none.Get());
    EXPECT_EQ(Get(none.Get(), L"UART_SELECT"), 0);
    EXPECT_EQ(n.PinCount(), 2);
    EXPECT_EQ(n.GetPort(0), -1);
    // One or two leave the choice alone.
    for (int uarts : {1, 2}) {
        plat::ComPtr<IUnknown> o = Placed(uarts);
        EXPECT_EQ(Get(o.Get(), L"UART_SELECT"), 1);
        EXPECT_EQ(Get(o.Get(), L"UART_COUNT"), uarts);
        EXPECT_EQ(IQuorvaneComponentV5Ptr(o.Get()).PinCount(), 0);
    }
    // An industrial controller: its own code file, one UART pin, two UARTs.
    plat::ComPtr<IUnknown> d = Placed(0, true);
    IQuorvaneComponentV5Ptr c(d.Get());
    EXPECT_EQ(c.PinCount(), 1);
    EXPECT_EQ(c.PinName(0), L"UART");
    EXPECT_EQ(c.MultipleAllowed(), 1);
    EXPECT_EQ(Get(d.Get(), L"UART_COUNT"), 2);
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_RS232_MS.c"));
    EXPECT_EQ(c.MacroCodeOverride(L"%x"), L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n");
    c.PutPort(0, 2);
    EXPECT_EQ(c.MacroCodeOverride(L"%x %y"), L"0 2");
}

TEST_F(RS232ControlTest, TheBagKeepsTheSettingsAndBothPinEntries) {
    // Software UART with its pins.
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"UART_SELECT", 0);
    c.PutPort(0, 1);
    c.PutBit(0, 3);
    c.PutPort(1, 2);
    c.PutBit(1, 5);
    Put(o.Get(), L"BAUD_RATE", 57600);
    Put(o.Get(), L"CharMode", 0);
    Put(o.Get(), L"PARITY_SELECT", 3);
    Put(o.Get(), L"Spbrg", 11);
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    EXPECT_EQ(log.keys,
              (std::vector<std::wstring>{
                  L"Port0",        L"Bit0",        L"Port1",         L"Bit1",           L"PORT_RTS",  L"PORT_CTS",
                  L"RTS",          L"CTS",         L"PORT_RX",       L"PORT_TX",        L"RX",        L"TX",
                  L"DATA_BITS",    L"UART_SELECT", L"PARITY_SELECT", L"TIMEOUT_SELECT", L"BAUD_RATE", L"FCHardware",
                  L"RS_DEBUG",     L"RS_ECHO",     L"CharMode",      L"ShowHex",        L"SHOW_SIM",  L"RET_TYPE",
                  L"SWBAUD_LOOPS", L"ClockSpeed",  L"Spbrg",         L"Txsta"}));
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    EXPECT_EQ(l.PinCount(), 2);
    EXPECT_EQ(l.GetPort(0), 1);
    EXPECT_EQ(l.GetBit(1), 5);
    EXPECT_EQ(Get(loaded.Get(), L"PORT_RX"), 1);
    EXPECT_EQ(Get(loaded.Get(), L"TX"), 5);
    EXPECT_EQ(Get(loaded.Get(), L"BAUD_RATE"), 57600);
    EXPECT_EQ(Get(loaded.Get(), L"CharMode"), 0);
    EXPECT_EQ(Get(loaded.Get(), L"PARITY_SELECT"), 3);
    EXPECT_EQ(Get(loaded.Get(), L"Spbrg"), 11);
    // Reading a bag leaves the host's clock alone.
    EXPECT_EQ(Get(loaded.Get(), L"ClockSpeed"), 0);

    // Settings saved for an industrial controller: UART_SELECT 0 or 2 written as 16 or 18, read
    // back as 0 or 2 with one pin, and both pin entries made so that the next save walks them.
    for (const LONG uart : {0, 2}) {
        SCOPED_TRACE(uart);
        plat::ComPtr<IUnknown> d = Placed(0, true);
        Put(d.Get(), L"UART_SELECT", uart);
        IQuorvaneComponentV5Ptr(d.Get()).PutPort(0, 4);
        plat::ComPtr<plat::PropertyBag> dornBag = plat::PropertyBag::Create();
        Control(d.Get())->SaveToBag(dornBag.Get());
        EXPECT_EQ(framework::ReadBagLong(dornBag.Get(), L"UART_SELECT", 0), 16 + uart);
        plat::ComPtr<IUnknown> early = Create();
        Control(early.Get())->LoadFromBag(dornBag.Get());
        IQuorvaneComponentV5Ptr e(early.Get());
        EXPECT_EQ(Get(early.Get(), L"UART_SELECT"), uart);
        EXPECT_EQ(e.PinCount(), 1);
        EXPECT_EQ(e.GetPort(0), 4);
        EXPECT_EQ(e.GetPort(1), -1);
        plat::ComPtr<plat::PropertyBag> again = plat::PropertyBag::Create();
        Control(early.Get())->SaveToBag(again.Get());
        EXPECT_EQ(framework::ReadBagLong(again.Get(), L"Port0", 0), 4);
    }

    // A bag without the flags and the loop count: the flags set, the loops 120.
    plat::ComPtr<IUnknown> empty = Create();
    Control(empty.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    for (const wchar_t* name : {L"FCHardware", L"RS_DEBUG", L"RS_ECHO"}) EXPECT_EQ(Get(empty.Get(), name), -1);
    controltest::KeyLog emptyLog;
    plat::ComPtr<plat::PropertyBag> emptyBag = plat::PropertyBag::Create();
    Control(empty.Get())->SaveToBag(emptyBag.Get());
    EXPECT_EQ(framework::ReadBagLong(emptyBag.Get(), L"SWBAUD_LOOPS", 0), 120);
    EXPECT_EQ(framework::ReadBagLong(emptyBag.Get(), L"Spbrg", 0), 32);
}

TEST_F(RS232ControlTest, SendingWritesTheSentListAndOneMessage) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    const auto sent = c.SimMacroCall(kSendChar, Arguments({0, 65}));
    EXPECT_EQ(sent.cycles, 2);
    EXPECT_EQ(Fetch(c), (std::vector<BYTE>{15, 0, 15, 0, 5, 0, 65, 6, 1, 0, 128, 37, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Fetch(c), (std::vector<BYTE>{0, 0}));
    // A string up to its first 0.
    std::vector<BYTE> hi = StringArgument("Hi");
    hi[5] = 'x';
    c.SimMacroCall(kSendString, hi);
    const std::optional<VNodeMessage> message = UnwrapFetchedMessage(Fetch(c));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Payload(), (std::vector<BYTE>{72, 105}));
    EXPECT_TRUE(Shows(o.Get(), L"AHi"));
    Put(o.Get(), L"CharMode", 0);
    EXPECT_TRUE(Shows(o.Get(), L"65,72,105"));
    EXPECT_TRUE(Shows(o.Get(), L"Bytes sent"));
    // The clear button empties the list.
    Click(o.Get(), kClearSend.x, kClearSend.y);
    EXPECT_FALSE(Shows(o.Get(), L"65,72,105"));
    c.StopSimulation();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RS232ControlTest, ReceivingTakesTheQueue) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    // An empty queue gives 255 and changes nothing.
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 10})).result, 255);
    Queue(o.Get(), L"AB");
    EXPECT_TRUE(Shows(o.Get(), L"AB"));
    Put(o.Get(), L"RS_ECHO", 1);
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 10})).result, 65);
    Put(o.Get(), L"CharMode", 0);
    std::vector<std::wstring> texts = Drawn(o.Get());
    // Sent (the echo), received and the queue, in the face's order.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::wstring>(texts.end() - 3, texts.end()),
              (std::vector<std::wstring>{L"65", L"65", L"66"}));
    Click(o.Get(), kClearQueue.x, kClearQueue.y);
    Click(o.Get(), kClearReceive.x, kClearReceive.y);
    Put(o.Get(), L"RS_ECHO", 0);
    // A string of 5 from 72,105: H, i and the character 255, the queue empty afterwards.
    Queue(o.Get(), L"72,105");
    EXPECT_EQ(plat::FromBstr(c.SimMacroCall2(kReceiveString, Arguments({0, 5, 0, 0})).value.bstrVal), L"Hi\u00ff");
    Queue(o.Get(), L"72,105");
    EXPECT_EQ(plat::FromBstr(c.SimMacroCall2(kReceiveString, Arguments({0, 1, 0, 0})).value.bstrVal), L"H");
    // Escapes decode in character mode only.
    Click(o.Get(), kClearQueue.x, kClearQueue.y);
    Put(o.Get(), L"CharMode", -1);
    Queue(o.Get(), L"\\x41\\n");
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 65);
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 10);
    // SimReadPins: one false flag with the hardware UART.
    const plat::ComVariant pins = c.SimReadPins();
    ASSERT_TRUE(pins.IsArrayOf(VT_BOOL));
    ASSERT_EQ(plat::SafeArrayCount(pins.parray), 1u);
    EXPECT_EQ(static_cast<const VARIANT_BOOL*>(pins.parray->pvData)[0], VARIANT_FALSE);
    c.StopSimulation();
}

TEST_F(RS232ControlTest, ShowSimZeroHidesTheConsoleDuringARun) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Queue(o.Get(), L"A");
    Put(o.Get(), L"SHOW_SIM", 0);
    EXPECT_TRUE(Shows(o.Get(), L"A"));
    c.StartSimulation();
    EXPECT_TRUE(Drawn(o.Get()).empty());
    c.StopSimulation();
    EXPECT_TRUE(Shows(o.Get(), L"A"));
}

TEST_F(RS232ControlTest, MessagesFromTheNetworkFillTheQueue) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    const std::vector<BYTE> a = VNodeMessage::MakeSerial({65}, 9600, 0).Bytes();
    c.VNodeMsgWrite(0, a);
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 65);
    // Another protocol, another rate: told once in the run, nothing queued.
    std::vector<BYTE> other = a;
    other[5] = 2;
    std::vector<BYTE> fast = a;
    fast[8] = 0;
    fast[9] = 75;
    for (int i = 0; i < 3; ++i) {
        c.VNodeMsgWrite(0, other);
        c.VNodeMsgWrite(0, fast);
    }
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Non-RS232 message received", L"RS232 Baudrate error 19200 : 9600"}));
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 255);
    // Short or inconsistent messages are dropped silently.
    c.VNodeMsgWrite(0, std::vector<BYTE>(a.begin(), a.begin() + 10));
    std::vector<BYTE> wrong = a;
    wrong[2] = 7;
    c.VNodeMsgWrite(0, wrong);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 255);
    // A new run tells again.
    c.StopSimulation();
    c.StartSimulation();
    c.VNodeMsgWrite(0, fast);
    EXPECT_EQ(boxes.size(), 3u);
    c.StopSimulation();
}

// A message's rate takes all three of its bytes: each rate is queued at its own rate only.
TEST_F(RS232ControlTest, AMessageIsQueuedAtItsOwnRateOnly) {
    for (const LONG rate : {LONG{300}, LONG{9600}, LONG{65536}, LONG{115200}, LONG{230400}}) {
        SCOPED_TRACE(rate);
        plat::ComPtr<IUnknown> o = Placed();
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"BAUD_RATE", rate);
        c.StartSimulation();
        c.VNodeMsgWrite(0, VNodeMessage::MakeSerial({66}, rate, 0).Bytes());
        EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 66);
        // The same low bytes with another third byte are another rate.
        c.VNodeMsgWrite(0, VNodeMessage::MakeSerial({67}, rate ^ 0x020000, 0).Bytes());
        EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 255);
        c.StopSimulation();
        boxes.clear();
    }
}

// Bytes from the net that the program does not take fill a receive buffer of 4096 bytes: the
// oldest go, with one log line until the program takes from it again.
TEST_F(RS232ControlTest, BytesFromTheNetKeepTheNewestOfAReceiveBuffer) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    // Byte mode: a backslash is no escape.
    Put(o.Get(), L"CharMode", 0);
    c.StartSimulation();
    KT_ATE::ClearUnwrittenLog();
    const auto lines = [] {
        const std::wstring log = KT_ATE::GetUnwrittenLog();
        size_t n = 0;
        for (size_t at = log.find(L"receive buffer"); at != std::wstring::npos;
             at = log.find(L"receive buffer", at + 1))
            ++n;
        return n;
    };
    // Byte i of the stream is i % 251.
    size_t sent = 0;
    const auto flood = [&](int messages) {
        for (int m = 0; m < messages; ++m) {
            std::vector<BYTE> bytes(200);
            for (BYTE& b : bytes) b = static_cast<BYTE>(sent++ % 251);
            c.VNodeMsgWrite(0, VNodeMessage::MakeSerial(bytes, 9600, 0).Bytes());
        }
    };
    flood(30);
    EXPECT_EQ(lines(), 1u) << plat::ToUtf8(KT_ATE::GetUnwrittenLog());
    EXPECT_NE(KT_ATE::GetUnwrittenLog().find(L"the receive buffer of 4096 bytes is full; the oldest bytes are dropped"),
              std::wstring::npos);
    // The first byte taken is the oldest of the newest 4096.
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, static_cast<LONG>((sent - 4096) % 251));
    // Taken from, the next overrun is told again.
    flood(1);
    EXPECT_EQ(lines(), 2u);
    // Bytes are 0 to 250: 255 tells the queue is empty.
    size_t left = 0;
    while (c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result != 255 && left < 5000) ++left;
    EXPECT_EQ(left, 4096u);
    c.StopSimulation();
    EXPECT_TRUE(boxes.empty());
}

// A send longer than one message holds goes out in messages of 241 characters, one a fetch;
// a long queue typed in is drawn and received whole.
TEST_F(RS232ControlTest, LongTextsAreSplitAndKept) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    std::vector<BYTE> block(300);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>('a' + i % 26);
    c.SimMacroCall(kSendString, block);
    std::vector<BYTE> got;
    for (const size_t expected : {241u, 59u}) {
        const std::optional<VNodeMessage> m = UnwrapFetchedMessage(Fetch(c));
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->AcceptsSerial(9600));
        const std::vector<BYTE> payload = m->Payload();
        EXPECT_EQ(payload.size(), expected);
        got.insert(got.end(), payload.begin(), payload.end());
    }
    EXPECT_EQ(got, block);
    EXPECT_EQ(Fetch(c), (std::vector<BYTE>{0, 0}));

    std::wstring text;
    // Printable characters but the backslash, which starts an escape.
    for (int i = 0; i < 10000; ++i) text += static_cast<wchar_t>(i % 95 + 32 == 92 ? 47 : i % 95 + 32);
    text += L"\\t\\x";
    Queue(o.Get(), text);
    EXPECT_FALSE(Drawn(o.Get()).empty());
    std::wstring received;
    for (int i = 0; i < 10000; ++i)
        received += static_cast<wchar_t>(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result);
    EXPECT_EQ(received, text.substr(0, 10000));
    // The escapes at the end: a tab, then \x without digits gives 0; then the queue is empty.
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 9);
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 0);
    EXPECT_EQ(c.SimMacroCall(kReceiveChar, Arguments({0, 0})).result, 255);
    c.StopSimulation();
    EXPECT_TRUE(boxes.empty());
}

// Two controls in one process: what one sends, fetched, is what the other receives.
TEST_F(RS232ControlTest, TwoControlsTalk) {
    plat::ComPtr<IUnknown> a = Placed(), b = Placed();
    IQuorvaneComponentV5Ptr ca(a.Get()), cb(b.Get());
    ca.StartSimulation();
    cb.StartSimulation();
    ca.SimMacroCall(kSendString, StringArgument("Hello"));
    const std::optional<VNodeMessage> m = UnwrapFetchedMessage(Fetch(ca));
    ASSERT_TRUE(m);
    cb.VNodeMsgWrite(0, m->Bytes());
    EXPECT_EQ(plat::FromBstr(cb.SimMacroCall2(kReceiveString, Arguments({0, 5, 0, 0})).value.bstrVal), L"Hello");
    EXPECT_TRUE(boxes.empty());
}

// The console's conversions answer by name: MyHex of a Long, MyHexToInt of a text ("FFFF" is
// -1; no hexadecimal number gives 255).
TEST_F(RS232ControlTest, TheConsolesHexMethodsAnswerByName) {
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

}  // namespace

namespace {

// The stored type of a key of a bag (VT_EMPTY when it has none).
VARTYPE StoredType(plat::PropertyBag* bag, const wchar_t* key) {
    plat::ComVariant v;
    plat::ComBstr name(key);
    return SUCCEEDED(bag->Read(name.Get(), &v, nullptr)) ? v.vt : VARTYPE(VT_EMPTY);
}

// Pin keys only for the pins offered (none on a hardware UART, pin 0 alone on an industrial
// controller), and each value as wide as its property: 16 bits, 32 for the rate, the clock and
// the loop count and the pins; a bag holding the other width is read the same.
TEST_F(RS232ControlTest, TheBagHoldsThePinsOfferedAndEachValueAtItsWidth) {
    struct Case {
        const char* what;
        bool dorn;
        LONG uart;
        std::vector<const wchar_t*> pinKeys;
    };
    for (const Case& k :
         {Case{"hardware UART", false, 1, {}}, Case{"software UART", false, 0, {L"Port0", L"Bit0", L"Port1", L"Bit1"}},
          Case{"industrial controller", true, 2, {L"Port0", L"Bit0"}}}) {
        SCOPED_TRACE(k.what);
        plat::ComPtr<IUnknown> o = Placed(1, k.dorn);
        Put(o.Get(), L"UART_SELECT", k.uart);
        controltest::KeyLog log;
        Control(o.Get())->SaveToBag(&log);
        std::vector<std::wstring> pins;
        for (const std::wstring& key : log.keys)
            if (key.rfind(L"Port", 0) == 0 && key.rfind(L"PORT", 0) != 0)
                pins.push_back(key);
            else if (key.rfind(L"Bit", 0) == 0)
                pins.push_back(key);
        EXPECT_EQ(pins, std::vector<std::wstring>(k.pinKeys.begin(), k.pinKeys.end()));
        EXPECT_EQ(log.keys.at(k.pinKeys.size()), L"PORT_RTS");
    }
    plat::ComPtr<IUnknown> o = Placed(1, false);
    Put(o.Get(), L"UART_SELECT", 0);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    for (const wchar_t* key :
         {L"PORT_RTS", L"CTS", L"TX", L"DATA_BITS", L"UART_SELECT", L"SHOW_SIM", L"Spbrg", L"Txsta"})
        EXPECT_EQ(StoredType(bag.Get(), key), VT_I2) << plat::ToUtf8(key);
    for (const wchar_t* key : {L"BAUD_RATE", L"SWBAUD_LOOPS", L"ClockSpeed", L"Port0", L"Bit1"})
        EXPECT_EQ(StoredType(bag.Get(), key), VT_I4) << plat::ToUtf8(key);
    // The other widths read back.
    plat::ComPtr<plat::PropertyBag> other = plat::PropertyBag::Create();
    plat::ComVariant rate = plat::ComVariant::Short(2400), select = plat::ComVariant::Long(0),
                     bits = plat::ComVariant::Long(2);
    plat::ComBstr rateKey(L"BAUD_RATE"), selectKey(L"UART_SELECT"), bitsKey(L"DATA_BITS");
    ASSERT_EQ(other->Write(rateKey.Get(), &rate), S_OK);
    ASSERT_EQ(other->Write(selectKey.Get(), &select), S_OK);
    ASSERT_EQ(other->Write(bitsKey.Get(), &bits), S_OK);
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(other.Get());
    EXPECT_EQ(Get(loaded.Get(), L"BAUD_RATE"), 2400);
    EXPECT_EQ(Get(loaded.Get(), L"UART_SELECT"), 0);
    EXPECT_EQ(Get(loaded.Get(), L"DATA_BITS"), 2);
}

}  // namespace
