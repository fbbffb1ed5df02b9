#pragma once
// Built-in TEXT resources: the files of resources/text/, each named by its number,
// embedded by the build into a number-to-bytes table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

struct TextResourceEntry {
    std::uint32_t id;
    const std::uint8_t* data;
    std::size_t size;
};

// The whole table, in no particular order (generated at build time).
std::span<const TextResourceEntry> TextResourceTable();

// The bytes of the text resource with that number, or nothing when there is none.
std::optional<std::span<const std::uint8_t>> FindTextResource(std::uint32_t id);

QV_SUPPORT_API_END
