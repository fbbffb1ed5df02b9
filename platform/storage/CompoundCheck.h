#pragma once
// A structural check of a compound file image before libgsf reads it: libgsf walks the
// directory recursively and sorts each storage's children by insertion, so an image with a
// huge or deeply chained directory could exhaust the stack or the time. Internal to storage.
#include <cstddef>
#include <cstdint>

#include "platform/PlatformApi.h"

QV_PLATFORM_API_BEGIN

namespace plat::storage_detail {

// Images above this size are refused (they are read into memory whole).
inline constexpr std::size_t kMaxImageSize = std::size_t{1} << 30;
// More directory entries than any file of ours holds; bounds libgsf's recursion.
inline constexpr std::size_t kMaxDirectoryEntries = 4096;

enum class ImageCheck { ok, notCompound, corrupt, tooLarge };

ImageCheck CheckCompoundImage(const std::uint8_t* data, std::size_t size);
// The same over an open file of that size, read where the check looks (a file that cannot
// be read there, or ends early, is corrupt).
ImageCheck CheckCompoundFile(int fd, std::size_t size);

}  // namespace plat::storage_detail

QV_PLATFORM_API_END
