#include "support/AppProfile.h"

#include "platform/registry/Registry.h"

using plat::RegKey;

namespace AppProfile {

std::wstring SectionKey(std::wstring_view section) {
    std::wstring key = ProductRegistryKey;
    key += L'\\';
    key += section;
    return key;
}

namespace {

bool OpenSection(std::wstring_view section, RegKey& key) {
    return key.Open(plat::HKEY_CURRENT_USER, SectionKey(section), plat::KEY_READ) == ERROR_SUCCESS;
}

bool CreateSection(std::wstring_view section, RegKey& key) {
    return key.Create(plat::HKEY_CURRENT_USER, SectionKey(section), plat::KEY_READ | plat::KEY_WRITE) == ERROR_SUCCESS;
}

}  // namespace

std::wstring GetString(std::wstring_view section, std::wstring_view entry, std::wstring_view defaultValue) {
    RegKey key;
    std::wstring value;
    if (OpenSection(section, key) && key.QueryStringValue(entry, value) == ERROR_SUCCESS) return value;
    return std::wstring(defaultValue);
}

INT GetInt(std::wstring_view section, std::wstring_view entry, INT defaultValue) {
    RegKey key;
    DWORD value = 0;
    if (OpenSection(section, key) && key.QueryDWORDValue(entry, value) == ERROR_SUCCESS) return static_cast<INT>(value);
    return defaultValue;
}

std::optional<std::vector<BYTE>> GetBinary(std::wstring_view section, std::wstring_view entry) {
    RegKey key;
    std::vector<BYTE> data;
    if (OpenSection(section, key) && key.QueryBinaryValue(entry, data) == ERROR_SUCCESS) return data;
    return std::nullopt;
}

bool WriteString(std::wstring_view section, const wchar_t* entry, const wchar_t* value) {
    if (!entry) {
        RegKey parent;
        if (parent.Open(plat::HKEY_CURRENT_USER, ProductRegistryKey, plat::KEY_READ | plat::KEY_WRITE) != ERROR_SUCCESS)
            return false;
        const LONG rc = parent.RecurseDeleteKey(section);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    if (!value) return DeleteEntry(section, entry);
    return WriteString(section, std::wstring_view(entry), std::wstring_view(value));
}

bool WriteString(std::wstring_view section, std::wstring_view entry, std::wstring_view value) {
    RegKey key;
    return CreateSection(section, key) && key.SetStringValue(entry, value) == ERROR_SUCCESS;
}

bool WriteInt(std::wstring_view section, std::wstring_view entry, INT value) {
    RegKey key;
    return CreateSection(section, key) && key.SetDWORDValue(entry, static_cast<DWORD>(value)) == ERROR_SUCCESS;
}

bool WriteBinary(std::wstring_view section, std::wstring_view entry, const void* data, DWORD size) {
    RegKey key;
    return CreateSection(section, key) && key.SetBinaryValue(entry, data, size) == ERROR_SUCCESS;
}

bool DeleteEntry(std::wstring_view section, std::wstring_view entry) {
    RegKey key;
    if (key.Open(plat::HKEY_CURRENT_USER, SectionKey(section), plat::KEY_READ | plat::KEY_WRITE) != ERROR_SUCCESS)
        return true;  // nothing to delete
    const LONG rc = key.DeleteValue(entry);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace AppProfile
