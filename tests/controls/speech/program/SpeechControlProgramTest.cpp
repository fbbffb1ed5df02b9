// The speech control in the running program as a new user meets it: placed from the outputs
// drop-down, three phonemes ticked on its page with the memory they take shown and the
// suggested base address taken, the whole of port D chosen as the output, a flowchart that
// says a phoneme in a loop during a run, the HEX built (the data placed by the assembler), the
// project saved and opened again with its settings.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "components/host/BVComponent.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/speech/SpeechTexts.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;

// The data sizes that the headers of the shipped data file give, by phoneme.
std::map<int, int> ShippedSizes() {
    std::map<int, int> sizes;
    std::ifstream in(plat::ToUtf8(plat::ProgramPath(L"phonemes.raw")));
    for (std::string line; std::getline(in, line);) {
        const size_t open = line.find('[');
        if (line.rfind("PhonemeData", 0) != 0 || open == std::string::npos) continue;
        sizes[std::stoi(line.substr(11, open - 11))] = std::stoi(line.substr(open + 3, 4), nullptr, 16);
    }
    return sizes;
}

// The bytes of phoneme n's block in the shipped data file.
std::vector<int> ShippedBytes(int phoneme) {
    std::ifstream in(plat::ToUtf8(plat::ProgramPath(L"phonemes.raw")));
    const std::string header = "PhonemeData" + std::to_string(phoneme) + "[";
    std::vector<int> bytes;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inside) {
            inside = line.rfind(header, 0) == 0;
        } else if (line == "//") {
            break;
        } else {
            for (size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at + 2))
                bytes.push_back(std::stoi(line.substr(at + 2, 2), nullptr, 16));
        }
    }
    return bytes;
}

// The program memory an Intel HEX file fills, in address order (gaps closed up).
std::vector<int> HexBytes(const std::filesystem::path& file) {
    std::map<unsigned, int> memory;
    std::ifstream in(file);
    unsigned upper = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':') continue;
        const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
        const unsigned address = std::stoul(line.substr(3, 4), nullptr, 16);
        const unsigned type = std::stoul(line.substr(7, 2), nullptr, 16);
        if (type == 4) upper = std::stoul(line.substr(9, 4), nullptr, 16) << 16;
        if (type != 0) continue;
        for (unsigned i = 0; i < count && 9 + 2 * i + 2 <= line.size(); ++i)
            memory[upper + address + i] = std::stoi(line.substr(9 + 2 * i, 2), nullptr, 16);
    }
    std::vector<int> bytes;
    for (const auto& [address, value] : memory) bytes.push_back(value);
    return bytes;
}

class SpeechControlProgramTest : public apptest::ControlProgramFixture {
protected:
    template <typename T>
    static T* Find(PropertyFrame& frame, const std::string& name) {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, &frame));
    }
};

TEST_F(SpeechControlProgramTest, PhonemesPickedOnThePageAreSaidInARunBuiltAndKept) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    BVComponent* voice = Place(*doc, kOutputs, speech::kClsidSpeech);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetInterface().PinCount(), 0);

    std::map<int, int> sizes = ShippedSizes();
    ASSERT_EQ(sizes.size(), 59u);
    const int used = sizes[5] + sizes[7] + sizes[9];
    std::string shownUsed, shownMax, suggested;
    ASSERT_TRUE(OpenPages(*doc, voice, [&](PropertyFrame& frame) {
        for (int n : {5, 7, 9}) {
            auto* box = Find<pagewidgets::CheckBox>(frame, "chkPhonemeSelect" + std::to_string(n));
            if (!box) return false;
            box->SetValue(true);
        }
        auto* output = Find<pagewidgets::ComboBox>(frame, "cboOutput");
        auto* port = Find<pagewidgets::ComboBox>(frame, "cboPort");
        auto* use = Find<wxButton>(frame, "cmdUseBase");
        auto* usedLabel = Find<wxStaticText>(frame, "lblMemoryUsed");
        auto* maxLabel = Find<wxStaticText>(frame, "lblMemoryMax");
        auto* suggestion = Find<wxStaticText>(frame, "lblBaseSuggestion");
        if (!output || !port || !use || !usedLabel || !maxLabel || !suggestion) return false;
        output->SetListIndex(0);
        port->SetListIndex(3);
        shownUsed = usedLabel->GetLabel().utf8_string();
        shownMax = maxLabel->GetLabel().utf8_string();
        suggested = suggestion->GetLabel().utf8_string();
        if (!use->IsEnabled()) return false;
        wxCommandEvent click(wxEVT_BUTTON, use->GetId());
        click.SetEventObject(use);
        use->GetEventHandler()->ProcessEvent(click);
        return true;
    }));
    EXPECT_EQ(shownUsed, std::to_string(used));
    EXPECT_EQ(shownMax, "32768");  // the chip's program memory
    EXPECT_EQ(suggested, std::to_string(32768 - used - 1));
    plat::ComPtr<IDispatch> d = Control(voice);
    EXPECT_EQ(vb::GetLongProperty(d.Get(), L"BaseAddress"), 32768 - used - 1);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"Output"), 0);
    EXPECT_EQ(vb::GetLongProperty(d.Get(), L"Port"), 3);
    EXPECT_EQ(vb::GetIntegerProperty(d.Get(), L"PhonemeSelect0"), (1 << 1) | (1 << 3) | (1 << 5));

    qvexamples::Global(*doc, L"n", VAR_BYTE);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    CallMacro(body, voice, L"SayPhoneme", {L"7"});
    CallMacro(body, voice, L"SayPhoneme", {L"2"});
    qvexamples::Calc(body, {L"n = n + 1"});
    messages.clear();
    EXPECT_TRUE(RunUntil(*doc, [&] { return Global(*doc, L"n") >= 10; })) << "n " << Global(*doc, L"n") << Messages();
    ASSERT_TRUE(StopRun(*doc));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::string why;
    EXPECT_TRUE(BuildHex(*doc, "speech.qvf", why)) << why;
    // The HEX holds the data of the chosen phonemes 5, 7 and 9 back to back.
    std::vector<int> data = ShippedBytes(5);
    for (int n : {7, 9}) {
        const std::vector<int> more = ShippedBytes(n);
        data.insert(data.end(), more.begin(), more.end());
    }
    ASSERT_EQ(data.size(), static_cast<size_t>(used));
    const std::vector<int> hex = HexBytes(dir / "speech.hex");
    EXPECT_NE(std::search(hex.begin(), hex.end(), data.begin(), data.end()), hex.end());
    // The addresses the build gave the macro code: phoneme 7 after phoneme 5, 6 not chosen.
    const LONG base = 32768 - used - 1;
    IQuorvaneComponentV5Ptr c(voice->GetControlUnknown());
    EXPECT_EQ(c.MacroCodeOverride(L"%aa|%ab|%ac|%ae"), std::to_wstring(base) + L"|-1|" +
                                                           std::to_wstring(base + sizes[5]) + L"|" +
                                                           std::to_wstring(base + sizes[5] + sizes[7]));
    const std::wstring name = voice->FormatName(1);
    doc = SaveAndReopen(*doc, "speech.qvf");
    ASSERT_NE(doc, nullptr);
    BVComponent* again = doc->FindComponent(name);
    ASSERT_NE(again, nullptr);
    plat::ComPtr<IDispatch> a = Control(again);
    EXPECT_EQ(vb::GetIntegerProperty(a.Get(), L"PhonemeSelect0"), (1 << 1) | (1 << 3) | (1 << 5));
    EXPECT_EQ(vb::GetLongProperty(a.Get(), L"BaseAddress"), base);
    EXPECT_EQ(vb::GetIntegerProperty(a.Get(), L"Output"), 0);
    EXPECT_EQ(vb::GetLongProperty(a.Get(), L"Port"), 3);
    EXPECT_EQ(vb::GetIntegerProperty(a.Get(), L"Pitch"), 1);
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
