// The differential checker: seeded random expressions and assignments, evaluated by the
// engine and, in batches, translated to C, built with avr-gcc and run in simavr. Every
// difference is reported with its seed, the expression, both values and the C text.
//
// Some differences are known and kept, since the engine's typing, its conversions and the C
// text of the operators are what they are: a truth value is unsigned 32-bit in the engine but
// an int in C; C computes on operands narrower than int in the chip's 16-bit int; a float
// beyond the 32-bit range given to an integer is truncated to 64 bits by the engine but
// becomes the most negative 32-bit value through the runtime's conversion. The generator
// therefore also computes each integer statement the way C does on the chip (CModel); where
// that differs from the engine, the chip must give C's value and the row counts as one of
// the known differences; everywhere else the chip must give the engine's value.
//
// `make test` runs the fixed seeds; `make diffcheck SECONDS=n` runs them, then keeps
// drawing new seeds for n seconds (QV_DIFF_SECONDS, QV_DIFF_FIRST_SEED).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cgen/AvrRun.h"
#include "cgen/CModel.h"
#include "cgen/LongRun.h"
#include "cgen/StatementRows.h"
#include "engine/CompileFixture.h"
#include "model/CNames.h"

namespace {

using compiletest::Narrow;

constexpr size_t kStringSize = 20;

// A generated text with, for integer texts, its value as C computes it on the chip (none
// where the model does not follow: conversions from float, values of a variable it lost).
struct Text {
    std::wstring text;
    cmodel::Ref c;
};

// A statement, with the integer texts used inside conversions and string functions (the
// model does not follow those; where one of them differs, the row is a known difference).
struct Statement {
    std::wstring text;
    cmodel::Ref c;
    std::vector<Text> inner;
    bool setsRi = false;
};

// Random well-typed statement texts over the fixture's globals.
class Generator {
public:
    // floatOf: the value of a float text (the engine's; float rows agree with the chip).
    Generator(std::uint32_t seed, std::function<std::optional<double>(const std::wstring&)> floatOf)
        : m_random(seed), m_floatOf(std::move(floatOf)) {}

    // The C value ri holds now (none once the model cannot follow it).
    cmodel::Ref ri = cmodel::Value{-3, cmodel::Type::Int};

    ::Statement Next() {
        m_inner.clear();
        ::Statement st = Draw();
        st.inner = std::move(m_inner);
        return st;
    }

private:
    ::Statement Draw() {
        switch (Pick(10)) {
            case 0:
            case 1:
            case 2:
            case 3:
                return Exp(Int(3));
            case 4:
            case 5:
                return {L"@exp " + Float(3), std::nullopt};
            case 6:
                return Exp(Compare());
            case 7:
                return {L"@set r = " + Str(2), std::nullopt};
            case 8:
                return Exp(TextNumber());
            default: {
                const std::wstring target = Target();
                const bool isFloat = Pick(4) == 0;
                Text value = isFloat ? Text{Float(2), std::nullopt} : Int(3);
                // A float given to an integer goes through the runtime's conversion.
                if (isFloat && target != L"rf") value.c = ToLong(value.text);
                return {L"@set " + target + L" = " + value.text, value.c, {}, target == L"ri"};
            }
        }
    }

    static ::Statement Exp(const Text& t) { return {L"@exp " + t.text, t.c}; }
    cmodel::Ref ToLong(const std::wstring& floatText) {
        const std::optional<double> f = m_floatOf(floatText);
        if (!f) return std::nullopt;
        return cmodel::FloatToLong(*f);
    }
    // An integer text used where the model stops following.
    std::wstring Inner(const Text& t) {
        m_inner.push_back(t);
        return t.text;
    }
    // An operation's text and model value; where the model lost the value, the operands it
    // still knows are checked on their own.
    Text Made(std::wstring text, const cmodel::Ref& c, std::initializer_list<const Text*> operands) {
        if (!c)
            for (const Text* t : operands)
                if (t->c) m_inner.push_back(*t);
        return {std::move(text), c};
    }
    int Pick(int n) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(n)); }
    template <size_t N>
    const wchar_t* From(const wchar_t* const (&items)[N]) {
        return items[Pick(N)];
    }

    Text Variable() {
        using cmodel::Type;
        struct Leaf {
            const wchar_t* name;
            std::int64_t value;
            Type type;
        };
        static const Leaf leaves[] = {{L"a", 3, Type::Int},       {L"b", 4, Type::Int},
                                      {L"c", 5, Type::Int},       {L"i", -7, Type::Int},
                                      {L"l", 100000, Type::Long}, {L"u", 4294967295, Type::ULong},
                                      {L"w", 1000, Type::UInt},   {L"K", 5, Type::Int},
                                      {L"arr[1]", 9, Type::Int},  {L"ri", 0, Type::Int}};
        const Leaf& leaf = leaves[Pick(std::size(leaves))];
        if (std::wcscmp(leaf.name, L"ri") == 0) {
            // Once the model lost ri, the chip's ri may differ from the engine's.
            if (!ri) m_inner.push_back({leaf.name, std::nullopt});
            return {leaf.name, ri};
        }
        return {leaf.name, cmodel::Value{leaf.value, leaf.type}};
    }

    Text Int(int depth) {
        static const wchar_t* const literals[] = {L"0",      L"1",     L"2",      L"3",    L"7",
                                                  L"-1",     L"-5",    L"100",    L"255",  L"1000",
                                                  L"-30000", L"65535", L"100000", L"0x7F", L"'A'"};
        if (depth == 0 || Pick(4) == 0) {
            if (Pick(2)) return Variable();
            const wchar_t* literal = From(literals);
            return {literal, cmodel::Literal(literal)};
        }
        switch (Pick(12)) {
            case 0:
            case 1:
            case 2: {
                static const wchar_t ops[] = {L'-', L'~', L'!'};
                const wchar_t op = ops[Pick(3)];
                const Text x = Int(depth - 1);
                return Made(std::wstring(1, op) + x.text, cmodel::Unary(op, x.c), {&x});
            }
            case 3: {
                // Divisors are made odd so that none is zero.
                const wchar_t* op = Pick(2) ? L"/" : L"MOD";
                const Text x = Int(depth - 1), y = Int(depth - 1);
                return Made(L"(" + x.text + L" " + op + L" (" + y.text + L" | 1))",
                            cmodel::Binary(op, x.c, cmodel::Binary(L"|", y.c, cmodel::Value{1})), {&x, &y});
            }
            case 4: {
                const wchar_t* op = Pick(2) ? L"<<" : L">>";
                const int n = Pick(9);
                const Text x = Int(depth - 1);
                return Made(L"(" + x.text + L" " + op + L" " + std::to_wstring(n) + L")",
                            cmodel::Binary(op, x.c, cmodel::Value{n}), {&x});
            }
            case 5: {
                const std::wstring f = Float(depth - 1);
                return {L"float2int(" + f + L")", ToLong(f)};
            }
            default: {
                static const wchar_t* const ops[] = {L"+",  L"-",  L"*", L"&",  L"|",  L"^",
                                                     L"==", L"<>", L"<", L">=", L"&&", L"||"};
                const wchar_t* op = From(ops);
                const Text x = Int(depth - 1), y = Int(depth - 1);
                return Made(L"(" + x.text + L" " + op + L" " + y.text + L")", cmodel::Binary(op, x.c, y.c), {&x, &y});
            }
        }
    }

    std::wstring Float(int depth) {
        static const wchar_t* const leaves[] = {L"f", L"2.5", L"-1.25", L"0.5", L"3.0", L"1000.75"};
        if (depth == 0 || Pick(3) == 0) return From(leaves);
        switch (Pick(7)) {
            case 0:
                return L"int2float(" + Inner(Int(depth - 1)) + L")";
            case 1:
                return L"fabs(" + Float(depth - 1) + L")";
            case 2:
                return L"sqrt(fabs(" + Float(depth - 1) + L"))";
            case 3:
                return L"-" + Float(depth - 1);
            default: {
                static const wchar_t* const ops[] = {L" + ", L" - ", L" * ", L" / "};
                const wchar_t* op = From(ops);
                std::wstring right = std::wcscmp(op, L" / ") == 0 ? From(leaves) : Float(depth - 1);
                return L"(" + Float(depth - 1) + op + right + L")";
            }
        }
    }

    Text Compare() {
        static const wchar_t* const ops[] = {L"==", L"<>", L"<", L">", L"<=", L">="};
        const wchar_t* op = From(ops);
        if (Pick(2)) return {L"(" + Float(2) + L" " + op + L" " + Float(2) + L")", std::nullopt};
        const Text x = Int(2), y = Int(2);
        return Made(L"(" + x.text + L" " + op + L" " + y.text + L")", cmodel::Binary(op, x.c, y.c), {&x, &y});
    }

    std::wstring Str(int depth) {
        static const wchar_t* const leaves[] = {L"s", L"t", L"\"xyz\"", L"\"\"", L"\"Hello World\""};
        if (depth == 0 || Pick(3) == 0) return From(leaves);
        switch (Pick(8)) {
            case 0:
                return L"Left$(" + Str(depth - 1) + L", " + std::to_wstring(Pick(5)) + L")";
            case 1:
                return L"Right$(" + Str(depth - 1) + L", " + std::to_wstring(Pick(5)) + L")";
            case 2:
                return L"Mid$(" + Str(depth - 1) + L", " + std::to_wstring(Pick(4)) + L", " + std::to_wstring(Pick(4)) +
                       L")";
            case 3:
                return L"ToUpper$(" + Str(depth - 1) + L")";
            case 4:
                return L"ToLower$(" + Str(depth - 1) + L")";
            case 5:
                return L"ToString$(" + Inner(Int(1)) + L")";
            default:
                return Str(depth - 1) + L" + " + Str(depth - 1);
        }
    }

    Text TextNumber() {
        switch (Pick(3)) {
            case 0:
                return {L"Length$(" + Str(2) + L")", std::nullopt};
            case 1:
                return {L"Compare$(" + Str(1) + L", " + Str(1) + L", " + std::to_wstring(Pick(2)) + L")", std::nullopt};
            default:
                return {L"StringToInt$(ToString$(" + Inner(Int(2)) + L"))", std::nullopt};
        }
    }

    std::wstring Target() {
        static const wchar_t* const targets[] = {L"r8", L"ri", L"rl", L"ru", L"rw", L"rf"};
        return From(targets);
    }

    std::mt19937 m_random;
    std::function<std::optional<double>(const std::wstring&)> m_floatOf;
    std::vector<Text> m_inner;
};

struct Disagreement {
    std::string statement, c, engine, chip;
};

class Differential : public ::testing::Test {
protected:
    Differential() {
        // Targets of the assignments; ri is also read, so assignments feed later rows.
        env.doc.globals.AddVariable(L"r", VAR_STRING, L"");
        env.doc.globals.AddVariable(L"r8", VAR_BYTE, L"");
        env.doc.globals.AddVariable(L"ri", VAR_INT, L"");
        env.doc.globals.AddVariable(L"rl", VAR_LONG, L"");
        env.doc.globals.AddVariable(L"ru", VAR_UINT32, L"");
        env.doc.globals.AddVariable(L"rw", VAR_UINT16, L"");
        env.doc.globals.AddVariable(L"rf", VAR_FLOAT, L"");
        env.Declare();
    }

    std::string Declarations() const { return cgentest::Declarations(env.doc.globals); }

    static avrrun::Kind KindOf(const KTE_Var& v) {
        if (v.IsString()) return avrrun::Kind::Text;
        if (v.IsFloat()) return avrrun::Kind::Float;
        return (v.GetType() & 0x800) ? avrrun::Kind::Signed : avrrun::Kind::Unsigned;
    }

    std::string Row(const std::wstring& text, const KTE_Var& result, avrrun::Kind kind) {
        return cgentest::Row(compiler, env.core, text, result, kind);
    }

    static std::string EngineText(const KTE_Var& v, avrrun::Kind kind) {
        switch (kind) {
            case avrrun::Kind::Signed:
                return std::to_string(v.GetInt64(0));
            case avrrun::Kind::Unsigned:
                return std::to_string(v.GetUInt64(0));
            case avrrun::Kind::Float: {
                std::ostringstream s;
                s << static_cast<float>(v.GetFloat(0));
                return s.str();
            }
            case avrrun::Kind::Text:
                return "\"" + Narrow(v.GetString(0, -1).substr(0, kStringSize - 1)) + "\"";
        }
        return {};
    }

    static bool Same(const KTE_Var& e, const avrrun::Value& chip, avrrun::Kind kind) {
        switch (kind) {
            case avrrun::Kind::Signed:
                return chip.Int() == e.GetInt64(0);
            case avrrun::Kind::Unsigned:
                return static_cast<std::uint64_t>(chip.Int()) == e.GetUInt64(0);
            case avrrun::Kind::Float: {
                const float f = static_cast<float>(e.GetFloat(0));
                if (f != f) return chip.Float() != chip.Float();  // both NaN
                std::uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                return chip.Bits() == bits;
            }
            case avrrun::Kind::Text:
                return chip.Text() == Narrow(e.GetString(0, -1).substr(0, kStringSize - 1));
        }
        return false;
    }

    // The engine's value of an integer text, as a number.
    std::optional<std::int64_t> EngineNumber(const std::wstring& text) {
        KTE_Code code;
        try {
            env.CompileInto(code, L"@exp " + text);
            KTE_Var out;
            if (env.core.Evaluate(code, out) != KTE_STATE_FINISHED || out.IsString() || out.IsFloat())
                return std::nullopt;
            return KindOf(out) == avrrun::Kind::Signed ? out.GetInt64(0) : static_cast<std::int64_t>(out.GetUInt64(0));
        } catch (const KTE_Exception&) {
            return std::nullopt;
        }
    }

    // What the chip must print for a row, as far as the model knows it.
    enum class Expect { Engine, CValue, Either };

    struct Outcome {
        std::vector<Disagreement> found;
        int known = 0;  // rows where the chip gave C's value, not the engine's, as the model says
    };

    // One batch from one seed. A statement the engine refuses to run is a generator fault
    // and fails the test.
    Outcome RunSeed(std::uint32_t seed, int count) {
        Generator gen(seed, [this](const std::wstring& text) -> std::optional<double> {
            KTE_Code code;
            try {
                env.CompileInto(code, L"@exp " + text);
                KTE_Var out;
                if (env.core.Evaluate(code, out) != KTE_STATE_FINISHED || !out.IsFloat()) return std::nullopt;
                return static_cast<float>(out.GetFloat(0));
            } catch (const KTE_Exception&) {
                return std::nullopt;
            }
        });
        std::vector<std::wstring> texts;
        std::vector<avrrun::Row> rows;
        std::vector<KTE_Var> expected;
        std::vector<avrrun::Kind> kinds;
        std::vector<Expect> expects;
        std::vector<std::int64_t> cValues;
        // Every target starts from a known value on both sides.
        std::vector<Statement> statements;
        for (const wchar_t* text : {L"@set arr[1] = 9", L"@set ri = -3", L"@set r8 = 0", L"@set rl = 0", L"@set ru = 0",
                                    L"@set rw = 0", L"@set rf = 0.0", L"@set r = \"\""})
            statements.push_back({text, std::nullopt});
        int refused = 0;
        for (int n = 0; n < count + static_cast<int>(statements.size()); ++n) {
            const bool fixed = n < 8;
            const Statement st = fixed ? statements[static_cast<size_t>(n)] : gen.Next();
            const std::wstring& text = st.text;
            KTE_Code code;
            KTE_Var value;
            try {
                value = env.CompileInto(code, text);
            } catch (const KTE_Exception&) {
                ++refused;  // not well typed: the compiler's refusal is not under test here
                continue;
            }
            // The model's view, taken before the statement changes ri.
            Expect expect = Expect::Engine;
            for (const Text& inner : st.inner) {
                const std::optional<std::int64_t> e = EngineNumber(inner.text);
                if (!inner.c || inner.c->undefined || !e || *e != inner.c->v) expect = Expect::Either;
            }
            if (st.c && st.c->undefined) expect = Expect::Either;
            try {
                KTE_Var out;
                if (env.core.Evaluate(code, out) != KTE_STATE_FINISHED) {
                    ADD_FAILURE() << "seed " << seed << ": " << Narrow(text) << " did not finish";
                    continue;
                }
                if (text.rfind(L"@exp", 0) == 0) value = out;
            } catch (const KTE_Exception& e) {
                ADD_FAILURE() << "seed " << seed << ": " << Narrow(text) << ": " << e.what();
                continue;
            }
            if (text.rfind(L"@set", 0) == 0) {
                // The assigned variable, read back.
                const std::wstring target = plat::Trim(text.substr(5, text.find(L'=') - 5));
                value = env.Run(L"@exp " + target);
            }
            if (st.setsRi)
                gen.ri = st.c && !st.c->undefined && expect != Expect::Either
                             ? std::optional(cmodel::Make(st.c->v, cmodel::Type::Int))
                             : std::nullopt;
            const avrrun::Kind kind = KindOf(value);
            // C's value of the row: an integer, or a float's bits for an integer given to a float.
            std::int64_t cValue = 0;
            if (expect == Expect::Engine && st.c && (kind == avrrun::Kind::Signed || kind == avrrun::Kind::Unsigned)) {
                cValue = cmodel::Store(st.c->v, value.GetType());
                const std::int64_t engine =
                    kind == avrrun::Kind::Signed ? value.GetInt64(0) : static_cast<std::int64_t>(value.GetUInt64(0));
                if (cValue != engine) expect = Expect::CValue;
            } else if (expect == Expect::Engine && st.c && kind == avrrun::Kind::Float) {
                const float c = static_cast<float>(st.c->v), e = static_cast<float>(value.GetFloat(0));
                std::uint32_t cBits, eBits;
                std::memcpy(&cBits, &c, sizeof cBits);
                std::memcpy(&eBits, &e, sizeof eBits);
                cValue = cBits;
                if (cBits != eBits) expect = Expect::CValue;
            }
            texts.push_back(text);
            expected.push_back(value);
            kinds.push_back(kind);
            expects.push_back(expect);
            cValues.push_back(cValue);
            rows.push_back({kind, Row(text, value, kind)});
        }
        EXPECT_LT(refused, count / 3) << "seed " << seed << ": the generator writes too many refused statements";
        const avrrun::Outcome outcome = avrrun::RunRows(Declarations(), rows, "-Wno-error");
        EXPECT_TRUE(outcome.ok) << "seed " << seed << ": " << outcome.log;
        Outcome result;
        if (!outcome.ok || outcome.values.size() != rows.size()) return result;
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool same = Same(expected[i], outcome.values[i], kinds[i]);
            if (expects[i] == Expect::CValue) {
                const std::int64_t chip =
                    kinds[i] == avrrun::Kind::Float ? outcome.values[i].Bits() : outcome.values[i].Int();
                if (chip == cValues[i]) {
                    ++result.known;
                    continue;
                }
            } else if (same) {
                continue;
            } else if (expects[i] == Expect::Either) {
                ++result.known;
                continue;
            }
            const std::string engine = EngineText(expected[i], kinds[i]) +
                                       (expects[i] == Expect::CValue ? " (C: " + std::to_string(cValues[i]) + ")" : "");
            result.found.push_back({Narrow(texts[i]), rows[i].code, engine, outcome.values[i].raw});
        }
        return result;
    }

    int Check(std::uint32_t seed, int count) {
        const Outcome outcome = RunSeed(seed, count);
        disagreements += static_cast<int>(outcome.found.size());
        for (const Disagreement& d : outcome.found)
            ADD_FAILURE() << "seed " << seed << ": " << d.statement << "\n  engine " << d.engine << ", chip " << d.chip
                          << "\n  C: " << d.c;
        return outcome.known;
    }

    int disagreements = 0;
    compiletest::BuiltinRules rules;
    compiletest::CompileEnv env;
    KTE_Compile compiler;
};

// The differences kept on purpose, each with what the engine and the chip give: a truth
// value is unsigned in the engine; C computes narrow operands in 16-bit int; the runtime's
// float conversion gives the most negative 32-bit value where the engine truncates to 64 bits.
TEST_F(Differential, KnownDifferences) {
    struct Case {
        const wchar_t* text;
        std::int64_t engine, chip;
    };
    const Case cases[] = {
        {L"@exp ((a <> b) > -1)", 0, 1},
        {L"@set rl = (w * 100)", 100000, 34464},
        {L"@exp (~1 ^ w)", 4294966294, 64534},
        {L"@set rl = (1000.75 * 3000000.0)", -1292717312, -2147483648},
    };
    std::vector<avrrun::Row> rows;
    std::vector<std::int64_t> engine;
    for (const Case& c : cases) {
        KTE_Code code;
        KTE_Var value = env.CompileInto(code, c.text);
        KTE_Var out;
        ASSERT_EQ(env.core.Evaluate(code, out), KTE_STATE_FINISHED) << Narrow(c.text);
        const std::wstring text = c.text;
        value = text.rfind(L"@set", 0) == 0 ? env.Run(L"@exp " + plat::Trim(text.substr(5, text.find(L'=') - 5))) : out;
        const avrrun::Kind kind = KindOf(value);
        engine.push_back(kind == avrrun::Kind::Signed ? value.GetInt64(0)
                                                      : static_cast<std::int64_t>(value.GetUInt64(0)));
        rows.push_back({kind, Row(c.text, value, kind)});
    }
    const avrrun::Outcome outcome = avrrun::RunRows(Declarations(), rows, "-Wno-error");
    ASSERT_TRUE(outcome.ok) << outcome.log;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(engine[i], cases[i].engine) << Narrow(cases[i].text);
        EXPECT_EQ(outcome.values[i].Int(), cases[i].chip) << Narrow(cases[i].text) << "\n  C: " << rows[i].code;
    }
}

// The fixed seeds, in every test run.
TEST_F(Differential, FixedSeeds) {
    int known = 0;
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) known += Check(seed, 120);
    std::printf("%d rows gave C's own value where it differs from the engine's\n", known);
}

// Runs only when asked for (make diffcheck): new seeds until the time is up.
TEST_F(Differential, LongRun) {
    const difftest::LongRun run = difftest::LongRunFromEnvironment();
    if (!run.asked) GTEST_SKIP() << "set QV_DIFF_SECONDS";
    std::uint32_t seed = run.firstSeed;
    int known = 0;
    constexpr int kRows = 150;
    while (run.TimeLeft()) known += Check(seed++, kRows);
    std::printf(
        "checked expression seeds %u to %u: %u generated statements, %d disagreements; %d rows gave C's "
        "own value where it differs from the engine's\n",
        run.firstSeed, seed - 1, (seed - run.firstSeed) * kRows, disagreements, known);
}

}  // namespace
