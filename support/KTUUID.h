#pragma once
// A GUID with its text form: 36 lower-case hexadecimal characters in the groups
// 8-4-4-4-12, without braces.
#include <string>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

using RPC_STATUS = LONG;
constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_INVALID_STRING_UUID = 1705;

class KTUUID : public GUID {
public:
    KTUUID() = default;  // the nil identifier
    explicit KTUUID(const GUID& guid) : GUID(guid) {}
    KTUUID(const KTUUID&) = default;
    KTUUID& operator=(const KTUUID&) = default;
    virtual ~KTUUID() = default;

    virtual void AssignGuid(const GUID& guid);
    virtual void Assign(const KTUUID& other);
    // A new random identifier; S_OK.
    virtual HRESULT Generate();
    virtual std::wstring ToString() const;
    // RPC_S_OK, or RPC_S_INVALID_STRING_UUID with the identifier unchanged.
    virtual RPC_STATUS FromString(const std::wstring& text);

    const GUID& Guid() const { return *this; }
};

std::wstring GuidToString(const GUID& guid);
RPC_STATUS GuidFromString(const std::wstring& text, GUID* out);

QV_SUPPORT_API_END
