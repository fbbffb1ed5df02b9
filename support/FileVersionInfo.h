#pragma once
// The version information of a program or plug-in file: the fixed file information and the
// twelve standard texts of the translation that best fits the user's language, read from
// the version block the build embeds in every program and plug-in (support/VersionBlock.h).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// The platform's fixed file information record (52 bytes).
struct VS_FIXEDFILEINFO {
    DWORD dwSignature = 0;
    DWORD dwStrucVersion = 0;
    DWORD dwFileVersionMS = 0;
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
    DWORD dwFileFlagsMask = 0;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0;
    DWORD dwFileType = 0;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The twelve standard texts, in their field order.
enum class VersionText {
    CompanyName,
    FileDescription,
    FileVersion,
    InternalName,
    LegalCopyright,
    OriginalFileName,
    ProductName,
    ProductVersion,
    Comments,
    LegalTrademarks,
    PrivateBuild,
    SpecialBuild,
};

class CFileVersionInfo {
public:
    CFileVersionInfo();
    virtual ~CFileVersionInfo();
    // Zeroes the fixed information and empties the texts.
    virtual void Reset();

    // Reads the version block of the file. False (and the record as Reset leaves it) when
    // the file has none; a block without translations still gives true, with empty texts.
    bool Create(const std::wstring& path);
    // The same for a loaded module: a handle from dlopen, or null for the executable.
    bool CreateFromModule(void* module);

    // One 16-bit part of the file version: 3 major, 2 minor, 1 the third number, 0 the
    // fourth; any other index gives 0.
    WORD GetFileVersion(int part) const;

    const VS_FIXEDFILEINFO& GetFixedFileInfo() const { return m_fixedInfo; }
    const std::wstring& GetText(VersionText which) const { return m_texts[static_cast<size_t>(which)]; }

private:
    VS_FIXEDFILEINFO m_fixedInfo;
    std::array<std::wstring, 12> m_texts;
};

// A version block taken apart, answering the platform's version queries.
class VersionBlockReader {
public:
    // Checks the block's structure; false when it is not a version block we can read.
    bool Parse(std::span<const std::uint8_t> block);
    // "\" gives the fixed information's bytes, "\VarFileInfo\Translation" the translation
    // entries (4 bytes each), "\StringFileInfo\<8 hex digits>\<name>" a text as UTF-16LE
    // units with a terminating zero. Names compare without case. False when absent.
    bool QueryValue(std::wstring_view subBlock, std::vector<std::uint8_t>& value) const;

private:
    struct Table {
        std::uint32_t key = 0;
        std::vector<std::pair<std::u16string, std::u16string>> entries;
    };
    std::vector<std::uint8_t> m_fixed;
    std::vector<std::uint32_t> m_translations;
    std::vector<Table> m_tables;
};

QV_SUPPORT_API_END
