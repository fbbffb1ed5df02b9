#pragma once
// What the programmer's engine asks of its surroundings, answered without a window or a wait:
// no message shown, every question answered No, no delay.
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzFiles.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"

namespace fuzzprog {

class QuietHost : public QLPHost {
public:
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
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
