#include "support/KTUUID.h"

#include <uuid/uuid.h>

namespace {

// libuuid keeps every field big-endian in its byte array; the GUID holds numbers.
GUID FromUuidBytes(const uuid_t bytes) {
    GUID g;
    g.Data1 = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
              (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}

void ToUuidBytes(const GUID& g, uuid_t bytes) {
    bytes[0] = static_cast<unsigned char>(g.Data1 >> 24);
    bytes[1] = static_cast<unsigned char>(g.Data1 >> 16);
    bytes[2] = static_cast<unsigned char>(g.Data1 >> 8);
    bytes[3] = static_cast<unsigned char>(g.Data1);
    bytes[4] = static_cast<unsigned char>(g.Data2 >> 8);
    bytes[5] = static_cast<unsigned char>(g.Data2);
    bytes[6] = static_cast<unsigned char>(g.Data3 >> 8);
    bytes[7] = static_cast<unsigned char>(g.Data3);
    for (int i = 0; i < 8; ++i) bytes[8 + i] = g.Data4[i];
}

}  // namespace

std::wstring GuidToString(const GUID& guid) {
    uuid_t bytes;
    ToUuidBytes(guid, bytes);
    char text[37];
    uuid_unparse_lower(bytes, text);
    return std::wstring(text, text + 36);
}

RPC_STATUS GuidFromString(const std::wstring& text, GUID* out) {
    if (!out || text.size() != 36) return RPC_S_INVALID_STRING_UUID;
    char narrow[37];
    for (size_t i = 0; i < 36; ++i) {
        const wchar_t c = text[i];
        if (c <= 0 || c > 0x7F) return RPC_S_INVALID_STRING_UUID;
        narrow[i] = static_cast<char>(c);
    }
    narrow[36] = '\0';
    uuid_t bytes;
    if (uuid_parse(narrow, bytes) != 0) return RPC_S_INVALID_STRING_UUID;
    *out = FromUuidBytes(bytes);
    return RPC_S_OK;
}

void KTUUID::AssignGuid(const GUID& guid) {
    static_cast<GUID&>(*this) = guid;
}

void KTUUID::Assign(const KTUUID& other) {
    static_cast<GUID&>(*this) = other.Guid();
}

HRESULT KTUUID::Generate() {
    uuid_t bytes;
    uuid_generate_random(bytes);
    AssignGuid(FromUuidBytes(bytes));
    return S_OK;
}

std::wstring KTUUID::ToString() const {
    return GuidToString(*this);
}

RPC_STATUS KTUUID::FromString(const std::wstring& text) {
    GUID parsed;
    const RPC_STATUS status = GuidFromString(text, &parsed);
    if (status == RPC_S_OK) AssignGuid(parsed);
    return status;
}
