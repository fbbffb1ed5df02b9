// The LIN slave control: its message table read from LinMessage, the protected identifiers and
// #define blocks of the messages in use, the pins' port and bits, its bag, and the blocks of
// every identifier compiled with checks of their values.
#include <unistd.h>

#include <filesystem>

#include "cgen/AvrRun.h"
#include "controls/harness/ControlCode.h"
#include "controls/linslave/LinSlaveTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

const std::wstring kDefault = L"1,1,1,2,2,1,2,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2";
const std::wstring kAll = L"%a|%b|%c|%d|%e|%f|%g|%h|%i|%j|%k|%l|%m|%n|%o|%p|%A|%q";

// The protected identifier worked out bit by bit: the six identifier bits and their two parity bits.
int ParityOf(int id) {
    const auto b = [id](int n) { return (id >> n) & 1; };
    const int p0 = b(0) ^ b(1) ^ b(2) ^ b(4);
    const int p1 = 1 - (b(1) ^ b(3) ^ b(4) ^ b(5));
    return id | p0 << 6 | p1 << 7;
}

class LinSlaveControlTest : public controltest::ControlFixture {
protected:
    LinSlaveControlTest() : ControlFixture(L"QV5_AVR_LinSlave.so", linslave::kClsidLinSlave) {}

    // A slave on the chip's device file, instance 1, its five pins on port index 1 bits 0 to 4.
    plat::ComPtr<IUnknown> Slave(const std::wstring& message = {}) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, 1);
        for (LONG i = 0; i < 5; ++i) {
            c.PutPort(i, 1);
            c.PutBit(i, i);
        }
        if (!message.empty()) vb::PutStringProperty(Dispatch(o.Get()).Get(), L"LinMessage", message);
        return o;
    }
    static std::wstring Message(IUnknown* o) { return vb::GetStringProperty(Dispatch(o).Get(), L"LinMessage"); }
    static std::wstring Code(IUnknown* o, const std::wstring& text) {
        IQuorvaneComponentV5Ptr c(o);
        return c.MacroCodeOverride(text);
    }
};

TEST_F(LinSlaveControlTest, TheDefaultTableGivesTheFirstMessagesBlock) {
    plat::ComPtr<IUnknown> o = Slave();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(Message(o.Get()), kDefault);
    EXPECT_EQ(c.PinCount(), 5);
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_LinSlave.c"));
    EXPECT_EQ(Code(o.Get(), kAll),
              L"LIN_S_1|b|0|1|2|3|4|LINS_MSG_COUNT1|"
              L"//MSG1 = 0x01 (1); P0 = 1; P1 = 1; read; 2 bytes\n"
              L"#define LINS_MSG1_ID    0xC1\n"
              L"#define LINS_MSG1_RX\n"
              L"#define LINS_MSG1_CNT    2\n"
              L"||||||||%A|%q");
    // Unconnected pin 1: the port is "0" and its bit what the port arithmetic gives.
    c.PutPort(0, -1);
    c.PutBit(0, -1);
    EXPECT_EQ(Code(o.Get(), L"%b %c"), L"0 -1");
    // A device file of 16-bit ports: port index 1 bit 3 is "a" bit 11.
    qvtest::TempDir dir;
    c.PutQvdFilename(DeviceFile(dir, 16, false));
    c.PutPort(1, 1);
    c.PutBit(1, 3);
    EXPECT_EQ(Code(o.Get(), L"%d"), L"11");
    EXPECT_TRUE(boxes.empty());
}

// Counts 0 and 8, a repeated identifier, a write message and the table kept beyond the count;
// a trailing comma reads as the same table.
TEST_F(LinSlaveControlTest, TheCountChoosesTheBlocks) {
    plat::ComPtr<IUnknown> o = Slave(L"0,1,1,2,2,1,2,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2");
    EXPECT_EQ(Code(o.Get(), L"%h[%i%j%p]"), L"LINS_MSG_COUNT0[]");
    const std::wstring eight = L"8,0,1,0,13,0,8,10,1,1,63,0,3,60,1,4,3,1,5,2,0,6,13,1,7";
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"LinMessage", eight);
    const std::wstring all = Code(o.Get(), L"%h\n%i%j%k%l%m%n%o%p");
    EXPECT_EQ(all.substr(0, 15), L"LINS_MSG_COUNT8");
    const int ids[] = {0, 13, 10, 63, 60, 3, 2, 13};
    for (int n = 1; n <= 8; ++n) {
        const std::wstring line = L"#define LINS_MSG" + std::to_wstring(n) + L"_ID    ";
        const size_t at = all.find(line);
        ASSERT_NE(at, std::wstring::npos) << n;
        wchar_t pid[8];
        std::swprintf(pid, 8, L"0x%02X", ParityOf(ids[n - 1]));
        EXPECT_EQ(all.substr(at + line.size(), 4), pid) << n;
    }
    EXPECT_NE(all.find(L"//MSG2 = 0x0D (13); P0 = 0; P1 = 0; write; 8 bytes\n#define LINS_MSG2_ID    0x0D\n"
                       L"#define LINS_MSG2_TX\n#define LINS_MSG2_CNT    8\n"),
              std::wstring::npos);
    EXPECT_NE(all.find(L"//MSG3 = 0x0A (10); P0 = 1; P1 = 1; read; 1 bytes\n#define LINS_MSG3_ID    0xCA\n"),
              std::wstring::npos);
    EXPECT_NE(all.find(L"//MSG8 = 0x0D (13)"), std::wstring::npos);
    // Lowered to one: the other messages stay in the text and come back when it is raised.
    const std::wstring one = L"1" + eight.substr(1);
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"LinMessage", one);
    EXPECT_EQ(Code(o.Get(), L"%j"), L"");
    EXPECT_EQ(Message(o.Get()), one);
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"LinMessage", eight + L",");
    EXPECT_EQ(Code(o.Get(), L"%h\n%i%j%k%l%m%n%o%p"), all);
    EXPECT_TRUE(boxes.empty());
}

// Texts the table cannot be read from: refused by name, and from a bag the table kept (a bag
// without the key keeps the new control's table).
TEST_F(LinSlaveControlTest, ADamagedTableIsRefusedAndABagKeepsTheTable) {
    plat::ComPtr<IUnknown> o = Slave();
    const std::wstring damaged[] = {
        L"",
        L"1,1,1,2,2,1,2,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1",        // 24 fields
        L"1,1,1,2,2,1,2,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,40000",  // beyond 16 bits
        L"1,1,x,2,2,1,2,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2",      // no number
        L"9,1,1,2,2,1,2,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2",      // count beyond 8
    };
    for (const std::wstring& text : damaged) {
        EXPECT_THROW(vb::PutStringProperty(Dispatch(o.Get()).Get(), L"LinMessage", text), plat::ComError) << text;
        EXPECT_EQ(Message(o.Get()), kDefault);
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        if (!text.empty()) framework::WriteBag(bag.Get(), L"LinMessage", plat::ComVariant::String(text));
        plat::ComPtr<IUnknown> loaded = Create();
        Control(loaded.Get())->LoadFromBag(bag.Get());
        EXPECT_EQ(Message(loaded.Get()), kDefault) << text;
        IQuorvaneComponentV5Ptr l(loaded.Get());
        SetTarget(l);
        SetInstance(l, 1);
        EXPECT_NE(l.MacroCodeOverride(L"%i").find(L"#define LINS_MSG1_ID    0xC1"), std::wstring::npos);
    }
    // A good table survives the bag, after the pins.
    const std::wstring two = L"2,5,0,1,6,1,8,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2,";
    vb::PutStringProperty(Dispatch(o.Get()).Get(), L"LinMessage", two);
    controltest::KeyLog keys;
    Control(o.Get())->SaveToBag(&keys);
    EXPECT_EQ(keys.keys.back(), L"LinMessage");
    EXPECT_EQ(keys.keys.front(), L"Port0");
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(Message(loaded.Get()), two);
    EXPECT_EQ(IQuorvaneComponentV5Ptr(loaded.Get()).GetBit(4), 4);
}

// Every identifier's block compiled for the chip with its protected identifier checked
// against the parity computed here.
TEST_F(LinSlaveControlTest, EveryIdentifiersBlockCompilesToItsProtectedIdentifier) {
    plat::ComPtr<IUnknown> o = Slave();
    const struct {
        int id, pid;
    } known[] = {{0, 0x80}, {1, 0xC1}, {2, 0x42}, {3, 0x03}, {10, 0xCA}, {13, 0x0D}, {60, 0x3C}, {63, 0xBF}};
    for (const auto& k : known) EXPECT_EQ(ParityOf(k.id), k.pid) << k.id;
    std::string source;
    for (int id = 0; id < 64; ++id) {
        const std::wstring text = L"1," + std::to_wstring(id) + L"," + std::to_wstring(id % 2) + L"," +
                                  std::to_wstring(id % 9) + L",2,1,2,3,1,2,4,1,2,5,1,2,6,1,2,7,1,2,8,1,2";
        vb::PutStringProperty(Dispatch(o.Get()).Get(), L"LinMessage", text);
        source += plat::ToUtf8(Code(o.Get(), L"%i"));
        source += "_Static_assert(LINS_MSG1_ID == " + std::to_string(ParityOf(id)) + ", \"pid " + std::to_string(id) +
                  "\");\n_Static_assert(LINS_MSG1_CNT == " + std::to_string(id % 9) + ", \"count\");\n";
        source +=
            id % 2 ? "#ifndef LINS_MSG1_RX\n#error read\n#endif\n" : "#ifndef LINS_MSG1_TX\n#error write\n#endif\n";
        source += "#undef LINS_MSG1_ID\n#undef LINS_MSG1_RX\n#undef LINS_MSG1_TX\n#undef LINS_MSG1_CNT\n";
    }
    std::string log;
    EXPECT_TRUE(avrrun::CompileOnly(source, log)) << log;
    // A wrong value is caught: the check is real.
    EXPECT_FALSE(
        avrrun::CompileOnly(plat::ToUtf8(Code(o.Get(), L"%i")) + "_Static_assert(LINS_MSG1_ID == 0, \"\");\n", log));
}

// The component's C builds with every count, its five pins connected.
TEST_F(LinSlaveControlTest, TheCodeBuildsForEachCount) {
    for (int count : {0, 1, 8}) {
        plat::ComPtr<IUnknown> o = Slave(std::to_wstring(count) + L",1,1,2,2,0,2,3,1,8,4,1,2,5,1,2,6,1,2,7,0,2,8,1,2");
        IQuorvaneComponentV5Ptr c(o.Get());
        const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
                                   controlcode::ComponentProgram(c, L"LS1");
        std::string log;
        EXPECT_TRUE(avrrun::CompileOnly(source, log)) << count << log;
    }
}

// A copy of the plug-in with a code file of four pins: the pass fails, the text unchanged.
TEST_F(LinSlaveControlTest, FewerThanFivePinsFailTheCall) {
    namespace fs = std::filesystem;
    struct Folder {
        fs::path path = plat::ToPath(plat::ProgramFolder()) / ("linslave-four-pins-" + std::to_string(::getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() { fs::remove_all(path); }
    } copy;
    const fs::path library = copy.path / "QV5_AVR_LinSlave.so";
    fs::copy_file(plat::ToPath(plat::ProgramPath(L"QV5_AVR_LinSlave.so")), library);
    qvtest::WriteAll((copy.path / "QV5_AVR_LinSlave.c").string(),
                     "[Settings]\nDescription=LIN\n[Pins]\nCount=4\n1=a\n2=b\n3=c\n4=d\n");
    ASSERT_EQ(plat::RegisterServer(plat::FromPath(library)), S_OK);
    {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        EXPECT_EQ(c.PinCount(), 4);
        BSTR text = plat::ToBstr(L"%a %h");
        EXPECT_EQ(c.Get()->MacroCodeOverride(&text), CTL_E_SUBSCRIPTOUTOFRANGE);
        EXPECT_EQ(plat::FromBstr(text), L"%a %h");
        SysFreeString(text);
    }
    CoFreeUnusedLibraries();
    ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_LinSlave.so")), S_OK);
}

}  // namespace

namespace {

// Its own interface names the version members but, unlike the other template controls, no
// version text.
TEST_F(LinSlaveControlTest, TheInterfaceHasNoVersionText) {
    plat::ComPtr<IUnknown> o = Create();
    plat::ComPtr<IDispatch> d = Dispatch(o.Get());
    auto known = [&](const wchar_t* name) {
        std::u16string text = plat::ToUtf16(name);
        LPOLESTR names[] = {text.data()};
        DISPID id = 0;
        return d->GetIDsOfNames(GUID_NULL, names, 1, 0, &id) == S_OK;
    };
    EXPECT_FALSE(known(L"VERSION_STRING"));
    EXPECT_TRUE(known(L"iVersionMajor"));
    EXPECT_TRUE(known(L"LinMessage"));
}

}  // namespace
