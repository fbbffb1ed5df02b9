#pragma once
// The runtime's registry accessor: one open key at a time under a root, integer, boolean and
// text values, and its error texts ("Failed to get data for '%s'", "Invalid data type for
// '%s'", "Failed to set data for '%s'"). Texts are 8-bit (Windows-1252) as the runtime's.
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "programmer/rtl/Rtl.h"

namespace vcl {

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry {
public:
    explicit TRegistry(plat::RegRoot root = plat::HKEY_CURRENT_USER) : m_root(root) {}
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    void SetRootKey(plat::RegRoot root) { m_root = root; }
    plat::RegRoot RootKey() const { return m_root; }
    // Opens the key below the root, creating it with canCreate; false when that fails.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    const std::string& CurrentPath() const { return m_path; }

    bool ValueExists(const std::string& name) const;
    // A missing or non-integer value raises ERegistryException.
    int ReadInteger(const std::string& name) const;
    bool ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }
    // A missing value reads as empty text; a value of another type raises.
    std::string ReadString(const std::string& name) const;
    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    void WriteString(const std::string& name, const std::string& value);

private:
    plat::RegRoot m_root;
    plat::RegKey m_key;
    std::string m_path;
};

// Values of keys of the current user's root, written together in one change of its file at
// Commit: a reader, and a save cut short, see all of them or none.
class TRegistryBatch {
public:
    // The key the following writes go to (created at Commit when missing).
    void OpenKey(const std::string& key);
    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    void WriteString(const std::string& name, const std::string& value);
    // Raises ERegistryException "Failed to set data for '%s'" (the key) when the file cannot
    // be written; nothing is then changed.
    void Commit();

private:
    struct Entry {
        std::string key, name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::string m_key;
    std::vector<Entry> m_entries;
};

}  // namespace vcl
