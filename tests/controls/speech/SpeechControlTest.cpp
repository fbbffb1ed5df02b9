// The speech control as the host meets it, on its shipped data file: a new instance's settings
// and placeholders, the tables and addresses rebuilt by the defines and used by the macro code
// asked for after them, the 68 placeholders in their order, the flash size and the port width of
// the device file, and the bag; beside data files of the test's: none, one cut short, and one
// whose lines hold placeholders.
#include "controls/speech/PhonemeData.h"
#include "controls/speech/SpeechTexts.h"
#include "tests/controls/framework/ControlFixture.h"
#include "tests/controls/speech/SpeechLibraryCopy.h"

namespace {

class SpeechControlTest : public controltest::ControlFixture {
protected:
    SpeechControlTest() : ControlFixture(L"QV5_AVR_Speech.so", speech::kClsidSpeech) {}

    plat::ComPtr<IUnknown> Placed(const std::wstring& qvd = L"") {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        if (qvd.empty())
            SetTarget(c);
        else
            SetTarget(c, qvd);
        SetInstance(c, 2);
        return o;
    }
    static void Choose(IUnknown* o, std::initializer_list<int> phonemes) {
        speech::Selection words{0, 0, 0, 0};
        for (int n : phonemes) speech::SetSelected(words, n, true);
        for (size_t w = 0; w < 4; ++w)
            vb::PutIntegerProperty(Dispatch(o).Get(), L"PhonemeSelect" + std::to_wstring(w), words[w]);
    }
    static speech::PhonemeSizes Shipped() {
        speech::PhonemeSizes sizes;
        EXPECT_TRUE(speech::ReadPhonemeSizes(plat::ProgramPath(L"phonemes.raw"), sizes).empty());
        return sizes;
    }
    // Every address placeholder, "%aa" to "%cg", joined by bars.
    static std::wstring AllAddresses() {
        std::wstring text;
        for (int i = 0; i < speech::kPhonemeCount; ++i)
            text += std::wstring{L'%', wchar_t(L'a' + i / 26), wchar_t(L'a' + i % 26)} + L"|";
        return text;
    }
    static std::wstring Repeat(const std::wstring& value) {
        std::wstring text;
        for (int i = 0; i < speech::kPhonemeCount; ++i) text += value + L"|";
        return text;
    }

    qvtest::TempDir dir;
};

TEST_F(SpeechControlTest, ANewInstanceAndItsPlaceholdersBeforeAnyBuild) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.ComponentVersion(), 1280);
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.Description(), L"Speech");
    EXPECT_FALSE(c.MultipleAllowed());
    IDispatch* d = Dispatch(o.Get()).Get();
    EXPECT_EQ(vb::GetStringProperty(d, L"VERSION_STRING"), L"v5.0");
    for (const wchar_t* name : {L"PhonemeSelect0", L"PhonemeSelect1", L"PhonemeSelect2", L"PhonemeSelect3"})
        EXPECT_EQ(vb::GetIntegerProperty(d, name), 0) << name;
    EXPECT_EQ(vb::GetLongProperty(d, L"BaseAddress"), 0);
    EXPECT_EQ(vb::GetIntegerProperty(d, L"Pitch"), 1);
    EXPECT_EQ(vb::GetIntegerProperty(d, L"Output"), 1);
    EXPECT_EQ(vb::GetLongProperty(d, L"Port"), 1);
    // The shipped chip's own program memory.
    EXPECT_EQ(vb::GetLongProperty(d, L"TargetFlashSize"), 32768);
    EXPECT_EQ(vb::GetStringProperty(d, L"QvdFile"), plat::ProgramPath(L"QVD/ATMEGA328P.qvd"));
    EXPECT_EQ(c.MacroCodeOverride(AllAddresses()), Repeat(L"0"));
    EXPECT_EQ(c.MacroCodeOverride(L"%a|%b|%c|%d|%e|%f|[%g]|[%h]|%i|%j"), L"Speech_2|1|0x04|0x0c|b|B|[]|[]|11|%j");
    EXPECT_EQ(c.MacroNames(), std::vector<std::wstring>{L"SayPhoneme|SayPhoneme|void"});
    EXPECT_TRUE(boxes.empty());
}

// The defines rebuild the tables before the macro code is asked for: that code then carries the
// addresses; "%ab" is phoneme 6's address, never the instance and "b".
TEST_F(SpeechControlTest, TheDefinesRebuildTheAddressesTheMacroCodeGets) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    const speech::PhonemeSizes sizes = Shipped();
    c.MacroCodeOverride(c.DefinesCode());
    EXPECT_EQ(c.MacroCodeOverride(AllAddresses()), Repeat(L"-1"));
    Choose(o.Get(), {5, 6, 63});
    vb::PutLongProperty(Dispatch(o.Get()).Get(), L"BaseAddress", 5000);
    // Until the next build the old addresses stay.
    EXPECT_EQ(c.MacroCodeOverride(L"%aa"), L"-1");
    const std::wstring defines = c.DefinesCode();
    EXPECT_NE(defines.find(L"%h"), std::wstring::npos);
    const std::wstring six = std::to_wstring(5000 + sizes.size[5]);
    const std::wstring last = std::to_wstring(5000 + sizes.size[5] + sizes.size[6]);
    EXPECT_EQ(c.MacroCodeOverride(L"%aa|%ab|%ac|%cg|%a"), L"5000|" + six + L"|-1|" + last + L"|Speech_2");
    const std::wstring psect = c.MacroCodeOverride(L"%h");
    EXPECT_EQ(psect.find(L" PSECT OY,class=CODE,abs\nORG 5000\nlookupOY:\nDB 0x"), 0u) << plat::ToUtf8(psect);
    EXPECT_NE(psect.find(L"ORG " + six + L"\nlookupAY:\n"), std::wstring::npos);
    EXPECT_NE(psect.find(L"ORG " + last + L"\nlookupBB2:\n"), std::wstring::npos);
    const std::wstring pragma = c.MacroCodeOverride(L"%g");
    EXPECT_EQ(pragma.find(L"\r\n// PhonemeData5[0x"), 0u);
    EXPECT_NE(pragma.find(L"#pragma DATA 5016,0x"), std::wstring::npos);
    // The macro's code is given the addresses too.
    EXPECT_NE(c.MacroCodeOverride(c.DefinesCode()).find(L"5000, " + six + L", -1, -1"), std::wstring::npos);
    // Called by name, the build takes the settings of now.
    Choose(o.Get(), {7});
    vb::PutLongProperty(Dispatch(o.Get()).Get(), L"BaseAddress", 100);
    plat::ComVariant none = vb::GetProperty(Dispatch(o.Get()).Get(), L"GetPhonemesFromFile");
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(c.MacroCodeOverride(L"%aa|%ac"), L"-1|100");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SpeechControlTest, OutputPitchAndThePortLetterOfThePortWidth) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    IDispatch* d = Dispatch(o.Get()).Get();
    const struct {
        std::int16_t pitch, output;
        LONG port;
        int bits;
        std::wstring shown;
    } cases[] = {
        {0, 0, 0, 8, L"12|0|a|A"},  {2, 2, 3, 8, L"10|2|d|D"},          {1, 1, 3, 16, L"11|1|b|B"},
        {1, 1, 7, 32, L"11|1|b|B"}, {1, 0, 65536 + 2, 16, L"11|0|c|C"},
    };
    for (const auto& k : cases) {
        c.PutQvdFilename(DeviceFile(dir, "chip" + std::to_string(k.bits) + ".qvd",
                                    {{"PortBits", std::to_string(k.bits)}, {"FlashSize", "32768"}}));
        vb::PutIntegerProperty(d, L"Pitch", k.pitch);
        vb::PutIntegerProperty(d, L"Output", k.output);
        vb::PutLongProperty(d, L"Port", k.port);
        EXPECT_EQ(c.MacroCodeOverride(L"%i|%b|%e|%f"), k.shown) << k.port << " at " << k.bits;
        EXPECT_EQ(vb::GetLongProperty(d, L"TargetFlashSize"), 32768);
    }
    // A port beyond the letters fails the pass and leaves the text.
    vb::PutLongProperty(d, L"Port", 65536 + 200);
    BSTR text = plat::ToBstr(L"%e");
    EXPECT_NE(c.Get()->MacroCodeOverride(&text), S_OK);
    EXPECT_EQ(plat::FromBstr(text), L"%e");
    SysFreeString(text);
}

// A table line holding its own placeholder or a later one: the pass ends, and the later one is
// replaced in its own pass.
TEST_F(SpeechControlTest, TableTextHoldingPlaceholdersEnds) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Choose(o.Get(), {5});
    c.DefinesCode();
    const std::wstring psect = c.MacroCodeOverride(L"%h");
    EXPECT_EQ(c.MacroCodeOverride(L"%h%h"), psect + psect);
    EXPECT_EQ(c.MacroCodeOverride(L"%g|%h"), c.MacroCodeOverride(L"%g") + L"|" + psect);
}

TEST_F(SpeechControlTest, TheBagKeepsTheSettingsAfterThePins) {
    plat::ComPtr<IUnknown> o = Placed();
    IDispatch* d = Dispatch(o.Get()).Get();
    Choose(o.Get(), {5, 33, 63});
    vb::PutLongProperty(d, L"BaseAddress", 70000);
    vb::PutIntegerProperty(d, L"Pitch", 2);
    vb::PutIntegerProperty(d, L"Output", 0);
    vb::PutLongProperty(d, L"Port", 3);
    controltest::KeyLog keys;
    Control(o.Get())->SaveToBag(&keys);
    EXPECT_EQ(keys.keys,
              (std::vector<std::wstring>{L"Port0", L"Bit0", L"PhonemeSelect0", L"PhonemeSelect1", L"PhonemeSelect2",
                                         L"PhonemeSelect3", L"BaseAddress", L"Pitch", L"Output", L"Port"}));
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IDispatch* l = Dispatch(loaded.Get()).Get();
    for (const wchar_t* name :
         {L"PhonemeSelect0", L"PhonemeSelect1", L"PhonemeSelect2", L"PhonemeSelect3", L"Pitch", L"Output"})
        EXPECT_EQ(vb::GetIntegerProperty(l, name), vb::GetIntegerProperty(d, name)) << name;
    EXPECT_EQ(vb::GetLongProperty(l, L"BaseAddress"), 70000);
    EXPECT_EQ(vb::GetLongProperty(l, L"Port"), 3);
    // Values the page cannot show load as a new instance's.
    plat::ComPtr<plat::PropertyBag> odd = plat::PropertyBag::Create();
    framework::WriteBag(odd.Get(), L"Pitch", plat::ComVariant::Short(7));
    framework::WriteBag(odd.Get(), L"Output", plat::ComVariant::Short(-1));
    framework::WriteBag(odd.Get(), L"Port", plat::ComVariant::Long(300));
    plat::ComPtr<IUnknown> again = Create();
    Control(again.Get())->LoadFromBag(odd.Get());
    IDispatch* a = Dispatch(again.Get()).Get();
    EXPECT_EQ(vb::GetIntegerProperty(a, L"Pitch"), 1);
    EXPECT_EQ(vb::GetIntegerProperty(a, L"Output"), 1);
    EXPECT_EQ(vb::GetLongProperty(a, L"Port"), 1);
}

TEST_F(SpeechControlTest, TheFrameHidesWhileSimulating) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(Extent(o.Get()).cx, 560 / 15);
    const auto before = Render(o.Get());
    c.StartSimulation();
    EXPECT_EQ(Render(o.Get())->Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    c.StopSimulation();
    EXPECT_EQ(Render(o.Get())->Pixel(1, 1), before->Pixel(1, 1));
    EXPECT_NE(before->Pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
}

// Without the data file the defines still come, after the two boxes, and the addresses stay
// those of the last build; a file cut inside a block says so and keeps what it placed.
TEST_F(SpeechControlTest, BesideABadDataFileTheDefinesStillCome) {
    for (const std::string& data :
         {std::string(), std::string("//OY - nOIse\r\nPhonemeData5[0x0018]\r\n0x01, 0x02,")}) {
        SCOPED_TRACE(data.empty() ? "missing" : "cut");
        boxes.clear();
        speechtest::LibraryCopy copy(data);
        ASSERT_EQ(copy.Registered(), S_OK);
        {
            plat::ComPtr<IUnknown> o = Placed();
            IQuorvaneComponentV5Ptr c(o.Get());
            Choose(o.Get(), {5, 6});
            vb::PutLongProperty(Dispatch(o.Get()).Get(), L"BaseAddress", 300);
            const std::wstring defines = c.DefinesCode();
            EXPECT_NE(defines.find(L"__asm__"), std::wstring::npos);
            if (data.empty()) {
                ASSERT_EQ(boxes.size(), 2u);
                EXPECT_EQ(boxes[0], L"Error - cannot find phoneme data file:\r\n\r\n" + copy.DataPath());
                EXPECT_EQ(c.MacroCodeOverride(L"%aa|%ab|[%h]"), L"0|0|[]");
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_NE(boxes[0].find(L"ends inside the data of phoneme 5"), std::wstring::npos);
                EXPECT_EQ(c.MacroCodeOverride(L"%aa|%h"),
                          L"300| PSECT OY,class=CODE,abs\nORG 300\nlookupOY:\nDB 0x01, 0x02\n");
            }
        }
    }
}

// A data line holding the tables' own placeholders ends its pass; a later placeholder in it is
// replaced in that one's own pass, an earlier one is not.
TEST_F(SpeechControlTest, DataLinesHoldingPlaceholders) {
    speechtest::LibraryCopy copy("//OY - nOIse\r\nPhonemeData5[0x0003]\r\n0x01, %g %h %i %a,\r\n//\r\n");
    ASSERT_EQ(copy.Registered(), S_OK);
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Choose(o.Get(), {5});
    c.DefinesCode();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(c.MacroCodeOverride(L"%h"), L" PSECT OY,class=CODE,abs\nORG 0\nlookupOY:\nDB 0x01, %g %h 11 %a\n\n");
    const std::wstring both = c.MacroCodeOverride(L"%g|%h");
    EXPECT_NE(both.find(L"#pragma DATA 0,0x01, %g "), std::wstring::npos) << plat::ToUtf8(both);
    EXPECT_EQ(both.find(L"Speech_2"), std::wstring::npos);
}

}  // namespace
