// BSTR: a 32-bit byte count before the UTF-16 units and a zero unit after them, on the C heap
// so that any module of the process may free it.
#include <cstdlib>
#include <cstring>

#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

constexpr size_t kPrefix = sizeof(std::uint32_t);

BSTR AllocBytes(const void* data, UINT bytes) {
    // The prefix, the bytes, and two zero bytes (a whole zero unit after an odd count).
    char* block = static_cast<char*>(std::malloc(kPrefix + static_cast<size_t>(bytes) + 2));
    if (!block) return nullptr;
    const std::uint32_t count = bytes;
    std::memcpy(block, &count, kPrefix);
    if (data)
        std::memcpy(block + kPrefix, data, bytes);
    else
        std::memset(block + kPrefix, 0, bytes);
    block[kPrefix + bytes] = 0;
    block[kPrefix + bytes + 1] = 0;
    return reinterpret_cast<BSTR>(block + kPrefix);
}

std::uint32_t ByteCount(BSTR text) {
    std::uint32_t count;
    std::memcpy(&count, reinterpret_cast<const char*>(text) - kPrefix, kPrefix);
    return count;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > 0x7FFFFFF0u / 2) return nullptr;
    return AllocBytes(text, length * 2);
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    UINT length = 0;
    while (text[length]) ++length;
    return SysAllocStringLen(text, length);
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
    if (length > 0x7FFFFFF0u) return nullptr;
    return AllocBytes(bytes, length);
}

int SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return FALSE;
    BSTR fresh = SysAllocString(text);
    if (text && !fresh) return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<char*>(text) - kPrefix);
}

UINT SysStringLen(BSTR text) {
    return text ? ByteCount(text) / 2 : 0;
}

UINT SysStringByteLen(BSTR text) {
    return text ? ByteCount(text) : 0;
}

namespace plat {

std::wstring FromBstr(BSTR text) {
    if (!text) return std::wstring();
    return FromUtf16(std::u16string_view(text, SysStringLen(text)));
}

BSTR ToBstr(std::wstring_view text) {
    const std::u16string units = ToUtf16(text);
    return SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
}

}  // namespace plat
