#include "platform/storage/CompoundCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace plat::storage_detail {

namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kDirEntrySize = 128;
constexpr std::size_t kHeaderFatSlots = 109;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
// FAT entries we accept: enough for a file of kMaxImageSize in 512-byte sectors, and it
// keeps libgsf's stack-allocated chain bitmap small.
constexpr std::uint64_t kMaxFatEntries = std::uint64_t{1} << 22;

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The check over bytes(offset, n): the n bytes at offset, or null when they are not all in
// the image; the pointer stays good until the next call.
template <class Bytes>
ImageCheck Check(const Bytes& bytes, std::size_t size) {
    if (size > kMaxImageSize) return ImageCheck::tooLarge;
    const std::uint8_t* data = size < kHeaderSize ? nullptr : bytes(0, kHeaderSize);
    if (!data) return size < kHeaderSize ? ImageCheck::notCompound : ImageCheck::corrupt;
    if (std::memcmp(data, kSignature, sizeof kSignature) != 0) return ImageCheck::notCompound;
    std::uint8_t header[kHeaderSize];
    std::memcpy(header, data, kHeaderSize);
    data = header;

    const unsigned sectorShift = Le16(data + 0x1E);
    const unsigned miniShift = Le16(data + 0x20);
    if (sectorShift < 7 || sectorShift > 16 || miniShift > sectorShift) return ImageCheck::corrupt;
    const std::size_t sectorSize = std::size_t{1} << sectorShift;
    const std::size_t dataStart = std::max(kHeaderSize, sectorSize);

    // A sector is usable only when it lies wholly inside the image.
    auto sector = [&](std::uint32_t index) -> const std::uint8_t* {
        const std::uint64_t offset = dataStart + (static_cast<std::uint64_t>(index) << sectorShift);
        if (offset + sectorSize > size) return nullptr;
        return bytes(offset, sectorSize);
    };

    const std::uint32_t fatSectorCount = Le32(data + 0x2C);
    const std::uint32_t dirStart = Le32(data + 0x30);
    std::uint32_t xfatSector = Le32(data + 0x44);
    const std::size_t entriesPerSector = sectorSize / 4;
    if (static_cast<std::uint64_t>(fatSectorCount) * entriesPerSector > kMaxFatEntries) return ImageCheck::corrupt;

    // Where the FAT lives: 109 sectors named in the header, the rest in the extension chain.
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatSectorCount);
    for (std::size_t i = 0; i < std::min<std::size_t>(fatSectorCount, kHeaderFatSlots); ++i)
        fatSectors.push_back(Le32(data + 0x4C + 4 * i));
    while (fatSectors.size() < fatSectorCount) {
        const std::uint8_t* p = sector(xfatSector);
        if (!p) return ImageCheck::corrupt;
        for (std::size_t j = 0; j + 1 < entriesPerSector && fatSectors.size() < fatSectorCount; ++j)
            fatSectors.push_back(Le32(p + 4 * j));
        xfatSector = Le32(p + 4 * (entriesPerSector - 1));
    }

    std::vector<std::uint32_t> fat;
    fat.reserve(fatSectors.size() * entriesPerSector);
    for (std::uint32_t s : fatSectors) {
        if (s == kFreeSector) {
            fat.insert(fat.end(), entriesPerSector, kFreeSector);
            continue;
        }
        const std::uint8_t* p = sector(s);
        if (!p) return ImageCheck::corrupt;
        for (std::size_t j = 0; j < entriesPerSector; ++j) fat.push_back(Le32(p + 4 * j));
    }

    // The directory's sector chain, read as leniently as libgsf reads it: it ends at the
    // first link outside the FAT or at a repeat.
    std::vector<std::uint32_t> dirChain;
    std::vector<bool> used(fat.size(), false);
    for (std::uint32_t s = dirStart; s < fat.size() && !used[s]; s = fat[s]) {
        used[s] = true;
        dirChain.push_back(s);
    }
    if (dirChain.empty()) return ImageCheck::corrupt;

    // The root has no siblings (libgsf would read them as further roots and lose them).
    const std::uint8_t* rootEntry = sector(dirChain[0]);
    if (!rootEntry || Le32(rootEntry + 0x44) != kNoEntry || Le32(rootEntry + 0x48) != kNoEntry)
        return ImageCheck::corrupt;

    // Every entry reachable from the root through its left, right and child links.
    const std::size_t entriesPerDirSector = sectorSize / kDirEntrySize;
    const std::size_t slots = dirChain.size() * entriesPerDirSector;
    std::vector<bool> visited(slots, false);
    std::vector<std::uint32_t> pending{0};
    std::size_t reached = 0;
    while (!pending.empty()) {
        const std::uint32_t entry = pending.back();
        pending.pop_back();
        if (entry >= slots || visited[entry]) continue;
        visited[entry] = true;
        if (++reached > kMaxDirectoryEntries) return ImageCheck::corrupt;
        const std::uint8_t* p = sector(dirChain[entry / entriesPerDirSector]);
        if (!p) continue;
        p += (entry % entriesPerDirSector) * kDirEntrySize;
        for (std::size_t link : {0x44u, 0x48u, 0x4Cu}) {
            const std::uint32_t next = Le32(p + link);
            if (next != kNoEntry) pending.push_back(next);
        }
    }
    return ImageCheck::ok;
}

}  // namespace

ImageCheck CheckCompoundImage(const std::uint8_t* data, std::size_t size) {
    return Check([data](std::uint64_t offset, std::size_t) { return data + offset; }, size);
}

ImageCheck CheckCompoundFile(int fd, std::size_t size) {
    std::vector<std::uint8_t> buffer;
    const auto bytes = [fd, &buffer](std::uint64_t offset, std::size_t n) -> const std::uint8_t* {
        buffer.resize(n);
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, buffer.data() + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return nullptr;
            got += static_cast<std::size_t>(r);
        }
        return buffer.data();
    };
    return Check(bytes, size);
}

}  // namespace plat::storage_detail
