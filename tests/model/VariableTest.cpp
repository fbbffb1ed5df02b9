#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/ArchiveBytes.h"
#include "model/Variable.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"

namespace {

using qvtest::Cat;
using qvtest::Load;
using qvtest::Store;
using qvtest::Str;

std::vector<std::uint8_t> Long(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 24)};
}

}  // namespace

TEST(VariableNames, SplitAndArrayParts) {
    struct Case {
        std::wstring text, macro, name, size;
    };
    const Case split[] = {
        {L"x", L"", L"x", L""},
        {L"Main.count[4]", L"Main", L"count", L"4"},
        {L"Main.a.b", L"Main", L"a.b", L""},
        {L".local", L"", L"local", L""},
        {L"buf[20", L"", L"buf", L"20"},
        {L"m.v[2][3]", L"m", L"v", L"2"},
        {L"Main.", L"Main", L"", L""},
    };
    for (const Case& c : split) {
        SCOPED_TRACE(c.text);
        std::wstring macro = L"junk", name, size = L"junk";
        SplitVarName(c.text, macro, name, size);
        EXPECT_EQ(macro, c.macro);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(size, c.size);
    }

    EXPECT_EQ(StripArrayIndex(L"[3]"), L"[3]");
    EXPECT_EQ(StripArrayIndex(L"a[3]"), L"a");
    EXPECT_EQ(StripArrayIndex(L"a"), L"a");
    EXPECT_EQ(GetArrayIndexText(L"a[2]x"), L"");
    EXPECT_EQ(GetArrayIndexText(L"a[2][3]"), L"2][3");
    EXPECT_EQ(GetArrayIndexText(L"a[]"), L"");
    EXPECT_EQ(GetArrayIndexText(L"]a["), L"");
    EXPECT_EQ(ParseArraySize(L"a[1x]"), 0);
    EXPECT_EQ(ParseArraySize(L"a[16]"), 16);
    EXPECT_EQ(ParseArraySize(L"a"), 0);
    EXPECT_TRUE(HasArrayIndex(L"a[1]"));
    EXPECT_FALSE(HasArrayIndex(L""));
    EXPECT_TRUE(HasScopeDot(L".x"));
    EXPECT_TRUE(IsChipVariableName(L"$PORTA"));
    EXPECT_FALSE(IsChipVariableName(L""));

    EXPECT_EQ(QualifyVarName(L"x", L""), L"x");
    EXPECT_EQ(QualifyVarName(L"x", L"Main"), L"Main.x");
    EXPECT_EQ(QualifyVarName(L"x", L"Main", true), L".x");
    EXPECT_EQ(QualifyReturnName(L"Main"), L"Main.Return");
    EXPECT_EQ(MakeVarKey(L"count", L"Main"), L"MAIN.COUNT");
}

TEST(VariableNames, ChipRegisterNames) {
    struct Case {
        std::wstring name;
        wchar_t letter;
        std::wstring reg;
        int shift;
        DWORD mask;
    };
    const Case cases[] = {
        {L"$PORTB1", L'B', L"PORTB", 8, 0xFF00},
        {L"$PORTB", L'B', L"PORTB", 0, 0xFFFFFFFF},
        {L"$PORTC3", L'C', L"PORTC", 24, 0xFF000000},
        {L"$PORTD7", L'D', L"PORTD", 56, 0},  // no such byte in a 32-bit register
        {L"$", 0, L"", 0, 0xFFFFFFFF},
        {L"$1", 0, L"", 8, 0xFF00},
        {L"PORTB", 0, L"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring reg = L"junk";
        int shift = -1;
        DWORD mask = 1;
        EXPECT_EQ(ParseChipVariableName(c.name, reg, shift, mask), c.letter);
        EXPECT_EQ(reg, c.reg);
        EXPECT_EQ(shift, c.shift);
        EXPECT_EQ(mask, c.mask);
    }
}

TEST(VariableNames, TypeCodes) {
    const std::pair<int, std::uint32_t> codes[] = {{0, 0x408}, {1, 0x810}, {2, 0x208}, {3, 0x1020}, {4, 0}, {5, 0x820},
                                                   {6, 0x401}, {7, 0x410}, {8, 0x420}, {-2, 0},     {9, 0}};
    for (const auto& [type, code] : codes) {
        int size = -1;
        EXPECT_EQ(VarTypeToCType(type, size), code) << type;
        EXPECT_EQ(size, type == 2 ? 20 : 0) << type;
    }
}

TEST(Variable, SetNameMovesBetweenMacrosAndSizes) {
    Variable v(L"count", L"", 0);
    v.SetName(L"Main.count[4]");
    EXPECT_EQ(v.GetMacro(), L"Main");
    EXPECT_TRUE(v.IsLocal());
    EXPECT_EQ(v.GetArraySize(), 4);
    EXPECT_EQ(v.GetQualifiedName(true), L"Main.count[4]");
    EXPECT_EQ(v.GetName(true), L"count[4]");
    EXPECT_EQ(v.GetKey(), L"MAIN.COUNT");

    v.SetName(L"count");
    EXPECT_EQ(v.GetMacro(), L"Main");
    EXPECT_FALSE(v.IsArray());
    EXPECT_EQ(v.GetQualifiedName(true), L"Main.count");

    v.SetName(L"x[0x10]");  // the size is read as a C literal
    EXPECT_EQ(v.GetArraySize(), 16);
    v.SetName(L"x[junk]");
    EXPECT_EQ(v.GetArraySize(), 0);

    v.SetName(L"Main.");
    EXPECT_EQ(v.GetMacro(), L"");
    EXPECT_EQ(v.GetName(), L"");
    EXPECT_FALSE(v.IsLocal());

    Variable chip(L"$PORTB", L"", 0);
    EXPECT_TRUE(chip.IsChipVariable());
    std::wstring reg;
    int shift;
    DWORD mask;
    EXPECT_EQ(chip.ParseChipName(reg, shift, mask), L'B');
}

TEST(Variable, DescriptionIsSafeInsideACComment) {
    Variable v;
    v.SetDescription(L"loop count\\\\");
    EXPECT_EQ(v.GetDescription(), L"loop count");
    v.SetDescription(L"a /* b */ c */*");
    EXPECT_EQ(v.GetDescription(), L"a /+ b +/ c +/+");
}

TEST(Variable, WatchMarksFollowTheArraySize) {
    Variable arr(L"a", L"", 4, 0);
    arr.SetElementWatched(true, 1);
    arr.SetElementWatched(true, 3);
    arr.SetElementWatched(true, 4);  // past the end: ignored
    EXPECT_FALSE(arr.IsWatched());   // an array that is not a string
    EXPECT_TRUE(arr.IsElementWatched(1));
    EXPECT_FALSE(arr.IsElementWatched(4));
    EXPECT_FALSE(arr.IsElementWatched(-1));

    arr.SetArraySize(2);  // marks below both sizes carry over
    EXPECT_TRUE(arr.IsElementWatched(1));
    arr.SetArraySize(6);
    EXPECT_TRUE(arr.IsElementWatched(1));
    EXPECT_FALSE(arr.IsElementWatched(3));
    arr.SetArraySize(0);  // an array's marks never carry into a scalar
    EXPECT_FALSE(arr.IsWatched());

    Variable scalar(L"s", L"", 0);
    scalar.SetElementWatched(true, 5);  // a scalar takes only index 0
    EXPECT_FALSE(scalar.IsWatched());
    scalar.SetWatched(true);
    EXPECT_TRUE(scalar.IsWatched());
    EXPECT_TRUE(scalar.IsElementWatched(7));
    scalar.SetArraySize(3);  // nor does a scalar's mark carry into an array
    EXPECT_FALSE(scalar.IsElementWatched(0));

    Variable str(L"t", L"", 20, 2);
    str.SetElementWatched(true, 0);
    EXPECT_TRUE(str.IsWatched());
    EXPECT_TRUE(str.IsElementWatched(9));  // a string is watched as a whole

    Variable watched(L"w", L"", 0);
    watched.SetWatched(true);
    watched.AddRef(3);
    Variable copy(watched, L"Main");
    EXPECT_TRUE(copy.IsWatched());
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_EQ(copy.GetKey(), L"MAIN.W");
}

TEST(Variable, ValuesAndFlags) {
    Variable v(L"v", L"", 5);
    VarValue value;
    value.integer = -3;
    v.SetInitialValue(value, L"-1-2");
    EXPECT_TRUE(v.IsInitialised());
    EXPECT_FALSE(v.IsConstant());
    EXPECT_EQ(v.GetValueText(false), L"-1-2");
    EXPECT_EQ(v.GetValueText(true), L"-3");
    v.SetConstantValue(value, L"-3");
    EXPECT_TRUE(v.IsConstant());
    v.ClearConstant();
    EXPECT_FALSE(v.IsConstant());
    EXPECT_TRUE(v.IsInitialised());
    v.SetConstantValue(value, L"-3");
    v.ClearValue();
    EXPECT_FALSE(v.IsConstant());
    EXPECT_FALSE(v.IsInitialised());
    EXPECT_EQ(v.GetInitialValue(), VarValue());
    EXPECT_EQ(v.GetValueText(false), L"");
}

TEST(VariableFile, RecordLayout) {
    Variable v(L"cnt", L"", 0);
    v.SetDescription(L"d");
    VarValue value;
    value.integer = 5;
    v.SetInitialValue(value, L"5");
    const auto expected =
        Cat({Str(L"cnt"), Long(0), Long(0), Long(0), {0x00}, Str(L"d"), {0x00, 0x01, 0x00}, Str(L"0x5"), Str(L"5")});
    EXPECT_EQ(Store(v), expected);
}

TEST(VariableFile, RoundTripKeepsEveryStoredField) {
    Variable v(L"table", L"Main", 3, 7);
    v.SetElementWatched(true, 2);
    v.SetDescription(L"lookup");
    VarValue value;
    value.integer = 0xBEEF;
    v.SetConstantValue(value, L"0xBEEF");
    // The reserved word is kept as read: put one in through a file.
    auto bytes = Store(v);
    bytes[4 + 2 * 10 + 8] = 0x2A;  // after the name "Main.table", size and type
    Variable back;
    Load(back, bytes);
    EXPECT_EQ(back.GetQualifiedName(), L"Main.table");
    EXPECT_EQ(back.GetMacro(), L"Main");
    EXPECT_EQ(back.GetArraySize(), 3);
    EXPECT_EQ(back.GetType(), 7);
    EXPECT_EQ(back.GetReservedWord(), 0x2A);
    EXPECT_TRUE(back.IsElementWatched(2));
    EXPECT_FALSE(back.IsElementWatched(1));
    EXPECT_EQ(back.GetDescription(), L"lookup");
    EXPECT_TRUE(back.IsConstant());
    EXPECT_TRUE(back.IsInitialised());
    EXPECT_EQ(back.GetInitialValue().integer, 0xBEEF);
    EXPECT_EQ(back.GetValueText(false), L"0xBEEF");
    EXPECT_EQ(Store(back), bytes);

    // Every type's formatted value reads back into the same typed value.
    struct Case {
        int type;
        int size;
        VarValue value;
    };
    const Case cases[] =
        {
            {1, 0, {-12345, 0, L""}},     {5, 0, {-2000000000, 0, L""}}, {8, 0, {-1, 0, L""}},
            {6, 0, {1, 0, L""}},          {3, 0, {0, -2.5, L""}},        {2, 20, {0, 0, L"say \"hi\"\n\\"}},
            {0, 8, {0, 0, L"bytes\x01"}},  // a byte array's value is its text
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Variable w(L"w", L"", c.size, c.type);
        w.SetInitialValue(c.value, L"text");
        Variable r;
        Load(r, Store(w));
        EXPECT_EQ(r.GetInitialValue(), c.value);
    }
}

TEST(VariableFile, OlderVersionsReadOnlyTheirFields) {
    Variable v10;
    Load(v10, Str(L"old"), 10);
    EXPECT_EQ(v10.GetName(), L"old");
    EXPECT_FALSE(v10.IsArray());
    EXPECT_EQ(v10.GetType(), 0);
    EXPECT_EQ(v10.GetDescription(), L"");
    EXPECT_FALSE(v10.IsInitialised());

    // Version 11 is the first to hold the array size.
    Variable v11;
    Load(v11, Cat({Str(L"a"), Long(3)}), 11);
    EXPECT_EQ(v11.GetArraySize(), 3);
    EXPECT_EQ(v11.GetType(), 0);

    // Version 28: name, size, type, reserved word and marks, nothing after them.
    Variable v28;
    Load(v28, Cat({Str(L"a"), Long(2), Long(5), Long(9), {0x00, 0x07}}), 28);
    EXPECT_EQ(v28.GetArraySize(), 2);
    EXPECT_EQ(v28.GetType(), 5);
    EXPECT_EQ(v28.GetReservedWord(), 9);
    EXPECT_TRUE(v28.IsElementWatched(1));  // any non-zero byte is a set mark

    // Version 33 has no "uses value text" byte.
    Variable v33;
    Load(v33, Cat({Str(L"b"), Long(0), Long(1), Long(0), {0x01}, Str(L""), {0x01, 0x01}, Str(L"-7"), Str(L"x")}), 33);
    EXPECT_TRUE(v33.IsWatched());
    EXPECT_TRUE(v33.IsConstant());
    EXPECT_EQ(v33.GetInitialValue().integer, -7);
    EXPECT_EQ(v33.GetValueText(false), L"x");

    // A file shorter than its version promises fails in the archive, also when it claims
    // far more watch marks than it holds.
    Variable shortFile;
    EXPECT_THROW(Load(shortFile, Cat({Str(L"a"), Long(1)}), 42), plat::ArchiveException);
    // A size beyond the 16 bits of an array is refused in every version; from version 28 on,
    // where the marks follow it, the size is also checked against the bytes present.
    struct Claim {
        int version;
        std::int32_t size;
        plat::ArchiveException::Cause cause;  // none: it loads
    };
    const Claim claims[] = {
        {42, 0x7FFFFFFF, plat::ArchiveException::genericException},
        {28, 0x7FFFFFFF, plat::ArchiveException::genericException},
        {28, 1000, plat::ArchiveException::endOfFile},
        {27, 0x7FFFFFFF, plat::ArchiveException::genericException},
        {11, 0x10000, plat::ArchiveException::genericException},
        {27, 0xFFFF, plat::ArchiveException::none},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.version);
        Variable v;
        plat::ArchiveException::Cause cause = plat::ArchiveException::none;
        try {
            Load(v, Cat({Str(L"a"), Long(c.size), Long(0), Long(0), {0x00}}), c.version);
        } catch (const plat::ArchiveException& e) {
            cause = e.m_cause;
        }
        EXPECT_EQ(cause, c.cause) << c.size;
        if (c.cause == plat::ArchiveException::none) {
            EXPECT_EQ(v.GetArraySize(), c.size);
        }
    }
}

TEST(VariableFile, NamesWithDotsSurviveSaving) {
    // A global whose name holds dots (".x" given as "..x") keeps every one of them.
    for (const wchar_t* given : {L"..x", L"...x", L".a.b"}) {
        SCOPED_TRACE(plat::ToUtf8(given));
        Variable v;
        v.SetName(given);
        auto bytes = Store(v);
        for (int round = 0; round < 3; ++round) {
            Variable back;
            Load(back, bytes);
            EXPECT_EQ(back.GetName(), v.GetName());
            EXPECT_EQ(back.GetMacro(), L"");
            EXPECT_EQ(back.GetKey(), v.GetKey());
            bytes = Store(back);
        }
    }
    // Other names are written as they stand.
    Variable local(L".x", L"Main", 0);
    const auto bytes = Store(local);
    const auto name = Str(L"Main..x");
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + name.size()), name);
}

TEST(VariableFile, TextValuesAboveByteCodesSaveTheSameBytesEachTime) {
    // A byte array's or string's value is C bytes: a code above 255 in the file is read as its
    // low 8 bits, the form it is stored in, so a second save gives the first one's bytes.
    struct Case {
        const char* what;
        std::int32_t size;
        std::int32_t type;
        qvtest::Bytes value;  // the formatted value as the file holds it
        std::wstring text;    // the value read
    };
    const Case cases[] = {
        // An ANSI literal: 0x8C is U+0152 in code page 1252.
        {"byte array, code page byte", 1, VAR_BYTE, {0x03, '\'', 0x8C, '\''}, L"R"},
        {"string, raw character", 0, VAR_STRING, Str(L"\"a\u0152\u20ac\""), L"aR\xac"},
        {"string, octal escape above 255", 0, VAR_STRING, Str(L"\"\\522\\777\""), L"R\xff"},
        {"byte array, low line feed", 2, VAR_BYTE, Str(L"\"\u010a\""), L"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto record = Cat({Str(L""),
                                 Long(c.size),
                                 Long(c.type),
                                 Long(0),
                                 std::vector<std::uint8_t>(std::max(c.size, 1), 0x00),
                                 Str(L""),
                                 {0x00, 0x01, 0x00},
                                 c.value,
                                 Str(L"")});
        const plat::ModifiedFlagsScope flags(true);
        Variable v;
        EXPECT_EQ(Load(v, record, 42), 0u);
        EXPECT_EQ(v.GetInitialValue().text, c.text);
        const auto once = Store(v);
        Variable again;
        Load(again, once);
        EXPECT_EQ(again.GetInitialValue().text, c.text);
        EXPECT_EQ(Store(again), once);
    }
}
