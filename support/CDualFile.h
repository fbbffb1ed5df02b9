#pragma once
// One line-oriented file interface over either the framework's 8-bit text file or a
// plain (disk or memory) file that holds text as raw UTF-16LE code units. Neither back
// end is owned: the wrapper never opens, closes on its own or deletes it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file/File.h"
#include "platform/file/TextFile.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

class CDualFile {
public:
    explicit CDualFile(plat::TextFile* textFile) : m_textFile(textFile) {}
    explicit CDualFile(plat::File* file) : m_file(file) {}
    CDualFile(const CDualFile&) = delete;
    CDualFile& operator=(const CDualFile&) = delete;

    // UTF-16: the text's code units, 2 bytes each, with no line end added.
    virtual void WriteString(std::wstring_view text);
    // UTF-16: skips CR and LF before the first character, then reads up to (and consumes)
    // the next CR or LF; false when no character was read, so empty lines never come back.
    virtual bool ReadString(std::wstring& line);
    // The same with at most size - 1 characters and a 0 after them; null when none was read.
    virtual wchar_t* ReadStringBuffer(wchar_t* buffer, unsigned size);
    virtual void SeekToBegin();
    virtual ~CDualFile() = default;
    // UTF-16: counted in characters (bytes / 2).
    virtual std::uint64_t GetPosition();
    virtual std::uint64_t GetLength();
    // Read, Write and Seek count bytes on both back ends.
    virtual size_t Read(void* buffer, size_t count);
    virtual void Write(const void* buffer, size_t count);
    virtual std::uint64_t Seek(std::int64_t offset, plat::File::SeekPosition origin);
    // Closes, ignoring failures.
    virtual void Abort();
    virtual void Flush();
    virtual void Close();

private:
    // Next UTF-16 code unit; false when fewer than 2 bytes are left.
    bool ReadUnit(char16_t& unit);

    plat::TextFile* m_textFile = nullptr;
    plat::File* m_file = nullptr;
};

QV_SUPPORT_API_END
