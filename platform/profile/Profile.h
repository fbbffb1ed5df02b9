#pragma once
// The private-profile (INI file) functions with the platform's rules:
// - "[name]" opens a section (the name runs to the last "]" of the line; blanks around it
//   do not count); "key=value" lines belong to the section above them; lines that begin
//   with ";" are comments; lines without "=" are no keys (a C file with sections in it
//   reads as the platform reads it).
// - Section and key names compare without case and without their surrounding blanks; the
//   first matching section and, in it, the first matching key win.
// - A value loses its surrounding blanks, then one pair of matching double or single quotes
//   around it.
// - A missing file reads like an empty one. Every call reads the file afresh.
// - The file is bytes: with a UTF-16LE or UTF-8 byte-order mark it is read in that form;
//   otherwise as UTF-8 when all of it is valid UTF-8, else as Windows-1252. Lines end with
//   CR LF, LF or CR.
// - A write changes only the lines it must and keeps every other byte of the file (comments,
//   order, line ends, encoding); a new line takes the file's first line end (LF in a new
//   file) and its encoding (a character that Windows-1252 lacks becomes "?" in such a file).
//   The new file replaces the old one by rename; a write reads, changes and replaces the
//   file under its replace lock (ReplaceLock.h), so writers in other processes wait for
//   each other and lose nothing. A UTF-16 file's odd last byte stays last, apart from
//   every line. Names or values that would not read back
//   as written (a line break anywhere; a key that is empty, holds "=" or begins with ";" or
//   "["; an empty section name) are refused.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/types.h"

QV_PLATFORM_API_BEGIN

namespace plat {

// --- The platform's buffer forms -------------------------------------------------------------

// The value of a key, cut to size - 1 characters and terminated; returns the characters
// copied. Missing file, section or key: the default (null: empty) without its trailing
// blanks. A null section lists the section names, a null key the keys of the section, in
// file order: each terminated, with one more terminator after the last; when they do not
// fit, the last one is cut and the result is size - 2 (also when they fill the buffer
// exactly, as on the platform).
DWORD GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                              DWORD size, const wchar_t* file);
// A signed decimal number from the leading characters of the value ("-5" is -5, "12ab" is
// 12, "ab" is 0); the default when the key is missing or its value empty.
INT GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, INT defaultValue, const wchar_t* file);
// Sets the key, creating the file, section and key as needed; a null value deletes the key,
// a null key the whole section. False when the file cannot be written (also when it is
// read-only) or the texts are refused.
BOOL WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file);

// --- Text forms -----------------------------------------------------------------------------

// No cut.
inline constexpr size_t kProfileUnlimited = static_cast<size_t>(-1);

// As GetPrivateProfileString with a caller's buffer of bufferChars characters: at most
// bufferChars - 1 of them come back (callers pass 8192 for chip definition files and 255
// for the controls' code files, whose values count 254 characters at most).
std::wstring ReadProfileString(const std::wstring& file, std::wstring_view section, std::wstring_view key,
                               std::wstring_view defaultValue = {}, size_t bufferChars = kProfileUnlimited);
INT ReadProfileInt(const std::wstring& file, std::wstring_view section, std::wstring_view key, INT defaultValue);
std::vector<std::wstring> ReadProfileSectionNames(const std::wstring& file);
std::vector<std::wstring> ReadProfileKeyNames(const std::wstring& file, std::wstring_view section);
bool WriteProfileString(const std::wstring& file, std::wstring_view section, std::wstring_view key,
                        std::wstring_view value);
bool DeleteProfileKey(const std::wstring& file, std::wstring_view section, std::wstring_view key);
bool DeleteProfileSection(const std::wstring& file, std::wstring_view section);

// --- One reading for many look-ups ------------------------------------------------------------

// The file as read once, answering ReadProfileString and ReadProfileInt's questions with
// their rules; for files read key by key as a whole (chip definitions), which would
// otherwise be read again for every key. Later changes to the file are not seen.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const std::wstring& file);
    // The file's bytes as already read.
    struct FromBytes {};
    ProfileSnapshot(std::string_view bytes, FromBytes);
    ~ProfileSnapshot();
    ProfileSnapshot(const ProfileSnapshot&) = delete;
    ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;

    std::wstring ReadString(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue = {},
                            size_t bufferChars = kProfileUnlimited) const;
    INT ReadInt(std::wstring_view section, std::wstring_view key, INT defaultValue) const;

private:
    struct Impl;
    void Fill(std::string_view bytes);
    std::optional<std::wstring> LookUp(std::wstring_view section, std::wstring_view key) const;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plat

QV_PLATFORM_API_END
