/*
 * Reads and writes Windows-1252 lines through DiskFile's Read, Write and Seek. Both ReadString
 * forms take their bytes from ReadTextByte, which folds line ends, and convert the collected bytes
 * at the end.
 */
#include "platform/file/TextFile.h"

#include "platform/text/Text.h"

namespace plat {

namespace {

// The next byte with a "\r\n" pair read as one "\n"; -1 at the end of the file.
int ReadTextByte(TextFile& file) {
    unsigned char byte;
    if (file.Read(&byte, 1) != 1) return -1;
    if (byte != '\r') return byte;
    unsigned char next;
    if (file.Read(&next, 1) != 1) return '\r';
    if (next == '\n') return '\n';
    // A lone carriage return is data, and the byte after it goes back because it may itself begin
    // a line end.
    file.Seek(-1, File::current);
    return '\r';
}

}  // namespace

void TextFile::WriteString(std::wstring_view text) {
    const std::string bytes = ToCp1252(text);
    Write(bytes.data(), bytes.size());
}

bool TextFile::ReadString(std::wstring& line) {
    line.clear();
    std::string bytes;
    bool any = false;
    int byte;
    while ((byte = ReadTextByte(*this)) >= 0) {
        any = true;
        if (byte == '\n') break;
        bytes += static_cast<char>(byte);
    }
    line = FromCp1252(bytes);
    return any;
}

wchar_t* TextFile::ReadString(wchar_t* buffer, unsigned max) {
    if (!buffer || max == 0) return nullptr;
    std::string bytes;
    bool any = false;
    int byte;
    // The size is tested before reading, so no byte is lost at the limit: with max 5, abcdef comes
    // out as abcd, then ef.
    while (bytes.size() + 1 < max && (byte = ReadTextByte(*this)) >= 0) {
        any = true;
        if (byte == '\n') break;
        bytes += static_cast<char>(byte);
    }
    const std::wstring text = FromCp1252(bytes);
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return any ? buffer : nullptr;
}

}  // namespace plat
