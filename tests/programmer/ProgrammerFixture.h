#pragma once
// Shared pieces of the programmer tests: a host that records messages and answers questions
// from a queue, and a program folder in a temporary directory.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "programmer/forms/QLPState.h"

namespace progtest {

class RecordingHost : public QLPHost {
public:
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> prompts;
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<std::string>> inputAnswers;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        if (yesNoAnswers.empty()) return false;
        bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string& prompt, const std::string&) override {
        prompts.push_back(prompt);
        if (inputAnswers.empty()) return std::nullopt;
        auto answer = inputAnswers.front();
        inputAnswers.pop_front();
        return answer;
    }
};

// A program folder of its own with a state and a recording host.
struct ProgramFolder {
    qvtest::TempDir dir;
    QLPState state{dir.path().string()};
    RecordingHost host;

    ProgramFolder() {
        state.SetHost(&host);
        state.SetStdOut(nullptr);
    }
    void Write(const std::string& name, const std::string& text) const { qvtest::WriteAll(dir / name, text); }
};

// The folder of the shipped programmer files inside the program folder of the build.
std::string ShippedFolder();

}  // namespace progtest
