#pragma once
// The tree behind one registry root and its text form (described in Registry.h), with the
// file operations: a read takes whatever file is there; a write locks the root's lock file,
// re-reads, changes, writes a new file and renames it over the old one.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/text/NoCaseIndex.h"
#include "platform/types.h"

QV_PLATFORM_API_BEGIN

namespace plat::reg {

// Deepest key path accepted, as the platform's limit.
constexpr size_t kMaxDepth = 512;

struct Value {
    std::wstring name;  // empty: the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Subkeys and values are added and removed only through the operations below, which keep
// an index by name once a key has more than a few of them (a file with many siblings would
// otherwise take quadratic time to read). Look-ups change nothing, so a tree read by
// several threads at once is safe.
struct Key {
    std::wstring name;                          // first spelling
    std::vector<Value> values;                  // insertion order
    std::vector<std::unique_ptr<Key>> subkeys;  // insertion order

    Key* FindSubkey(std::wstring_view name) const;
    Value* FindValue(std::wstring_view name);
    const Value* FindValue(std::wstring_view name) const;
    // The subkey of that name, appended when missing.
    Key* AddSubkey(std::wstring_view name, bool* created = nullptr);
    // As AddSubkey, the name taken over by a new subkey.
    Key* TakeSubkey(std::wstring&& name);
    // Sets or appends a value; an existing value keeps its spelling and place.
    void SetValue(std::wstring_view name, DWORD type, std::vector<BYTE> data);
    // Appends a value unless one of that name is there (the first one counts).
    bool AddValue(Value value);
    bool RemoveSubkey(std::wstring_view name);
    bool RemoveValue(std::wstring_view name);

private:
    // Names -> position of their first entry; valid while the flag is set. Made only for a key
    // of many entries, so that the many keys of few take no room for it.
    struct Index {
        NoCaseIndex subkeys, values;
        bool subkeysValid = false, valuesValid = false;
    };
    std::unique_ptr<Index> m_index;
    bool SubkeysIndexed() const { return m_index && m_index->subkeysValid; }
    bool ValuesIndexed() const { return m_index && m_index->valuesValid; }
    void IndexSubkeys();
    void IndexValues();
    Key* AppendSubkey(std::wstring&& name);
};

// Splits "A\B\C" into its names; empty names (doubled, leading or trailing separators) are
// dropped.
std::vector<std::wstring> SplitPath(std::wstring_view path);

// The key at the path below root, or null.
Key* Resolve(Key& root, const std::vector<std::wstring>& path);

// Text form. Parsing never fails: lines it cannot read are skipped.
std::unique_ptr<Key> ParseText(std::string_view text);
std::string FormatText(const Key& root);

// The files of the three roots.
enum class RootId { Classes, User, Machine };
std::wstring RootFile(RootId root);

// Reads a root's file; a missing file gives an empty root. ERROR_CANTREAD when the file is
// there but cannot be read. The tree parsed last is given again while the file is the same
// one, unchanged: same inode (held open, so it cannot pass to a newer file), size and time
// stamps, and written more than a second before it was read.
LONG Load(RootId root, std::shared_ptr<const Key>& out);
const Key* Resolve(const Key& root, const std::vector<std::wstring>& path);

// Runs change on the freshly read root while holding the root's write lock. When change
// succeeds and sets changed, the new tree is written (ERROR_CANTWRITE when that fails).
// The machine root is never written: ERROR_ACCESS_DENIED. The new file replaces the old
// one whole, but is on the disk only once the system writes it back or Flush is called.
LONG Update(RootId root, const std::function<LONG(Key& root, bool& changed)>& change);

// Writes the root's file, and its name in its folder, to the disk (ERROR_CANTWRITE when
// that fails; a missing file is nothing to write).
LONG Flush(RootId root);

}  // namespace plat::reg

QV_PLATFORM_API_END
