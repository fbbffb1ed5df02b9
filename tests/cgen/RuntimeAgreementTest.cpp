// The generated program's run-time routines, run on a simulated ATmega328P, against the
// engine computing the same thing: the built-in function objects for the calls of the
// C templates, and the typed operator instructions for the float helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cgen/AvrRun.h"
#include "common/TestSupport.h"
#include "engine/BuiltinFixture.h"
#include "engine/KTE_CText.h"
#include "engine/KTE_InstrOps.h"
#include "platform/text/Text.h"

using avrrun::Kind;
using avrrun::Row;
using namespace machinetest;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kMax = std::numeric_limits<float>::max();

// Copying the bytes keeps the sign of a zero and the payload of a NaN, which a numeric conversion
// would lose: 1.0f gives 0x3F800000 and -0.0f gives 0x80000000.
std::uint32_t BitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The reverse of BitsOf, for floats that are easier to name by their bits: FloatOf(1) is the
// smallest subnormal, and 0xFFC00000 is a quiet NaN with its sign bit set.
float FloatOf(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Floats in C exactly, NaNs and signed zeros included.
std::string CFloat(float f) {
    char t[32];
    // The C text calls QVT_F, which the constructor of Table declares, so it compiles only in a
    // program that starts with a table's declarations. For 1.5f the text is QVT_F(0x3fc00000UL).
    std::snprintf(t, sizeof t, "QVT_F(0x%08xUL)", BitsOf(f));
    return t;
}

// Bytes of the C strings are the engine's characters 0 to 255.
std::wstring Wide(const std::string& bytes) {
    std::wstring w;
    for (unsigned char c : bytes) w.push_back(static_cast<wchar_t>(c));
    return w;
}

// Undoes Wide by keeping the low byte of each character. It is exact for codes 0 to 255; a higher
// code would lose its upper bits.
std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s.push_back(static_cast<char>(c));
    return s;
}

// Quotes, backslashes and bytes outside printable ASCII become octal escapes. Three digits are
// written each time because C ends an octal escape there, so a digit that follows in the text
// stays a separate character; a hexadecimal escape would swallow it. Byte 0xE9 becomes \351.
std::string CLiteral(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        char t[8];
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7F) {
            std::snprintf(t, sizeof t, "\\%03o", c);
            out += t;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

// Replaces every occurrence of what.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text is not expanded again. The searched text must not be empty, or the search
    // would find a match at each position without end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The C of a built-in's call as the code generator writes it: the built-in's own C
// template, or its name called with the argument list; a text result goes to dst.
std::string CCall(const std::wstring& name, const std::string& args, const std::string& dst = "",
                  const std::string& dstLen = "") {
    KTE_CText ctext;
    // A built-in without a template gets the plain form, its name followed by the argument
    // placeholder in parentheses, so both kinds pass through the same replacements below.
    std::string text = Builtin(name).GetCTemplate(ctext) ? plat::ToUtf8(ctext.text) : plat::ToUtf8(name) + "(%opn1)";
    text = Replace(text, "%[opn0%tmp%]", dst);
    text = Replace(text, "%[len0%tsz%]", dstLen);
    // The arguments go in last, so nothing inside them can be mistaken for the destination or
    // length placeholder. For a built-in with a numeric result the callers leave dst and dstLen
    // empty.
    return Replace(text, "%opn1", args);
}

// The variables of one table in C and in the engine.
class Table {
public:
    // The declarations begin with QVT_F, since the rows, and text given to Declare, may hold
    // floats written by CFloat, and C needs the function declared before its use.
    Table() { m_decls = "static inline KT_FLOAT QVT_F(KT_UINT32 u)\n{\n\treturn QVI_FloatOf(u);\n}\n"; }

    // A string variable of size elements holding text; gives the C argument "name, len".
    std::string Source(const std::string& text, int size) {
        // Sources and destinations draw on one counter, so a table that makes a source and then a
        // destination gets QVT_S0 and QVT_D1, and no name comes twice.
        const std::string name = "QVT_S" + std::to_string(m_count++);
        m_decls += "static KT_CHAR " + name + "[" + std::to_string(size) + "] = " + CLiteral(text) + ";\n";
        // The length passed to C is the room for characters without the closing zero, not the
        // length of the text: "hello" in 20 elements gives "QVT_S0, 19". The routines must
        // therefore stop at the zero by themselves.
        return name + ", " + std::to_string(size - 1);
    }
    // A destination of size elements; gives its name.
    std::string Destination(int size) {
        const std::string name = "QVT_D" + std::to_string(m_count++);
        m_decls += "static KT_CHAR " + name + "[" + std::to_string(size) + "];\n";
        return name;
    }
    void Declare(const std::string& text) { m_decls += text; }
    // Code and description are added together, so index i means the same row in m_rows, m_what and
    // the outcome. The tests push their expected values in the same order and rely on that index
    // too.
    void Add(Kind kind, const std::string& code, const std::string& what) {
        m_rows.push_back({kind, code});
        m_what.push_back(what);
    }
    // Builds and runs the table; false (with a failure) when that fails.
    bool Run() {
        // EXPECT is used because ASSERT cannot return from a function with a result. The caller
        // gets the outcome as a bool and must stop on false by itself.
        m_outcome = avrrun::RunRows(m_decls, m_rows);
        EXPECT_TRUE(m_outcome.ok) << m_outcome.log;
        return m_outcome.ok;
    }
    // Valid after a successful Run. The index is not checked, and a failed run may have left fewer
    // values than rows, which is why the tests wrap Run in ASSERT_TRUE before they read anything.
    const avrrun::Value& Value(std::size_t i) const { return m_outcome.values[i]; }
    const std::string& What(std::size_t i) const { return m_what[i]; }
    std::size_t Size() const { return m_rows.size(); }

private:
    std::string m_decls;
    int m_count = 0;
    std::vector<Row> m_rows;
    std::vector<std::string> m_what;
    avrrun::Outcome m_outcome;
};

// The engine's string variable of size elements holding text.
KTE_Var EngineString(const std::string& text, int size) {
    KTE_Var v(0, KTE_TYPE_CHAR);
    // The element count matches that of the C array made by Table::Source and includes the closing
    // zero, so both sides start from a variable of the same shape.
    v.AddDimension(static_cast<std::uint32_t>(size));
    v.SetStringChars(Wide(text));
    return Held(v);
}

// Takes a reference that is not const because KTE_VarRef is built on the variable's address.
// Callers therefore keep a call's result in a named variable before they ask for its text.
std::wstring TextOf(KTE_Var& v) {
    return KTE_VarRef(&v).GetString();
}

// What a C destination of size elements keeps of a text: one element holds the zero.
std::string Kept(const std::wstring& text, int size) {
    // The size must be at least 1. For "hello", size 6 keeps the whole text, size 4 keeps "hel",
    // and size 1 keeps nothing.
    return Narrow(text.substr(0, static_cast<std::size_t>(size - 1)));
}

// A string variable just large enough (the chip has 2 KB of RAM for all of a table).
int SizeFor(const std::string& text) {
    return static_cast<int>(text.size()) + 1;
}

// Distance in units in the last place between two floats of the same sign.
std::int64_t Ulps(float a, float b) {
    auto ordered = [](float f) {
        // Float bits are a sign and a magnitude, so negative values are turned into negative
        // integers to make neighbouring floats neighbouring numbers. 0x3F800000 and 0x3F800001 are
        // 1 apart, and both zeros map to 0. With 64 bits the difference cannot overflow.
        const std::int64_t u = BitsOf(f);
        return (u & 0x80000000) ? -(u & 0x7FFFFFFF) : u;
    };
    return std::llabs(ordered(a) - ordered(b));
}

// Exact bits, or within ulps; any NaN matches any NaN (the sign of a computed NaN is
// the processor's: the host's is negative, the AVR library's positive).
void ExpectFloat(float engine, float c, int ulps, const std::string& what) {
    if (std::isnan(engine)) {
        EXPECT_TRUE(std::isnan(c)) << what << ": C gave " << c;
    } else if (ulps == 0) {
        // Comparing bits is stricter than comparing values: 0.0f and -0.0f are equal as floats but
        // fail here, so a lost sign of zero is noticed. A NaN from C where the engine has a number
        // fails as well.
        EXPECT_EQ(BitsOf(c), BitsOf(engine)) << what << ": C " << c << " engine " << engine;
    } else {
        EXPECT_LE(Ulps(engine, c), ulps) << what << ": C " << c << " engine " << engine;
    }
}

// --- Strings ------------------------------------------------------------------------

struct TextCall {
    std::wstring fn;
    std::string text;  // the string argument
    // Elements of the source variable, closing zero included, so it must be at least one more than
    // the length of the text.
    int srcSize;
    // Numbers that follow the text in the argument list, in this order. The list is empty for the
    // case functions, which take the text alone.
    std::vector<std::int32_t> ints;
    // Elements of the C destination, closing zero included. The engine's call does not get this
    // size; its result is cut afterwards by Kept.
    int dstSize;
};

// One table row is made per call, with its own source and destination, and the same arguments go
// to the engine's built-in. The counts include zero, negative ones and both ends of the 32-bit
// range, where adding a start and a length could overflow.
TEST(RuntimeAgreementTest, StringFunctionsCutAndCaseAsTheBuiltins) {
    const std::vector<TextCall> calls = {
        {L"Left$", "hello", 20, {2}, 20},
        {L"Left$", "hello", 20, {9}, 20},
        {L"Left$", "hello", 20, {-1}, 20},
        {L"Left$", "hello", 20, {0}, 20},
        {L"Left$", "", 20, {3}, 20},
        {L"Left$", "hello", 6, {5}, 6},  // destination exactly full
        {L"Left$", "hello", 6, {5}, 4},  // destination too small: cut to its size
        {L"Left$", "hello", 20, {2147483647}, 20},
        {L"Right$", "hello", 20, {3}, 20},
        {L"Right$", "hello", 20, {9}, 20},
        {L"Right$", "hello", 20, {0}, 20},
        {L"Right$", "hello", 20, {-4}, 20},
        {L"Right$", "hello", 20, {5}, 3},
        {L"Right$", "", 20, {1}, 20},
        {L"Mid$", "hello", 20, {1, 3}, 20},
        {L"Mid$", "hello", 20, {4, 10}, 20},
        {L"Mid$", "hello", 20, {7, 1}, 20},
        {L"Mid$", "hello", 20, {5, 1}, 20},
        {L"Mid$", "hello", 20, {-3, 2}, 20},
        {L"Mid$", "hello", 20, {1, -2}, 20},
        {L"Mid$", "hello", 20, {1, 2147483647}, 20},
        {L"Mid$", "hello", 20, {-2147483647 - 1, 3}, 20},
        {L"Mid$", "abcdefghij", 20, {2, 8}, 5},
        {L"ToUpper$", "Hello, World_9", 20, {}, 20},
        {L"ToUpper$", "caf\xe9 \xf7", 20, {}, 20},  // Latin-1 letters; not the division sign
        {L"ToUpper$", "abcdef", 20, {}, 4},
        {L"ToUpper$", "", 20, {}, 20},
        {L"ToLower$", "Hello, WORLD@[", 20, {}, 20},
        {L"ToLower$", "CAF\xc9 \xd7", 20, {}, 20},  // not the multiplication sign
        {L"ToLower$", "ABCDEF", 20, {}, 2},
    };
    Table table;
    std::vector<std::string> expected;
    for (const TextCall& call : calls) {
        std::string args = table.Source(call.text, call.srcSize);
        std::vector<KTE_Var> engineArgs = {EngineString(call.text, call.srcSize)};
        // On the AVR an int has 16 bits, so the L suffix makes even a small constant a 32-bit
        // long, the width FromInt32 uses on the engine's side.
        for (std::int32_t n : call.ints) {
            args += ", " + std::to_string(n) + "L";
            engineArgs.push_back(KTE_Var::FromInt32(0, n));
        }
        const std::string dst = table.Destination(call.dstSize);
        table.Add(Kind::Text, CCall(call.fn, args, dst, std::to_string(call.dstSize)),
                  plat::ToUtf8(call.fn) + " of '" + call.text + "' " + args + " into " + std::to_string(call.dstSize));
        // The engine returns the text without knowing the C destination, so the expected text is
        // cut here. Left$ of "hello" with 5 characters into 4 elements is expected to be "hel".
        KTE_Var result = Call(call.fn, engineArgs);
        expected.push_back(Kept(TextOf(result), call.dstSize));
    }
    // A failed build or run ends the test here, as the loop below would otherwise read values that
    // do not exist.
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < table.Size(); ++i) EXPECT_EQ(table.Value(i).Text(), expected[i]) << table.What(i);
}

// The three functions take different argument lists: Length$ the text alone, Char$ a text and an
// index, Compare$ two texts and a flag. The two conditions in the loop build the C and the engine
// arguments side by side, so both lists keep the same order.
TEST(RuntimeAgreementTest, StringMeasuresAndComparisonsAgree) {
    struct Case {
        std::wstring fn;
        std::string a;
        std::string b;   // second text of Compare$
        std::int32_t n;  // index of Char$, case flag of Compare$
    };
    const std::vector<Case> cases = {
        {L"Length$", "abc", "", 0},
        {L"Length$", "", "", 0},
        {L"Length$", "nineteen characters", "", 0},
        {L"Char$", "abc", "", 1},
        {L"Char$", "abc", "", 0},
        {L"Char$", "abc", "", 3},
        {L"Char$", "abc", "", -1},
        {L"Char$", "abc", "", 2147483647},
        {L"Char$", "", "", 0},
        {L"Char$", "\xe9t\xe9", "", 2},
        {L"Compare$", "abc", "ABC", 1},
        {L"Compare$", "abc", "ABC", 0},
        {L"Compare$", "abc", "abd", 0},
        {L"Compare$", "abd", "abc", 0},
        {L"Compare$", "ab", "abc", 0},
        {L"Compare$", "abc", "ab", 1},
        {L"Compare$", "", "", 0},
        {L"Compare$", "", "a", 1},
        {L"Compare$", "_", "a", 0},
        {L"Compare$", "_", "A", 1},  // folded to lower case: '_' sorts before 'a'
        {L"Compare$", "[", "a", 1},
        {L"Compare$", "\xe9", "\xc9", 1},
        {L"Compare$", "\xe9", "a", 0},  // character codes, not signed bytes
        {L"Compare$", "same", "same", 0},
    };
    Table table;
    std::vector<std::int64_t> expected;
    for (const Case& c : cases) {
        std::string args = table.Source(c.a, 20);
        std::vector<KTE_Var> engineArgs = {EngineString(c.a, 20)};
        if (c.fn == L"Compare$") {
            args += ", " + table.Source(c.b, 20);
            engineArgs.push_back(EngineString(c.b, 20));
        }
        if (c.fn != L"Length$") {
            args += ", " + std::to_string(c.n) + "L";
            engineArgs.push_back(KTE_Var::FromInt32(0, c.n));
        }
        // The whole call is an integer expression here, so CCall gets no destination and the row
        // is read back as a signed number, which lets a negative answer of Compare$ through.
        std::string code = CCall(c.fn, args);
        if (c.fn == L"Char$") code = "(KT_UINT8)" + code;  // a character code, 0 to 255
        table.Add(Kind::Signed, code, plat::ToUtf8(c.fn) + " '" + c.a + "' '" + c.b + "' " + std::to_string(c.n));
        KTE_Var result = Call(c.fn, engineArgs);
        expected.push_back(result.GetInt64(0));
    }
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < table.Size(); ++i) EXPECT_EQ(table.Value(i).Int(), expected[i]) << table.What(i);
}

// Joining and copying, with the engine's text addition and a store into the destination.
TEST(RuntimeAgreementTest, JoinsAndCopiesAgreeWithTextAddition) {
    Table table;
    std::vector<std::string> expected;
    // The operand types select the instruction: text plus character, character plus text, or two
    // texts when both flags are false. charRight is tested first, so at most one flag should be
    // set. The caller must pass a character variable on the side it names.
    auto engineJoin = [](KTE_Var left, KTE_Var right, bool charRight, bool charLeft) {
        TolerantCore core;
        std::unique_ptr<KTE_Instr> op;
        if (charRight)
            op = std::make_unique<KTE_Instr_Add<KTE_Str, KTE_Str, KTE_Chr>>(0);
        else if (charLeft)
            op = std::make_unique<KTE_Instr_Add<KTE_Str, KTE_Chr, KTE_Str>>(0);
        else
            op = std::make_unique<KTE_Instr_Add<KTE_Str, KTE_Str, KTE_Str>>(0);
        // The left operand is pushed before the right one. Joining depends on that order, since
        // "ab" + "cd" and "cd" + "ab" are different texts.
        KTE_Code code =
            MakeCode(Instrs(std::make_unique<PushRef>(left), std::make_unique<PushRef>(right), std::move(op)), 1);
        KTE_Var out;
        EXPECT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED);
        return TextOf(out);
    };
    struct Join {
        std::string a, b;
        int dstSize;
    };
    for (const Join& j : std::vector<Join>{{"ab", "cd", 20},
                                           {"", "", 20},
                                           {"", "xy", 20},
                                           {"hello", "world", 8},
                                           {"hello", "world", 5},
                                           {"abcdefghij", "klmnopqrst", 21}}) {
        const std::string a = table.Source(j.a, 20), b = table.Source(j.b, 20), d = table.Destination(j.dstSize);
        table.Add(Kind::Text, "QVI_SHEAD(" + a + ", " + b + ", " + d + ", " + std::to_string(j.dstSize) + ")",
                  "'" + j.a + "' + '" + j.b + "'");
        // The engine joins without a limit from the destination, and Kept then applies it: "hello"
        // and "world" into 8 elements give "hellowo", into 5 elements "hell". The last pair has 20
        // characters and exactly fills 21 elements.
        expected.push_back(Kept(engineJoin(EngineString(j.a, 20), EngineString(j.b, 20), false, false), j.dstSize));
    }
    // Text and one character, either way round (the rules pass a character as (&c, 1)).
    table.Declare("static KT_CHAR QVT_C = 'z';\n");
    {
        // Two rows write to d, which works because a row's text is printed before the next row
        // runs. The destination e has 3 elements, so "xy" and 'z' fill it with "xy" and the
        // character is dropped.
        const std::string a = table.Source("xy", 20), d = table.Destination(20), e = table.Destination(3);
        table.Add(Kind::Text, "QVI_SHEAD(" + a + ", &QVT_C, 1, " + d + ", 20)", "text + char");
        table.Add(Kind::Text, "QVI_SHEAD(&QVT_C, 1, " + a + ", " + d + ", 20)", "char + text");
        table.Add(Kind::Text, "QVI_SHEAD(" + a + ", &QVT_C, 1, " + e + ", 3)", "text + char, full");
        expected.push_back(Kept(engineJoin(EngineString("xy", 20), CharVar(u'z'), true, false), 20));
        expected.push_back(Kept(engineJoin(CharVar(u'z'), EngineString("xy", 20), false, true), 20));
        expected.push_back(Kept(engineJoin(EngineString("xy", 20), CharVar(u'z'), true, false), 3));
    }
    // The destination is one of the sources: s = s + t, s = t + s, s = s + s.
    table.Declare("static KT_CHAR QVT_X[10];\n");
    // The expected texts are written by hand, as the engine's addition builds a new value and has
    // no such overlap. QVT_X holds 9 characters at most: "123456" and "abcd" make 10, so the last
    // one goes and "123456abc" stays. When QVT_X is the right-hand text, it must survive the
    // writing of the left one.
    const std::vector<std::pair<std::string, std::string>> overlaps = {
        {"QVI_SHEAD(QVT_X, 9, \"tu\", 2, QVT_X, 10)", "abcdtu"},
        {"QVI_SHEAD(\"tu\", 2, QVT_X, 9, QVT_X, 10)", "tuabcd"},
        {"QVI_SHEAD(QVT_X, 9, QVT_X, 9, QVT_X, 10)", "abcdabcd"},
        {"QVI_SHEAD(\"12345\", 5, QVT_X, 9, QVT_X, 10)", "12345abcd"},
        {"QVI_SHEAD(\"123456\", 6, QVT_X, 9, QVT_X, 10)", "123456abc"},
    };
    for (const auto& [call, join] : overlaps) {
        // The preceding row left its joined text in QVT_X, so "abcd" is copied in again before
        // each call. Without that the rows would depend on each other.
        table.Add(Kind::Text, "{ strcpy(QVT_X, \"abcd\"); out = (const KT_CHAR*)" + call + "; }", call);
        expected.push_back(join);
    }
    // Copies: the engine's store into a variable of the destination's size.
    for (const auto& [text, size] : std::vector<std::pair<std::string, int>>{
             {"abc", 20}, {"", 5}, {"abcd", 5}, {"abcdefgh", 5}, {"abcdefgh", 1}}) {
        const std::string s = table.Source(text, 20), d = table.Destination(size);
        table.Add(Kind::Text, "QVI_SCOPY(" + s + ", " + d + ", " + std::to_string(size) + ")",
                  "copy '" + text + "' into " + std::to_string(size));
        // The target gets the same element count as the C destination, so the engine's store meets
        // the same limit. With one element there is room for the closing zero alone, and the
        // expected text is empty.
        KTE_Var target(0, KTE_TYPE_CHAR);
        target.AddDimension(static_cast<std::uint32_t>(size));
        KTE_Var source = EngineString(text, 20);
        KTE_VarRef(&target).SetString(KTE_VarRef(&source).GetString());
        expected.push_back(Kept(TextOf(target), size));
    }
    // A Left$ result used as an argument lands in the temporary of 20 elements.
    {
        // The call asks for 25 of the 26 letters, yet the expected text has 19, a to s: the 20
        // elements of the temporary less one for the closing zero. The source has 30 elements, so
        // it does not cause the cut.
        const std::string s = table.Source("abcdefghijklmnopqrstuvwxyz", 30);
        table.Add(Kind::Text, CCall(L"Left$", s + ", 25L", "QVI_TMP_STR", "QVI_TMP_SZ"), "Left$ into the temporary");
        expected.push_back("abcdefghijklmnopqrs");
    }
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < table.Size(); ++i) EXPECT_EQ(table.Value(i).Text(), expected[i]) << table.What(i);
}

// --- Numbers and texts --------------------------------------------------------------

TEST(RuntimeAgreementTest, NumberTextsAgree) {
    Table table;
    std::vector<std::string> expected;
    // The argument comes twice, as C text and as an engine variable, and nothing checks that the
    // two mean the same number. A new row must keep them equal.
    auto add = [&](const std::wstring& fn, const std::string& cArg, KTE_Var engineArg, int dstSize) {
        const std::string d = table.Destination(dstSize);
        table.Add(Kind::Text, CCall(fn, cArg, d, std::to_string(dstSize)),
                  plat::ToUtf8(fn) + "(" + cArg + ") into " + std::to_string(dstSize));
        KTE_Var result = Call(fn, {engineArg});
        expected.push_back(Kept(TextOf(result), dstSize));
    };
    for (std::int32_t n : {0, 7, -42, 2147483647, -2147483647 - 1, 1000000, -1})
        add(L"ToString$", std::to_string(n) + "L", KTE_Var::FromInt32(0, n), 20);
    // The smallest 32-bit number is written as a difference because 2147483648 does not fit a
    // 32-bit long. With 6 elements, "-2147" is what remains of it.
    add(L"ToString$", "-2147483647L - 1", KTE_Var::FromInt32(0, -2147483647 - 1), 6);
    add(L"ToString$", "12345L", KTE_Var::FromInt32(0, 12345), 1);
    // The values sit on both sides of the 8-bit and 16-bit limits, 255 and 256, 65535 and 65536,
    // where a routine working in too narrow a type would lose digits.
    for (std::int32_t n : {0, 10, 255, 256, 300, 65535, 65536, 70000, -1, 2147483647})
        add(L"NumberToHex$", std::to_string(n) + "L", KTE_Var::FromInt32(0, n), 20);
    add(L"NumberToHex$", "70000L", KTE_Var::FromInt32(0, 70000), 5);
    const std::vector<float> floats = {0.0f,        -0.0f,       1.0f,  -1.5f,         3.14159265f,
                                       0.1f,
                                       2.5e-7f,     // rounds to 0.000000 as %.6f does
                                       -4e-7f,      // -0.000000: the sign stays
                                       5e-7f,       // just above half a millionth
                                       0.0000005f,  // the same float
                                       123456.789f, 16777217.0f, 1e10f, -123456789.0f, kMax,
                                       -kMax,
                                       FloatOf(1),  // the smallest float
                                       0.1234565f,  kInf,        -kInf, kNaN,          FloatOf(0xFFC00000u)};
    // Printed with six decimals, -kMax is the longest text: a sign, 39 digits, the point and 6
    // decimals, 47 characters in all. It fits 60 elements, so these rows compare uncut texts.
    for (float f : floats) add(L"FloatToString$", CFloat(f), FVar(f), 60);
    add(L"FloatToString$", CFloat(3.14159265f), FVar(3.14159265f), 5);
    // The 39 digits of the largest float do not fit 21 elements, so the cut falls inside the
    // whole-number part and the first 20 characters must still be right.
    add(L"FloatToString$", CFloat(kMax), FVar(kMax), 21);
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < table.Size(); ++i) EXPECT_EQ(table.Value(i).Text(), expected[i]) << table.What(i);
}

// Integers and floats share one table to save a second build. The integer rows are added first and
// the float rows follow, and the checks at the end depend on that order. The integer texts include
// the values just inside and just outside the 32-bit range.
TEST(RuntimeAgreementTest, TextsToNumbersAgree) {
    const std::vector<std::string> ints = {"12",
                                           " 12ab",
                                           "x",
                                           "",
                                           "-",
                                           "+7",
                                           "-0",
                                           "\t\n -35 1",
                                           "2147483647",
                                           "2147483648",
                                           "-2147483648",
                                           "-2147483649",
                                           "99999999999999999999999",
                                           "0x1f",
                                           "+-3",
                                           "007"};
    const std::vector<std::string> floats = {"2.5e1",
                                             "3.14",
                                             "x",
                                             "",
                                             "  -12.5e-3x",
                                             ".5",
                                             "5.",
                                             ".",
                                             "-.e1",
                                             "1e",
                                             "1e+",
                                             "1E3",
                                             "0.1",
                                             "16777217",
                                             "123456789012345678901234567890",
                                             "0.000000000000000000000000000000000000000001",  // a small subnormal
                                             "1e-50",
                                             "1e39",
                                             "-1e39",
                                             "3.4028235e38",
                                             "3.4028236e38",
                                             "inf",
                                             "-Infinity",
                                             "nan",
                                             "+5",
                                             "+-5",
                                             "0x10",
                                             "1.17549435e-38",
                                             "0.30000001192092896",
                                             "1e-45",  // rounds up to the smallest float
                                             "7e-46",  // below half of it: zero
                                             "2.7182818284590452353602874713527"};
    Table table;
    std::vector<std::int64_t> expectedInts;
    for (const std::string& text : ints) {
        // Sources are made just large enough, so here the length passed to C equals the length of
        // the text. An empty text still needs one element for its zero and passes length 0.
        table.Add(Kind::Signed, CCall(L"StringToInt$", table.Source(text, SizeFor(text))),
                  "StringToInt$ '" + text + "'");
        KTE_Var result = Call(L"StringToInt$", {EngineString(text, SizeFor(text))});
        expectedInts.push_back(result.GetInt64(0));
    }
    std::vector<float> expectedFloats;
    for (const std::string& text : floats) {
        table.Add(Kind::Float, CCall(L"StringToFloat$", table.Source(text, SizeFor(text))),
                  "StringToFloat$ '" + text + "'");
        KTE_Var result = Call(L"StringToFloat$", {EngineString(text, SizeFor(text))});
        expectedFloats.push_back(result.GetFloat(0));
    }
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(table.Value(i).Int(), expectedInts[i]) << table.What(i);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // Float rows start behind the integer rows: with 16 integer texts, the first float text is
        // row 16.
        const std::size_t row = ints.size() + i;
        // Exact, NaN bits and sign included: the text says which NaN.
        EXPECT_EQ(table.Value(row).Bits(), BitsOf(expectedFloats[i])) << table.What(row);
    }
}

// Many floats of every magnitude a program meets, both ways between float and text; the
// rows share one destination (each is printed before the next runs).
TEST(RuntimeAgreementTest, SpreadOfFloatsPrintAndParseAsTheEngine) {
    // The fixed seed makes the generator deliver the same draws on each run, so a row that fails
    // can be reproduced.
    std::mt19937 random(20261215);
    Table table;
    // Sixty destinations of 60 elements would take 3600 bytes, more than the chip's 2 KB of RAM,
    // so the float texts take turns in one array.
    table.Declare("static KT_CHAR QVT_OUT[60];\n");
    std::vector<std::string> expectedTexts;
    std::vector<float> expectedFloats;
    for (int i = 0; i < 60; ++i) {
        // Exponents 2^-27 to 2^33, any mantissa and sign.
        const std::uint32_t bits = (random() & 0x807FFFFFu) | ((100u + random() % 61u) << 23);
        const float f = FloatOf(bits);
        table.Add(Kind::Text, CCall(L"FloatToString$", CFloat(f), "QVT_OUT", "60"),
                  "FloatToString$ " + std::to_string(f));
        KTE_Var result = Call(L"FloatToString$", {FVar(f)});
        // No cut is needed: the values stay below 2^34, which is 11 digits before the point, so
        // their texts are far shorter than the 60 elements of QVT_OUT.
        expectedTexts.push_back(Narrow(TextOf(result)));
    }
    for (int i = 0; i < 60; ++i) {
        const double d =
            std::ldexp(static_cast<double>(random()) / 4294967296.0 + 0.5, static_cast<int>(random() % 120) - 60);
        char text[40];
        // Odd rows get nine significant digits, which are enough to identify a float; even rows
        // get thirteen, more than a float can hold, so that the parser has to round. Every third
        // row, starting with row 0, changes the sign.
        std::snprintf(text, sizeof text, i % 2 ? "%.9g" : "%.12e", i % 3 ? d : -d);
        // The text goes in as a literal with its own length, so no variable is declared per row.
        // The engine's copy is sized with SizeFor to hold the same characters.
        table.Add(Kind::Float, CCall(L"StringToFloat$", CLiteral(text) + ", " + std::to_string(std::strlen(text))),
                  std::string("StringToFloat$ ") + text);
        KTE_Var result = Call(L"StringToFloat$", {EngineString(text, SizeFor(text))});
        expectedFloats.push_back(result.GetFloat(0));
    }
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < expectedTexts.size(); ++i)
        EXPECT_EQ(table.Value(i).Text(), expectedTexts[i]) << table.What(i);
    // The parsed floats follow the 60 printed ones in the table, so their rows are shifted by the
    // number of expected texts.
    for (std::size_t i = 0; i < expectedFloats.size(); ++i) {
        const std::size_t row = expectedTexts.size() + i;
        EXPECT_EQ(table.Value(row).Bits(), BitsOf(expectedFloats[i])) << table.What(row);
    }
}

// --- Float helpers and conversions ------------------------------------------------------

template <template <class, class, class> class Op, class R>
KTE_Var RunBinary(float a, float b) {
    TolerantCore core;  // a division by zero goes on with 0, as the chip must
    KTE_Var left = FVar(a), right = FVar(b);
    // The order of the pushes decides which operand is on the left, which matters for subtraction,
    // division, remainder and the ordered comparisons. R is the result type alone: KTE_F32 for
    // arithmetic, KTE_U64 for a truth value. Both operands are KTE_F32.
    KTE_Code code = MakeCode(Instrs(std::make_unique<PushRef>(left), std::make_unique<PushRef>(right),
                                    std::make_unique<Op<R, KTE_F32, KTE_F32>>(0)),
                             1);
    KTE_Var out;
    EXPECT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED);
    return out;
}

// The form of RunBinary for an operator with one operand: a single push, then the instruction.
KTE_Var RunNeg(float a) {
    TolerantCore core;
    KTE_Var operand = FVar(a);
    KTE_Code code =
        MakeCode(Instrs(std::make_unique<PushRef>(operand), std::make_unique<KTE_Instr_Neg<KTE_F32, KTE_F32>>(0)), 1);
    KTE_Var out;
    EXPECT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED);
    return out;
}

TEST(RuntimeAgreementTest, FloatHelpersAgreeWithTheOperators) {
    const std::vector<std::pair<float, float>> pairs = {
        {1.5f, 2.25f},    {0.1f, 0.2f}, {1e30f, 1e30f}, {kMax, kMax},  {7.5f, 2.0f},  {-7.5f, 2.0f},
        {7.5f, -2.0f},    {1.0f, 0.0f}, {-1.0f, -0.0f}, {0.0f, 0.0f},  {kNaN, 1.0f},  {1.0f, kNaN},
        {kInf, 1.0f},     {1.0f, kInf}, {kInf, kInf},   {-0.0f, 0.0f}, {1.0f, 3.0f},  {16777216.0f, 1.0f},
        {1e-20f, 1e-20f}, {7.5f, 0.5f}, {1e20f, 3.0f},  {2.0f, 2.0f},  {-3.0f, 5.0f},
    };
    // The name is pasted in front of the argument list, so "!flt_eq" becomes !flt_eq(a, b), the
    // negated call that stands for "not equal". engine points to the matching instance of
    // RunBinary, and truth tells whether the result is a truth value or a float.
    struct Helper {
        const char* c;
        KTE_Var (*engine)(float, float);
        bool truth;
    };
    const std::vector<Helper> helpers = {
        {"flt_add", RunBinary<KTE_Instr_Add, KTE_F32>, false}, {"flt_sub", RunBinary<KTE_Instr_Sub, KTE_F32>, false},
        {"flt_mul", RunBinary<KTE_Instr_Mul, KTE_F32>, false}, {"flt_div", RunBinary<KTE_Instr_Div, KTE_F32>, false},
        {"flt_rem", RunBinary<KTE_Instr_Mod, KTE_F32>, false}, {"flt_eq", RunBinary<KTE_Instr_Eq, KTE_U64>, true},
        {"flt_lt", RunBinary<KTE_Instr_Lt, KTE_U64>, true},    {"flt_le", RunBinary<KTE_Instr_Le, KTE_U64>, true},
        {"flt_gt", RunBinary<KTE_Instr_Gt, KTE_U64>, true},    {"flt_ge", RunBinary<KTE_Instr_Ge, KTE_U64>, true},
        {"!flt_eq", RunBinary<KTE_Instr_Ne, KTE_U64>, true},
    };
    Table table;
    std::vector<KTE_Var> expected;
    std::vector<bool> truth;
    // The 11 helpers each meet the same 23 pairs, which gives 253 rows. Expected values and truth
    // flags are pushed in step with the rows, as the check at the end finds them by index.
    for (const Helper& h : helpers) {
        for (const auto& [a, b] : pairs) {
            const std::string call = std::string(h.c) + "(" + CFloat(a) + ", " + CFloat(b) + ")";
            table.Add(h.truth ? Kind::Unsigned : Kind::Float, call,
                      std::string(h.c) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")");
            expected.push_back(h.engine(a, b));
            truth.push_back(h.truth);
        }
    }
    // Negation takes one operand and so stands outside the helper list. Both zeros are tried
    // because negating must turn 0.0f into -0.0f, whereas subtracting it from zero would give
    // 0.0f.
    for (float a : {1.5f, -0.0f, 0.0f, kInf, kNaN}) {
        table.Add(Kind::Float, "flt_neg(" + CFloat(a) + ")", "flt_neg(" + std::to_string(a) + ")");
        expected.push_back(RunNeg(a));
        truth.push_back(false);
    }
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < table.Size(); ++i) {
        // Truth values are compared as integers, so a helper has to return the same number as the
        // engine and not just something non-zero. Floats are compared with no tolerance, apart
        // from the sign of a NaN.
        if (truth[i])
            EXPECT_EQ(static_cast<std::uint64_t>(table.Value(i).Int()), expected[i].GetUInt64(0)) << table.What(i);
        else
            ExpectFloat(expected[i].GetFloat(0), table.Value(i).Float(), 0, table.What(i));
    }
}

TEST(RuntimeAgreementTest, ConversionsAgreeWithFloat2IntAndInt2Float) {
    Table table;
    std::vector<std::int64_t> expectedInts;
    // The values surround the limits of a 32-bit integer. 2147483520 is the largest float below
    // 2^31 and 2147483648 is already out of range; -2147483648 still fits, and the next float
    // below it, -2147483904, does not. 0.99999994 and -0.5 tell cutting from rounding.
    const std::vector<float> toInt = {0.0f,           -2.7f,          2.7f,        1e9f,  2147483520.0f, 2147483648.0f,
                                      -2147483648.0f, -2147483904.0f, 3e9f,        -3e9f, 1e20f,         kInf,
                                      -kInf,          kNaN,           0.99999994f, -0.5f};
    for (float f : toInt) {
        table.Add(Kind::Signed, CCall(L"float2int", CFloat(f)), "float2int(" + std::to_string(f) + ")");
        KTE_Var result = Call(L"float2int", {FVar(f)});
        expectedInts.push_back(result.GetInt64(0));
    }
    // int2float of variables of each width, as the cast rule passes them.
    struct FromInt {
        const char* type;
        // Kept in 64 bits, so that one field holds both the largest unsigned 32-bit number and the
        // smallest signed one.
        std::int64_t value;
        std::uint32_t engineType;
    };
    const std::vector<FromInt> fromInt = {
        {"KT_UINT8", 200, KTE_TYPE_U8},          {"KT_SINT8", -56, KTE_TYPE_S8},
        {"KT_SINT16", -32768, KTE_TYPE_S16},     {"KT_UINT16", 65535, KTE_TYPE_U16},
        {"KT_SINT32", 16777217, KTE_TYPE_S32},   {"KT_SINT32", -2147483647 - 1, KTE_TYPE_S32},
        {"KT_SINT32", 2147483647, KTE_TYPE_S32}, {"KT_UINT32", 4294967295LL, KTE_TYPE_U32},
        {"KT_UINT32", 16777219, KTE_TYPE_U32},  // halfway: to even
        {"KT_SINT32", -16777221, KTE_TYPE_S32},
    };
    std::vector<float> expectedFloats;
    for (std::size_t i = 0; i < fromInt.size(); ++i) {
        // The variable is volatile, so the compiler must read it at run time and cannot work out
        // the conversion while compiling. Its declared type decides which conversion the chip
        // performs.
        const std::string name = "QVT_I" + std::to_string(i);
        table.Declare(std::string("static volatile ") + fromInt[i].type + " " + name + " = (" + fromInt[i].type + ")(" +
                      std::to_string(fromInt[i].value) + "LL);\n");
        table.Add(Kind::Float, CCall(L"int2float", name),
                  std::string("int2float of ") + fromInt[i].type + " " + std::to_string(fromInt[i].value));
        // Both members are set, so the value is there whether the engine reads it as signed or as
        // unsigned. For -56, u holds the same number modulo 2^64.
        KTE_Value v;
        v.s = fromInt[i].value;
        v.u = static_cast<std::uint64_t>(fromInt[i].value);
        KTE_Var result = Call(L"int2float", {Held(KTE_Var(0, fromInt[i].engineType, v))});
        expectedFloats.push_back(result.GetFloat(0));
    }
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < toInt.size(); ++i) EXPECT_EQ(table.Value(i).Int(), expectedInts[i]) << table.What(i);
    for (std::size_t i = 0; i < fromInt.size(); ++i) {
        const std::size_t row = toInt.size() + i;
        // Zero tolerance demands the same rounding on both sides. 16777217 lies between two
        // floats, and 16777219 lies halfway between 16777218 and 16777220, of which the second has
        // the even mantissa.
        ExpectFloat(expectedFloats[i], table.Value(row).Float(), 0, table.What(row));
    }
}

// --- Mathematical functions -----------------------------------------------------------

struct MathCase {
    std::wstring fn;
    // Passed to C and to the engine in this order, so for pow the base comes first.
    std::vector<float> args;
    int ulps;  // allowed distance: the AVR library computes in single precision
};

// Builds one table from the cases and compares it within the limit of each. Rows keep the order of
// the cases, which is why cases[i].ulps belongs to row i. A failed build ends just this function,
// so the checks belong in here and not behind the call.
void RunMath(const std::vector<MathCase>& cases) {
    Table table;
    std::vector<float> expected;
    for (const MathCase& c : cases) {
        std::string args;
        std::vector<KTE_Var> engineArgs;
        std::string what = plat::ToUtf8(c.fn) + "(";
        for (float a : c.args) {
            // The separator is written in front of an argument once something is there, so one
            // argument gets no comma and two get a single one between them.
            args += (args.empty() ? "" : ", ") + CFloat(a);
            engineArgs.push_back(FVar(a));
            what += std::to_string(a) + " ";
        }
        table.Add(Kind::Float, CCall(c.fn, args), what + ")");
        expected.push_back(Call(c.fn, engineArgs).GetFloat(0));
    }
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < table.Size(); ++i)
        ExpectFloat(expected[i], table.Value(i).Float(), cases[i].ulps, table.What(i));
}

// fdiv and fmod with a zero divisor are left out: their C template calls the helpers of
// the "/" and "%" operators, which give 0 there as the operators do, while the built-ins
// give an infinity and a NaN.
// The host computes in double and rounds once; the AVR library works in single
// precision, so its transcendental functions may be a few units in the last place off.
TEST(RuntimeAgreementTest, MathFunctionsAgreeWithinTheirPrecision) {
    const float pi = 3.14159265f;
    // A limit of 0 asks for identical bits and is used for exact or special results and for the
    // basic operations. When a row is added, 0 also means that a zero of the wrong sign fails.
    RunMath({
        {L"sqrt", {2.0f}, 0},
        {L"sqrt", {16.0f}, 0},
        {L"sqrt", {-1.0f}, 0},
        {L"sqrt", {0.0f}, 0},
        {L"sqrt", {kInf}, 0},
        {L"sqrt", {1e-10f}, 0},
        {L"fabs", {-2.5f}, 0},
        {L"fabs", {-0.0f}, 0},
        {L"fabs", {-kInf}, 0},
        {L"fmod", {7.5f, 2.0f}, 0},
        {L"fmod", {-7.5f, 2.0f}, 0},
        {L"fmod", {1e10f, 3.0f}, 0},
        {L"fmod", {5.0f, kInf}, 0},
        {L"fmod", {kInf, 2.0f}, 0},
        {L"fadd", {0.1f, 0.2f}, 0},
        {L"fsub", {1.0f, 1e-8f}, 0},
        {L"fmul", {1e20f, 1e20f}, 0},
        {L"fdiv", {1.0f, 3.0f}, 0},
        {L"cos", {0.0f}, 1},
        {L"cos", {1.0f}, 2},
        {L"cos", {pi}, 2},
        {L"cos", {-10.0f}, 3},
        {L"sin", {0.5f}, 2},
        {L"sin", {pi / 2}, 2},
        {L"sin", {-3.0f}, 3},
        {L"sin", {100.0f}, 4},
        {L"tan", {0.5f}, 2},
        {L"tan", {1.0f}, 3},
        {L"acos", {0.5f}, 2},
        {L"acos", {2.0f}, 0},
        {L"asin", {0.5f}, 2},
        {L"asin", {-1.0f}, 2},
        {L"atan", {1.0f}, 2},
        {L"atan", {-1e10f}, 1},
        {L"atan2", {1.0f, 0.0f}, 1},
        {L"atan2", {-1.0f, -1.0f}, 2},
        {L"atan2", {0.0f, -1.0f}, 1},
        {L"exp", {1.0f}, 2},
        {L"exp", {-5.0f}, 3},
        {L"exp", {100.0f}, 0},
        {L"exp", {-200.0f}, 0},
        {L"log", {2.718281828f}, 2},
        {L"log", {10.0f}, 2},
        {L"log", {0.0f}, 0},
        {L"log", {-1.0f}, 0},
        {L"log10", {1000.0f}, 2},
        {L"log10", {0.5f}, 2},
        {L"pow", {2.0f, 10.0f}, 0},
        {L"pow", {2.0f, 0.5f}, 2},
        {L"pow", {-8.0f, 1.0f / 3.0f}, 0},
        {L"pow", {10.0f, -2.0f}, 3},
        {L"cbrt", {27.0f}, 2},
        {L"cbrt", {-8.0f}, 2},
        {L"cbrt", {0.001f}, 3},
        // Formulas of logarithms and roots in single precision: a few more units.
        {L"acosh", {2.0f}, 4},
        {L"acosh", {10.0f}, 4},
        {L"acosh", {0.5f}, 0},
        {L"asinh", {1.0f}, 4},
        {L"asinh", {0.5f}, 8},
        {L"atanh", {0.5f}, 4},
        {L"atanh", {-0.25f}, 8},
        {L"atanh", {1.0f}, 0},
        // Answers 0 or 1 (printed as floats here): isinf of either infinity is 1.
        {L"isnan", {kNaN}, 0},
        {L"isnan", {FloatOf(0xFFC00000u)}, 0},
        {L"isnan", {kInf}, 0},
        {L"isinf", {kInf}, 0},
        {L"isinf", {-kInf}, 0},
        {L"isinf", {kNaN}, 0},
        {L"isinf", {kMax}, 0},
        {L"float_le", {kNaN, kNaN}, 0},
        {L"float_eq", {-0.0f, 0.0f}, 0},
        {L"float_gt", {2.0f, 1.0f}, 0},
        {L"float_ge", {1.0f, kNaN}, 0},
        {L"float_lt", {-kInf, kMax}, 0},
    });
}

// The arguments sit where factorials outgrow a type: 12 is the last that fits 32 bits, 20 the last
// that fits 64 bits, and 34 the last that fits a float, about 2.95e38. With 34.9 and 35 both sides
// of that limit are tried.
TEST(RuntimeAgreementTest, FactAndFroundAgreeExactly) {
    std::vector<MathCase> cases;
    for (float x : {0.0f,  1.0f,  4.9f,  5.0f,  10.0f,  12.0f,   13.0f, 20.0f, 21.0f, 25.0f,
                    30.0f, 34.0f, 34.9f, 35.0f, 170.0f, 1000.0f, -3.0f, -0.5f, kNaN,  kInf})
        cases.push_back({L"fact", {x}, 0});
    // The second argument runs from -400 to 12 and includes a fraction, 1.9, and a NaN. No
    // expected results are written here: they come from the engine, and the chip must match them
    // bit for bit.
    const std::vector<std::pair<float, float>> rounds = {
        {2.345f, 2},      {-2.5f, 0},        {0.5f, 0},         {-0.5f, 0},       {123.456f, -1},  {0.285f, 2},
        {1.005f, 2},      {2.5f, 0},         {1e10f, 2},        {-1e10f, 2},      {1e20f, 3},      {3.14159265f, 4},
        {3.14159265f, 9}, {3.14159265f, 11}, {3.14159265f, 12}, {1234567.0f, -3}, {1250.0f, -2},   {-1350.0f, -2},
        {49.0f, -2},      {3e38f, -30},      {1e-3f, 2},        {0.0049f, 2},     {-0.004f, 2},    {kNaN, 2},
        {kInf, 1},        {7.0f, kNaN},      {5.55f, 1.9f},     {-0.0f, 1},       {8388607.5f, 0}, {0.1f, -400},
    };
    for (const auto& [x, y] : rounds) cases.push_back({L"fround", {x, y}, 0});
    RunMath(cases);
}

// The draws are judged by range and sign and not one by one, so the test does not depend on where
// either generator starts.
TEST(RuntimeAgreementTest, RandomDrawsWhatSimulationDraws) {
    // Simulation gives -32768 to 32767 as unsigned 32-bit bits: so must the chip.
    Table table;
    for (int i = 0; i < 40; ++i) table.Add(Kind::Unsigned, CCall(L"random", ""), "random");
    ASSERT_TRUE(table.Run());
    bool negative = false, positive = false;
    for (std::size_t i = 0; i < table.Size(); ++i) {
        // Turns the 32 bits back into a signed number: 0xFFFF8000 becomes -32768. A chip that
        // widened a negative draw without its sign would give 32768 to 65535 and fail the upper
        // limit.
        const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(table.Value(i).Int()));
        EXPECT_GE(v, -32768);
        EXPECT_LE(v, 32767);
        negative |= v < 0;
        positive |= v > 0;
    }
    // Both signs must turn up within the 40 draws. This catches a generator that stays on one side
    // of zero, which the range checks would let through.
    EXPECT_TRUE(negative && positive);
}

// --- Ports ---------------------------------------------------------------------------------

TEST(RuntimeAgreementTest, PortMacrosReadPinsAsZeroOrOneAndPortsInPlace) {
    struct Case {
        const char* code;
        std::int64_t expected;
    };
    // The rows depend on each other, as the port keeps its state between them. The first leaves
    // 0xA5, binary 10100101, so mask 0x4 reads 1 and mask 0x2 reads 0, while 0xF0 gives 0xA0 with
    // the bits in place. Setting pin 0x2 makes it 0xA7, clearing 0x4 makes it 0xA3, and writing
    // 0x1C through mask 0x0F makes it 0xAC.
    const std::vector<Case> cases = {
        {"{ QVP_SET(B, 0xFF, 0xA5); out = QVP_GET(B, 0xFF); }", 0xA5},
        {"QVP_GET(B, 0x4)", 1},
        {"QVP_GET(B, 0x2)", 0},
        {"QVP_GET(B, 0x80)", 1},
        {"QVP_GET(B, 0x0F)", 0x05},
        {"QVP_GET(B, 0xF0)", 0xA0},
        {"{ QVP_SET(B, 0x2, 7); out = QVP_GET(B, 0xFF); }", 0xA7},  // any non-zero sets a pin
        {"{ QVP_SET(B, 0x4, 0); out = QVP_GET(B, 0xFF); }", 0xA3},
        {"{ QVP_SET(B, 0x0F, 0x1C); out = QVP_GET(B, 0xFF); }", 0xAC},  // bits outside the mask stay
        {"{ QVP_SET(B, 0x80, 256); out = QVP_GET(B, 0x80); }", 1},      // wider than a byte, still non-zero
        {"DDRB", 0xFF},                                                 // written bits became outputs
        {"{ QVP_SET(D, 0x10, 1); out = DDRD; }", 0x10},
        {"{ out = QVP_GET(C, 0x01); }", 0},
    };
    Table table;
    for (const Case& c : cases) table.Add(Kind::Signed, c.code, c.code);
    ASSERT_TRUE(table.Run());
    for (std::size_t i = 0; i < table.Size(); ++i) EXPECT_EQ(table.Value(i).Int(), cases[i].expected) << table.What(i);
}

// Every built-in's C call compiles cleanly with the routines, templates and names alike.
TEST(RuntimeAgreementTest, EveryBuiltinCallCompilesWithoutWarnings) {
    std::string body;
    // The list of built-ins ends with a null pointer, so a function added to it is covered here
    // without a change to the test.
    for (std::uint32_t i = 0; KTE_BuiltinFunctions[i]; ++i) {
        const KTE_Function& f = *KTE_BuiltinFunctions[i];
        std::string args;
        for (std::uint32_t a = 0; a < f.GetArgCount(); ++a) {
            bool isString = false;
            const std::uint32_t type = f.GetArgType(a, isString);
            args += a ? ", " : "";
            // A text argument turns into two C arguments, the array and its room of 19 characters,
            // that is 20 elements without the closing zero. Other types are divided into float and
            // integer by their kind bits.
            args += isString ? "QVV_S, 19" : (type & KTE_KIND_MASK) == KTE_KIND_FLOAT ? "QVV_F" : "QVV_N";
        }
        bool stringResult = false;
        f.GetResultType(stringResult);
        const std::string call = CCall(f.GetName(), args, "QVV_D", "20");
        // A text result is already in QVV_D, so the returned value is cast to void to avoid a
        // warning about an unused value. A numeric result is stored in the volatile QVV_R, which
        // forces the compiler to keep the call.
        body += stringResult ? "\t(void)" + call + ";\n" : "\tQVV_R = " + call + ";\n";
    }
    // The inputs are volatile so that the calls are compiled for unknown values and not folded.
    // QVT_All is declared before it is defined, which satisfies a compiler that warns about
    // missing prototypes. The copy, join and port macros are added by hand, as the list of
    // built-ins does not contain them.
    const std::string source =
        avrrun::IncludeLines() +
        "volatile KT_FLOAT QVV_F = 1.5f;\nvolatile KT_SINT32 QVV_N = 3;\n"
        "volatile KT_FLOAT QVV_R;\nKT_CHAR QVV_S[20] = \"ab\";\nKT_CHAR QVV_D[20];\n"
        "void QVT_All(void);\nvoid QVT_All(void)\n{\n" +
        body +
        "\tQVI_SCOPY(QVV_S, 19, QVV_D, 20);\n\tQVI_SHEAD(QVV_S, 19, QVV_D, 19, QVI_TMP_STR, QVI_TMP_SZ);\n"
        "\tQVP_SET(B, 0x4, QVP_GET(D, 0xFF));\n}\n";
    std::string log;
    EXPECT_TRUE(avrrun::CompileOnly(source, log)) << log << source;
}

// Each shipped chip compiles the runtime cleanly, and a program that calls none of it
// carries none of it (the small chips have 2 KB of flash).
TEST(RuntimeAgreementTest, RuntimeCompilesForEveryChipAndCostsNothingUnused) {
    // The first part checks that the headers compile for each chip, with an empty main. The second
    // part compiles the same program to an object file and looks at its symbols.
    for (const char* mcu :
         {"atmega328p", "atmega16", "atmega32", "atmega324p", "atmega2560", "attiny2313", "attiny85"}) {
        std::string log;
        EXPECT_TRUE(avrrun::CompileOnly(avrrun::IncludeLines() + "int main(void)\n{\n\treturn 0;\n}\n", log, mcu))
            << mcu << "\n"
            << log;
    }
    qvtest::TempDir dir;
    const std::string c = (dir / "empty.c").string(), o = (dir / "empty.o").string();
    qvtest::WriteAll(c, avrrun::IncludeLines() + "int main(void)\n{\n\treturn 0;\n}\n");
    std::string out;
    // The file is compiled without linking, so a routine kept by the compiler cannot be removed
    // later by the linker and would be listed by avr-nm. The && runs avr-nm only after a
    // successful compilation, and out then holds the symbols that are searched below.
    ASSERT_EQ(qvtest::RunCommand(
                  "avr-gcc -mmcu=attiny2313 -Os -std=gnu99 -c -o '" + o + "' '" + c + "' && avr-nm '" + o + "'", &out),
              0)
        << out;
    // The search is for name prefixes, so a routine added later under QVI_ or flt_ is covered as
    // well.
    EXPECT_EQ(out.find("QVI_"), std::string::npos) << out;
    EXPECT_EQ(out.find("flt_"), std::string::npos) << out;
}

}  // namespace
