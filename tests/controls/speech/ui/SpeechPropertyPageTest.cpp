// Property, the speech control's page, in the property frame on the shipped data file: a new
// control shown, phonemes ticked against a flash of 8192 bytes with the suggestion on its
// colour and "Use" that takes it, Select All and Clear All, the port list of the PORT output,
// the settings applied in order and a base address the control cannot hold refused; and, with
// the library beside a data file of the test's, a phoneme without a size and a missing file.
#include <unistd.h>
#include <wx/button.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>
#include <filesystem>

#include "common/TestSupport.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/speech/PhonemeData.h"
#include "controls/speech/SpeechTexts.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/ui/PageFrameFixture.h"
#include "tests/controls/speech/SpeechLibraryCopy.h"

namespace {

class SpeechPageTest : public pagetest::PageFrameFixture {
protected:
    SpeechPageTest() : PageFrameFixture(L"QV5_AVR_Speech.so", speech::kClsidSpeech) {}

    void SetUp() override {
        PageFrameFixture::SetUp();
        const auto qvd = dir / "chip.qvd";
        qvtest::WriteAll(qvd, "[Device]\nPortBits=8\nFlashSize=8192\n");
        IQuorvaneComponentV5Ptr c(control.Get());
        c.PutQuorVaneVersion(5 * 256 + 1);
        c.PutQvdFilename(plat::FromPath(qvd));
        ASSERT_TRUE(speech::ReadPhonemeSizes(plat::ProgramPath(L"phonemes.raw"), sizes).empty());
    }
    // Phonemes whose shipped sizes add up to the total (none when no choice does).
    std::vector<int> Totalling(int total) const {
        std::vector<int> from(static_cast<size_t>(total) + 1, 0);  // the phoneme that reached a sum
        from[0] = -1;
        for (int n = speech::kFirstPhoneme; n <= speech::kLastPhoneme; ++n) {
            const int size = sizes.size[static_cast<size_t>(n)];
            for (int s = total; s >= size; --s)
                if (!from[static_cast<size_t>(s)] && from[static_cast<size_t>(s - size)])
                    from[static_cast<size_t>(s)] = n;
        }
        std::vector<int> chosen;
        for (int s = total; s > 0 && from[static_cast<size_t>(s)] > 0;
             s -= sizes.size[static_cast<size_t>(chosen.back())])
            chosen.push_back(from[static_cast<size_t>(s)]);
        return chosen;
    }
    static pagewidgets::CheckBox* Box(const PropertyFrame& pf, int n) {
        return Widget<pagewidgets::CheckBox>(pf, "chkPhonemeSelect" + std::to_string(n));
    }
    static void TickOnly(const PropertyFrame& pf, const std::vector<int>& phonemes) {
        for (int n = 5; n <= 63; ++n)
            Box(pf, n)->SetValue(std::find(phonemes.begin(), phonemes.end(), n) != phonemes.end());
    }
    static std::string Text(const PropertyFrame& pf, const char* name) {
        return Widget<wxStaticText>(pf, name)->GetLabel().utf8_string();
    }
    std::int16_t Get(const wchar_t* name) { return vb::GetIntegerProperty(dispatch.Get(), name); }

    qvtest::TempDir dir;
    speech::PhonemeSizes sizes;
};

TEST_F(SpeechPageTest, ANewControlShowsItsSettingsAndNoFigures) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_EQ(Text(pf, "lblVersion"), "v5.0.3");
    EXPECT_EQ(Text(pf, "lblMemoryMax"), "8192");
    EXPECT_EQ(Text(pf, "lblMemoryUsed"), "0");
    EXPECT_EQ(Text(pf, "lblBaseSuggestion"), "0");
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboPitch")->GetStringSelection(), "Medium");
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboOutput")->GetStringSelection(), "PWM1");
    EXPECT_FALSE(Widget<pagewidgets::ComboBox>(pf, "cboPort")->IsShown());
    EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtBaseAddress")->Text(), L"0");
    EXPECT_EQ(Box(pf, 5)->GetLabel(), "OY - nOIse");
    EXPECT_EQ(Box(pf, 63)->GetLabel(), "BB2 - Business");
    EXPECT_FALSE(Box(pf, 4)->IsShown());
    EXPECT_EQ(Text(pf, "lblPA5"), "PA5 - 200ms delay");
    for (int n = 4; n <= 63; ++n) EXPECT_FALSE(Box(pf, n)->Value()) << n;
    EXPECT_TRUE(boxes.empty());
}

// 6000, 6200 and 8192 bytes of 8192: 2191 on the button face, 1991 on yellow, -1 on red with
// "Use" disabled; "Use" copies the suggestion that it may take.
TEST_F(SpeechPageTest, TheSuggestionFollowsTheTicksAndUseTakesIt) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* use = Widget<wxButton>(pf, "cmdUseBase");
    auto* suggestion = Widget<wxStaticText>(pf, "lblBaseSuggestion");
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const struct {
        int total;
        std::string shown;
        wxColour back;
        bool usable;
    } cases[] = {{6000, "2191", face, true},
                 {6200, "1991", wxColour(255, 255, 0), true},
                 {8192, "-1", wxColour(255, 0, 0), false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.total);
        const std::vector<int> chosen = Totalling(k.total);
        ASSERT_FALSE(chosen.empty());
        TickOnly(pf, chosen);
        EXPECT_EQ(Text(pf, "lblMemoryUsed"), std::to_string(k.total));
        EXPECT_EQ(suggestion->GetLabel().utf8_string(), k.shown);
        EXPECT_EQ(suggestion->GetBackgroundColour(), k.back);
        EXPECT_EQ(use->IsEnabled(), k.usable);
        if (!k.usable) continue;
        Press(pf.PageHolder(0), use->GetId());
        EXPECT_EQ(Widget<pagewidgets::TextBox>(pf, "txtBaseAddress")->Text(), plat::FromUtf8(k.shown));
    }
    TickOnly(pf, Totalling(6200));
    Press(pf.PageHolder(0), use->GetId());
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Long(L"BaseAddress"), 1991);
    for (int n : Totalling(6200)) {
        const int index = n - 4;
        EXPECT_TRUE((Get((L"PhonemeSelect" + std::to_wstring(index / 15)).c_str()) >> (index % 15)) & 1) << n;
    }
    EXPECT_TRUE(boxes.empty());
}

// Select All sets the spare bit too; a control shown again ticks its boxes and marks the page
// changed; Clear All empties every word.
TEST_F(SpeechPageTest, SelectAllAndClearAll) {
    {
        PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
        pf.Show();
        Press(pf.PageHolder(0), Widget<wxButton>(pf, "btnSelectAll")->GetId());
        int total = 0;
        for (int n = 5; n <= 63; ++n) total += sizes.size[static_cast<size_t>(n)];
        EXPECT_EQ(Text(pf, "lblMemoryUsed"), std::to_string(total));
        EXPECT_EQ(Text(pf, "lblBaseSuggestion"), std::to_string(8192 - total - 1));
        ASSERT_TRUE(pf.ApplyPages());
        for (const wchar_t* name : {L"PhonemeSelect0", L"PhonemeSelect1", L"PhonemeSelect2", L"PhonemeSelect3"})
            EXPECT_EQ(Get(name), 0x7FFF) << name;
    }
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    EXPECT_TRUE(Box(pf, 4)->Value());
    EXPECT_TRUE(Box(pf, 63)->Value());
    Press(pf.PageHolder(0), Widget<wxButton>(pf, "btnClearAll")->GetId());
    EXPECT_EQ(Text(pf, "lblMemoryUsed"), "0");
    ASSERT_TRUE(pf.ApplyPages());
    for (const wchar_t* name : {L"PhonemeSelect0", L"PhonemeSelect1", L"PhonemeSelect2", L"PhonemeSelect3"})
        EXPECT_EQ(Get(name), 0) << name;
}

// PORT shows the port list and starts it at Port A; a control on PORT shows its own port; the
// lists are written as their positions.
TEST_F(SpeechPageTest, ThePortListBelongsToThePortOutput) {
    Put(L"Output", 0);
    Put(L"Port", 2);
    Put(L"Pitch", 2);
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* output = Widget<pagewidgets::ComboBox>(pf, "cboOutput");
    auto* port = Widget<pagewidgets::ComboBox>(pf, "cboPort");
    EXPECT_TRUE(port->IsShown());
    EXPECT_EQ(port->GetStringSelection(), "Port C");
    EXPECT_EQ(Widget<pagewidgets::ComboBox>(pf, "cboPitch")->GetStringSelection(), "High");
    output->SetListIndex(2);
    EXPECT_FALSE(port->IsShown());
    EXPECT_FALSE(Widget<wxStaticText>(pf, "lblPort")->IsShown());
    output->SetListIndex(0);
    EXPECT_TRUE(port->IsShown());
    EXPECT_EQ(port->GetStringSelection(), "Port A");
    port->SetListIndex(3);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(Get(L"Output"), 0);
    EXPECT_EQ(Long(L"Port"), 3);
    EXPECT_EQ(Get(L"Pitch"), 2);
}

// The number at the start of the text is the address; one beyond 32 bits is refused with a
// message and the frame stays changed.
TEST_F(SpeechPageTest, TheBaseAddressText) {
    PropertyFrame pf(frame.get(), L"QuorvaneV5", control.Get());
    pf.Show();
    auto* base = Widget<pagewidgets::TextBox>(pf, "txtBaseAddress");
    const struct {
        std::wstring text;
        LONG stored;
        bool refused;
    } cases[] = {{L"5000", 5000, false},
                 {L"12abc", 12, false},
                 {L"abc", 0, false},
                 {L"3000000000", 0, true},
                 {L"-7.6", -8, false}};
    for (const auto& k : cases) {
        boxes.clear();
        Put(L"BaseAddress", 77);
        base->SetText(L"1");
        base->SetText(k.text);
        EXPECT_EQ(pf.ApplyPages(), !k.refused) << plat::ToUtf8(k.text);
        EXPECT_EQ(Long(L"BaseAddress"), k.refused ? 77 : k.stored) << plat::ToUtf8(k.text);
        EXPECT_EQ(boxes.size(), k.refused ? 1u : 0u);
    }
}

// A control of the library copied beside the test's data file, given a flash of 8192 bytes.
class SpeechOwnDataPageTest : public SpeechPageTest {
protected:
    void UseData(const std::string& data) {
        copy.emplace(data);
        ASSERT_EQ(copy->Registered(), S_OK);
        ASSERT_EQ(CoCreateInstance(speech::kClsidSpeech, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, own.OutVoid()),
                  S_OK);
        IQuorvaneComponentV5Ptr c(own.Get());
        c.PutQuorVaneVersion(5 * 256 + 1);
        c.PutQvdFilename(plat::FromPath(dir / "chip.qvd"));
    }
    void TearDown() override {
        own.Reset();
        SpeechPageTest::TearDown();
        copy.reset();
    }
    plat::ComPtr<IDispatch> ComDispatch() {
        plat::ComPtr<IDispatch> d;
        d.QueryFrom(own.Get());
        return d;
    }

    std::optional<speechtest::LibraryCopy> copy;
    plat::ComPtr<IUnknown> own;
};

// Phoneme 6's size is written in lower-case digits: ticking it names it, leaves no suggestion
// and no "Use"; unticking it brings both back.
TEST_F(SpeechOwnDataPageTest, APhonemeWithoutASizeLeavesNoSuggestion) {
    UseData("//OY - nOIse\r\nPhonemeData5[0x0F00]\r\n//\r\n//AY - skY\r\nPhonemeData6[0x00ff]\r\n//\r\n");
    PropertyFrame pf(frame.get(), L"QuorvaneV5", own.Get());
    pf.Show();
    EXPECT_TRUE(boxes.empty());
    auto* use = Widget<wxButton>(pf, "cmdUseBase");
    Box(pf, 5)->SetValue(true);
    EXPECT_EQ(Text(pf, "lblMemoryUsed"), "3840");
    EXPECT_EQ(Text(pf, "lblBaseSuggestion"), std::to_string(8192 - 3840 - 1));
    EXPECT_TRUE(use->IsEnabled());
    Box(pf, 6)->SetValue(true);
    ASSERT_EQ(boxes, std::vector<std::wstring>{L"Phoneme 6 data size error"});
    EXPECT_EQ(Text(pf, "lblMemoryUsed"), "0");
    EXPECT_EQ(Text(pf, "lblBaseSuggestion"), "");
    EXPECT_FALSE(use->IsEnabled());
    Box(pf, 6)->SetValue(false);
    EXPECT_EQ(Text(pf, "lblBaseSuggestion"), std::to_string(8192 - 3840 - 1));
    EXPECT_TRUE(use->IsEnabled());
}

// Without the data file the page says so once, and stays usable: a control with two phonemes
// ticks them, each tick naming the lowest ticked phoneme, and the settings are applied.
TEST_F(SpeechOwnDataPageTest, WithoutTheDataFileThePageStaysUsable) {
    UseData("");
    vb::PutIntegerProperty(ComDispatch().Get(), L"PhonemeSelect0", (1 << 2) | (1 << 4));
    PropertyFrame pf(frame.get(), L"QuorvaneV5", own.Get());
    pf.Show();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], L"Error - cannot find phoneme data file:\r\n\r\n" + copy->DataPath());
    EXPECT_EQ(boxes[1], L"Phoneme 6 data size error");
    EXPECT_EQ(boxes[2], L"Phoneme 6 data size error");
    EXPECT_FALSE(Widget<wxButton>(pf, "cmdUseBase")->IsEnabled());
    Widget<pagewidgets::ComboBox>(pf, "cboPitch")->SetListIndex(0);
    Widget<pagewidgets::TextBox>(pf, "txtBaseAddress")->SetText(L"4000");
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetIntegerProperty(ComDispatch().Get(), L"Pitch"), 0);
    EXPECT_EQ(vb::GetLongProperty(ComDispatch().Get(), L"BaseAddress"), 4000);
    EXPECT_EQ(vb::GetIntegerProperty(ComDispatch().Get(), L"PhonemeSelect0"), (1 << 2) | (1 << 4));
}

// A data file of one line of 10 MB: the page says what is wrong with it and stays usable.
TEST_F(SpeechOwnDataPageTest, ADataFileOfOneHugeLineIsReported) {
    UseData("PhonemeData5[0x0018]" + std::string(10 * 1024 * 1024, ' ') + "\r\n");
    PropertyFrame pf(frame.get(), L"QuorvaneV5", own.Get());
    pf.Show();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find(L"Error - phoneme data file has a line longer than 32767 characters:"), 0u);
    Widget<pagewidgets::ComboBox>(pf, "cboOutput")->SetListIndex(2);
    ASSERT_TRUE(pf.ApplyPages());
    EXPECT_EQ(vb::GetIntegerProperty(ComDispatch().Get(), L"Output"), 2);
}

}  // namespace
