/*
 * Answers where the program, its temporary files and its settings live, and wraps the environment
 * and a millisecond clock. Callers deal in wide strings, converted here to and from the system's
 * narrow ones. The program and temporary folders are kept between calls, while the settings folder
 * is worked out anew each time.
 */
#include "platform/sys/Sys.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/sys/ProgramFolder.h"
#include "platform/text/Text.h"

namespace plat {

namespace {

std::string g_tempFolder;
std::wstring g_programFolder;

void RemoveTempFolder() {
    if (g_tempFolder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(g_tempFolder, ec);
}

}  // namespace

void SetProgramFolder(const std::wstring& folder) {
    g_programFolder = folder;
}

std::wstring ProgramFolder() {
    // The override is tested ahead of the cached folder on every call, so setting or clearing it
    // takes effect at the next one.
    if (!g_programFolder.empty()) return g_programFolder;
    // Asked for on every settings read: the running program's folder, read once.
    static const std::wstring own = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::wstring() : FromPath(exe.parent_path());
    }();
    if (!own.empty()) return own;
    std::error_code ec;
    return FromPath(std::filesystem::current_path(ec));
}

std::wstring ProgramPath(const std::wstring& relative) {
    return ProgramFolder() + L"/" + relative;
}

std::wstring TempFolder() {
    static std::once_flag once;
    // One attempt per process: if mkdtemp fails, the name stays empty and later calls return empty
    // too.
    std::call_once(once, [] {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl =
            std::string(base && *base ? base : "/tmp") + "/quorvane." + std::to_string(getpid()) + ".XXXXXX";
        // mkdtemp replaces the X's in place, so tmpl then holds the real name; removal is
        // registered only once a folder exists.
        if (mkdtemp(tmpl.data())) {
            g_tempFolder = tmpl;
            std::atexit(RemoveTempFolder);
        }
    });
    if (g_tempFolder.empty()) return {};
    return FromUtf8(g_tempFolder) + L"/";
}

std::wstring SettingsFolder() {
    std::filesystem::path folder;
    if (const char* dir = std::getenv("QV_SETTINGS_DIR"); dir && *dir) {
        folder = dir;
    } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        folder = std::filesystem::path(xdg) / "Vantrelco";
    } else {
        const char* home = std::getenv("HOME");
        folder = std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "Vantrelco";
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return FromPath(folder);
}

std::optional<std::wstring> GetEnv(const std::wstring& name) {
    const char* v = std::getenv(ToUtf8(name).c_str());
    // A variable set to nothing gives an empty string, an unset one nullopt.
    if (!v) return std::nullopt;
    return FromUtf8(v);
}

void SetEnv(const std::wstring& name, const std::wstring& value) {
    setenv(ToUtf8(name).c_str(), ToUtf8(value).c_str(), 1);
}

void UnsetEnv(const std::wstring& name) {
    unsetenv(ToUtf8(name).c_str());
}

std::uint32_t TickCount() {
    using namespace std::chrono;
    // Unsigned subtraction of two ticks survives the wrap, about every 49.7 days: from 4294967290
    // to 4 is 10 ms.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace plat
