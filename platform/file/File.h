#pragma once
// Byte files in the framework's manner: one interface for disk files, memory files and
// streams inside compound files, so archives can be written over any of them.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat {

// The framework's file exception with its causes.
class FileException : public std::exception {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    FileException(Cause cause = none, std::wstring fileName = {}, int osError = 0);
    const char* what() const noexcept override { return m_what.c_str(); }

    Cause m_cause;
    std::wstring m_strFileName;
    int m_lOsError;

    // Maps an errno value to a cause.
    static Cause CauseFromErrno(int err);

private:
    std::string m_what;
};

class File {
public:
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    virtual ~File() = default;
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes all bytes or throws FileException.
    virtual void Write(const void* buffer, size_t count) = 0;
    // Returns the new position; a position before the start throws FileException(badSeek).
    virtual std::uint64_t Seek(std::int64_t offset, SeekPosition from) = 0;
    virtual std::uint64_t GetPosition() const = 0;
    virtual std::uint64_t GetLength() const = 0;
    virtual void SetLength(std::uint64_t length) = 0;
    virtual void Flush() {}
    virtual void Close() {}
    // The file's full path; empty for memory files.
    virtual std::wstring GetFilePath() const { return {}; }
    // The file's name without its folder.
    std::wstring GetFileName() const;

    std::uint64_t SeekToBegin() { return Seek(0, begin); }
    std::uint64_t SeekToEnd() { return Seek(0, end); }
};

// A growable file in memory.
class MemFile : public File {
public:
    explicit MemFile(size_t growBytes = 1024);
    MemFile(const std::uint8_t* data, size_t size);
    explicit MemFile(std::vector<std::uint8_t> data);

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override;
    std::uint64_t GetPosition() const override { return m_pos; }
    std::uint64_t GetLength() const override { return m_data.size(); }
    void SetLength(std::uint64_t length) override;

    const std::vector<std::uint8_t>& Data() const { return m_data; }
    std::vector<std::uint8_t> Detach();
    // Makes room for a file of this many bytes at once (the length stays as it is).
    void Reserve(size_t bytes) { m_data.reserve(bytes); }
    // Write without the virtual call, for archives' small items: appended in place at the
    // end of the file, anywhere else the same as Write.
    void Put(const void* bytes, size_t count) {
        if (m_pos != m_data.size()) {
            Write(bytes, count);
            return;
        }
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        m_data.insert(m_data.end(), first, first + count);
        m_pos += count;
    }

private:
    std::vector<std::uint8_t> m_data;
    size_t m_pos = 0;
    size_t m_grow;
};

// A file on disk.
class DiskFile : public File {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,
        shareDenyWrite = 0x0020,
        shareExclusive = 0x0010,
        modeNoTruncate = 0x1000,
        modeCreate = 0x1000 << 1,
        typeBinary = 0x8000,
        typeText = 0x4000
    };

    DiskFile() = default;
    ~DiskFile() override;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // Opens or creates; false (and *error filled) on failure.
    bool Open(const std::wstring& path, unsigned flags, FileException* error = nullptr);
    bool IsOpen() const { return m_fp != nullptr; }

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    void SetLength(std::uint64_t length) override;
    void Flush() override;
    void Close() override;
    std::wstring GetFilePath() const override { return m_path; }

private:
    std::FILE* m_fp = nullptr;
    std::wstring m_path;
};

}  // namespace plat

QV_PLATFORM_API_END
