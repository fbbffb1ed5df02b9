#pragma once
// Reads one named section of an ELF file (32- or 64-bit, little-endian) from disk, without
// loading the program. Every offset and size of the file is checked.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// The section's bytes, or nothing when the file is missing, is no ELF file we can read, or
// has no such section (or one without contents in the file).
std::optional<std::vector<std::uint8_t>> ReadElfSection(const std::wstring& path, std::string_view name);

QV_SUPPORT_API_END
