#include "support/ApplicationOptions.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/UserDataProtection.h"

using plat::RegKey;

namespace {

constexpr const wchar_t* kSection = L"Options";

bool OpenMachineOptions(RegKey& key) {
    return key.Open(plat::HKEY_LOCAL_MACHINE, AppProfile::SectionKey(kSection), plat::KEY_READ) == ERROR_SUCCESS;
}

// The user's value of a protected key: a sealed blob, or the plain string an older
// installation wrote; the default otherwise.
std::wstring ReadProtectedText(const wchar_t* name, const std::wstring& fallback) {
    RegKey key;
    if (key.Open(plat::HKEY_CURRENT_USER, AppProfile::SectionKey(kSection), plat::KEY_READ) != ERROR_SUCCESS)
        return fallback;
    DWORD type = plat::REG_NONE;
    std::vector<BYTE> data;
    if (key.QueryValue(name, type, data) != ERROR_SUCCESS) return fallback;
    if (type == plat::REG_SZ || type == plat::REG_EXPAND_SZ) {
        std::wstring text;
        if (key.QueryStringValue(name, text) == ERROR_SUCCESS) return text;
        return fallback;
    }
    if (type == plat::REG_BINARY) {
        std::optional<std::string> plain = UnprotectUserData(data);
        if (plain) {
            std::wstring text = plat::FromUtf8(*plain);
            std::fill(plain->begin(), plain->end(), '\0');
            return text;
        }
    }
    return fallback;
}

void WriteProtectedText(const wchar_t* name, const std::wstring& text) {
    std::string plain = plat::ToUtf8(text);
    std::optional<std::vector<std::uint8_t>> blob = ProtectUserData(plain);
    std::fill(plain.begin(), plain.end(), '\0');
    // Without a usable key the password is not stored at all: never in the clear.
    if (blob) AppProfile::WriteBinary(kSection, name, blob->data(), static_cast<DWORD>(blob->size()));
}

}  // namespace

template <typename T>
OptionValue<T>::OptionValue(const wchar_t* key, T builtInDefault, OptionStorage storage)
    : m_key(key), m_builtInDefault(std::move(builtInDefault)), m_storage(storage) {
    m_machineDefault = ReadMachineDefault();
    m_value = m_machineDefault;
}

template <typename T>
OptionValue<T>& OptionValue<T>::operator=(const OptionValue& other) {
    if (this != &other) {
        m_value = other.m_value;
        m_loaded = other.m_loaded;
    }
    return *this;
}

// A machine-wide number counts when it is at most 4 bytes (shorter data fills the low
// bytes); a text is taken as stored.
template <typename T>
T OptionValue<T>::ReadMachineDefault() const {
    RegKey key;
    if (!OpenMachineOptions(key)) return m_builtInDefault;
    if constexpr (std::is_same_v<T, LONG>) {
        DWORD type = plat::REG_NONE;
        DWORD size = 0;
        if (key.QueryValue(m_key, &type, nullptr, &size) != ERROR_SUCCESS || size > 4) return m_builtInDefault;
        BYTE bytes[4] = {};
        if (size > 0 && key.QueryValue(m_key, &type, bytes, &size) != ERROR_SUCCESS) return m_builtInDefault;
        DWORD value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return static_cast<LONG>(value);
    } else {
        std::wstring value;
        if (key.QueryStringValue(m_key, value) == ERROR_SUCCESS) return value;
        return m_builtInDefault;
    }
}

template <typename T>
T OptionValue<T>::ReadUserValue() const {
    if constexpr (std::is_same_v<T, LONG>) {
        return AppProfile::GetInt(kSection, m_key, m_builtInDefault);
    } else {
        if (m_storage == OptionStorage::Protected) return ReadProtectedText(m_key, m_builtInDefault);
        return AppProfile::GetString(kSection, m_key, m_builtInDefault);
    }
}

template <typename T>
T OptionValue<T>::Get() const {
    if (!m_loaded) {
        m_value = ReadUserValue();
        m_loaded = true;
    }
    return m_value;
}

template <typename T>
void OptionValue<T>::Set(const T& value, bool writeNow) {
    m_value = value;
    m_loaded = true;
    if (writeNow) Write();
}

template <typename T>
void OptionValue<T>::Reset() {
    m_value = m_machineDefault;
    m_loaded = true;
}

template <typename T>
void OptionValue<T>::Write() const {
    if constexpr (std::is_same_v<T, LONG>) {
        AppProfile::WriteInt(kSection, m_key, Get());
    } else if (m_storage == OptionStorage::Protected) {
        WriteProtectedText(m_key, Get());
    } else {
        AppProfile::WriteString(kSection, std::wstring_view(m_key), std::wstring_view(Get()));
    }
}

template class OptionValue<LONG>;
template class OptionValue<std::wstring>;

namespace {

// Calls f on every member in table order; Set is ApplicationOptions, const or not.
template <typename Set, typename F>
void ForEachOption(Set& set, F&& f) {
#define QV_OPTION_CALL(name, def) f(set.name);
    QV_APPLICATION_OPTIONS(QV_OPTION_CALL, QV_OPTION_CALL, QV_OPTION_CALL)
#undef QV_OPTION_CALL
}

}  // namespace

void ApplicationOptions::SaveAll() const {
    ForEachOption(*this, [](const auto& option) { option.Write(); });
}

void ApplicationOptions::ResetAll() {
    ForEachOption(*this, [](auto& option) { option.Reset(); });
}

LONG GetLimitFontsToCharsetSetting() {
    return AppProfile::GetInt(kSection, L"LimitFontsToCharset", 0);
}

LONG GetSimMillisecSetting() {
    return AppProfile::GetInt(kSection, L"SimMillisecSetting", 30);
}
