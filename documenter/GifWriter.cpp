// Report pictures as GIF files, through Debian's giflib.
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "documenter/ExportData.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/text/Text.h"

namespace {

// The palette size GIF stores: a power of two from 2 to 256.
int GifPaletteSize(int colours) {
    int size = 2;
    while (size < colours) size *= 2;
    return size;
}

// Exact palette and indexes; false when the picture has more than 256 colours.
bool ExactPalette(const plat::Bitmap& picture, std::vector<GifColorType>& palette, std::vector<GifByteType>& indexes) {
    std::unordered_map<std::uint32_t, GifByteType> known;
    const std::size_t count = static_cast<std::size_t>(picture.Width()) * picture.Height();
    indexes.resize(count);
    const std::uint32_t* bits = picture.Bits();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t rgb = bits[i] & 0xFFFFFF;
        auto found = known.find(rgb);
        if (found == known.end()) {
            if (palette.size() == 256) return false;
            found = known.emplace(rgb, static_cast<GifByteType>(palette.size())).first;
            palette.push_back(GifColorType{static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                                           static_cast<GifByteType>(rgb)});
        }
        indexes[i] = found->second;
    }
    return true;
}

bool QuantisedPalette(const plat::Bitmap& picture, std::vector<GifColorType>& palette,
                      std::vector<GifByteType>& indexes) {
    const std::size_t count = static_cast<std::size_t>(picture.Width()) * picture.Height();
    std::vector<GifByteType> red(count), green(count), blue(count);
    const std::uint32_t* bits = picture.Bits();
    for (std::size_t i = 0; i < count; ++i) {
        red[i] = static_cast<GifByteType>(bits[i] >> 16);
        green[i] = static_cast<GifByteType>(bits[i] >> 8);
        blue[i] = static_cast<GifByteType>(bits[i]);
    }
    int size = 256;
    palette.assign(256, GifColorType{0, 0, 0});
    indexes.assign(count, 0);
    return GifQuantizeBuffer(static_cast<unsigned>(picture.Width()), static_cast<unsigned>(picture.Height()), &size,
                             red.data(), green.data(), blue.data(), indexes.data(), palette.data()) == GIF_OK;
}

}  // namespace

bool SaveGif(const plat::Bitmap& picture, const std::wstring& path) {
    if (picture.IsNull() || picture.Width() > 0xFFFF || picture.Height() > 0xFFFF) return false;
    picture.Flush();
    std::vector<GifColorType> palette;
    std::vector<GifByteType> indexes;
    if (!ExactPalette(picture, palette, indexes)) {
        palette.clear();
        if (!QuantisedPalette(picture, palette, indexes)) return false;
    }
    palette.resize(static_cast<std::size_t>(GifPaletteSize(static_cast<int>(palette.size()))), GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
    if (!map) return false;
    // Written beside the picture and renamed over it when complete, so that an export cut
    // short leaves the last picture whole; created as any other file of the report is, under
    // the user's umask (giflib's own open gives owner-only access).
    const std::string target = plat::ToUtf8(path), part = target + ".part";
    ::unlink(part.c_str());  // a leftover of an export cut short, or a planted link
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Kept past giflib's close of its own handle, to bring the bytes to the disc before the
    // rename.
    const int kept = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    int error = 0;
    GifFileType* gif = kept >= 0 ? EGifOpenFileHandle(fd, &error) : nullptr;
    if (!gif) {
        if (fd >= 0) ::close(fd);
        if (kept >= 0) ::close(kept);
        ::unlink(part.c_str());
        GifFreeMapObject(map);
        return false;
    }
    const int width = picture.Width(), height = picture.Height();
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, indexes.data() + static_cast<std::size_t>(y) * width, width) == GIF_OK;
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    ok = ok && ::fsync(kept) == 0;
    ::close(kept);
    if (!ok || std::rename(part.c_str(), target.c_str()) != 0) {
        ::unlink(part.c_str());
        return false;
    }
    return true;
}
