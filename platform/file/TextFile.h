#pragma once
// The framework's text file: a disk file read and written as lines of 8-bit text
// (Windows-1252). Text mode on Linux writes "\n" unchanged; reading also takes the
// "\r\n" ends of files written on Windows.
#include <string>
#include <string_view>

#include "platform/PlatformApi.h"
#include "platform/file/File.h"

QV_PLATFORM_API_BEGIN

namespace plat {

class TextFile : public DiskFile {
public:
    // Writes the text as Windows-1252 bytes, adding no line end.
    void WriteString(std::wstring_view text);
    // The next line without its line end; false at the end of the file with nothing read.
    bool ReadString(std::wstring& line);
    // At most max - 1 characters of the next line, without its line end, followed by 0;
    // the rest of a longer line is left for the next call. Null at the end of the file.
    wchar_t* ReadString(wchar_t* buffer, unsigned max);
};

}  // namespace plat

QV_PLATFORM_API_END
