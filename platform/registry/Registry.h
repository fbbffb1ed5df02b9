#pragma once
// The registry: keys and typed values under three roots, each kept in a text file.
//
//   HKEY_CURRENT_USER   <settings folder>/user.reg
//   HKEY_CLASSES_ROOT   <settings folder>/classes.reg (the user's classes, also reached as
//                       HKEY_CURRENT_USER "Software\Classes") over HKEY_LOCAL_MACHINE
//                       "Software\Classes": a key or value the user's part names hides the
//                       machine's of that name; writes go to the user's part, and a key the
//                       machine's part alone holds is copied there (empty) on its first change
//   HKEY_LOCAL_MACHINE  <program folder>/machine.reg, read-only (what an installer writes;
//                       $QV_MACHINE_REGISTRY names another file, for tests)
//
// Every operation sees the file as it is now, so processes hand values over through it (a
// read reuses the tree parsed before only while the file is the same, unchanged one). A write
// takes an exclusive flock on "<file>.lock", re-reads the file, changes it, writes
// "<file>.new" and renames that over the file, so a reader sees the old file or the new one
// whole; the new file reaches the disk when the system writes it back or at a Flush. Key and value names compare
// without case and keep the spelling they were first given; keys and values enumerate in
// insertion order. A key handle holds a path: once the key is gone (deleted here or by
// another process) its operations answer ERROR_KEY_DELETED.
//
// File format (UTF-8; LF or CRLF line ends; one entry per line; leading and trailing blanks
// of a line are ignored):
//
//   ; a comment (also: blank lines)
//   [Software\Vantrelco\QuorVaneV5_AVR\Options]    a key; its values follow
//   "FontFace"="MS Sans Serif"                     REG_SZ
//   @="text"                                       the key's default (unnamed) value
//   "Path"=expand:"$HOME/bin"                      REG_EXPAND_SZ
//   "List"=multi:"one","two"                       REG_MULTI_SZ ("multi:" alone: empty list)
//   "FontSize"=dword:0000001e                      REG_DWORD (1 to 8 hex digits)
//   "Big"=qword:0000000100000000                   REG_QWORD (1 to 16 hex digits)
//   "Bytes"=hex:01,02,ff                           REG_BINARY ("hex:" alone: no bytes)
//   "Other"=hex(5):00,00,00,2a                     any type, by its number in hex, raw bytes
//
// - A key line names the full path from the root, names separated by "\"; "[]" is the root
//   itself. In a name, "%", "[", "]", "\", control characters and code points that UTF-8
//   cannot carry are written %HH (two hex digits), %uHHHH or %UHHHHHHHH. Every parent
//   named by a path exists; a key named twice is one key.
// - Value names and strings are in double quotes with the escapes \\ \" \n \r \t \xHH
//   \uHHHH \UHHHHHHHH. A string form stands for the UTF-16LE units of its text followed by
//   one terminating zero unit (REG_MULTI_SZ: each string with its zero, then one more zero).
// - The program writes the string, dword and qword forms only when they reproduce the
//   stored bytes exactly, and hex(N) otherwise (a string without its terminator, say), so
//   any value round-trips. Values before the first key line belong to the root.
// - A line that cannot be read is skipped, and after an unreadable key line the values up
//   to the next key line are skipped too. When a value name occurs twice in a key, the
//   first one counts. Key paths deeper than 512 names are unreadable.
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/types.h"

QV_PLATFORM_API_BEGIN

namespace plat {

using REGSAM = DWORD;

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine };
inline constexpr RegRoot HKEY_CLASSES_ROOT = RegRoot::ClassesRoot;
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;  // accepted; there is one view
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;  // accepted; there is one view
inline constexpr REGSAM KEY_DELETE = 0x00010000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Create dispositions.
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Name lengths in UTF-16 units with the terminator, the platform's largest.
inline constexpr DWORD kRegMaxKeyNameChars = 256;
inline constexpr DWORD kRegMaxValueNameChars = 16384;

// One open key. Every operation returns the platform's status code: ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND (no such key or value), ERROR_ACCESS_DENIED (the machine root, a
// right the key was not opened with, a key that still has subkeys), ERROR_MORE_DATA (a
// buffer or name limit too small), ERROR_NO_MORE_ITEMS (enumeration past the end),
// ERROR_INVALID_DATA (a typed read of another type), ERROR_INVALID_HANDLE (not open),
// ERROR_KEY_DELETED, ERROR_CANTREAD / ERROR_CANTWRITE (the file).
class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey&) = default;
    RegKey& operator=(const RegKey&) = default;

    // Opens an existing key ("Software\\Vantrelco\\..."; an empty path is the root or the
    // parent itself). Write rights on the machine root are refused.
    LONG Open(RegRoot root, std::wstring_view subKey, REGSAM access = KEY_READ);
    LONG Open(const RegKey& parent, std::wstring_view subKey, REGSAM access = KEY_READ);
    // Opens the key, creating it and its missing parents. On the machine root only an
    // existing key opened with read rights succeeds.
    LONG Create(RegRoot root, std::wstring_view subKey, REGSAM access = KEY_READ | KEY_WRITE,
                DWORD* disposition = nullptr);
    LONG Create(const RegKey& parent, std::wstring_view subKey, REGSAM access = KEY_READ | KEY_WRITE,
                DWORD* disposition = nullptr);
    void Close();
    bool IsOpen() const { return m_open; }
    // Writes the file of the key's root to the disk as it is now (RegFlushKey).
    LONG Flush() const;

    // The value's type and bytes, as RegQueryValueEx: with data null only *size (and *type)
    // are filled; when *size is smaller than the value, ERROR_MORE_DATA and *size the size
    // needed. An empty name is the default value.
    LONG QueryValue(std::wstring_view name, DWORD* type, BYTE* data, DWORD* size) const;
    LONG QueryValue(std::wstring_view name, DWORD& type, std::vector<BYTE>& data) const;
    // REG_SZ or REG_EXPAND_SZ, the text up to the first zero unit. A value larger than
    // bufferChars UTF-16 units (terminator included) is ERROR_MORE_DATA, as it is for a
    // caller's buffer of that size.
    LONG QueryStringValue(std::wstring_view name, std::wstring& value, DWORD bufferChars = 0xFFFFFFFF) const;
    // REG_DWORD of exactly 4 bytes.
    LONG QueryDWORDValue(std::wstring_view name, DWORD& value) const;
    // REG_QWORD of exactly 8 bytes.
    LONG QueryQWORDValue(std::wstring_view name, ULONGLONG& value) const;
    // REG_MULTI_SZ: the strings up to the empty one.
    LONG QueryMultiStringValue(std::wstring_view name, std::vector<std::wstring>& values) const;
    // REG_BINARY.
    LONG QueryBinaryValue(std::wstring_view name, std::vector<BYTE>& data) const;

    // Stores the bytes as given (a string's terminator is the caller's, as on the platform).
    LONG SetValue(std::wstring_view name, DWORD type, const void* data, DWORD size);
    // The text as UTF-16LE with its terminator: (units + 1) * 2 bytes.
    LONG SetStringValue(std::wstring_view name, std::wstring_view value, DWORD type = REG_SZ);
    LONG SetDWORDValue(std::wstring_view name, DWORD value);
    LONG SetQWORDValue(std::wstring_view name, ULONGLONG value);
    LONG SetMultiStringValue(std::wstring_view name, const std::vector<std::wstring>& values);
    LONG SetBinaryValue(std::wstring_view name, const void* data, DWORD size);
    LONG DeleteValue(std::wstring_view name);

    // Deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED otherwise).
    LONG DeleteSubKey(std::wstring_view subKey);
    // Deletes a subkey with everything below it.
    LONG RecurseDeleteKey(std::wstring_view subKey);

    // The subkey or value at an index, in insertion order. A name that does not fit in
    // maxNameChars UTF-16 units with its terminator gives ERROR_MORE_DATA.
    LONG EnumKey(DWORD index, std::wstring& name, DWORD maxNameChars = kRegMaxKeyNameChars) const;
    LONG EnumValue(DWORD index, std::wstring& name, DWORD* type = nullptr, std::vector<BYTE>* data = nullptr,
                   DWORD maxNameChars = kRegMaxValueNameChars) const;
    // Counts and the longest names (UTF-16 units, no terminator) and data (bytes).
    LONG QueryInfoKey(DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* values, DWORD* maxValueNameChars,
                      DWORD* maxValueBytes) const;

private:
    template <typename F>
    LONG Read(REGSAM need, F&& f) const;
    template <typename F>
    LONG Write(REGSAM need, F&& f);
    LONG OpenOrCreate(RegRoot root, std::vector<std::wstring> path, size_t baseLength, REGSAM access, bool create,
                      DWORD* disposition);
    LONG DeleteKeyImpl(std::wstring_view subKey, bool recurse);
    void Place(RegRoot root, std::vector<std::wstring>& path, size_t& baseLength);
    bool InMachineClasses() const;
    // The key's path below the root it was opened on.
    std::vector<std::wstring> RootPath() const;

    RegRoot m_root = RegRoot::CurrentUser;
    int m_store = 1;        // the file the key's path is in (reg::RootId)
    bool m_merged = false;  // the classes root: the user's part over the machine's
    std::vector<std::wstring> m_path;
    REGSAM m_access = 0;
    bool m_open = false;
};

}  // namespace plat

QV_PLATFORM_API_END
