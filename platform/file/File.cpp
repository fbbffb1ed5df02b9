/*
 * Offers byte streams over a growing memory buffer and over a C stdio file, with the same read,
 * write, seek and length operations. Failures are thrown as FileException, whose cause is mostly
 * derived from errno; opening a disk file reports failure through its return value and an optional
 * error object instead. The memory stream keeps its own position beside the buffer, while the disk
 * stream leaves the position to stdio. A disk file must be opened before it is read, written or
 * repositioned, and closing it explicitly is how a late write error becomes known.
 */
#include "platform/file/File.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text/Text.h"

namespace plat {

FileException::FileException(Cause cause, std::wstring fileName, int osError)
    : m_cause(cause), m_strFileName(std::move(fileName)), m_lOsError(osError) {
    m_what = "file exception " + std::to_string(static_cast<int>(cause)) + ": " + ToUtf8(m_strFileName);
}

// Several system errors share one cause, so the original errno is kept beside it in the exception.
// Codes not listed become genericException.
FileException::Cause FileException::CauseFromErrno(int err) {
    switch (err) {
        case 0:
            return none;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case EISDIR:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
            return accessDenied;
        case ENOSPC:
            return diskFull;
        case EIO:
            return hardIO;
        case EBUSY:
        case ETXTBSY:
            return sharingViolation;
        default:
            return genericException;
    }
}

// Both separators are recognised, so a mixed path still yields its last part. A path that ends in
// a separator gives an empty name.
std::wstring File::GetFileName() const {
    const std::wstring path = GetFilePath();
    const size_t cut = path.find_last_of(L"/\\");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// --- MemFile -----------------------------------------------------------------

MemFile::MemFile(size_t growBytes) : m_grow(growBytes ? growBytes : 1024) {}

MemFile::MemFile(const std::uint8_t* data, size_t size) : m_data(data, data + size), m_grow(1024) {}

MemFile::MemFile(std::vector<std::uint8_t> data) : m_data(std::move(data)), m_grow(1024) {}

size_t MemFile::Read(void* buffer, size_t count) {
    // Seek may leave the position past the end; without this test the subtraction below would wrap
    // to a huge count.
    if (m_pos >= m_data.size()) return 0;
    const size_t n = std::min(count, m_data.size() - m_pos);
    if (n) std::memcpy(buffer, m_data.data() + m_pos, n);
    m_pos += n;
    return n;
}

void MemFile::Write(const void* buffer, size_t count) {
    if (count == 0) return;
    // Writing past the end first fills the gap with zeros: with 4 bytes held and position 10,
    // writing 2 bytes gives length 12, and bytes 4 to 9 are zero.
    if (m_pos + count > m_data.size()) {
        // At least the growth step, and at least doubling, so that long writes stay linear.
        if (m_pos + count > m_data.capacity()) m_data.reserve(std::max(m_pos + count + m_grow, 2 * m_data.capacity()));
        m_data.resize(m_pos + count);
    }
    std::memcpy(m_data.data() + m_pos, buffer, count);
    m_pos += count;
}

std::uint64_t MemFile::Seek(std::int64_t offset, SeekPosition from) {
    std::int64_t base = from == begin     ? 0
                        : from == current ? static_cast<std::int64_t>(m_pos)
                                          : static_cast<std::int64_t>(m_data.size());
    const std::int64_t target = base + offset;
    // A target before the start throws and leaves the position alone. One beyond the end is
    // accepted and does not grow the data until something is written.
    if (target < 0) throw FileException(FileException::badSeek);
    m_pos = static_cast<size_t>(target);
    return m_pos;
}

void MemFile::SetLength(std::uint64_t length) {
    m_data.resize(static_cast<size_t>(length));
    // Shortening pulls the position back to the new end; lengthening adds zero bytes and leaves it
    // alone.
    if (m_pos > m_data.size()) m_pos = m_data.size();
}

std::vector<std::uint8_t> MemFile::Detach() {
    m_pos = 0;
    return std::move(m_data);
}

// --- DiskFile ----------------------------------------------------------------

DiskFile::~DiskFile() {
    // A destructor must not throw, so a failed final flush goes unnoticed here; call Close first
    // to learn of it.
    if (m_fp) std::fclose(m_fp);
}

bool DiskFile::Open(const std::wstring& path, unsigned flags, FileException* error) {
    // Any file already open is closed first, and that step can throw even though a failed open
    // returns false.
    Close();
    const char* mode;
    const bool create = flags & modeCreate;
    const bool keep = flags & modeNoTruncate;
    // Without modeCreate, writing uses "r+b", which needs an existing file and keeps its contents;
    // "wb" would empty it.
    if (flags & modeReadWrite)
        mode = create ? (keep ? "a+b" : "w+b") : "r+b";
    else if (flags & modeWrite)
        mode = create ? (keep ? "ab" : "wb") : "r+b";
    else
        mode = "rb";
    m_path = path;
    const std::string narrow = ToUtf8(path);
    m_fp = std::fopen(narrow.c_str(), mode);
    if (m_fp && keep && create) {
        // Append mode only served to create the file; reopen for positioned writes.
        std::fclose(m_fp);
        // The reopened file starts at offset 0 and not at its end, so a caller who wants to append
        // must seek there first.
        m_fp = std::fopen(narrow.c_str(), "r+b");
    }
    if (!m_fp) {
        if (error) *error = FileException(FileException::CauseFromErrno(errno), path, errno);
        return false;
    }
    return true;
}

size_t DiskFile::Read(void* buffer, size_t count) {
    if (!m_fp) throw FileException(FileException::genericException, m_path);
    // A short count can mean the end of the file or a read error; neither throws.
    return std::fread(buffer, 1, count, m_fp);
}

void DiskFile::Write(const void* buffer, size_t count) {
    if (!m_fp) throw FileException(FileException::genericException, m_path);
    if (count && std::fwrite(buffer, 1, count, m_fp) != count)
        throw FileException(FileException::CauseFromErrno(errno), m_path, errno);
}

std::uint64_t DiskFile::Seek(std::int64_t offset, SeekPosition from) {
    if (!m_fp) throw FileException(FileException::genericException, m_path);
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    // C requires a repositioning call when an update stream switches from reading to writing,
    // which this call also provides.
    if (fseeko(m_fp, offset, whence) != 0) throw FileException(FileException::badSeek, m_path, errno);
    return GetPosition();
}

std::uint64_t DiskFile::GetPosition() const {
    if (!m_fp) return 0;
    const off_t pos = ftello(m_fp);
    return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
}

// Finds the length by moving to the end and back, so the stream position is the same afterwards. A
// closed file reports 0.
std::uint64_t DiskFile::GetLength() const {
    if (!m_fp) return 0;
    const off_t pos = ftello(m_fp);
    fseeko(m_fp, 0, SEEK_END);
    const off_t len = ftello(m_fp);
    fseeko(m_fp, pos, SEEK_SET);
    return len < 0 ? 0 : static_cast<std::uint64_t>(len);
}

void DiskFile::SetLength(std::uint64_t length) {
    if (!m_fp) throw FileException(FileException::genericException, m_path);
    // Buffered writes must reach the file before it is cut, or a later flush could write them
    // beyond the new end and lengthen it again.
    std::fflush(m_fp);
    if (ftruncate(fileno(m_fp), static_cast<off_t>(length)) != 0)
        throw FileException(FileException::CauseFromErrno(errno), m_path, errno);
}

void DiskFile::Flush() {
    if (m_fp && std::fflush(m_fp) != 0) throw FileException(FileException::CauseFromErrno(errno), m_path, errno);
}

void DiskFile::Close() {
    if (m_fp) {
        const int rc = std::fclose(m_fp);
        // The stream is gone even when fclose reports an error, so the pointer is dropped before
        // throwing; otherwise the destructor would close it a second time.
        m_fp = nullptr;
        if (rc != 0) throw FileException(FileException::CauseFromErrno(errno), m_path, errno);
    }
}

}  // namespace plat
