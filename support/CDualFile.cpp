#include "support/CDualFile.h"

#include "platform/text/Text.h"

namespace {

bool IsLineEnd(char16_t unit) {
    return unit == 13 || unit == 10;
}

}  // namespace

void CDualFile::WriteString(std::wstring_view text) {
    if (m_textFile) {
        m_textFile->WriteString(text);
        return;
    }
    const std::vector<std::uint8_t> bytes = plat::ToUtf16LEBytes(text);
    m_file->Write(bytes.data(), bytes.size());
}

bool CDualFile::ReadUnit(char16_t& unit) {
    std::uint8_t bytes[2];
    if (m_file->Read(bytes, 2) < 2) return false;
    unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool CDualFile::ReadString(std::wstring& line) {
    if (m_textFile) return m_textFile->ReadString(line);
    line.clear();
    std::u16string units;
    char16_t unit;
    while (ReadUnit(unit)) {
        if (IsLineEnd(unit)) {
            if (units.empty()) continue;
            break;
        }
        units += unit;
    }
    line = plat::FromUtf16(units);
    return !units.empty();
}

wchar_t* CDualFile::ReadStringBuffer(wchar_t* buffer, unsigned size) {
    if (m_textFile) return m_textFile->ReadString(buffer, size);
    if (!buffer || size == 0) return nullptr;
    const unsigned limit = size - 1;
    unsigned stored = 0;
    char16_t unit;
    while (stored < limit && ReadUnit(unit)) {
        if (IsLineEnd(unit)) {
            if (stored == 0) continue;
            break;
        }
        std::u16string units(1, unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A surrogate pair is one character here; an unpaired unit is given back.
            char16_t low;
            if (ReadUnit(low)) {
                if (low >= 0xDC00 && low <= 0xDFFF)
                    units += low;
                else
                    m_file->Seek(-2, plat::File::current);
            }
        }
        buffer[stored++] = plat::FromUtf16(units)[0];
    }
    buffer[stored] = 0;
    return stored ? buffer : nullptr;
}

void CDualFile::SeekToBegin() {
    if (m_textFile)
        m_textFile->SeekToBegin();
    else
        m_file->Seek(0, plat::File::begin);
}

std::uint64_t CDualFile::GetPosition() {
    return m_textFile ? m_textFile->GetPosition() : m_file->GetPosition() / 2;
}

std::uint64_t CDualFile::GetLength() {
    return m_textFile ? m_textFile->GetLength() : m_file->GetLength() / 2;
}

size_t CDualFile::Read(void* buffer, size_t count) {
    return m_textFile ? m_textFile->Read(buffer, count) : m_file->Read(buffer, count);
}

void CDualFile::Write(const void* buffer, size_t count) {
    if (m_textFile)
        m_textFile->Write(buffer, count);
    else
        m_file->Write(buffer, count);
}

std::uint64_t CDualFile::Seek(std::int64_t offset, plat::File::SeekPosition origin) {
    return m_textFile ? m_textFile->Seek(offset, origin) : m_file->Seek(offset, origin);
}

void CDualFile::Abort() {
    try {
        Close();
    } catch (const plat::FileException&) {
        // Abort never reports a failure.
    }
}

void CDualFile::Flush() {
    if (m_textFile)
        m_textFile->Flush();
    else
        m_file->Flush();
}

void CDualFile::Close() {
    if (m_textFile)
        m_textFile->Close();
    else
        m_file->Close();
}
