/*
 * Finds the plug-in libraries in a folder and runs the self-registration of those whose recorded
 * stamp no longer matches the file. The stamps live in a registry key with one value per file
 * name, written after a successful registration and compared at the next run. The returned list
 * covers controls skipped as current as well as those registered or failed.
 */
#include "components/host/ComponentControlRegistration.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

// Kept in the user's classes, so that the record goes with the registrations it stands for.
constexpr const wchar_t* kStampKey = L"Software\\Classes\\Vantrelco.RegisteredControls";

// What identifies one build of a file.
std::wstring Stamp(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::wstring();
    // Path, size and modification time joined as "path|size|seconds.nanoseconds". The path is
    // included so that a file of the same name in another folder registers again.
    return plat::FromPath(path) + L"|" + std::to_wstring(st.st_size) + L"|" + std::to_wstring(st.st_mtim.tv_sec) +
           L"." + std::to_wstring(st.st_mtim.tv_nsec);
}

}  // namespace

std::vector<ComponentControlRegistration> RegisterComponentControls(const std::wstring& folder) {
    namespace fs = std::filesystem;
    const fs::path dir = plat::ToPath(folder.empty() ? plat::ProgramFolder() : folder);
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && name.rfind("QV5_AVR_", 0) == 0 && entry.path().extension() == ".so")
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the order of registration repeatable.
    std::sort(files.begin(), files.end());

    std::vector<ComponentControlRegistration> done;
    plat::RegKey stamps;
    // If the key cannot be created, registration still goes ahead, but without stamps every
    // control runs each time.
    const bool canRecord = stamps.Create(plat::HKEY_CURRENT_USER, kStampKey) == ERROR_SUCCESS;
    for (const fs::path& file : files) {
        const std::wstring name = plat::FromPath(file.filename());
        const std::wstring stamp = Stamp(file);
        std::wstring recorded;
        if (canRecord && stamps.QueryStringValue(name, recorded) == ERROR_SUCCESS && recorded == stamp) {
            done.push_back({plat::FromPath(file), S_FALSE});
            continue;
        }
        const HRESULT hr = plat::RegisterServer(plat::FromPath(file));
        if (hr == CO_E_ERRORINDLL) continue;  // no entry points: not a control
        done.push_back({plat::FromPath(file), hr});
        // A failed registration leaves no new stamp, so it is tried again at the next run.
        if (SUCCEEDED(hr) && canRecord) stamps.SetStringValue(name, stamp);
    }
    return done;
}
