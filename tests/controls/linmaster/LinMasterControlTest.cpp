// The LIN master control: the delay statements of its bit rate, the pins' port and bits, a
// rate that gives no statements failing the call with the text unchanged, and its bag.
#include <unistd.h>

#include <filesystem>

#include "cgen/AvrRun.h"
#include "controls/harness/ControlCode.h"
#include "controls/linmaster/LinMasterTexts.h"
#include "platform/com/ComError.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

// Each test makes a fresh control through Master or Create, gives it a target, then passes text
// with placeholders through MacroCodeOverride and compares what comes back. Override is used where
// the result code matters, the wrapper's own call where only the text does. The rate and the pins
// have to be set before the pass, since the substitutions are worked out from them. The message
// boxes gathered in boxes show whether a case was told to the user or stayed silent.
class LinMasterControlTest : public controltest::ControlFixture {
protected:
    LinMasterControlTest() : ControlFixture(L"QV5_AVR_LinMaster.so", linmaster::kClsidLinMaster) {}

    // The rate goes in through the property without a check here, so tests can also set 0 or a
    // negative one; it shows only in a later pass. Instance 2 is what makes %a give LIN_M_2.
    plat::ComPtr<IUnknown> Master(LONG rate) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        SetInstance(c, 2);
        vb::PutLongProperty(Dispatch(o.Get()).Get(), L"BaudRate", rate);
        return o;
    }
    // The call's result and the text as it came back.
    static std::pair<HRESULT, std::wstring> Override(IUnknown* o, const std::wstring& text) {
        // Called on the raw interface so that a failure comes back as an HRESULT to compare. The
        // BSTR is passed by address and may be replaced by the call, so the text is copied from b
        // afterwards and b is freed whatever the result.
        IQuorvaneComponentV5Ptr c(o);
        BSTR b = plat::ToBstr(text);
        const HRESULT hr = c.Get()->MacroCodeOverride(&b);
        std::wstring back = plat::FromBstr(b);
        SysFreeString(b);
        return {hr, back};
    }
};

// %b is half a bit and %c a break of 13 bits, both rounded to whole microseconds and then to tens,
// a tie going to the even number. At 1030 baud half a bit is 485.4 us, so 485, then 48.5, giving
// 48. Whole milliseconds of the break are split off first: at 9600 it is 1354 us, so 1 ms and 35
// tens. 13000 and 13001 lie on either side of the 1 ms limit, and 16 is the lowest rate that still
// gives delays.
TEST_F(LinMasterControlTest, TheRateGivesTheHalfBitAndBreakDelays) {
    const struct {
        LONG rate;
        const wchar_t *b, *c;
    } cases[] = {
        {1000, L"delay_10us(50);", L"delay_ms(13);delay_10us(0);"},
        {2400, L"delay_10us(21);", L"delay_ms(5);delay_10us(42);"},
        {4800, L"delay_10us(10);", L"delay_ms(2);delay_10us(71);"},
        {9600, L"delay_10us(5);", L"delay_ms(1);delay_10us(35);"},
        {13000, L"delay_10us(4);", L"delay_ms(1);delay_10us(0);"},
        {13001, L"delay_10us(4);", L"delay_10us(100);"},
        {19200, L"delay_10us(3);", L"delay_10us(68);"},
        {20000, L"delay_10us(2);", L"delay_10us(65);"},
        {1020, L"delay_10us(49);", L"delay_ms(12);delay_10us(74);"},
        {1030, L"delay_10us(48);", L"delay_ms(12);delay_10us(62);"},
        {16, L"delay_10us(3125);", L"delay_ms(812);delay_10us(50);"},
    };
    for (const auto& k : cases) {
        plat::ComPtr<IUnknown> o = Master(k.rate);
        EXPECT_EQ(Override(o.Get(), L"%b|%c"), std::make_pair(S_OK, std::wstring(k.b) + L"|" + k.c)) << k.rate;
    }
    EXPECT_TRUE(boxes.empty());
}

// Rates 1 to 15 overflow half a bit, 0 and below are told: either way the call fails and the
// caller's text stays as it was.
TEST_F(LinMasterControlTest, ARateWithoutDelaysFailsTheCallWithTheTextUnchanged) {
    const std::wstring text = L"%a %b %c";
    // Half a bit is 33333 us at 15 baud against 31250 us at 16, which still passes above. This
    // failure shows no message box.
    for (const LONG rate : {15L, 1L}) {
        plat::ComPtr<IUnknown> o = Master(rate);
        EXPECT_EQ(Override(o.Get(), text), std::make_pair(CTL_E_OVERFLOW, text)) << rate;
    }
    EXPECT_TRUE(boxes.empty());
    for (const LONG rate : {0L, -9600L}) {
        plat::ComPtr<IUnknown> o = Master(rate);
        EXPECT_EQ(Override(o.Get(), text), std::make_pair(CTL_E_ILLEGALFUNCTIONCALL, text)) << rate;
    }
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error: Baudrate <= 0", L"Error: Baudrate <= 0"}));
}

TEST_F(LinMasterControlTest, ThePinsGiveThePortAndTheirBits) {
    plat::ComPtr<IUnknown> o = Master(9600);
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.PinCount(), 5);
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.MacroCodeOverride(L"%a %a|%d|%e|%f|%g|%h|%i|%A|%I|%j"), L"LIN_M_2 LIN_M_2|0|-1|-1|-1|-1|-1|%A|%I|%j");
    c.PutPort(0, 1);
    c.PutBit(0, 3);
    for (LONG i = 1; i < 5; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, 3 + i);
    }
    EXPECT_EQ(c.MacroCodeOverride(L"%d|%e|%f|%g|%h|%i"), L"b|3|4|5|6|7");
    qvtest::TempDir dir;
    c.PutQvdFilename(DeviceFile(dir, 16, false));
    c.PutPort(0, -1);
    c.PutBit(0, -1);
    // Unset again under the other device file, the pin's bit reads -9, not the -1 of a pin never
    // connected.
    EXPECT_EQ(c.MacroCodeOverride(L"%d|%e"), L"0|-9");
    // Before the host gives the instance the prefix stands alone.
    plat::ComPtr<IUnknown> fresh = Create();
    IQuorvaneComponentV5Ptr f(fresh.Get());
    SetTarget(f);
    EXPECT_EQ(f.MacroCodeOverride(L"%a"), L"LIN_M_");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LinMasterControlTest, TheRateIsKeptInTheBag) {
    plat::ComPtr<IUnknown> o = Master(4800);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    EXPECT_EQ(vb::GetLongProperty(Dispatch(loaded.Get()).Get(), L"BaudRate"), 4800);
    controltest::KeyLog keys;
    Control(o.Get())->SaveToBag(&keys);
    // The rate is written after the control's other keys.
    EXPECT_EQ(keys.keys.back(), L"BaudRate");
    // A bag without the key: 9600.
    plat::ComPtr<IUnknown> empty = Master(2400);
    Control(empty.Get())->LoadFromBag(plat::PropertyBag::Create().Get());
    EXPECT_EQ(vb::GetLongProperty(Dispatch(empty.Get()).Get(), L"BaudRate"), 9600);
}

// The component's C builds at each of the page's rates.
TEST_F(LinMasterControlTest, TheCodeBuildsAtEachRate) {
    // 1000 and 20000 are the bounds of the custom rate.
    for (const LONG rate : {2400L, 9600L, 19200L, 1000L, 20000L}) {
        plat::ComPtr<IUnknown> o = Master(rate);
        IQuorvaneComponentV5Ptr c(o.Get());
        for (LONG i = 0; i < 5; ++i) {
            c.PutPort(i, 1);
            c.PutBit(i, i);
        }
        const std::string source = "#pragma GCC diagnostic ignored \"-Wunused-function\"\n" + avrrun::IncludeLines() +
                                   controlcode::ComponentProgram(c, L"LM1");
        std::string log;
        EXPECT_TRUE(avrrun::CompileOnly(source, log)) << rate << log;
    }
}

// A copy of the plug-in with a code file of four pins: the pass fails, the text unchanged.
TEST_F(LinMasterControlTest, FewerThanFivePinsFailTheCall) {
    namespace fs = std::filesystem;
    // The process number keeps parallel runs apart, and the destructor removes the folder even
    // when an ASSERT leaves the test early.
    struct Folder {
        fs::path path = plat::ToPath(plat::ProgramFolder()) / ("linmaster-four-pins-" + std::to_string(::getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() { fs::remove_all(path); }
    } copy;
    const fs::path library = copy.path / "QV5_AVR_LinMaster.so";
    // The copy keeps its file name so that the four-pin code file beside it, under the same base
    // name, is the one it reads.
    fs::copy_file(plat::ToPath(plat::ProgramPath(L"QV5_AVR_LinMaster.so")), library);
    qvtest::WriteAll((copy.path / "QV5_AVR_LinMaster.c").string(),
                     "[Settings]\nDescription=LIN\n[Pins]\nCount=4\n1=a\n2=b\n3=c\n4=d\n");
    // From here the class id leads to the copy, so Create makes the control from it.
    ASSERT_EQ(plat::RegisterServer(plat::FromPath(library)), S_OK);
    {
        // The block releases the control before the libraries are freed below.
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c);
        EXPECT_EQ(c.PinCount(), 4);
        // Neither %a nor %b names a pin, yet the pass fails: the fifth pin is read whatever the
        // text holds.
        EXPECT_EQ(Override(o.Get(), L"%a %b"), std::make_pair(CTL_E_SUBSCRIPTOUTOFRANGE, std::wstring(L"%a %b")));
    }
    CoFreeUnusedLibraries();
    // Later tests create the control by the same class id, so the registration has to point to the
    // real plug-in again.
    ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_LinMaster.so")), S_OK);
}

}  // namespace
