// Parses arbitrary bytes as the registry store's text. What was read is written again;
// reading and writing that must give the same text, and every key found by the path
// that names it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzBound.h"
#include "platform/registry/RegistryStore.h"

namespace {

void Walk(const plat::reg::Key& key, int depth) {
    for (const auto& sub : key.subkeys) {
        if (key.FindSubkey(sub->name) == nullptr) std::abort();
        if (depth < 600) Walk(*sub, depth + 1);
    }
    for (const auto& value : key.values)
        if (key.FindValue(value.name) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const auto tree = plat::reg::ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
    Walk(*tree, 0);
    const std::string text = plat::reg::FormatText(*tree);
    if (plat::reg::FormatText(*plat::reg::ParseText(text)) != text) std::abort();
    return 0;
}
