#pragma once
// Reads the members of a zip archive (stored or deflated, no encryption, no zip64): the
// form of the language archives, which wxWidgets' file system reads as well.
// Nothing in the archive is trusted: offsets, sizes and checksums are all checked.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

class ZipReader {
public:
    // Reads the archive's directory; false when the file is missing or is no archive we
    // can read.
    bool Open(const std::wstring& path);
    bool OpenBytes(std::vector<std::uint8_t> bytes);

    // Member names in directory order (folders left out).
    std::vector<std::string> GetNames() const;
    // The member's bytes (exact name), or nothing when it is missing or damaged.
    std::optional<std::vector<std::uint8_t>> Read(std::string_view name) const;

    // Members larger than this are refused.
    static constexpr std::uint32_t kMaxMemberSize = 64u << 20;

private:
    struct Entry {
        std::string name;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t size = 0;
        std::uint32_t localOffset = 0;
    };
    bool ReadDirectory();
    std::optional<std::vector<std::uint8_t>> Extract(const Entry& entry) const;

    std::vector<std::uint8_t> m_bytes;
    std::vector<Entry> m_entries;
};

QV_SUPPORT_API_END
