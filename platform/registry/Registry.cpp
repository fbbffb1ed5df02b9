/*
 * Carries out the operations of an open registry key. A key object holds no pointer into a tree,
 * only its root, store, path and rights, so queries and changes load the current tree and look the
 * path up again. Opening and creating first map the caller's root and path to a store, then walk
 * the names. Queries and enumeration run a callback on the resolved key through Read, and value
 * changes run one through Write inside a locked update. Typed getters and setters convert between
 * C++ values and little-endian bytes and leave the rest to QueryValue and SetValue.
 */
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/registry/RegistryStore.h"
#include "platform/text/Text.h"

namespace plat {

namespace {

// Rights that change something; the machine root grants none of them.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | KEY_DELETE |
                                0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */;

// CurrentUser leaves the switch and shares the final return, which also gives a value outside the
// enum a defined result.
reg::RootId Id(RegRoot root) {
    switch (root) {
        case RegRoot::ClassesRoot:
            return reg::RootId::Classes;
        case RegRoot::LocalMachine:
            return reg::RootId::Machine;
        case RegRoot::CurrentUser:
            break;
    }
    return reg::RootId::User;
}

// Lengths count UTF-16 units, not wchar_t elements: where wchar_t has 32 bits, a character above
// U+FFFF is one element of the string but two units.
DWORD Units(std::wstring_view text) {
    return static_cast<DWORD>(Utf16Length(text));
}

// The text of a UTF-16LE block up to its first zero unit (or its end).
std::wstring TextUpToZero(const std::vector<BYTE>& data, size_t& pos) {
    // Starts at pos and leaves pos just past the zero, so the next call reads the next string. For
    // the bytes 41 00 00 00 42 00 the first call returns "A" with pos 4, the second "B" with pos
    // 6.
    std::u16string units;
    for (; pos + 1 < data.size(); pos += 2) {
        const char16_t u = static_cast<char16_t>(data[pos] | (data[pos + 1] << 8));
        if (u == 0) {
            pos += 2;
            return FromUtf16(units);
        }
        units.push_back(u);
    }
    // No zero unit was found, so the block is used up. Taking the full size also skips an odd last
    // byte, which cannot form a unit.
    pos = data.size();
    return FromUtf16(units);
}

// SetValue calls this only for a size above zero, so a null data pointer does not get here.
std::vector<BYTE> ToBytes(const void* data, DWORD size) {
    const auto* p = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(p, p + size);
}

// Names compare without case, so "software\classes\.txt" counts too. "Software" alone does not and
// stays in the user store.
bool IsClassesPath(const std::vector<std::wstring>& path) {
    return path.size() >= 2 && EqualsNoCase(path[0], L"Software") && EqualsNoCase(path[1], L"Classes");
}

// The classes root shows the user's classes over the machine's "Software\Classes": a name
// the user's part has hides the machine's of the same name.
const std::vector<std::wstring> kMachineClasses{L"Software", L"Classes"};

// Turns a path of the merged view into one below the machine root: {".txt"} becomes {"Software",
// "Classes", ".txt"}, and the empty path becomes the classes key itself.
std::vector<std::wstring> MachinePath(const std::vector<std::wstring>& path) {
    std::vector<std::wstring> full = kMachineClasses;
    full.insert(full.end(), path.begin(), path.end());
    return full;
}

// One key of the merged view: the user's values and subkeys first, then the machine's that
// the user's part does not name (the subkeys only by name).
std::unique_ptr<reg::Key> MergeKeys(const reg::Key* user, const reg::Key* machine) {
    auto merged = std::make_unique<reg::Key>();
    // The user's part has to go first: AddValue refuses and AddSubkey reuses a name already
    // present, so the first holder of a name wins. The merged subkeys have no content of their
    // own, so callbacks may use only their names.
    for (const reg::Key* part : {user, machine}) {
        if (!part) continue;
        if (merged->name.empty()) merged->name = part->name;
        for (const reg::Value& v : part->values) merged->AddValue(v);
        for (const auto& k : part->subkeys) merged->AddSubkey(k->name);
    }
    return merged;
}

}  // namespace

// Where a key's path lives: HKEY_CLASSES_ROOT is the merged view kept in the classes file
// (the user's part) over the machine root's "Software\Classes"; HKEY_CURRENT_USER
// "Software\Classes" is the user's part alone, as on the platform.
void RegKey::Place(RegRoot root, std::vector<std::wstring>& path, size_t& baseLength) {
    m_merged = false;
    if (root == RegRoot::ClassesRoot) {
        m_store = static_cast<int>(reg::RootId::Classes);
        m_merged = true;
        return;
    }
    if (root == RegRoot::CurrentUser && IsClassesPath(path)) {
        // The classes store begins below "Software\Classes", so these two names go, and baseLength
        // shrinks with them. A parent "Software\Classes\.txt" has 3 names and keeps 1; a parent
        // "Software" opened with "Classes" has 1 and gets 0.
        path.erase(path.begin(), path.begin() + 2);
        baseLength = baseLength > 2 ? baseLength - 2 : 0;
        m_store = static_cast<int>(reg::RootId::Classes);
        return;
    }
    m_store = static_cast<int>(Id(root));
}

// Checks the handle and the right, loads the tree and hands the key at m_path to f, whose status
// it returns. The trees and the merged copy are held only until f returns, so f must copy out what
// it needs. A need of 0 asks for no right.
template <typename F>
LONG RegKey::Read(REGSAM need, F&& f) const {
    if (!m_open) return ERROR_INVALID_HANDLE;
    if (need && !(m_access & need)) return ERROR_ACCESS_DENIED;
    std::shared_ptr<const reg::Key> root;
    if (const LONG rc = reg::Load(static_cast<reg::RootId>(m_store), root); rc != ERROR_SUCCESS) return rc;
    const reg::Key* key = reg::Resolve(*root, m_path);
    if (!m_merged) {
        if (!key) return ERROR_KEY_DELETED;
        return f(*key);
    }
    std::shared_ptr<const reg::Key> machineRoot;
    if (const LONG rc = reg::Load(reg::RootId::Machine, machineRoot); rc != ERROR_SUCCESS) return rc;
    const reg::Key* machine = reg::Resolve(*machineRoot, MachinePath(m_path));
    if (!key && !machine) return ERROR_KEY_DELETED;
    // With one part only, that key is passed on as it is; a merged copy is built only when both
    // parts have the key.
    if (!machine) return f(*key);
    if (!key) return f(*machine);
    const std::unique_ptr<reg::Key> merged = MergeKeys(key, machine);
    return f(*merged);
}

// In the merged view a key the machine's part alone holds is added to the user's part on
// its first change.
bool RegKey::InMachineClasses() const {
    // A machine file that cannot be loaded counts as not holding the key. Write then adds nothing
    // and answers ERROR_KEY_DELETED if the user's part lacks the path.
    if (!m_merged) return false;
    std::shared_ptr<const reg::Key> machineRoot;
    return reg::Load(reg::RootId::Machine, machineRoot) == ERROR_SUCCESS &&
           reg::Resolve(*machineRoot, MachinePath(m_path)) != nullptr;
}

// Runs f inside reg::Update, so the lookup and the change work on one tree under the file's lock.
// f must set changed when it alters the key, or nothing is written.
template <typename F>
LONG RegKey::Write(REGSAM need, F&& f) {
    if (!m_open) return ERROR_INVALID_HANDLE;
    if (m_store == static_cast<int>(reg::RootId::Machine) || !(m_access & need)) return ERROR_ACCESS_DENIED;
    const bool shadow = InMachineClasses();
    return reg::Update(static_cast<reg::RootId>(m_store), [&](reg::Key& root, bool& changed) -> LONG {
        reg::Key* key = reg::Resolve(root, m_path);
        // The whole path is added to the user's part, without the machine's values. If f then
        // fails, as DeleteValue does on the new empty key, Update drops the tree and the added
        // keys are not kept.
        if (!key && shadow) {
            key = &root;
            for (const auto& name : m_path) key = key->AddSubkey(name);
            changed = true;
        }
        if (!key) return ERROR_KEY_DELETED;
        return f(*key, changed);
    });
}

// --- Open, create, close ------------------------------------------------------------------

LONG RegKey::OpenOrCreate(RegRoot root, std::vector<std::wstring> path, size_t baseLength, REGSAM access, bool create,
                          DWORD* disposition) {
    // The file reader refuses key lines of more than kMaxDepth names, so a deeper key could be
    // written but not read back.
    if (path.size() > reg::kMaxDepth) return ERROR_INVALID_PARAMETER;
    const bool machine = root == RegRoot::LocalMachine;
    if (machine && (access & kWriteRights)) return ERROR_ACCESS_DENIED;
    Place(root, path, baseLength);
    const auto store = static_cast<reg::RootId>(m_store);

    // The machine's part of the merged view, when there is one.
    std::shared_ptr<const reg::Key> machineRoot;
    const reg::Key* machinePart = nullptr;
    // An unreadable machine file fails the open, while a missing "Software\Classes" in it only
    // leaves machinePart null. machineRoot has to outlive machinePart, which points into its tree.
    if (m_merged) {
        if (const LONG rc = reg::Load(reg::RootId::Machine, machineRoot); rc != ERROR_SUCCESS) return rc;
        machinePart = reg::Resolve(*machineRoot, kMachineClasses);
    }

    // Collects the names as stored, so m_path gets the spelling of the trees and not the caller's.
    std::vector<std::wstring> spelled;
    bool created = false;
    // top is only changed when mayAdd.
    auto walk = [&](const reg::Key& top, bool mayAdd) -> LONG {
        spelled.clear();
        created = false;
        const reg::Key* key = &top;
        const reg::Key* other = machinePart;
        for (size_t i = 0; i < path.size(); ++i) {
            const reg::Key* next = key ? key->FindSubkey(path[i]) : nullptr;
            const reg::Key* nextOther = other ? other->FindSubkey(path[i]) : nullptr;
            if (!next && !nextOther) {
                // A name missing among the first baseLength belongs to the parent, so the parent
                // key is gone. Create stops here too and does not bring a deleted parent back.
                if (i < baseLength) return ERROR_KEY_DELETED;
                // A create without mayAdd occurs only for the machine store, where a missing key
                // cannot be added.
                if (!mayAdd) return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
                created = true;
            }
            // A name the machine's part holds is added in the machine's spelling but does not set
            // created, so the disposition stays REG_OPENED_EXISTING_KEY. The const_cast is allowed
            // because mayAdd is true only for the mutable tree that Update passes in.
            if (!next && mayAdd) next = const_cast<reg::Key*>(key)->AddSubkey(nextOther ? nextOther->name : path[i]);
            spelled.push_back(next ? next->name : nextOther->name);
            key = next;
            other = nextOther;
        }
        return ERROR_SUCCESS;
    };

    LONG rc;
    // Creating runs under Update's lock, so for other processes the search for the key and its
    // addition are one step. The machine store takes the read-only branch even for a create.
    if (create && store != reg::RootId::Machine) {
        rc = reg::Update(store, [&](reg::Key& top, bool& changed) {
            // This has to be measured before the walk, which adds the missing names. If the store
            // already has the full path, changed stays false and the file is not rewritten.
            const size_t before = reg::Resolve(top, path) ? 1 : 0;
            const LONG r = walk(top, true);
            changed = before == 0;
            return r;
        });
    } else {
        std::shared_ptr<const reg::Key> top;
        rc = reg::Load(store, top);
        if (rc == ERROR_SUCCESS) rc = walk(*top, false);
    }
    if (rc != ERROR_SUCCESS) return rc;

    m_root = root;
    m_path = std::move(spelled);
    m_access = access;
    m_open = true;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegKey::Open(RegRoot root, std::wstring_view subKey, REGSAM access) {
    return OpenOrCreate(root, reg::SplitPath(subKey), 0, access, false, nullptr);
}

// Joins the parent's path and the new names and walks again from the root; base tells the walk how
// many names came from the parent.
LONG RegKey::Open(const RegKey& parent, std::wstring_view subKey, REGSAM access) {
    if (!parent.m_open) return ERROR_INVALID_HANDLE;
    std::vector<std::wstring> path = parent.RootPath();
    const size_t base = path.size();
    for (auto& name : reg::SplitPath(subKey)) path.push_back(std::move(name));
    return OpenOrCreate(parent.m_root, std::move(path), base, access, false, nullptr);
}

LONG RegKey::Create(RegRoot root, std::wstring_view subKey, REGSAM access, DWORD* disposition) {
    return OpenOrCreate(root, reg::SplitPath(subKey), 0, access, true, disposition);
}

// Only names after the parent's can be added: with parent "A" and subKey "B\C", base is 1, and B
// and C may be created while A must exist.
LONG RegKey::Create(const RegKey& parent, std::wstring_view subKey, REGSAM access, DWORD* disposition) {
    if (!parent.m_open) return ERROR_INVALID_HANDLE;
    std::vector<std::wstring> path = parent.RootPath();
    const size_t base = path.size();
    for (auto& name : reg::SplitPath(subKey)) path.push_back(std::move(name));
    return OpenOrCreate(parent.m_root, std::move(path), base, access, true, disposition);
}

// Reverses what Place did: a current-user key in the classes store gets its two names back, so
// that Place can treat the joined path like one given in full. For other keys m_path is already
// the full path.
std::vector<std::wstring> RegKey::RootPath() const {
    if (m_root != RegRoot::CurrentUser || m_store != static_cast<int>(reg::RootId::Classes)) return m_path;
    std::vector<std::wstring> full{L"Software", L"Classes"};
    full.insert(full.end(), m_path.begin(), m_path.end());
    return full;
}

// The root and the store keep their old values, so an operation has to test m_open before it uses
// them.
void RegKey::Close() {
    m_open = false;
    m_path.clear();
    m_access = 0;
}

// For a key of the merged view m_store names the classes file, so only the user's part is flushed.
LONG RegKey::Flush() const {
    if (!m_open) return ERROR_INVALID_HANDLE;
    if (m_store == static_cast<int>(reg::RootId::Machine)) return ERROR_SUCCESS;  // never written
    return reg::Flush(static_cast<reg::RootId>(m_store));
}

// --- Queries ------------------------------------------------------------------------------

LONG RegKey::QueryValue(std::wstring_view name, DWORD* type, BYTE* data, DWORD* size) const {
    // A buffer of unknown size cannot be checked. Both pointers may be null, which just tests
    // whether the value exists or asks for its type.
    if (data && !size) return ERROR_INVALID_PARAMETER;
    return Read(KEY_QUERY_VALUE, [&](const reg::Key& key) -> LONG {
        const reg::Value* v = key.FindValue(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        if (type) *type = v->type;
        const auto needed = static_cast<DWORD>(v->data.size());
        // The type is filled in by now, so a caller that gets ERROR_MORE_DATA still learns it.
        // With data null, *size is output only and its old content does not matter.
        if (data && *size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (data && needed) std::memcpy(data, v->data.data(), needed);
        if (size) *size = needed;
        return ERROR_SUCCESS;
    });
}

// type and data are assigned only once the value is found, so they keep their contents on failure.
LONG RegKey::QueryValue(std::wstring_view name, DWORD& type, std::vector<BYTE>& data) const {
    return Read(KEY_QUERY_VALUE, [&](const reg::Key& key) -> LONG {
        const reg::Value* v = key.FindValue(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        type = v->type;
        data = v->data;
        return ERROR_SUCCESS;
    });
}

LONG RegKey::QueryStringValue(std::wstring_view name, std::wstring& value, DWORD bufferChars) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (const LONG rc = QueryValue(name, type, data); rc != ERROR_SUCCESS) return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // The stored size counts, terminator included: "AB" takes 6 bytes, so bufferChars 2 (4 bytes)
    // fails and 3 passes. The product is 64-bit because twice the default 0xFFFFFFFF would not fit
    // a DWORD.
    if (data.size() > static_cast<std::uint64_t>(bufferChars) * 2) return ERROR_MORE_DATA;
    size_t pos = 0;
    value = TextUpToZero(data, pos);
    return ERROR_SUCCESS;
}

LONG RegKey::QueryDWORDValue(std::wstring_view name, DWORD& value) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (const LONG rc = QueryValue(name, type, data); rc != ERROR_SUCCESS) return rc;
    if (type != REG_DWORD) return ERROR_INVALID_DATA;
    if (data.size() > 4) return ERROR_MORE_DATA;
    if (data.size() < 4) return ERROR_INVALID_DATA;
    // The lowest byte comes first: 1e 00 00 00 gives 30. The last byte is widened before its
    // shift, because as an int a value from 0x80 up would run into the sign bit.
    value = static_cast<DWORD>(data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24));
    return ERROR_SUCCESS;
}

LONG RegKey::QueryQWORDValue(std::wstring_view name, ULONGLONG& value) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (const LONG rc = QueryValue(name, type, data); rc != ERROR_SUCCESS) return rc;
    if (type != REG_QWORD) return ERROR_INVALID_DATA;
    if (data.size() > 8) return ERROR_MORE_DATA;
    if (data.size() < 8) return ERROR_INVALID_DATA;
    value = 0;
    // Goes from data[7] down to data[0]. The condition tests i before lowering it, so the unsigned
    // index does not wrap inside the body.
    for (size_t i = 8; i-- > 0;) value = (value << 8) | data[i];
    return ERROR_SUCCESS;
}

LONG RegKey::QueryMultiStringValue(std::wstring_view name, std::vector<std::wstring>& values) const {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (const LONG rc = QueryValue(name, type, data); rc != ERROR_SUCCESS) return rc;
    if (type != REG_MULTI_SZ) return ERROR_INVALID_DATA;
    values.clear();
    size_t pos = 0;
    // An empty string ends the list: the strings "one", "", "two" read back as "one" alone. A last
    // string without its zero is still taken.
    while (pos + 1 < data.size()) {
        std::wstring s = TextUpToZero(data, pos);
        if (s.empty()) break;
        values.push_back(std::move(s));
    }
    return ERROR_SUCCESS;
}

LONG RegKey::QueryBinaryValue(std::wstring_view name, std::vector<BYTE>& data) const {
    DWORD type = 0;
    // Read into a local first, so that a value of another type leaves the caller's data unchanged.
    std::vector<BYTE> bytes;
    if (const LONG rc = QueryValue(name, type, bytes); rc != ERROR_SUCCESS) return rc;
    if (type != REG_BINARY) return ERROR_INVALID_DATA;
    data = std::move(bytes);
    return ERROR_SUCCESS;
}

// --- Changes ------------------------------------------------------------------------------

LONG RegKey::SetValue(std::wstring_view name, DWORD type, const void* data, DWORD size) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> bytes = size ? ToBytes(data, size) : std::vector<BYTE>{};
    return Write(KEY_SET_VALUE, [&](reg::Key& key, bool& changed) -> LONG {
        const reg::Value* old = key.FindValue(name);
        // Setting the same value again leaves changed false and does not rewrite the file. In the
        // merged view key is the user's part, so a value equal to the machine's is still stored
        // there.
        if (old && old->type == type && old->data == bytes) return ERROR_SUCCESS;
        key.SetValue(name, type, std::move(bytes));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegKey::SetStringValue(std::wstring_view name, std::wstring_view value, DWORD type) {
    std::vector<BYTE> bytes = ToUtf16LEBytes(value);
    // SetValue adds no terminator, so the zero unit is put here: "AB" becomes 41 00 42 00 00 00, 6
    // bytes.
    bytes.push_back(0);
    bytes.push_back(0);
    return SetValue(name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG RegKey::SetDWORDValue(std::wstring_view name, DWORD value) {
    // Split by shifts, so the stored order does not depend on the processor: 30 becomes 1e 00 00
    // 00.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    return SetValue(name, REG_DWORD, bytes, 4);
}

LONG RegKey::SetQWORDValue(std::wstring_view name, ULONGLONG value) {
    BYTE bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
    return SetValue(name, REG_QWORD, bytes, 8);
}

LONG RegKey::SetMultiStringValue(std::wstring_view name, const std::vector<std::wstring>& values) {
    std::vector<BYTE> bytes;
    for (const auto& s : values) {
        const std::vector<BYTE> one = ToUtf16LEBytes(s);
        bytes.insert(bytes.end(), one.begin(), one.end());
        bytes.push_back(0);
        bytes.push_back(0);
    }
    // This extra zero unit ends the list: {"a"} takes 6 bytes, no strings take 2. An empty string
    // in values is stored, but QueryMultiStringValue stops reading there.
    bytes.push_back(0);
    bytes.push_back(0);
    return SetValue(name, REG_MULTI_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG RegKey::SetBinaryValue(std::wstring_view name, const void* data, DWORD size) {
    return SetValue(name, REG_BINARY, data, size);
}

// In the merged view only the user's part is searched, so a value the machine's part alone holds
// is not found. Deleting a value that hides a machine one makes the machine's show again.
LONG RegKey::DeleteValue(std::wstring_view name) {
    return Write(KEY_SET_VALUE, [&](reg::Key& key, bool& changed) -> LONG {
        if (!key.RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegKey::DeleteKeyImpl(std::wstring_view subKey, bool recurse) {
    if (!m_open) return ERROR_INVALID_HANDLE;
    if (m_store == static_cast<int>(reg::RootId::Machine)) return ERROR_ACCESS_DENIED;
    const std::vector<std::wstring> sub = reg::SplitPath(subKey);
    // No names at all would mean this key itself, and removal works through the parent of the
    // target, so this is refused.
    if (sub.empty()) return ERROR_INVALID_PARAMETER;
    // In the merged view only the user's part can be deleted; the machine's stays.
    if (m_merged) {
        std::vector<std::wstring> target = m_path;
        target.insert(target.end(), sub.begin(), sub.end());
        std::shared_ptr<const reg::Key> userRoot;
        if (const LONG rc = reg::Load(reg::RootId::Classes, userRoot); rc != ERROR_SUCCESS) return rc;
        // Tells two cases apart before the update: a key only the machine's part has is refused,
        // and one in neither part is not found.
        if (!reg::Resolve(*userRoot, target)) {
            std::shared_ptr<const reg::Key> machineRoot;
            if (const LONG rc = reg::Load(reg::RootId::Machine, machineRoot); rc != ERROR_SUCCESS) return rc;
            return reg::Resolve(*machineRoot, MachinePath(target)) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        }
    }
    return reg::Update(static_cast<reg::RootId>(m_store), [&](reg::Key& root, bool& changed) -> LONG {
        reg::Key* parent = reg::Resolve(root, m_path);
        if (!parent) return ERROR_KEY_DELETED;
        // Stops at the parent of the last name: for "A\B\C" it steps through A and B, and C is
        // removed from B.
        for (size_t i = 0; i + 1 < sub.size(); ++i) {
            parent = parent->FindSubkey(sub[i]);
            if (!parent) return ERROR_FILE_NOT_FOUND;
        }
        const reg::Key* target = parent->FindSubkey(sub.back());
        if (!target) return ERROR_FILE_NOT_FOUND;
        // Only subkeys in the store's own tree count here, not those the merged view adds from the
        // machine's part.
        if (!recurse && !target->subkeys.empty()) return ERROR_ACCESS_DENIED;
        // This frees the key target points to, so target must not be used after this line.
        parent->RemoveSubkey(sub.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegKey::DeleteSubKey(std::wstring_view subKey) {
    return DeleteKeyImpl(subKey, false);
}

LONG RegKey::RecurseDeleteKey(std::wstring_view subKey) {
    return DeleteKeyImpl(subKey, true);
}

// --- Enumeration --------------------------------------------------------------------------

LONG RegKey::EnumKey(DWORD index, std::wstring& name, DWORD maxNameChars) const {
    return Read(KEY_ENUMERATE_SUB_KEYS, [&](const reg::Key& key) -> LONG {
        // The index is a position in the tree loaded for this call. Deleting a key moves the later
        // ones down, so a loop that deletes while counting up skips entries.
        if (index >= key.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        const std::wstring& n = key.subkeys[index]->name;
        // The added 1 is the terminator: with the default of 256 a name of 255 units fits and one
        // of 256 does not.
        if (static_cast<std::uint64_t>(Units(n)) + 1 > maxNameChars) return ERROR_MORE_DATA;
        name = n;
        return ERROR_SUCCESS;
    });
}

LONG RegKey::EnumValue(DWORD index, std::wstring& name, DWORD* type, std::vector<BYTE>* data,
                       DWORD maxNameChars) const {
    return Read(KEY_QUERY_VALUE, [&](const reg::Key& key) -> LONG {
        if (index >= key.values.size()) return ERROR_NO_MORE_ITEMS;
        const reg::Value& v = key.values[index];
        // Tested before any output is assigned, so name, type and data keep their contents on
        // failure.
        if (static_cast<std::uint64_t>(Units(v.name)) + 1 > maxNameChars) return ERROR_MORE_DATA;
        name = v.name;
        if (type) *type = v.type;
        if (data) *data = v.data;
        return ERROR_SUCCESS;
    });
}

LONG RegKey::QueryInfoKey(DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* values, DWORD* maxValueNameChars,
                          DWORD* maxValueBytes) const {
    return Read(KEY_QUERY_VALUE, [&](const reg::Key& key) -> LONG {
        // Starting from 0, a key without entries reports lengths of 0. The name lengths leave out
        // the terminator, so a caller must add 1 before using them as maxNameChars.
        DWORD longestKey = 0, longestName = 0, largest = 0;
        for (const auto& k : key.subkeys) longestKey = std::max(longestKey, Units(k->name));
        for (const auto& v : key.values) {
            longestName = std::max(longestName, Units(v.name));
            largest = std::max(largest, static_cast<DWORD>(v.data.size()));
        }
        if (subKeys) *subKeys = static_cast<DWORD>(key.subkeys.size());
        if (maxSubKeyChars) *maxSubKeyChars = longestKey;
        if (values) *values = static_cast<DWORD>(key.values.size());
        if (maxValueNameChars) *maxValueNameChars = longestName;
        if (maxValueBytes) *maxValueBytes = largest;
        return ERROR_SUCCESS;
    });
}

}  // namespace plat
