// Array sizes read from a file or given in a name: a size the variable cannot hold is refused
// before anything is allocated for it, and never wrapped into range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ArchiveBytes.h"
#include "engine/KTE_Var.h"
#include "model/PortVariable.h"
#include "model/Variable.h"
#include "platform/archive/Archive.h"

namespace {

// The name as an 8-bit archive string: a length byte, then the characters.
std::vector<std::uint8_t> NarrowString(const std::string& text) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

}  // namespace

TEST(VariableSize, AnOldRecordWhoseNameGivesASizeBeyondSixteenBitsIsRefused) {
    // Before version 11 the size is the name's: "x[400000000]" in 13 bytes.
    const std::vector<std::uint8_t> record = NarrowString("x[400000000]");
    ASSERT_EQ(record.size(), 13u);
    {
        Variable v;
        EXPECT_THROW(qvtest::Load(v, record, 10), plat::ArchiveException);
    }
    struct Case {
        const char* name;
        int size;  // -1: refused
    } cases[] = {
        {"x[400000000]", -1},
        {"x[4294967296]", -1},
        {"x[4294967297]", -1},
        {"x[65536]", -1},
        {"x[0x10000]", -1},
        {"x[99999999999999999999]", -1},
        {"x[1x]", -1},
        {"x[65535]", 65535},
        {"x[0xFF]", 255},
        {"x[12]", 12},
        {"x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int version : {7, 10}) {
            Variable v;
            if (c.size < 0) {
                EXPECT_THROW(qvtest::Load(v, NarrowString(c.name), version), plat::ArchiveException);
                continue;
            }
            qvtest::Load(v, NarrowString(c.name), version);
            EXPECT_EQ(v.GetName(), L"x");
            EXPECT_EQ(v.GetArraySize(), c.size);
        }
    }
}

TEST(VariableSize, SizesInNamesAreReadWithoutWrapping) {
    struct Case {
        const wchar_t* text;
        bool ok;
        std::uint32_t size;
    } cases[] = {
        {L"", true, 0},
        {L"65535", true, 65535},
        {L"0xFFFF", true, 65535},
        {L"65536", false, 0},
        {L"4294967296", false, 0},
        {L"4294967297", false, 0},
        {L"0x100000001", false, 0},
        {L"017", true, 15},
        {L"019", false, 0},
        {L"-1", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t size = 77;
        EXPECT_EQ(ParseArraySizeText(c.text, size), c.ok) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
    }
    // A name given a size the variable cannot have makes it a scalar, holding one mark.
    Variable v(L"x", L"", 4, VAR_BYTE);
    v.SetName(L"x[400000000]");
    EXPECT_FALSE(v.IsArray());
    v.SetName(L"x[4294967297]");
    EXPECT_FALSE(v.IsArray());
    // The engine's declaration refuses what wraps to a small size, as it refuses 65536.
    for (const wchar_t* text : {L"x[4294967297]", L"x[65536]", L"x[0x100000002]"}) {
        KTE_Var parsed;
        EXPECT_FALSE(MakeEngineValue(parsed, 0, text, VAR_BYTE, true)) << text;
    }
    KTE_Var parsed;
    EXPECT_TRUE(MakeEngineValue(parsed, 0, L"x[65535]", VAR_BYTE, true));
}
