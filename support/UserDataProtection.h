#pragma once
// Per-user protection of small secrets (the stand-in for the platform's per-user data
// protection): authenticated encryption (XSalsa20-Poly1305) under a key that only this
// user can read, "<settings folder>/userdata.key" (mode 0600, made on first use).
//
// A protected blob is "QVDP", a format byte (1), a 24-byte nonce and the sealed bytes
// (16-byte tag first). A key file that is not a regular file of this user, is readable by
// others or has the wrong size is never used, so nothing is protected or recovered then.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// The protected form of the bytes, or nothing when no usable key is available.
std::optional<std::vector<std::uint8_t>> ProtectUserData(std::string_view plain);
// The bytes again, or nothing when the blob is not ours, was changed, or was sealed under
// another key.
std::optional<std::string> UnprotectUserData(std::span<const std::uint8_t> blob);
// Whether the bytes have the protected form (they may still fail to open).
bool IsProtectedUserData(std::span<const std::uint8_t> blob);

QV_SUPPORT_API_END
