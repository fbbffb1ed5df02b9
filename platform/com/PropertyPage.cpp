#include "platform/com/PropertyPage.h"

#include <cstdlib>
#include <cstring>

#include "platform/text/Text.h"

void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(void* block) { std::free(block); }

namespace plat {

LPOLESTR TaskMemString(const std::wstring& text) {
    const std::u16string units = ToUtf16(text);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((units.size() + 1) * sizeof(OLECHAR)));
    if (!copy) return nullptr;
    std::memcpy(copy, units.data(), units.size() * sizeof(OLECHAR));
    copy[units.size()] = 0;
    return copy;
}

}  // namespace plat
