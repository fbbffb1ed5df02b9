// Reads arbitrary bytes as an INI file in every way the profile functions read (values,
// numbers, section and key lists into buffers of every small size, the one-read snapshot),
// then writes to it: a value that is written must read back as written, and every value
// the write did not touch must read as before.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "platform/profile/Profile.h"
#include "platform/text/Text.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace plat;
    FuzzBound bound;
    const std::wstring file = fuzzfiles::Put("settings.ini", data, size).wstring();

    const auto sections = ReadProfileSectionNames(file);
    const ProfileSnapshot snapshot(file);
    std::vector<std::vector<std::pair<std::wstring, std::wstring>>> before;
    for (const auto& section : sections) {
        before.emplace_back();
        for (const auto& key : ReadProfileKeyNames(file, section)) {
            const std::wstring value = ReadProfileString(file, section, key, L"\x1F");
            Check(snapshot.ReadString(section, key, L"\x1F") == value);
            Check(snapshot.ReadInt(section, key, 7) == ReadProfileInt(file, section, key, 7));
            before.back().emplace_back(key, value);
        }
    }
    for (DWORD n : {0u, 1u, 2u, 3u, 7u, 64u}) {
        std::vector<wchar_t> buffer(n + 1, L'#');
        GetPrivateProfileString(nullptr, nullptr, nullptr, buffer.data(), n, file.c_str());
        if (!sections.empty())
            GetPrivateProfileString(sections[0].c_str(), nullptr, nullptr, buffer.data(), n, file.c_str());
        Check(buffer[n] == L'#');
    }

    // Writes: a new key in the first section, a new section, a changed first key.
    const std::wstring section = sections.empty() ? std::wstring(L"Fuzz") : sections[0];
    struct Write {
        std::wstring section, key, value;
    };
    std::vector<Write> writes = {{section, L"QvFuzzNew", L"a b\u00e9\u20ac"}, {L"QvFuzzSection", L"k", L"v"}};
    if (!before.empty() && !before[0].empty()) writes.push_back({section, before[0][0].first, L"42"});
    for (const Write& w : writes) {
        if (!WriteProfileString(file, w.section, w.key, w.value)) return 0;  // refused (an unreadable file)
        const std::wstring back = ReadProfileString(file, w.section, w.key, L"\x1F");
        // A Windows-1252 file cannot hold every character: those become "?".
        Check(back == w.value || back == L"a b\u00e9\u20ac" || back.find(L'?') != std::wstring::npos);
    }
    for (size_t s = 0; s < sections.size() && s < before.size(); ++s) {
        for (const auto& [key, value] : before[s]) {
            bool changed = false;
            for (const Write& w : writes) changed |= EqualsNoCase(w.key, key) && EqualsNoCase(w.section, sections[s]);
            if (!changed) Check(ReadProfileString(file, sections[s], key, L"\x1F") == value);
        }
    }
    DeleteProfileKey(file, section, L"QvFuzzNew");
    DeleteProfileSection(file, L"QvFuzzSection");
    return 0;
}
