#include "programmer/rtl/Registry.h"

#include "platform/registry/RegistryStore.h"
#include "platform/text/Text.h"

namespace vcl {

namespace {

std::wstring Wide(const std::string& text) {
    return plat::FromCp1252(text);
}

[[noreturn]] void Raise(const char* format, const std::string& name) {
    std::string text = format;
    text.replace(text.find("%s"), 2, name);
    throw ERegistryException(text);
}

}  // namespace

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    LONG rc = canCreate ? m_key.Create(m_root, Wide(key), plat::KEY_READ | plat::KEY_WRITE)
                        : m_key.Open(m_root, Wide(key), plat::KEY_READ | plat::KEY_WRITE);
    if (rc != 0) return false;
    m_path = key;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    CloseKey();
    if (m_key.Open(m_root, Wide(key), plat::KEY_READ) != 0) return false;
    m_path = key;
    return true;
}

void TRegistry::CloseKey() {
    m_key.Close();
    m_path.clear();
}

bool TRegistry::ValueExists(const std::string& name) const {
    DWORD type = 0, size = 0;
    return m_key.IsOpen() && m_key.QueryValue(Wide(name), &type, nullptr, &size) == 0;
}

int TRegistry::ReadInteger(const std::string& name) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!m_key.IsOpen() || m_key.QueryValue(Wide(name), type, data) != 0) Raise("Failed to get data for '%s'", name);
    if (type != plat::REG_DWORD || data.size() != 4) Raise("Invalid data type for '%s'", name);
    return static_cast<int>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<unsigned>(data[3]) << 24));
}

std::string TRegistry::ReadString(const std::string& name) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!m_key.IsOpen() || m_key.QueryValue(Wide(name), type, data) != 0) return {};
    if (type != plat::REG_SZ && type != plat::REG_EXPAND_SZ) Raise("Invalid data type for '%s'", name);
    std::wstring value;
    m_key.QueryStringValue(Wide(name), value);
    return plat::ToCp1252(value);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    if (!m_key.IsOpen() || m_key.SetDWORDValue(Wide(name), static_cast<DWORD>(value)) != 0)
        Raise("Failed to set data for '%s'", name);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (!m_key.IsOpen() || m_key.SetStringValue(Wide(name), Wide(value)) != 0)
        Raise("Failed to set data for '%s'", name);
}

void TRegistryBatch::OpenKey(const std::string& key) {
    m_key = key;
}

void TRegistryBatch::WriteInteger(const std::string& name, int value) {
    const auto v = static_cast<DWORD>(value);
    m_entries.push_back(
        {m_key,
         name,
         plat::REG_DWORD,
         {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)}});
}

void TRegistryBatch::WriteString(const std::string& name, const std::string& value) {
    // As the key's string values are kept: UTF-16LE with its terminator.
    std::vector<BYTE> data;
    for (wchar_t c : Wide(value)) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>((c >> 8) & 0xFF));
    }
    data.push_back(0);
    data.push_back(0);
    m_entries.push_back({m_key, name, plat::REG_SZ, std::move(data)});
}

void TRegistryBatch::Commit() {
    if (m_entries.empty()) return;
    const LONG rc = plat::reg::Update(plat::reg::RootId::User, [this](plat::reg::Key& root, bool& changed) {
        for (const Entry& e : m_entries) {
            plat::reg::Key* key = &root;
            for (const std::wstring& part : plat::reg::SplitPath(Wide(e.key))) key = key->AddSubkey(part);
            key->SetValue(Wide(e.name), e.type, e.data);
        }
        changed = true;
        return static_cast<LONG>(0);
    });
    if (rc != 0) Raise("Failed to set data for '%s'", m_entries.front().key);
    m_entries.clear();
}

}  // namespace vcl
