/*
 * Locates a control's C code file and serves keyed settings and marked code blocks from it. The
 * path is put together from the folder, base name, variant and device suffix at each request, so
 * SetDevice must come before any lookup that depends on the device. Lookups first check the file
 * on disk, then take its parsed keys or decoded text from a cache shared by the whole process and
 * guarded by a mutex. If the cache yields nothing, they go to the file directly. Two helpers turn
 * the text of a value into a number or a flag.
 */
#include "controls/framework/CodeFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "controls/framework/ControlMessages.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/profile/Profile.h"
#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"

namespace {

// Keyed values are read into a buffer of 255 characters.
constexpr size_t kValueBuffer = 255;

// The file's 8-bit text: UTF-8 when all of it is, else the Windows code page.
std::wstring DecodeText(const std::string& bytes) {
    const std::wstring wide = plat::FromUtf8(bytes);
    // The round trip is the test: bytes that do not come back the same were not valid UTF-8. Plain
    // ASCII passes and reads the same either way.
    return plat::ToUtf8(wide) == bytes ? wide : plat::FromCp1252(bytes);
}

bool StatFile(const std::wstring& path, struct stat& st) {
    // A directory or device under that name counts as missing.
    return ::stat(plat::ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileExists(const std::wstring& path) {
    struct stat st;
    return StatFile(path, st);
}

// A code file as last read: its keys and its text, kept while the file's identity, size and
// time stamp stay those it had then.
struct ReadCodeFile {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    // Shared pointers let a caller go on using the content after a newer reading has replaced this
    // entry in the cache.
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<const plat::ProfileSnapshot> keys;
    std::shared_ptr<const std::wstring> text;

    // Device and inode catch a file swapped for another of equal size; nanoseconds catch a second
    // save within the same second where the file system records them.
    bool Matches(const struct stat& st) const {
        return device == st.st_dev && inode == st.st_ino && size == st.st_size &&
               modified.tv_sec == st.st_mtim.tv_sec && modified.tv_nsec == st.st_mtim.tv_nsec;
    }
};

// Every control's code files, by full path, read once and then served from memory.
std::shared_ptr<const ReadCodeFile> ReadCodeFileOnce(const std::wstring& path, const struct stat& st) {
    // The lock covers the lookup and the store but not the reading, so a slow disk does not hold
    // up other threads. Two threads may therefore read the same file at once; each gets a complete
    // result and the later store stays.
    static std::mutex lock;
    static std::unordered_map<std::wstring, std::shared_ptr<const ReadCodeFile>> files;
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto it = files.find(path);
        if (it != files.end() && it->second->Matches(st)) return it->second;
    }
    std::ifstream in(plat::ToPath(path), std::ios::binary);
    if (!in) return nullptr;
    auto shared =
        std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    const std::string& bytes = *shared;
    auto read = std::make_shared<ReadCodeFile>();
    read->bytes = shared;
    // What was read is kept under the stamp seen after the read: a file changed meanwhile is
    // read again at the next look.
    struct stat after {};
    if (!StatFile(path, after)) return nullptr;
    read->device = after.st_dev;
    read->inode = after.st_ino;
    read->size = after.st_size;
    read->modified = after.st_mtim;
    read->keys = std::make_shared<const plat::ProfileSnapshot>(bytes, plat::ProfileSnapshot::FromBytes{});
    read->text = std::make_shared<const std::wstring>(DecodeText(bytes));
    // A length that differs from the size on disk means the file changed during the read. If 4096
    // bytes were read and the size is now 5000, the caller still gets the 4096 but they are not
    // cached.
    const bool whole = read->size == static_cast<off_t>(bytes.size());
    const std::lock_guard<std::mutex> hold(lock);
    if (whole) files[path] = read;
    return read;
}

// The value coerced as the controls' language converts text, its failures as run-time errors.
plat::ComVariant Coerce(const std::wstring& value, VARTYPE vt) {
    const plat::ComVariant text = plat::ComVariant::String(value);
    plat::ComVariant result;
    const HRESULT hr = VariantChangeType(&result, &text, 0, vt);
    // Overflow is kept apart from other failures: "3000000000" as VT_I4 is above 2147483647 and
    // raises the overflow error, while "abc" raises a type mismatch.
    if (hr == DISP_E_OVERFLOW) plat::ComIssueError(CTL_E_OVERFLOW);
    if (FAILED(hr)) plat::ComIssueError(CTL_E_TYPEMISMATCH);
    return result;
}

}  // namespace

// Null stands for a missing file as well as a failed read, and no message is shown, unlike the
// lookups of CodeFile.
std::shared_ptr<const std::string> ReadCodeFileBytes(const std::wstring& path) {
    struct stat st;
    if (!StatFile(path, st)) return nullptr;
    const auto read = ReadCodeFileOnce(path, st);
    return read ? read->bytes : nullptr;
}

LONG CodeFileNumber(const std::wstring& value) {
    return Coerce(value, VT_I4).lVal;
}

bool CodeFileFlag(const std::wstring& value) {
    return Coerce(value, VT_BOOL).boolVal != VARIANT_FALSE;
}

CodeFile::CodeFile(std::wstring libraryFolder, std::wstring baseName)
    : m_folder(std::move(libraryFolder)), m_baseName(std::move(baseName)) {}

void CodeFile::SetDevice(const DeviceFile& device) {
    m_industrial = device.IsDorn();
    m_portBits = device.PortBits();
}

std::wstring CodeFile::GetFileName() const {
    // Base name QV5_AVR_FAT16 with an empty variant gives QV5_AVR_FAT16.c, or QV5_AVR_FAT16_MS.c
    // when IsDorn() held for the device.
    return m_baseName + m_variant + (m_industrial ? L"_MS.c" : L".c");
}

std::wstring CodeFile::GetFullPath() const {
    return m_folder + L"/" + GetFileName();
}

bool CodeFile::Exists() const {
    return FileExists(GetFullPath());
}

// Fills st for the caller when it returns true. With m_reportOnce set, repeated misses of one path
// show a single message; finding a file clears the memory, so a later loss is reported again. Only
// the last missing path is remembered.
bool CodeFile::CheckFileExists(const std::wstring& path, struct stat& st) const {
    if (StatFile(path, st)) {
        m_reported.clear();
        return true;
    }
    if (!m_reportOnce || m_reported != path) ControlMessageBox(L"Error - cannot find C code file:\r\n\r\n" + path);
    m_reported = path;
    return false;
}

std::wstring CodeFile::GetIniKeyValue(const std::wstring& section, const std::wstring& key,
                                      const std::wstring& defaultValue) const {
    const std::wstring path = GetFullPath();
    struct stat st;
    if (CheckFileExists(path, st))
        if (const auto read = ReadCodeFileOnce(path, st))
            return read->keys->ReadString(section, key, defaultValue, kValueBuffer);
    return plat::ReadProfileString(path, section, key, defaultValue, kValueBuffer);
}

std::wstring CodeFile::GetCodeFromFile(const std::wstring& codeName, const std::wstring& description) const {
    const std::wstring path = GetFullPath();
    struct stat st;
    const bool exists = CheckFileExists(path, st);
    // Without m_reportOnce a missing file goes on to the open below, whose failure shows the
    // system's reason in a second message.
    if (!exists && m_reportOnce) return std::wstring();
    if (exists)
        if (const auto read = ReadCodeFileOnce(path, st)) return ExtractCodeBlock(*read->text, codeName, description);
    std::ifstream in(plat::ToPath(path), std::ios::binary);
    if (!in) {
        // errno may still be 0 after a failed stream open; ENOENT then keeps the message from
        // reading as success.
        ControlMessageBox(plat::FromUtf8(std::strerror(errno ? errno : ENOENT)));
        return std::wstring();
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        ControlMessageBox(plat::FromUtf8(std::strerror(EIO)));
        return std::wstring();
    }
    return ExtractCodeBlock(DecodeText(bytes), codeName, description);
}

// Collects the lines between the two marks, each ended by a single \n whatever the file uses. A
// mark must fill its line exactly, without indentation. Blocks of the same name are joined in file
// order, and an empty block gives an empty string. Failure is returned as a C comment line in
// place of the code, so callers get no separate error signal.
std::wstring ExtractCodeBlock(const std::wstring& text, const std::wstring& codeName, const std::wstring& description) {
    const std::wstring start = L"/*" + codeName + L"_Start*/";
    const std::wstring end = L"/*" + codeName + L"_End*/";
    std::wstring result;
    bool inside = false, found = false, closed = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t stop = text.find_first_of(L"\r\n", pos);
        if (stop == std::wstring::npos) stop = text.size();
        const std::wstring_view line(text.data() + pos, stop - pos);
        pos = stop;
        // Steps over one line ending: \r\n counts as one, so it adds no blank line, and a lone \r
        // or \n also ends a line.
        if (pos < text.size()) pos += (text[pos] == L'\r' && pos + 1 < text.size() && text[pos + 1] == L'\n') ? 2 : 1;
        if (!inside) {
            if (line == start) inside = found = true;
        } else if (line == end) {
            inside = false;
            closed = true;
        } else {
            // Marks of other blocks, or a second start mark of this one, are copied as ordinary
            // text while the block is open.
            result.append(line);
            result += L'\n';
        }
    }
    // A block still open at the end would carry the rest of the file into the program.
    if (!found || !closed || inside)
        return L"//Error Reading Code For " + CommentLineText(description + L"::" + codeName) + L"\r\n";
    return result;
}
