// GUID text forms ("{8-4-4-4-12}", upper case) and the platform's binary order.
#include <cstdio>

#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

// Reads digits hex digits at text[pos]; false on a non-digit.
bool ReadHex(std::wstring_view text, size_t pos, int digits, std::uint32_t& out) {
    const std::wstring_view field = text.substr(pos, static_cast<size_t>(digits));
    for (wchar_t c : field)
        if (!plat::IsXDigit(c)) return false;
    out = static_cast<std::uint32_t>(plat::ToInt64Base(field, 16));
    return true;
}

}  // namespace

namespace plat {

std::wstring GuidToText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return std::wstring(text, text + 38);
}

bool GuidFromText(std::wstring_view text, GUID* guid) {
    if (!guid || text.size() != 38 || text[0] != L'{' || text[37] != L'}' || text[9] != L'-' || text[14] != L'-' ||
        text[19] != L'-' || text[24] != L'-')
        return false;
    GUID g;
    std::uint32_t v;
    if (!ReadHex(text, 1, 8, v)) return false;
    g.Data1 = v;
    if (!ReadHex(text, 10, 4, v)) return false;
    g.Data2 = static_cast<WORD>(v);
    if (!ReadHex(text, 15, 4, v)) return false;
    g.Data3 = static_cast<WORD>(v);
    static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePos[i], 2, v)) return false;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    *guid = g;
    return true;
}

void GuidToBytes(const GUID& g, BYTE b[16]) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(g.Data1 >> (8 * i));
    b[4] = static_cast<BYTE>(g.Data2);
    b[5] = static_cast<BYTE>(g.Data2 >> 8);
    b[6] = static_cast<BYTE>(g.Data3);
    b[7] = static_cast<BYTE>(g.Data3 >> 8);
    for (int i = 0; i < 8; ++i) b[8 + i] = g.Data4[i];
}

GUID GuidFromBytes(const BYTE b[16]) {
    GUID g;
    g.Data1 = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
              (static_cast<DWORD>(b[3]) << 24);
    g.Data2 = static_cast<WORD>(b[4] | (b[5] << 8));
    g.Data3 = static_cast<WORD>(b[6] | (b[7] << 8));
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    return g;
}

}  // namespace plat

int StringFromGUID2(REFGUID guid, OLECHAR* buffer, int size) {
    if (!buffer || size < 39) return 0;
    const std::wstring text = plat::GuidToText(guid);
    for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<OLECHAR>(text[i]);
    buffer[38] = 0;
    return 39;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (!text || !clsid) return E_INVALIDARG;
    std::wstring wide;
    for (size_t i = 0; text[i] && i < 40; ++i) wide += static_cast<wchar_t>(text[i]);
    return plat::GuidFromText(wide, clsid) ? S_OK : E_INVALIDARG;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
    return CLSIDFromString(text, iid);
}
