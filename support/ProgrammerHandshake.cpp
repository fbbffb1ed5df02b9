#include "support/ProgrammerHandshake.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cwctype>
#include <thread>

#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

extern char** environ;

namespace {

constexpr UINT kTextNotStarted = 320;
constexpr UINT kTextTimedOut = 321;
constexpr UINT kTextChipChanged = 322;

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// Starts the program; its pid, or -1.
pid_t Start(const std::vector<std::wstring>& args) {
    std::vector<std::string> bytes;
    for (const std::wstring& a : args) bytes.push_back(plat::ToUtf8(a));
    std::vector<char*> argv;
    for (std::string& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (argv.size() < 2 || posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Whether the program ended within the time.
bool WaitFor(pid_t pid, int waitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void DefaultMessage(UINT number, const std::wstring& insert) {
    ShowMessageBox(FormatMessageText(LoadNumberedText(number), {insert}), MB_OK | MB_ICONEXCLAMATION);
}

int DefaultAskChip(const std::wstring& nameRead, const std::wstring& chipName) {
    return ShowMessageBox(FormatMessageText(LoadNumberedText(kTextChipChanged), {nameRead, chipName}),
                          MB_YESNOCANCEL | MB_ICONQUESTION);
}

}  // namespace

std::wstring HandshakeValueName(int i) {
    return L"CONFIG" + std::to_wstring(i / 2 + 1) + (i % 2 == 0 ? L"L" : L"H");
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= line.size()) break;
        std::wstring arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            size_t slashes = 0;
            while (i < line.size() && line[i] == L'\\') ++slashes, ++i;
            if (i < line.size() && line[i] == L'"') {
                arg.append(slashes / 2, L'\\');
                if (slashes % 2) {
                    arg += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    arg += L'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, L'\\');
                if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) arg += line[i++];
            }
        }
        out.push_back(std::move(arg));
    }
    return out;
}

HandshakeResult RunConfigProgram(ProgrammerConfigTarget& chip, const std::wstring& configProgram,
                                 const std::wstring& switches, const ProgrammerHandshakeUi& uiIn, int waitMs) {
    ProgrammerHandshakeUi ui = uiIn;
    if (!ui.showMessage) ui.showMessage = DefaultMessage;
    if (!ui.askChipChange) ui.askChipChange = DefaultAskChip;

    const std::wstring chipName = chip.GetChipName();
    {
        plat::RegKey key;
        if (key.Create(plat::HKEY_CURRENT_USER, kProgrammerHandshakeKey, plat::KEY_READ | plat::KEY_WRITE) == 0) {
            key.SetStringValue(L"DefaultPIC", chipName);
            for (int i = 0; i < kHandshakeConfigValues; ++i)
                key.SetDWORDValue(HandshakeValueName(i), static_cast<DWORD>(chip.GetConfigValue(i)));
            key.SetDWORDValue(L"ConfigWord1", static_cast<DWORD>(chip.GetConfigValue(0)));
            key.SetDWORDValue(L"ConfigWord2", static_cast<DWORD>(chip.GetConfigValue(1)));
            key.SetDWORDValue(L"FromQuorVane", 1);
            key.SetDWORDValue(L"ToQuorVane", 0);
        }
    }

    std::wstring commandLine = L"\"" + configProgram + L"\" " + switches;
    pid_t pid = Start(SplitCommandLine(commandLine));
    if (pid < 0) {
        ui.showMessage(kTextNotStarted, configProgram + L" " + switches);
        return HandshakeResult::NotStarted;
    }
    bool ended = WaitFor(pid, waitMs);

    plat::RegKey key;
    bool opened = key.Open(plat::HKEY_CURRENT_USER, kProgrammerHandshakeKey, plat::KEY_READ | plat::KEY_WRITE) == 0;
    // The flag goes back even when nothing is read: a later run of the programmer on its own
    // must not take this stale key for a hand-over.
    if (opened) key.SetDWORDValue(L"FromQuorVane", 0);
    if (!ended) {
        ui.showMessage(kTextTimedOut, L"");
        return HandshakeResult::TimedOut;
    }
    if (!opened) return HandshakeResult::KeyUnavailable;

    std::wstring nameRead;
    if (key.QueryStringValue(L"DefaultPIC", nameRead) != 0) nameRead.clear();
    if (!SameNoCase(nameRead, chipName)) {
        int answer = ui.askChipChange(nameRead, chip.GetChipName());
        if (answer == IDCANCEL) return HandshakeResult::Cancelled;
        if (answer == IDYES) chip.SelectChip(nameRead);
    }

    std::array<std::int32_t, kHandshakeConfigValues> values;
    std::array<std::wstring, kHandshakeConfigValues> names;
    for (int i = 0; i < kHandshakeConfigValues; ++i) {
        DWORD v = 0;
        values[static_cast<size_t>(i)] =
            key.QueryDWORDValue(HandshakeValueName(i), v) == 0 ? static_cast<std::int32_t>(v) : -1;
        if (key.QueryStringValue(HandshakeValueName(i) + L"_name", names[static_cast<size_t>(i)]) != 0)
            names[static_cast<size_t>(i)].clear();
    }
    chip.SetConfigWords(values, names);

    DWORD toQuorVane = 0;
    if (key.QueryDWORDValue(L"ToQuorVane", toQuorVane) == 0 && toQuorVane == 1) {
        key.SetDWORDValue(L"ToQuorVane", 0);
        std::vector<std::wstring> options;
        for (int n = 0; n < kHandshakeOptions; ++n) {
            std::wstring text;
            if (key.QueryStringValue(L"OPTION" + std::to_wstring(n), text) == 0 && !text.empty())
                options.push_back(text);
        }
        chip.SetConfigOptions(options);
    }
    return HandshakeResult::Done;
}
