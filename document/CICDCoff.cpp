// The COFF symbol reader: the compiler's debug file gives every flowchart variable its
// target address. Every offset and count read from the file is checked against its size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "document/CICD.h"
#include "document/DocumentTexts.h"
#include "model/CNames.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// Turns a COFF file into a map from variable keys to target addresses. ReadCoffFile loads the file
// into m_image, and ReadCoffSymbolsFromImage walks its symbol table and gathers the matches in a
// list. Only a completed walk copies that list into m_addresses, where GetTargetAddress looks keys
// up. ReleaseSymbols drops the image and the table data but not m_addresses, so addresses from an
// earlier file stay until a later one replaces them.
constexpr std::uint64_t kHeaderSize = 20;
constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFull;
constexpr size_t kMaxNameLength = 65536;

void CoffMessage(UINT number) {
    ShowMessageBox(DocText(number), MB_OK);
}

// Closes the descriptor on each way out of ReadCoffFile; the -1 of a failed open is skipped.
struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

BYTE CICD::CoffByte(std::uint64_t offset) const {
    // Reads past the end give 0, so the wider reads built on this one need no bounds test of their
    // own.
    return offset < m_imageSize ? m_image[offset] : 0;
}

WORD CICD::CoffU16(std::uint64_t offset) const {
    return static_cast<WORD>(CoffByte(offset) | (CoffByte(offset + 1) << 8));
}

DWORD CICD::CoffU32(std::uint64_t offset) const {
    return static_cast<DWORD>(CoffU16(offset)) | (static_cast<DWORD>(CoffU16(offset + 2)) << 16);
}

std::wstring CICD::ReadCoffName(std::uint64_t offset) const {
    std::string name;
    // The offset counts from the start of the string table. The name ends at a zero byte, at the
    // end of the image or at the length limit, whichever comes first.
    for (std::uint64_t p = m_stringOffset + offset; p < m_imageSize && name.size() < kMaxNameLength; ++p) {
        if (m_image[p] == 0) break;
        name.push_back(static_cast<char>(m_image[p]));
    }
    return plat::FromCp1252(name);
}

void CICD::ReleaseSymbols() {
    m_image.clear();
    m_image.shrink_to_fit();
    m_imageSize = 0;
    m_symbolOffset = 0;
    m_symbolCount = 0;
    m_entrySize = 18;
    m_stringOffset = 0;
    m_entriesWalked = 0;
}

int CICD::GetTargetAddress(const std::wstring& key) const {
    // Only the key being looked up is made upper-case here; entries are stored as GetKey gives
    // them and must already be upper-case to be found.
    const auto it = m_addresses.find(plat::MakeUpper(key));
    return it == m_addresses.end() ? -1 : it->second;
}

int CICD::GetTargetAddress(const Variable& variable) const {
    return GetTargetAddress(variable.GetKey());
}

bool CICD::ReadCoffFile(const std::wstring& path, VarManager& variables) {
    ReleaseSymbols();
    FileCloser file{::open(plat::ToPath(path).c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    int error = file.fd < 0 ? errno : 0;
    if (error == 0 && ::fstat(file.fd, &info) != 0) error = errno;
    // A directory can be opened for reading, so a successful open does not yet prove that this is
    // a file with a usable size.
    if (error == 0 && !S_ISREG(info.st_mode)) error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        std::wstring reason = plat::FromUtf8(std::strerror(error));
        if (reason.size() > 1024) reason.resize(1024);
        ShowMessageBox(DocText(33432) + L"\n" + reason, MB_OK);
        return false;
    }
    const auto length = static_cast<std::uint64_t>(info.st_size);
    if (length > kMaxFileSize) {
        CoffMessage(33433);
        return false;
    }
    m_image.assign(static_cast<size_t>(length) + 1, 0);
    std::uint64_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(file.fd, m_image.data() + got, static_cast<size_t>(length - got));
        // A read interrupted by a signal is tried again; any other error, or an early end of file,
        // leaves got short.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    // A short read is reported but not refused: the size becomes what was read, and the table is
    // checked against that.
    if (got < length) CoffMessage(33434);
    m_imageSize = got;
    m_image.resize(static_cast<size_t>(got) + 1);
    m_image[static_cast<size_t>(got)] = 0;

    std::vector<std::pair<std::wstring, int>> found;
    if (!ReadCoffSymbolsFromImage(variables, found)) return false;
    for (const auto& [key, address] : found) m_addresses[key] = address;
    return true;
}

bool CICD::ReadCoffSymbolsFromImage(VarManager& variables, std::vector<std::pair<std::wstring, int>>& found) {
    // A file that cannot hold its own header or symbol table is refused as a whole.
    auto refuse = [](bool shown) {
        if (!shown) CoffMessage(33435);
        return false;
    };
    if (m_imageSize < kHeaderSize) return refuse(false);
    const WORD magic = CoffU16(0);
    bool formatShown = false;
    switch (magic) {
        case 0x0A12:
        case 0x1234:
        case 0x1236:
            m_entrySize = 18;
            break;
        case 0x1240:
            m_entrySize = 20;
            break;
        // An unknown format is reported, then still read as if it had 18-byte entries.
        default:
            CoffMessage(33435);
            formatShown = true;
            m_entrySize = 18;
            break;
    }
    if (magic == 0x1234 && CoffU16(16) != 16) CoffMessage(33436);
    m_symbolOffset = CoffU32(8);
    m_symbolCount = CoffU32(12);
    // The string table follows the symbols directly: a table at 256 with 10 entries of 18 bytes
    // puts it at 436. The sum is made in 64 bits, since a 32-bit count times the entry size could
    // wrap and slip past the check below.
    m_stringOffset = std::uint64_t{m_symbolOffset} + std::uint64_t{m_symbolCount} * m_entrySize;
    if (m_symbolOffset > m_imageSize || m_stringOffset > m_imageSize) return refuse(formatShown);

    const bool wide = m_entrySize == 20;
    m_entriesWalked = 0;
    // Each symbol is counted with its auxiliary entries, which carry nothing used here; a
    // symbol whose auxiliary entries run past the table makes the count differ.
    for (std::uint64_t pos = m_symbolOffset; pos < m_stringOffset;) {
        std::wstring name;
        // A zero first byte marks a long name, found through the string table offset at byte 4.
        // Otherwise the name stands in the entry itself, with no closing zero when it fills all 8
        // bytes.
        if (CoffByte(pos) == 0) {
            const DWORD offset = CoffU32(pos + 4);
            if (m_stringOffset + offset >= m_imageSize) return refuse(formatShown);
            name = ReadCoffName(offset);
        } else {
            std::string shortName;
            for (int i = 0; i < 8 && CoffByte(pos + i) != 0; ++i)
                shortName.push_back(static_cast<char>(CoffByte(pos + i)));
            name = plat::FromCp1252(shortName);
        }
        const DWORD value = CoffU32(pos + 8);
        // The auxiliary count is the entry's last byte. Two auxiliary entries give 3, a step of 54
        // bytes in an 18-byte table; the 1 for the symbol itself makes sure the loop moves on.
        const DWORD entries = 1u + CoffByte(pos + (wide ? 19 : 17));
        const std::wstring variableName = CSymbolToVariableName(name);
        // A name that the conversion leaves unchanged, apart from case, is not looked up as a
        // flowchart variable.
        if (!plat::EqualsNoCase(variableName, name)) {
            if (Variable* v = variables.FindVariable(variableName))
                found.emplace_back(v->GetKey(), static_cast<int>(value));
        }
        m_entriesWalked += entries;
        pos += std::uint64_t{entries} * m_entrySize;
    }
    // A differing count is only a warning: the addresses found are still used.
    if (m_entriesWalked != m_symbolCount) ShowMessageBox(L"Warning: m_iVarSymbolCount != mFileHeader.f_nsyms", MB_OK);
    return true;
}
