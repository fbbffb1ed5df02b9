#pragma once
// The catalogue of the functions and operators the explorer lists (numeric kind 0, string kind
// any other value): for a kind and an index, the short entry text (a node's label and the text
// a drag carries) or the typed call pattern (its tip and banner). Names come from
// BVReservedWords; the catalogue keeps no state.
#include <cstdint>
#include <string>

int GetCatalogueCount(std::uint8_t kind);
// Empty past the kind's count.
std::wstring GetCatalogueText(std::uint8_t kind, int index, bool detailed);
