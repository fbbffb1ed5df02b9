#include "support/TestLog.h"

#include <ctime>
#include <memory>

#include "platform/file/TextFile.h"
#include "platform/text/Text.h"

namespace KT_ATE {

namespace {

struct LogState {
    bool running = false;
    LogClock clock = nullptr;
    std::unique_ptr<plat::TextFile> file;
    std::wstring fileName;
    std::wstring unwritten;
};

LogState& State() {
    static LogState state;
    return state;
}

std::wstring TimeStamp() {
    const std::time_t now = State().clock ? State().clock() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    const size_t n = std::strftime(buffer, sizeof buffer, "%d-%m-%y[%H:%M:%S] ", &local);
    return plat::FromUtf8(std::string_view(buffer, n));
}

// Writes without letting a full disk end the script: the line is kept instead.
bool WriteToFile(plat::TextFile& file, const std::wstring& text) {
    try {
        file.WriteString(text);
        return true;
    } catch (const plat::FileException&) {
        return false;
    }
}

}  // namespace

void SetLogClock(LogClock clock) {
    State().clock = clock;
}

bool IsRunning() {
    return State().running;
}

void SetRunning(bool running) {
    State().running = running;
}

void Log(std::wstring_view text, wchar_t level) {
    LogState& state = State();
    std::wstring line = TimeStamp();
    line += level;
    line += L' ';
    line += text;
    line += L'\n';
    if (state.file) {
        plat::Replace(line, L"\r", L"");
        if (WriteToFile(*state.file, line)) return;
    }
    state.unwritten += line;
}

bool OpenLogFile(const std::wstring& path) {
    CloseLogFile();
    auto file = std::make_unique<plat::TextFile>();
    if (!file->Open(path, plat::DiskFile::modeCreate | plat::DiskFile::modeWrite | plat::DiskFile::typeText))
        return false;
    LogState& state = State();
    std::wstring pending = state.unwritten;
    plat::Replace(pending, L"\r", L"");
    if (!WriteToFile(*file, pending)) return false;
    state.unwritten.clear();
    state.file = std::move(file);
    state.fileName = path;
    return true;
}

bool CloseLogFile() {
    LogState& state = State();
    state.fileName.clear();
    if (!state.file) return true;
    bool closed = true;
    try {
        state.file->Close();
    } catch (const plat::FileException&) {
        closed = false;
    }
    state.file.reset();
    return closed;
}

bool FlushLogFile() {
    LogState& state = State();
    if (!state.file) return true;
    try {
        state.file->Flush();
        return true;
    } catch (const plat::FileException&) {
        return false;
    }
}

const std::wstring& GetLogFileName() {
    return State().fileName;
}

const std::wstring& GetUnwrittenLog() {
    return State().unwritten;
}

void ClearUnwrittenLog() {
    State().unwritten.clear();
}

}  // namespace KT_ATE
