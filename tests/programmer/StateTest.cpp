// The programmer's exception, debug log and status services.
#include <gtest/gtest.h>

#include <cstdio>

#include "ProgrammerFixture.h"
#include "programmer/engine/EVantrel.h"

namespace {

TEST(EVantrelTest, DisplayMessageCarriesPrefixAndSource) {
    EVantrel withSource("Erase failed", "KtQLPComms::ErasePIC");
    EXPECT_STREQ(withSource.what(), "{VNT} Erase failed in [KtQLPComms::ErasePIC]");
    EXPECT_EQ(withSource.Message(), "{VNT} Erase failed in [KtQLPComms::ErasePIC]");
    EXPECT_EQ(withSource.BareMessage(), "Erase failed");
    EXPECT_EQ(withSource.Source(), "KtQLPComms::ErasePIC");
    // A form catching it shows its heading and the bare message.
    try {
        throw withSource;
    } catch (const EVantrel& e) {
        EXPECT_EQ("Erase failed:\n\n" + e.BareMessage(), "Erase failed:\n\nErase failed");
    }
    EVantrel bare("No source");
    EXPECT_STREQ(bare.what(), "{VNT} No source");
    EXPECT_TRUE(bare.Source().empty());
}

TEST(DebugLogTest, LinesAreKeptOnlyWhileShownOrForced) {
    DebugLog log;
    std::vector<std::string> seen;
    log.SetListener([&](const std::string& line) { seen.push_back(line); });
    log.AddDebugLine("lost");
    log.AddDebugLine("forced", true);
    log.SetShown(true);
    log.AddDebugLine("");
    log.AddDebugLine("shown");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"forced", "", "shown"}));
    EXPECT_EQ(seen, log.Lines());
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
}

class RecordingSink : public QLPStatusSink {
public:
    std::vector<std::string> statuses;
    std::vector<std::pair<int, int>> progress;
    std::vector<bool> enabled;
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowProgress(int maximum, int position) override { progress.emplace_back(maximum, position); }
    void SetControlsEnabled(bool on) override { enabled.push_back(on); }
};

std::string ReadBack(std::FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    return text;
}

TEST(QLPStateTest, StartValues) {
    QLPState state;
    EXPECT_EQ(state.FileName, "<none>");
    EXPECT_FALSE(state.FileSet);
    EXPECT_EQ(state.ChipName, "PIC16F84A");
    EXPECT_EQ(state.ConfigSlot, 0);
    EXPECT_EQ(state.ExitCode, 0);
    for (int w : state.ConfigWords) EXPECT_EQ(w, 0xFFFF);
    EXPECT_EQ(state.GetFileName(), "<none>");
}

TEST(QLPStateTest, StatusGoesToStdOutAlsoWithoutWindow) {
    QLPState state;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    state.SetStdOut(out);
    state.NoGui = true;
    state.SetStatus("Writing program memory");
    state.WriteStdOut("Sending program...\n");
    EXPECT_EQ(ReadBack(out), "Writing program memory\nSending program...\n");
    EXPECT_EQ(state.StatusText(), "Writing program memory");
    std::fclose(out);
}

TEST(QLPStateTest, ProgressAndControlsReachTheSink) {
    QLPState state;
    state.SetStdOut(nullptr);
    RecordingSink sink;
    state.SetSink(&sink);
    state.StartProgress(10);
    state.StepProgress(4);
    state.StepProgress(20);  // a bar stops at its maximum
    EXPECT_EQ(state.ProgressPosition(), 10);
    state.StartProgress(0);
    EXPECT_EQ(state.ProgressMax(), 0);
    EXPECT_EQ(state.ProgressPosition(), 0);
    EXPECT_EQ(sink.progress, (std::vector<std::pair<int, int>>{{10, 0}, {10, 4}, {10, 10}, {0, 0}}));
    state.DisableControls();
    EXPECT_TRUE(state.Busy);
    state.EnableControls();
    EXPECT_FALSE(state.Busy);
    EXPECT_EQ(sink.enabled, (std::vector<bool>{false, true}));
    state.SetStatus("x");
    EXPECT_EQ(sink.statuses, (std::vector<std::string>{"x"}));
}

TEST(QLPStateTest, WithoutHostQuestionsAreAnsweredNoAndLogged) {
    QLPState state;
    EXPECT_FALSE(state.AskYesNo("Is HEX file intended for an 18F device?"));
    EXPECT_FALSE(state.InputBox("c", "prompt").has_value());
    state.ShowMessage("note");
    EXPECT_EQ(state.Log().Lines(),
              (std::vector<std::string>{"Is HEX file intended for an 18F device?", "prompt", "note"}));
}

}  // namespace
