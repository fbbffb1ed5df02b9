#include "support/FileVersionInfo.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <filesystem>

#include "platform/text/Text.h"
#include "support/ElfSections.h"
#include "support/InterfaceLanguages.h"
#include "support/VersionBlock.h"

namespace {

// A bounded little-endian cursor over the block.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Has(size_t count) const { return count <= m_bytes.size() - m_at; }
    bool U16(std::uint16_t& v) {
        if (!Has(2)) return false;
        v = static_cast<std::uint16_t>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
        m_at += 2;
        return true;
    }
    bool U32(std::uint32_t& v) {
        std::uint16_t low = 0, high = 0;
        if (!Has(4) || !U16(low) || !U16(high)) return false;
        v = low | (static_cast<std::uint32_t>(high) << 16);
        return true;
    }
    bool Bytes(size_t count, std::vector<std::uint8_t>& out) {
        if (!Has(count)) return false;
        out.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at),
                   m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + count));
        m_at += count;
        return true;
    }
    bool Text(std::u16string& out) {
        std::uint16_t length = 0;
        if (!U16(length) || !Has(size_t{length} * 2)) return false;
        out.clear();
        for (std::uint16_t i = 0; i < length; ++i) {
            std::uint16_t unit = 0;
            U16(unit);
            out.push_back(static_cast<char16_t>(unit));
        }
        return true;
    }
    size_t Position() const { return m_at; }

private:
    std::span<const std::uint8_t> m_bytes;
    size_t m_at = 0;
};

std::vector<std::uint8_t> UnitsWithTerminator(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

bool EqualsNoCase16(std::u16string_view a, std::wstring_view b) {
    return plat::EqualsNoCase(plat::FromUtf16(a), b);
}

// The path of a loaded module's file; the executable for null.
std::wstring ModulePath(void* module) {
    std::error_code ec;
    if (!module) return plat::FromPath(std::filesystem::read_symlink("/proc/self/exe", ec));
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    // The executable's own entry has an empty name.
    if (!*map->l_name) return plat::FromPath(std::filesystem::read_symlink("/proc/self/exe", ec));
    return plat::FromUtf8(map->l_name);
}

}  // namespace

bool VersionBlockReader::Parse(std::span<const std::uint8_t> block) {
    m_fixed.clear();
    m_translations.clear();
    m_tables.clear();
    Cursor c(block);
    std::vector<std::uint8_t> magic;
    std::uint32_t format = 0, size = 0, fixedSize = 0, translations = 0, tables = 0;
    if (!c.Bytes(sizeof qvversion::kMagic, magic) ||
        std::memcmp(magic.data(), qvversion::kMagic, sizeof qvversion::kMagic) != 0)
        return false;
    if (!c.U32(format) || format != qvversion::kFormat || !c.U32(size) || size > block.size()) return false;
    // The section may be padded; the block ends where its size says.
    Cursor body(block.first(size));
    body.Bytes(c.Position(), magic);
    if (!body.U32(fixedSize) || !body.Bytes(fixedSize, m_fixed)) return false;
    if (!body.U32(translations) || !body.Has(size_t{translations} * 4)) return false;
    for (std::uint32_t i = 0; i < translations; ++i) {
        std::uint32_t t = 0;
        body.U32(t);
        m_translations.push_back(t);
    }
    if (!body.U32(tables)) return false;
    for (std::uint32_t i = 0; i < tables; ++i) {
        Table table;
        std::uint32_t entries = 0;
        if (!body.U32(table.key) || !body.U32(entries) || !body.Has(size_t{entries} * 4)) return false;
        for (std::uint32_t e = 0; e < entries; ++e) {
            std::u16string name, value;
            if (!body.Text(name) || !body.Text(value)) return false;
            table.entries.emplace_back(std::move(name), std::move(value));
        }
        m_tables.push_back(std::move(table));
    }
    return true;
}

bool VersionBlockReader::QueryValue(std::wstring_view subBlock, std::vector<std::uint8_t>& value) const {
    if (subBlock == L"\\") {
        value = m_fixed;
        return true;
    }
    if (plat::EqualsNoCase(subBlock, L"\\VarFileInfo\\Translation")) {
        if (m_translations.empty()) return false;
        value.clear();
        for (std::uint32_t t : m_translations)
            for (int i = 0; i < 4; ++i) value.push_back(static_cast<std::uint8_t>(t >> (8 * i)));
        return true;
    }
    constexpr std::wstring_view prefix = L"\\StringFileInfo\\";
    if (!plat::StartsWithNoCase(subBlock, prefix)) return false;
    const std::wstring_view rest = subBlock.substr(prefix.size());
    if (rest.size() < 10 || rest[8] != L'\\') return false;
    std::uint32_t key = 0;
    for (int i = 0; i < 8; ++i) {
        const int digit = plat::HexDigitValue(rest[i]);
        if (digit < 0) return false;
        key = key * 16 + static_cast<std::uint32_t>(digit);
    }
    const std::wstring_view name = rest.substr(9);
    for (const Table& table : m_tables) {
        if (table.key != key) continue;
        for (const auto& [entryName, entryValue] : table.entries) {
            if (EqualsNoCase16(entryName, name)) {
                value = UnitsWithTerminator(entryValue);
                return true;
            }
        }
    }
    return false;
}

CFileVersionInfo::CFileVersionInfo() {
    CFileVersionInfo::Reset();
}

CFileVersionInfo::~CFileVersionInfo() = default;

void CFileVersionInfo::Reset() {
    m_fixedInfo = VS_FIXEDFILEINFO{};
    for (std::wstring& text : m_texts) text.clear();
}

bool CFileVersionInfo::Create(const std::wstring& path) {
    Reset();
    const std::optional<std::vector<std::uint8_t>> block = ReadElfSection(path, qvversion::kSectionName);
    VersionBlockReader reader;
    if (!block || block->empty() || !reader.Parse(*block)) return false;

    std::vector<std::uint8_t> value;
    if (reader.QueryValue(L"\\", value) && value.size() == sizeof(VS_FIXEDFILEINFO))
        std::memcpy(&m_fixedInfo, value.data(), sizeof m_fixedInfo);

    std::vector<std::uint32_t> translations;
    if (reader.QueryValue(L"\\VarFileInfo\\Translation", value))
        for (size_t i = 0; i + 4 <= value.size(); i += 4)
            translations.push_back(value[i] | (value[i + 1] << 8) | (value[i + 2] << 16) |
                                   (static_cast<std::uint32_t>(value[i + 3]) << 24));
    if (translations.empty()) return true;

    // The entry that best fits the user's language.
    const LANGID user = GetUserDefaultLangID();
    const auto language = [](std::uint32_t t) { return static_cast<LANGID>(t & 0xFFFF); };
    const auto find = [&](auto fits) -> const std::uint32_t* {
        for (const std::uint32_t& t : translations)
            if (fits(language(t))) return &t;
        return nullptr;
    };
    const std::uint32_t* chosen = find([&](LANGID l) { return l == user; });
    if (!chosen) chosen = find([&](LANGID l) { return (l & 0xFF) == (user & 0xFF); });
    if (!chosen) chosen = find([](LANGID l) { return l == 0; });
    if (!chosen) chosen = find([](LANGID l) { return (l & 0xFF) == 0; });
    if (!chosen) chosen = find([](LANGID l) { return l == 9; });
    if (!chosen) chosen = find([](LANGID l) { return (l & 0xFF) == 9; });
    if (!chosen) chosen = &translations.front();

    const std::wstring prefix =
        plat::Format(L"\\StringFileInfo\\%04X%04X\\", language(*chosen), static_cast<unsigned>(*chosen >> 16));
    for (size_t i = 0; i < m_texts.size(); ++i) {
        if (!reader.QueryValue(prefix + plat::FromUtf16(qvversion::kTextNames[i]), value)) continue;
        std::u16string units;
        for (size_t at = 0; at + 1 < value.size(); at += 2) {
            const char16_t unit = static_cast<char16_t>(value[at] | (value[at + 1] << 8));
            if (unit == 0) break;
            units.push_back(unit);
        }
        m_texts[i] = plat::FromUtf16(units);
    }
    return true;
}

bool CFileVersionInfo::CreateFromModule(void* module) {
    const std::wstring path = ModulePath(module);
    if (path.empty()) {
        Reset();
        return false;
    }
    return Create(path);
}

WORD CFileVersionInfo::GetFileVersion(int part) const {
    switch (part) {
        case 0:
            return LOWORD(m_fixedInfo.dwFileVersionLS);
        case 1:
            return HIWORD(m_fixedInfo.dwFileVersionLS);
        case 2:
            return LOWORD(m_fixedInfo.dwFileVersionMS);
        case 3:
            return HIWORD(m_fixedInfo.dwFileVersionMS);
        default:
            return 0;
    }
}
