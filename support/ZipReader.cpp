#include "support/ZipReader.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <limits>

#include "platform/text/Text.h"

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// The archives are ours and small; a larger file is not one of them.
constexpr std::uint64_t kMaxArchiveSize = 512ull << 20;

std::uint16_t Get16(const std::vector<std::uint8_t>& b, size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Get32(const std::vector<std::uint8_t>& b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Whether [at, at + size) lies inside the bytes.
bool Inside(const std::vector<std::uint8_t>& b, std::uint64_t at, std::uint64_t size) {
    return at <= b.size() && size <= b.size() - at;
}

}  // namespace

bool ZipReader::Open(const std::wstring& path) {
    std::ifstream in(plat::ToPath(path), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0 || static_cast<std::uint64_t>(length) > kMaxArchiveSize) return false;
    std::vector<std::uint8_t> bytes(static_cast<size_t>(length));
    in.seekg(0, std::ios::beg);
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), length)) return false;
    return OpenBytes(std::move(bytes));
}

bool ZipReader::OpenBytes(std::vector<std::uint8_t> bytes) {
    m_bytes = std::move(bytes);
    m_entries.clear();
    if (!ReadDirectory()) {
        m_bytes.clear();
        m_entries.clear();
        return false;
    }
    return true;
}

bool ZipReader::ReadDirectory() {
    const std::vector<std::uint8_t>& b = m_bytes;
    if (b.size() < kEndSize) return false;
    // The end record sits before a comment of at most 65535 bytes.
    size_t end = std::numeric_limits<size_t>::max();
    const size_t lowest = b.size() > kEndSize + 0xFFFF ? b.size() - kEndSize - 0xFFFF : 0;
    for (size_t at = b.size() - kEndSize + 1; at-- > lowest;) {
        if (Get32(b, at) == kEndSignature && at + kEndSize + Get16(b, at + 20) == b.size()) {
            end = at;
            break;
        }
    }
    if (end == std::numeric_limits<size_t>::max()) return false;
    const std::uint16_t disk = Get16(b, end + 4);
    const std::uint16_t directoryDisk = Get16(b, end + 6);
    const std::uint16_t count = Get16(b, end + 10);
    const std::uint32_t directorySize = Get32(b, end + 12);
    const std::uint32_t directoryOffset = Get32(b, end + 16);
    if (disk != 0 || directoryDisk != 0 || count != Get16(b, end + 8)) return false;  // split archives
    if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF) return false;               // zip64
    if (!Inside(b, directoryOffset, directorySize) || directoryOffset + std::uint64_t{directorySize} > end)
        return false;

    size_t at = directoryOffset;
    const size_t directoryEnd = directoryOffset + size_t{directorySize};
    for (unsigned i = 0; i < count; ++i) {
        if (at + kCentralSize > directoryEnd || Get32(b, at) != kCentralSignature) return false;
        Entry e;
        e.flags = Get16(b, at + 8);
        e.method = Get16(b, at + 10);
        e.crc = Get32(b, at + 16);
        e.compressedSize = Get32(b, at + 20);
        e.size = Get32(b, at + 24);
        const size_t nameLength = Get16(b, at + 28);
        const size_t extraLength = Get16(b, at + 30);
        const size_t commentLength = Get16(b, at + 32);
        e.localOffset = Get32(b, at + 42);
        const size_t next = at + kCentralSize + nameLength + extraLength + commentLength;
        if (next > directoryEnd) return false;
        e.name.assign(reinterpret_cast<const char*>(b.data() + at + kCentralSize), nameLength);
        at = next;
        if (!e.name.empty() && e.name.back() == '/') continue;
        m_entries.push_back(std::move(e));
    }
    return true;
}

std::vector<std::string> ZipReader::GetNames() const {
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (const Entry& e : m_entries) names.push_back(e.name);
    return names;
}

std::optional<std::vector<std::uint8_t>> ZipReader::Read(std::string_view name) const {
    for (const Entry& e : m_entries)
        if (e.name == name) return Extract(e);
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ZipReader::Extract(const Entry& e) const {
    const std::vector<std::uint8_t>& b = m_bytes;
    if (e.flags & 0x0001) return std::nullopt;  // encrypted
    if (e.size > kMaxMemberSize || e.compressedSize > kMaxArchiveSize) return std::nullopt;
    if (!Inside(b, e.localOffset, kLocalSize) || Get32(b, e.localOffset) != kLocalSignature) return std::nullopt;
    const std::uint64_t data =
        std::uint64_t{e.localOffset} + kLocalSize + Get16(b, e.localOffset + 26) + Get16(b, e.localOffset + 28);
    if (!Inside(b, data, e.compressedSize)) return std::nullopt;

    std::vector<std::uint8_t> out(e.size);
    if (e.method == 0) {
        if (e.compressedSize != e.size) return std::nullopt;
        std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(data), e.size, out.begin());
    } else if (e.method == 8) {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
        z.next_in = const_cast<Bytef*>(b.data() + data);
        z.avail_in = e.compressedSize;
        // One spare byte shows a member that inflates to more than its stated size.
        std::uint8_t spare = 0;
        z.next_out = out.empty() ? &spare : out.data();
        z.avail_out = out.empty() ? 1 : e.size;
        int rc = inflate(&z, Z_FINISH);
        if (rc == Z_BUF_ERROR && !out.empty() && z.avail_out == 0) {
            z.next_out = &spare;
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
        }
        const bool complete = rc == Z_STREAM_END && z.total_out == e.size;
        inflateEnd(&z);
        if (!complete) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (crc32(0L, out.data(), static_cast<uInt>(out.size())) != e.crc) return std::nullopt;
    return out;
}
