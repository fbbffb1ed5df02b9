#pragma once
// What the programmer's engine asks of its surroundings, answered without a window or a wait:
// no message shown, every question answered No, no delay.
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzFiles.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"
#include "programmer/transports/TKtQLPCommsBase.h"

namespace fuzzprog {

class QuietHost : public QLPHost {
public:
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

// A board whose answers cycle through the given bytes.
class AnswerBoard : public TKtQLPCommsBase {
public:
    explicit AnswerBoard(std::string answers) : m_answers(std::move(answers)) {}
    bool CheckCable(std::string&, bool) override { return true; }
    bool CheckBoard(std::string&) override { return true; }
    void ClearProgramMode() override {}
    void SetProgramMode() override {}
    void SendCommand(int, std::int16_t) override {}
    int ReadCommand() override {
        if (m_answers.empty()) return 0;
        const unsigned char a = static_cast<unsigned char>(m_answers[m_next++ % m_answers.size()]);
        return a | (a << 8);
    }
    int MultiReadCommand(int values[8]) override {
        for (int i = 0; i < 8; ++i) values[i] = ReadCommand() & 0xFF;
        return 0;
    }
    bool ReadProgMem4(int words[4]) override {
        for (int i = 0; i < 4; ++i) words[i] = ReadCommand();
        return true;
    }
    bool ReadDataMem8(int bytes[8]) override { return MultiReadCommand(bytes) == 0; }
    int GetFirmwareVersion() override { return 5; }
    bool USBCommsOK() override { return true; }

private:
    std::string m_answers;
    std::size_t m_next = 0;
};

class NoDelays : public KtEngineRuntime {
public:
    void DelayMs(int) override {}
    std::int64_t TickMs() override { return 0; }
    void ProcessMessages() override {}
    void SetHighPriority(bool) override {}
};

// The programmer's state over the fuzz folder, quiet, holding the log of the current input only.
inline QLPState& QuietState() {
    static QuietHost host;
    static QLPState state(fuzzfiles::Folder().string());
    static const bool ready = [] {
        state.SetHost(&host);
        state.SetStdOut(nullptr);
        return true;
    }();
    (void)ready;
    state.Log().Clear();
    return state;
}

}  // namespace fuzzprog
