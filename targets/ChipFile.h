#pragma once
// Reading a chip definition file: the platform's private-profile rules over one reading of
// the file, texts through a buffer of 8192 characters, "NOTFOUND" as the default of every
// key that must exist.
#include <string>
#include <string_view>

#include "platform/profile/Profile.h"
#include "platform/text/Text.h"

namespace chipfile {

inline constexpr size_t kTextBuffer = 8192;
inline constexpr wchar_t kMissing[] = L"NOTFOUND";

// The marker read back in any letter case.
inline bool IsMissing(std::wstring_view text) {
    return plat::EqualsNoCase(text, kMissing);
}

class Reader {
public:
    explicit Reader(const std::wstring& file) : m_ini(file) {}

    std::wstring Text(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue) const {
        return m_ini.ReadString(section, key, defaultValue, kTextBuffer);
    }
    int Int(std::wstring_view section, std::wstring_view key, int defaultValue) const {
        return m_ini.ReadInt(section, key, defaultValue);
    }

private:
    plat::ProfileSnapshot m_ini;
};

}  // namespace chipfile
