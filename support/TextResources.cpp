#include "support/TextResources.h"

std::optional<std::span<const std::uint8_t>> FindTextResource(std::uint32_t id) {
    for (const TextResourceEntry& entry : TextResourceTable())
        if (entry.id == id) return std::span<const std::uint8_t>(entry.data, entry.size);
    return std::nullopt;
}
