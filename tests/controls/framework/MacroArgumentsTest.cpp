// The argument block of a component macro call, packed by the host and read by a control.
#include <gtest/gtest.h>

#include "controls/framework/MacroArguments.h"
#include "platform/com/ComError.h"

namespace {

// The tests pin down the byte layout that the host's packer and the control's reader must share.
// PackMacroArguments lays the values out by a list of type numbers, and MacroArgumentReader walks
// the block with the same numbers in the same order, since the block itself holds no types. This
// helper builds the expected bytes, keeping the low eight bits of each int.
std::vector<BYTE> Bytes(std::initializer_list<int> values) {
    std::vector<BYTE> out;
    for (int v : values) out.push_back(static_cast<BYTE>(v));
    return out;
}

TEST(MacroArgumentsTest, EachTypeTakesItsPlaceMostSignificantByteFirst) {
    struct Row {
        int type;
        MacroArgument value;
        std::vector<BYTE> bytes;
    };
    // Integers too wide for their place lose their high bytes: 0x1FF in type 0 leaves 0xFF, and
    // 0x12345 in type 7 leaves 0x2345. Type 3 is a four-byte float, 1.5 being 0x3FC00000. Types -2
    // and 4 take no room, even with a value given.
    const Row rows[] = {
        {0, MacroArgument::Integer(0x1FF), Bytes({0xFF})},
        {1, MacroArgument::Integer(-2), Bytes({0xFF, 0xFE})},
        {3, MacroArgument::Real(1.5), Bytes({0x3F, 0xC0, 0x00, 0x00})},
        {5, MacroArgument::Integer(-100000), Bytes({0xFF, 0xFE, 0x79, 0x60})},
        {6, MacroArgument::Integer(1), Bytes({0x01})},
        {7, MacroArgument::Integer(0x12345), Bytes({0x23, 0x45})},
        {8, MacroArgument::Integer(0xDEADBEEF), Bytes({0xDE, 0xAD, 0xBE, 0xEF})},
        {-2, MacroArgument::Integer(7), Bytes({})},
        {4, MacroArgument::Integer(7), Bytes({})},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PackMacroArguments({r.type}, {r.value}), r.bytes) << r.type;
        EXPECT_EQ(MacroArgumentSize(r.type), r.bytes.size());
    }
}

TEST(MacroArgumentsTest, TheBlockOfTheEngineExample) {
    const std::vector<BYTE> block =
        PackMacroArguments({0, 1, 2, 3}, {MacroArgument::Integer(0x1FF), MacroArgument::Integer(-2),
                                          MacroArgument::Text(L"Hi"), MacroArgument::Real(1.5)});
    // 1 + 2 + 128 + 4 bytes: the text takes its full field whatever its length, so the float
    // starts at 131.
    ASSERT_EQ(block.size(), 135u);
    EXPECT_EQ(block[0], 0xFF);
    EXPECT_EQ(block[1], 0xFF);
    EXPECT_EQ(block[2], 0xFE);
    EXPECT_EQ(block[3], 'H');
    EXPECT_EQ(block[4], 'i');
    // The rest of the text field, from after "Hi" to its end at 130, must be zero.
    for (size_t i = 5; i < 131; ++i) EXPECT_EQ(block[i], 0) << i;
    EXPECT_EQ(std::vector<BYTE>(block.begin() + 131, block.end()), Bytes({0x3F, 0xC0, 0x00, 0x00}));
}

TEST(MacroArgumentsTest, StringFieldsAndArgumentCounts) {
    // 127 characters fill the field with the terminator last; longer texts are cut there.
    for (size_t length : {127u, 200u}) {
        const std::vector<BYTE> block = PackMacroArguments({2}, {MacroArgument::Text(std::wstring(length, L'x'))});
        ASSERT_EQ(block.size(), 128u);
        EXPECT_EQ(block[126], 'x');
        EXPECT_EQ(block[127], 0);
    }
    // Each UTF-16 unit gives its low byte: a character outside the basic plane takes two.
    const std::vector<BYTE> wide = PackMacroArguments({2}, {MacroArgument::Text(L"\u0141\U0001F600")});
    // U+0141 gives 0x41. U+1F600 is the pair D83D DE00, which gives 0x3D and 0x00; the last zero
    // is filling.
    EXPECT_EQ(std::vector<BYTE>(wide.begin(), wide.begin() + 4), Bytes({0x41, 0x3D, 0x00, 0x00}));
    // An argument beyond the parameters is left out; a missing one stays zero.
    EXPECT_EQ(PackMacroArguments({0}, {MacroArgument::Integer(1), MacroArgument::Integer(2)}), Bytes({1}));
    // The missing type 7 value still takes its two bytes, so the block's length depends on the
    // types alone.
    EXPECT_EQ(PackMacroArguments({0, 7}, {MacroArgument::Integer(1)}), Bytes({1, 0, 0}));
}

TEST(MacroArgumentsTest, AControlReadsTheBlockBack) {
    const std::vector<int> types = {0, 1, 2, 3, 5, 6, 7, 8};
    // The values test the signs: -300 and -70000 must come back negative, while 65535 and
    // 4000000000 must not. -0.25 is exact as a float, so it can be compared for equality.
    const std::vector<BYTE> block = PackMacroArguments(
        types, {MacroArgument::Integer(200), MacroArgument::Integer(-300), MacroArgument::Text(L"Text"),
                MacroArgument::Real(-0.25), MacroArgument::Integer(-70000), MacroArgument::Integer(1),
                MacroArgument::Integer(65535), MacroArgument::Integer(4000000000)});
    MacroArgumentReader reader(block);
    EXPECT_EQ(reader.Read(0).integer, 200);
    EXPECT_EQ(reader.Read(1).integer, -300);
    EXPECT_EQ(reader.Read(2).text, L"Text");
    EXPECT_EQ(reader.Read(3).real, -0.25);
    EXPECT_EQ(reader.Read(5).integer, -70000);
    EXPECT_EQ(reader.Read(6).integer, 1);
    EXPECT_EQ(reader.Read(7).integer, 65535);
    EXPECT_EQ(reader.Read(8).integer, 4000000000);
    // The reader has moved by each type's full size, 128 for the short text included, and stands
    // at the end.
    EXPECT_EQ(reader.Position(), block.size());
    try {
        // One more read, even of a single byte, goes past the end and must raise an error.
        reader.Read(0);
        FAIL();
    } catch (const plat::ComError& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    // A text needs its whole 128-byte field; ten bytes are refused, not read as a shorter text.
    MacroArgumentReader shortString(std::vector<BYTE>(10, 'a'));
    EXPECT_THROW(shortString.Read(2), plat::ComError);
}

}  // namespace
