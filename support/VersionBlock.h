#pragma once
// The version block of a program or plug-in, our counterpart of the platform's version
// resource. The build embeds one in every program and plug-in, in the ELF section
// ".qv_version" (cmake/QvVersion.cmake); CFileVersionInfo reads it back from the file.
// Header only, standard library only, so that any target can embed a block.
//
// Layout, little-endian:
//   "QVVERSN\0"             magic, 8 bytes
//   u32 format (1), u32 size of the whole block in bytes
//   u32 F, F bytes          the fixed information (VS_FIXEDFILEINFO, 52 bytes)
//   u32 T, T x u32          the translations: language in the low 16 bits, code page high
//   u32 S, S string tables:
//       u32 key             (language << 16) | code page: the table's "%04X%04X" name
//       u32 E, E entries    u16 name length, its UTF-16 units, u16 value length, its units
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

namespace qvversion {

inline constexpr char kMagic[8] = {'Q', 'V', 'V', 'E', 'R', 'S', 'N', '\0'};
inline constexpr std::uint32_t kFormat = 1;
inline constexpr const char* kSectionName = ".qv_version";
inline constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kFixedSize = 52;

// The standard texts, in their field order.
inline constexpr std::u16string_view kTextNames[12] = {
    u"CompanyName", u"FileDescription", u"FileVersion", u"InternalName",    u"LegalCopyright", u"OriginalFileName",
    u"ProductName", u"ProductVersion",  u"Comments",    u"LegalTrademarks", u"PrivateBuild",   u"SpecialBuild",
};

// File types of the fixed information.
inline constexpr std::uint32_t VFT_APP = 1;
inline constexpr std::uint32_t VFT_DLL = 2;

struct StringTable {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
    std::array<std::u16string_view, 12> texts{};  // in kTextNames order; empty ones are left out
};

struct Fields {
    std::array<std::uint16_t, 4> fileVersion{};     // major, minor, build, revision
    std::array<std::uint16_t, 4> productVersion{};  // likewise
    std::uint32_t fileFlagsMask = 0x3F;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = VFT_APP;
    std::uint32_t fileSubtype = 0;
    std::span<const std::uint32_t> translations;
    std::span<const StringTable> tables;
    std::uint32_t fixedBytes = kFixedSize;  // what the block records as the fixed part's size
};

namespace detail {

constexpr void Put8(std::vector<std::uint8_t>& out, std::uint8_t v) {
    out.push_back(v);
}
constexpr void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
constexpr void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}
constexpr void PutText(std::vector<std::uint8_t>& out, std::u16string_view text) {
    Put16(out, static_cast<std::uint16_t>(text.size()));
    for (char16_t unit : text) Put16(out, static_cast<std::uint16_t>(unit));
}

}  // namespace detail

// The block's bytes; usable at compile time.
constexpr std::vector<std::uint8_t> Build(const Fields& fields) {
    using namespace detail;
    std::vector<std::uint8_t> out;
    for (char c : kMagic) Put8(out, static_cast<std::uint8_t>(c));
    Put32(out, kFormat);
    Put32(out, 0);  // size, filled in at the end

    const auto half = [](std::uint16_t high, std::uint16_t low) {
        return (static_cast<std::uint32_t>(high) << 16) | low;
    };
    const std::uint32_t fixed[13] = {
        kFixedSignature,
        0x00010000,
        half(fields.fileVersion[0], fields.fileVersion[1]),
        half(fields.fileVersion[2], fields.fileVersion[3]),
        half(fields.productVersion[0], fields.productVersion[1]),
        half(fields.productVersion[2], fields.productVersion[3]),
        fields.fileFlagsMask,
        fields.fileFlags,
        fields.fileOS,
        fields.fileType,
        fields.fileSubtype,
        0,
        0,
    };
    Put32(out, fields.fixedBytes);
    std::vector<std::uint8_t> fixedBytes;
    for (std::uint32_t v : fixed) Put32(fixedBytes, v);
    for (std::uint32_t i = 0; i < fields.fixedBytes; ++i) Put8(out, i < fixedBytes.size() ? fixedBytes[i] : 0);

    Put32(out, static_cast<std::uint32_t>(fields.translations.size()));
    for (std::uint32_t t : fields.translations) Put32(out, t);

    Put32(out, static_cast<std::uint32_t>(fields.tables.size()));
    for (const StringTable& table : fields.tables) {
        Put32(out, half(table.language, table.codePage));
        std::uint32_t count = 0;
        for (std::u16string_view text : table.texts) count += text.empty() ? 0 : 1;
        Put32(out, count);
        for (std::size_t i = 0; i < table.texts.size(); ++i) {
            if (table.texts[i].empty()) continue;
            PutText(out, kTextNames[i]);
            PutText(out, table.texts[i]);
        }
    }

    const std::uint32_t size = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return out;
}

// The bytes of Build(fields) as an array of the size that Build(fields).size() gave.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> ToArray(const Fields& fields) {
    const std::vector<std::uint8_t> bytes = Build(fields);
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N && i < bytes.size(); ++i) out[i] = bytes[i];
    return out;
}

}  // namespace qvversion

QV_SUPPORT_API_END
