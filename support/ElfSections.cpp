#include "support/ElfSections.h"

#include <cstring>
#include <fstream>

#include "platform/text/Text.h"

namespace {

constexpr std::uint32_t SHT_NOBITS = 8;
constexpr std::uint16_t SHN_XINDEX = 0xFFFF;
// Section contents we read are small (a version block); a larger one is not ours.
constexpr std::uint64_t kMaxSection = 16u << 20;
constexpr std::uint64_t kMaxSections = 1u << 16;

class Reader {
public:
    explicit Reader(const std::wstring& path) : m_in(plat::ToPath(path), std::ios::binary) {
        if (m_in) {
            m_in.seekg(0, std::ios::end);
            const std::streamoff size = m_in.tellg();
            m_size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
        }
    }
    bool ok() const { return static_cast<bool>(m_in); }
    std::uint64_t size() const { return m_size; }

    bool Read(std::uint64_t at, void* data, std::uint64_t count) {
        if (at > m_size || count > m_size - at) return false;
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(m_in.read(static_cast<char*>(data), static_cast<std::streamsize>(count)));
    }

private:
    std::ifstream m_in;
    std::uint64_t m_size = 0;
};

std::uint64_t Get(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

struct Section {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadElfSection(const std::wstring& path, std::string_view name) {
    Reader file(path);
    if (!file.ok()) return std::nullopt;
    std::uint8_t ident[64] = {};
    if (!file.Read(0, ident, 52)) return std::nullopt;
    if (std::memcmp(ident,
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        ident[5] != 1)
        return std::nullopt;  // little-endian only
    const bool wide = ident[4] == 2;
    if (!wide && ident[4] != 1) return std::nullopt;
    if (wide && !file.Read(0, ident, 64)) return std::nullopt;

    // Header fields: section table offset, entry size, count and the names' section.
    const std::uint64_t tableOffset = wide ? Get(ident + 0x28, 8) : Get(ident + 0x20, 4);
    const std::uint64_t entrySize = wide ? Get(ident + 0x3A, 2) : Get(ident + 0x2E, 2);
    std::uint64_t count = wide ? Get(ident + 0x3C, 2) : Get(ident + 0x30, 2);
    std::uint64_t namesIndex = wide ? Get(ident + 0x3E, 2) : Get(ident + 0x32, 2);
    const std::uint64_t minimumEntry = wide ? 64 : 40;
    if (tableOffset == 0 || entrySize < minimumEntry || entrySize > 4096) return std::nullopt;

    std::vector<std::uint8_t> raw(entrySize);
    const auto readSection = [&](std::uint64_t index, Section& s) {
        if (index > kMaxSections || !file.Read(tableOffset + index * entrySize, raw.data(), entrySize)) return false;
        const std::uint8_t* p = raw.data();
        s.name = static_cast<std::uint32_t>(Get(p, 4));
        s.type = static_cast<std::uint32_t>(Get(p + 4, 4));
        s.offset = wide ? Get(p + 0x18, 8) : Get(p + 0x10, 4);
        s.size = wide ? Get(p + 0x20, 8) : Get(p + 0x14, 4);
        s.link = static_cast<std::uint32_t>(wide ? Get(p + 0x28, 4) : Get(p + 0x18, 4));
        return true;
    };

    // Many sections: the real count and names index live in section 0.
    Section first;
    if (!readSection(0, first)) return std::nullopt;
    if (count == 0) count = first.size;
    if (namesIndex == SHN_XINDEX) namesIndex = first.link;
    if (count == 0 || count > kMaxSections || namesIndex >= count) return std::nullopt;

    Section names;
    if (!readSection(namesIndex, names) || names.type == SHT_NOBITS) return std::nullopt;
    std::vector<char> wanted(name.size() + 1);
    for (std::uint64_t i = 1; i < count; ++i) {
        Section s;
        if (!readSection(i, s)) return std::nullopt;
        if (s.name >= names.size || names.size - s.name < wanted.size()) continue;
        if (!file.Read(names.offset + s.name, wanted.data(), wanted.size())) continue;
        if (std::string_view(wanted.data(), name.size()) != name || wanted[name.size()] != '\0') continue;
        if (s.type == SHT_NOBITS || s.size > kMaxSection) return std::nullopt;
        std::vector<std::uint8_t> data(s.size);
        if (!data.empty() && !file.Read(s.offset, data.data(), s.size)) return std::nullopt;
        return data;
    }
    return std::nullopt;
}
