#pragma once
// COFF debug files built byte by byte: the file header, the optional header, section
// headers, the symbol table (18- or 20-byte entries, auxiliary entries) and the string
// table (its 4-byte size first, so names sit at offsets of 4 and more).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvdoc {

struct CoffSymbol {
    std::string name;
    std::uint32_t value = 0;
    int aux = 0;
    std::uint16_t section = 1;
    std::uint16_t type = 0;
    std::uint8_t storageClass = 2;
};

class CoffBuilder {
public:
    std::uint16_t magic = 0x1234;
    std::uint16_t optionalSize = 16;
    int sections = 2;
    std::vector<CoffSymbol> symbols;
    // Header fields written instead of the true ones.
    std::optional<std::uint32_t> symbolOffset;
    std::optional<std::uint32_t> entryCount;

    int EntrySize() const { return magic == 0x1240 ? 20 : 18; }

    std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> out;
        std::vector<std::uint8_t> strings(4, 0);
        const int entry = EntrySize();
        std::uint32_t count = 0;
        for (const auto& s : symbols) count += 1u + static_cast<std::uint32_t>(s.aux);
        const std::uint32_t tableOffset = 20u + optionalSize + 40u * static_cast<std::uint32_t>(sections);
        U16(out, magic);
        U16(out, static_cast<std::uint16_t>(sections));
        U32(out, 0x5F3759DF);
        U32(out, symbolOffset.value_or(tableOffset));
        U32(out, entryCount.value_or(count));
        U16(out, optionalSize);
        U16(out, 0x0002);
        for (std::uint16_t i = 0; i < optionalSize; ++i) {
            // magic, version, processor, ROM width 16, RAM width 8, then padding
            static const std::uint8_t opt[16] = {0x34, 0x56, 1, 0, 0x11, 0x22, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0};
            out.push_back(i < 16 ? opt[i] : 0);
        }
        for (int s = 0; s < sections; ++s) {
            const std::string name = s == 0 ? ".text" : ".data";
            for (size_t i = 0; i < 8; ++i) out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
            for (int i = 0; i < 32; ++i) out.push_back(0);
        }
        for (const auto& s : symbols) {
            const size_t start = out.size();
            if (s.name.size() > 8) {
                out.insert(out.end(), 4, 0);
                U32(out, static_cast<std::uint32_t>(strings.size()));
                strings.insert(strings.end(), s.name.begin(), s.name.end());
                strings.push_back(0);
            } else {
                for (size_t i = 0; i < 8; ++i)
                    out.push_back(i < s.name.size() ? static_cast<std::uint8_t>(s.name[i]) : 0);
            }
            U32(out, s.value);
            U16(out, s.section);
            if (entry == 20)
                U32(out, s.type);
            else
                U16(out, s.type);
            out.push_back(s.storageClass);
            out.push_back(static_cast<std::uint8_t>(s.aux));
            if (out.size() - start != static_cast<size_t>(entry)) throw std::logic_error("entry size");
            out.insert(out.end(), static_cast<size_t>(entry) * static_cast<size_t>(s.aux), 0);
        }
        const auto size = static_cast<std::uint32_t>(strings.size());
        for (int i = 0; i < 4; ++i) strings[static_cast<size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        out.insert(out.end(), strings.begin(), strings.end());
        return out;
    }

    static void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    static void U16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void U32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

}  // namespace qvdoc
