/*
 * Checks identifiers in their three forms: text, GUID fields and raw bytes. Generated ones are
 * turned into text and parsed back, fixed ones are compared field by field and byte by byte, and
 * malformed texts must be refused without touching the value already held. Parsing takes upper or
 * lower case, while the text produced is lower case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "support/KTUUID.h"

namespace {

// Hyphens belong at 8, 13, 18 and 23, after groups of 8, 4, 4 and 4 digits, with 12 digits last.
// Upper case is refused here because ToString must not produce it.
bool IsLowerHexGroups(const std::wstring& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != L'-') return false;
        } else if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(KTUUID, GeneratedIdentifiersHaveTheTextFormAndRoundTrip) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 20; ++i) {
        KTUUID id;
        EXPECT_EQ(id.Generate(), S_OK);
        const std::wstring text = id.ToString();
        EXPECT_TRUE(IsLowerHexGroups(text));
        KTUUID back;
        EXPECT_EQ(back.FromString(text), RPC_S_OK);
        EXPECT_EQ(back.Guid(), id.Guid());
        seen.insert(text);
    }
    // A set drops duplicates, so 20 entries mean that no two identifiers were equal.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(KTUUID, FieldsAndPlatformByteOrder) {
    KTUUID id;
    ASSERT_EQ(id.FromString(L"00112233-4455-6677-8899-AABBCCDDEEFF"), RPC_S_OK);
    EXPECT_EQ(id.Data1, 0x00112233u);
    EXPECT_EQ(id.Data2, 0x4455);
    EXPECT_EQ(id.Data3, 0x6677);
    const BYTE data4[8] = {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(std::memcmp(id.Data4, data4, 8), 0);
    // The binary form: first three fields little-endian.
    const BYTE binary[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    // Sixteen bytes leave no room for padding, which the memcmp below relies on.
    static_assert(sizeof(GUID) == 16);
    // The cast compares the GUID part of the object. 0x00112233 lies in memory as 33 22 11 00,
    // while Data4 keeps the order of the text.
    EXPECT_EQ(std::memcmp(static_cast<const GUID*>(&id), binary, 16), 0);
    EXPECT_EQ(id.ToString(), L"00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(GuidToString(id.Guid()), L"00112233-4455-6677-8899-aabbccddeeff");
}

TEST(KTUUID, BadTextsReturnTheRpcErrorAndLeaveTheIdentifier) {
    // Covers empty text, braces, one digit too few or too many, a non-hex letter, a hyphen one
    // place late, a non-ASCII character and a missing hyphen. Several have the right length of 36,
    // so a length check alone would let them through.
    const wchar_t* bad[] = {
        L"",
        L"{00112233-4455-6677-8899-aabbccddeeff}",
        L"00112233-4455-6677-8899-aabbccddeef",
        L"00112233-4455-6677-8899-aabbccddeeff0",
        L"0011223g-4455-6677-8899-aabbccddeeff",
        L"001122334-455-6677-8899-aabbccddeeff",
        L"00112233-4455-6677-8899-aabbccddee\u00ff",
        L"00112233-4455-6677-8899 aabbccddeeff",
    };
    KTUUID id;
    // A generated value makes it visible if a failed parse clears the identifier.
    id.Generate();
    const GUID before = id.Guid();
    for (const wchar_t* text : bad) {
        EXPECT_EQ(id.FromString(text), RPC_S_INVALID_STRING_UUID);
        EXPECT_EQ(id.Guid(), before);
    }
    std::wstring withNul = L"00112233-4455-6677-8899-aabbccddeeff";
    // The string still counts 36 characters, so the zero must be refused as a bad digit and not
    // taken as the end.
    withNul[35] = L'\0';
    EXPECT_EQ(id.FromString(withNul), RPC_S_INVALID_STRING_UUID);
    GUID out{};
    EXPECT_EQ(GuidFromString(L"not a guid", &out), RPC_S_INVALID_STRING_UUID);
    // A null target gives the same error even though the text is valid.
    EXPECT_EQ(GuidFromString(L"00112233-4455-6677-8899-aabbccddeeff", nullptr), RPC_S_INVALID_STRING_UUID);
    EXPECT_EQ(GuidFromString(L"00112233-4455-6677-8899-aabbccddeeff", &out), RPC_S_OK);
    EXPECT_EQ(out.Data1, 0x00112233u);
}

TEST(KTUUID, AssignCopiesTheIdentifier) {
    KTUUID a, b;
    a.Generate();
    b.Assign(a);
    EXPECT_EQ(a.Guid(), b.Guid());
    GUID g{};
    g.Data1 = 7;
    b.AssignGuid(g);
    // Small numbers are padded with zeros to the full width of their group.
    EXPECT_EQ(b.ToString(), L"00000007-0000-0000-0000-000000000000");
    EXPECT_EQ(KTUUID().ToString(), L"00000000-0000-0000-0000-000000000000");
}
