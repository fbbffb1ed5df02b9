#pragma once
// The application's profile functions: values kept in the user's registry root under the
// product key, one subkey per section, one value per entry. Every call reads and writes
// the registry afresh, so other processes see a write at once.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// The product's registry path, under the user root for the profile and under the machine
// root for what the installer writes (no trailing backslash).
inline constexpr const wchar_t* ProductRegistryKey = L"Software\\Vantrelco\\QuorVaneV5_AVR";

namespace AppProfile {

// The string value of the entry; the default when the section or entry is missing or the
// value is not a string.
std::wstring GetString(std::wstring_view section, std::wstring_view entry, std::wstring_view defaultValue = {});
// The REG_DWORD value of the entry; the default when it is missing or not a 4-byte DWORD.
INT GetInt(std::wstring_view section, std::wstring_view entry, INT defaultValue);
// The REG_BINARY value of the entry, or nothing.
std::optional<std::vector<BYTE>> GetBinary(std::wstring_view section, std::wstring_view entry);

// Writes the entry, creating the section as needed. A null value deletes the entry, a null
// entry the whole section (and everything below it). False when the registry refuses.
bool WriteString(std::wstring_view section, const wchar_t* entry, const wchar_t* value);
bool WriteString(std::wstring_view section, std::wstring_view entry, std::wstring_view value);
bool WriteInt(std::wstring_view section, std::wstring_view entry, INT value);
bool WriteBinary(std::wstring_view section, std::wstring_view entry, const void* data, DWORD size);
bool DeleteEntry(std::wstring_view section, std::wstring_view entry);

// "Software\Vantrelco\QuorVaneV5_AVR\<section>".
std::wstring SectionKey(std::wstring_view section);

}  // namespace AppProfile

QV_SUPPORT_API_END
