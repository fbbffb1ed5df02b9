// The flat execution form against the instructions themselves: the same programs, run once
// through each, must leave the same results, variables, step counts, faults and errors.
#include <cstring>
#include <functional>
#include <optional>

#include "bench/EngineCode.h"
#include "document/KTE_CoreDeclareComponents.h"
#include "engine/CompileFixture.h"
#include "engine/KTE_Flat.h"
#include "engine/KTE_Instr.h"
#include "engine/KTE_InstrOps.h"
#include "engine/MachineFixture.h"

using namespace compiletest;

namespace {

// What one run leaves behind.
struct Outcome {
    // Stays -1 when Evaluate throws, since the assignment is then skipped.
    std::int32_t state = -1;
    std::uint32_t steps = 0;
    // Empty when the run ended without an exception.
    std::optional<std::pair<std::int32_t, std::int32_t>> error;  // category, text
    KTE_Var result;
    // Copies, because the core's own variables are declared anew before the next run.
    std::vector<KTE_Var> globals;
    // Filled by the tolerant core alone; a run on the base core leaves it empty.
    std::vector<machinetest::TolerantCore::Fault> faults;
};

// The ASSERT on the element count leaves just this function, so a caller goes on to its next
// variable. It has to come before the loop, which indexes both lists by the size of the first.
void ExpectSameVar(const KTE_Var& a, const KTE_Var& b) {
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetId(), b.GetId());
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.GetFlags(), b.GetFlags());
    EXPECT_EQ(a.GetDims(), b.GetDims());
    ASSERT_EQ(a.GetElements().size(), b.GetElements().size());
    for (size_t i = 0; i < a.GetElements().size(); ++i) {
        const KTE_Value& x = a.GetElements()[i];
        const KTE_Value& y = b.GetElements()[i];
        // Bits above the type's width carry no meaning.
        EXPECT_EQ(KTE_Var::Mask(a.GetType(), x.u), KTE_Var::Mask(a.GetType(), y.u)) << "element " << i;
        // The signed member is compared separately, from its low bits extended by the type's
        // width, so that differing upper bits do not count as a difference.
        EXPECT_EQ(KTE_Var::SignExtend(a.GetType(), static_cast<std::uint64_t>(x.s)),
                  KTE_Var::SignExtend(a.GetType(), static_cast<std::uint64_t>(y.s)))
            << "element " << i;
        // Compares bits, not values: a NaN equals the same NaN, while 0.0 and -0.0 differ. This is
        // done for integer variables too, so the float member must agree there as well.
        EXPECT_EQ(std::memcmp(&x.f, &y.f, sizeof(float)), 0) << "element " << i;
    }
}

// The flat outcome comes first and the plain one, which serves as the reference, second. Equal
// step counts mean that a flat operation standing for several instructions has to count them all.
void ExpectSame(const Outcome& flat, const Outcome& plain) {
    EXPECT_EQ(flat.state, plain.state);
    EXPECT_EQ(flat.steps, plain.steps);
    EXPECT_EQ(flat.error, plain.error);
    ExpectSameVar(flat.result, plain.result);
    ASSERT_EQ(flat.globals.size(), plain.globals.size());
    for (size_t g = 0; g < flat.globals.size(); ++g) {
        SCOPED_TRACE(Narrow(plain.globals[g].GetName()));
        ExpectSameVar(flat.globals[g], plain.globals[g]);
    }
    // Faults are compared in the order they were raised, so the two forms must also meet them in
    // the same sequence.
    ASSERT_EQ(flat.faults.size(), plain.faults.size());
    for (size_t f = 0; f < flat.faults.size(); ++f) {
        EXPECT_EQ(flat.faults[f].code, plain.faults[f].code);
        EXPECT_EQ(flat.faults[f].index, plain.faults[f].index);
        EXPECT_EQ(flat.faults[f].name, plain.faults[f].name);
    }
}

// Holds the means to run one text in both forms. Run gives the outcome of a single run, and
// Compare sets a plain and a flat one side by side.
class FlatRunTest : public ::testing::Test {
protected:
    // Compiles text against freshly declared globals and runs it on a base or a tolerant core.
    Outcome Run(const std::wstring& text, bool flat, bool tolerant, KTE_FlatStats* stats = nullptr) {
        // Restores the initial values, so an assignment made by an earlier run cannot change the
        // outcome of this one.
        env.Declare();
        // New for each run, so no flat form built earlier can be picked up.
        KTE_Code code;
        Outcome out;
        try {
            env.CompileInto(code, text);
        } catch (const KTE_Exception& e) {
            // The failure is recorded here because two outcomes that are both left at their
            // defaults would compare equal.
            ADD_FAILURE() << "does not compile: " << e.what();
            return out;
        }
        // Built even when the base core is used, since its fault list is read below in either case
        // and is then empty.
        machinetest::TolerantCore tolerantCore;
        if (tolerant) {
            // The text was compiled against the environment's core, and ids are made from table
            // positions. The tolerant core therefore needs the same declarations in the same order
            // for the ids in the code to name the same variables.
            tolerantCore.DeclareVariables(env.doc.globals);
            tolerantCore.DeclareMacros(&env.doc);
            DeclareComponents(tolerantCore, &env.doc);
        }
        // Both sides are existing objects, so this binds to one of them and copies no core.
        KTE_Core& core = tolerant ? tolerantCore : env.core;
        core.SetFlatExecution(flat);
        // The counter runs on over the life of a core, so a run's own steps are the difference.
        const std::uint32_t before = core.GetStepCount();
        try {
            out.state = core.Evaluate(code, out.result);
        } catch (const KTE_Exception& e) {
            out.error = std::make_pair(e.GetCategory(), e.GetTextNumber());
        }
        // Taken outside the try block, so the steps made before an error are compared as well.
        out.steps = core.GetStepCount() - before;
        for (std::uint32_t g = 0; g < core.GetGlobals().GetSize(); ++g) out.globals.push_back(*core.GetGlobals().At(g));
        out.faults = tolerantCore.faults;
        // Without a flat form the caller's stats stay untouched, so a caller that reads them must
        // ask for a flat run.
        if (stats && code.GetFlat()) *stats = KTE_GetFlatStats(*code.GetFlat());
        // The environment's core outlives this call and other tests use it directly, so flat
        // execution is switched back on.
        core.SetFlatExecution(true);
        return out;
    }

    // Makes four runs of a text. The base core ends a run at a fault with an exception, while the
    // tolerant core notes the fault and goes on, so the second pair also covers what happens after
    // one.
    void Compare(const std::wstring& text) {
        SCOPED_TRACE(Narrow(text));
        for (bool tolerant : {false, true}) {
            SCOPED_TRACE(tolerant ? "tolerant core" : "base core");
            const Outcome plain = Run(text, false, tolerant);
            const Outcome flat = Run(text, true, tolerant);
            ExpectSame(flat, plain);
        }
    }

    CompileEnv env;
};

TEST_F(FlatRunTest, ExpressionsAndAssignmentsGiveTheSameRuns) {
    // The rows carry no expected values; the plain run supplies them. The fault rows depend on the
    // initial values a = 3, b = 4 and c = 5 and on arr having 4 elements: b - 4, a - 3 and c - 5
    // are zero divisors, arr[a] is the last element, and arr[a + 2] asks for index 5. Changing
    // those initial values would quietly turn the rows into ordinary arithmetic.
    const wchar_t* const texts[] = {
        // Arithmetic and comparison over every kind and width.
        L"@exp 2*3+1",
        L"@exp a + b * c - 7",
        L"@exp i * 3 - a",
        L"@exp u + i",
        L"@exp w * w * w",
        L"@exp l / -7",
        L"@exp -17 % 5",
        L"@exp i >> 1",
        L"@exp a << 70",
        L"@exp l >> 300",
        L"@exp u >> 31",
        L"@exp i < a",
        L"@exp a >= 3",
        L"@exp u > 0",
        L"@exp f * 2 + 1",
        L"@exp f / 3",
        L"@exp 7.5 % 2.0",
        L"@exp f | 1",
        L"@exp f & 3",
        L"@exp f ^ 1",
        L"@exp f == 2.5",
        L"@exp f > i",
        L"@exp -f",
        L"@exp !f",
        L"@exp ~a",
        L"@exp NOT u",
        L"@exp !a",
        L"@exp -a",
        L"@exp +i",
        L"@exp -a^b",
        L"@exp K * 2 + K",
        L"@exp 'b' > 'a'",
        L"@exp 'a' + 1",
        L"@exp 4294967295 + 1",
        L"@exp 1 || 0",
        L"@exp 0 || 0",
        L"@exp a && 0",
        L"@exp a && b",
        L"@exp f && 0",
        L"@exp (a || b) && (c || 0)",
        L"@exp a == 3 || b == 9",
        L"@int 0x10",
        L"@imm 'z'",
        L"@vdef a",
        // Assignments: narrow targets wrap, floats convert, results chain.
        L"@set a = 300",
        L"@set a = -1",
        L"@set i = 40000",
        L"@set i = a - 10",
        L"@set w = -1",
        L"@set w = u",
        L"@set l = u",
        L"@set u = i",
        L"@set u = l * l",
        L"@set f = 7",
        L"@set f = i / 2",
        L"@set a = f * 3",
        L"@set i = f - 10",
        L"@set l = f * 1000000",
        L"@set a = b + c",
        L"@set l = l * 3 + w",
        L"@set a = a",
        L"@set a = K",
        L"@set l = 1 || i",
        L"@set a = 'A'",
        L"@set f = f / 0.5",
        // Faults: division by zero, subscripts out of range, reads of nothing.
        L"@exp a / 0",
        L"@exp a % (b - 4)",
        L"@exp f / 0",
        L"@exp 1 + i / (a - 3) * 2",
        L"@set l = l / (c - 5)",
        L"@set f = f % 0",
        // A branch on the result of a division that faults names the divisor.
        L"@exp a / arr[1] || 1",
        L"@exp (a % (b - 4)) && 2",
        L"@set l = (l / (c - 5)) || i",
        L"@set a = (c / a) - 1 || a / arr[2]",
        L"@exp arr[a + 2]",
        L"@exp arr[a] + 1",
        L"@set arr[c * 2] = 1",
        // Arrays, strings, ports and pins go through their own operations.
        L"@set arr[1] = 7",
        L"@exp arr[2] + a",
        L"@set arr[a] = arr[1] + 2",
        L"@exp s[1]",
        L"@exp s[0] < s[1]",
        L"@set s = t",
        L"@set s = t + \"x\"",
        L"@set s[0] = 'z'",
        L"@exp s",
        L"@set $PORTA = 5",
        L"@exp $PORTA + 1",
        L"@set a = $PORTB + 2",
        L"@set $PORTB = a * 2",
        L"@exp $PORTA.1",
        L"@set $PORTB.2 = 1",
        L"@set a = $PORTA.0 + $PORTB",
        L"@exp $PORTA == $PORTB",
    };
    for (const wchar_t* text : texts) Compare(text);
}

TEST_F(FlatRunTest, PlainArithmeticRunsWithoutFallingBack) {
    // Equal results alone would not show this: a block that hands each operator back to its
    // instruction gives them too. The fallback count tells the difference.
    for (const wchar_t* text : {L"@set l = l * 3 + w", L"@set a = b + c - i", L"@set f = f * 2 + i", L"@exp a < b"}) {
        SCOPED_TRACE(Narrow(text));
        KTE_FlatStats stats;
        const Outcome out = Run(text, true, false, &stats);
        EXPECT_EQ(out.state, KTE_STATE_FINISHED);
        // Shows that a flat form was built, without which a fallback count of zero would mean
        // nothing.
        EXPECT_GT(stats.ops, 0u);
        EXPECT_EQ(stats.fallbacks, 0u);
    }
    // A string operator is left to its instruction.
    KTE_FlatStats stats;
    Run(L"@set s = t + \"x\"", true, false, &stats);
    EXPECT_GT(stats.fallbacks, 0u);
}

// Temporaries share registers once their values are used: values still on the stack, across
// the jumps of || and && and through conversions, keep theirs.
TEST_F(FlatRunTest, TemporariesThatAreStillNeededKeepTheirValues) {
    // Nested brackets keep several results waiting at once, and || and && put jumps between making
    // a result and using it. A register handed out too early would show up as a different value.
    for (const wchar_t* text :
         {L"@exp (a + b) * (c - i) + (a * b - (c + i)) * ((a - b) + c * i)",
          L"@set l = (l - w) * (l + w) - (w - l) * 3", L"@exp (a + b || c - i) + (a * b && c - 2) * (i + 1)",
          L"@exp (a - b) + ((c - 3) || (a + 1)) - (b * 2)", L"@set f = (f + i) * (f - a) + (i * 3 - a) / 2",
          L"@set u = (u + i) * (a - b) + (u - i) * (b - a)",
          L"@exp (a < b) + (c > i) * ((a == 3) || (b != 9)) + (i <= a)", L"@set a = (a + 7) * (b + 7) - (c + 7)"}) {
        Compare(text);
    }
    KTE_FlatStats stats;
    Run(L"@exp (a + b) * (c - i) + (a * b - (c + i)) * ((a - b) + c * i)", true, false, &stats);
    // The register limit is worth checking only for a block lowered as a whole, so fallbacks are
    // excluded first.
    EXPECT_EQ(stats.fallbacks, 0u);
    // Four variables and the five results live at once at most, not one for each result.
    EXPECT_LE(stats.registers, 4u + 5u);
    // Three variables, one register for the three 7s, three results live at once at most.
    Run(L"@set a = (a + 7) * (b + 7) - (c + 7)", true, false, &stats);
    EXPECT_LE(stats.registers, 3u + 1u + 3u);
}

// Two signed operators of which the first's result only feeds the second run as one
// operation, on either side of the second, each result a 32-bit temporary as before.
TEST_F(FlatRunTest, TwoOperatorsRunAsOneGiveTheSameRuns) {
    // Six operators in both places with five texts each make 180 texts, and Compare runs each of
    // them four times.
    const wchar_t* const ops[] = {L"+", L"-", L"*", L"&", L"|", L"^"};
    for (const wchar_t* first : ops) {
        for (const wchar_t* second : ops) {
            // Wide strings rather than pointers, so that + joins them with the literals below.
            const std::wstring f = first, g = second;
            // The inner result is the left operand in the first, third and fifth text and the
            // right one in the other two. The side matters for minus: w - (l - i) must not become
            // (l - i) - w.
            for (const std::wstring& text :
                 {L"@set l = (l " + f + L" l) " + g + L" i", L"@set l = w " + g + L" (l " + f + L" i)",
                  L"@set i = (i " + f + L" 3) " + g + L" l", L"@exp 7 " + g + L" (l " + f + L" l)",
                  L"@exp (u " + f + L" i) " + g + L" c"}) {
                Compare(text);
            }
        }
    }
    // Here the number of operations is checked. In w - l * i precedence alone puts the product on
    // the right of the minus.
    for (const wchar_t* text : {L"@set l = (l + i) - w", L"@set l = w - l * i", L"@set l = (l & 1023) * 2"}) {
        SCOPED_TRACE(Narrow(text));
        KTE_FlatStats stats;
        Run(text, true, false, &stats);
        EXPECT_EQ(stats.ops, 2u);  // one for both operators, one for the block's end
    }
}

// A comparison tested against 0, 1 or another number, for either truth: the jump leaves the
// comparison as the block's result, going on leaves 10.
// One run of a code that fill begins and that ends by dropping its value and giving 10, through
// the instructions or (flat) the flat form.
struct BranchRun {
    std::uint64_t result = 0;
    std::uint32_t steps = 0;
    std::vector<machinetest::TolerantCore::Fault> faults;
};
// Starts from a new core and code each time, so the step count needs no starting value taken off.
// The fills used with it append four instructions, the last a branch to 6. The Pop added here is
// then 4 and the 10 is 5, so a taken branch ends the block with the tested value and one not taken
// drops it and leaves 10. A fill of another length needs another target.
BranchRun RunBranchCode(bool flat, const std::function<void(KTE_Core&, KTE_Code&)>& fill) {
    machinetest::TolerantCore core;
    KTE_Code code;
    fill(core, code);
    code.Append(std::make_unique<KTE_Instr_Pop>());
    code.Append(KTE_Instr_Cell::Integer(10));
    // Each fill has one operator, numbered 0, so one local is enough.
    code.SetLocalCount(1);
    core.SetFlatExecution(flat);
    KTE_Var out;
    EXPECT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED);
    // Without this a flat run that silently used the instructions would pass by comparing them
    // with themselves.
    if (flat) EXPECT_TRUE(code.GetFlat());
    return {out.GetUInt64(), core.GetStepCount(), core.faults};
}

TEST(FlatRun, AComparisonTestedByABranchJumpsAsTheInstructionsDo) {
    using S = KTE_S64;
    using Make = std::unique_ptr<KTE_Instr> (*)();
    // Functions rather than finished instructions, because the code takes ownership of what is
    // appended and each case builds its code twice.
    const Make comparisons[] = {
        [] { return std::unique_ptr<KTE_Instr>(std::make_unique<KTE_Instr_Lt<KTE_U64, S, S>>(0)); },
        [] { return std::unique_ptr<KTE_Instr>(std::make_unique<KTE_Instr_Eq<KTE_U64, S, S>>(0)); },
        [] { return std::unique_ptr<KTE_Instr>(std::make_unique<KTE_Instr_Ge<KTE_U64, S, S>>(0)); },
    };
    for (size_t c = 0; c < std::size(comparisons); ++c) {
        // The left operand is 2, so these values make it greater, equal and less in turn.
        for (const std::int32_t right : {1, 2, 3}) {
            // A comparison gives 0 or 1, so 2 never matches and the outcome then depends on the
            // expected truth alone.
            for (const std::uint32_t number : {0u, 1u, 2u}) {
                for (const bool expected : {true, false}) {
                    SCOPED_TRACE(testing::Message() << "comparison " << c << " 2 with " << right << " number " << number
                                                    << " expected " << expected);
                    BranchRun runs[2];
                    for (int flat = 0; flat < 2; ++flat) {
                        runs[flat] = RunBranchCode(flat != 0, [&](KTE_Core& core, KTE_Code& code) {
                            const std::uint32_t x =
                                enginecode::DeclareGlobal(core, L"x", KTE_TYPE_S32, 2, KTE_FLAG_HAS_VALUE);
                            code.Append(std::make_unique<KTE_Instr_Var>(x));
                            code.Append(KTE_Instr_Cell::Integer(right));
                            code.Append(comparisons[c]());
                            // Jumps when the test for equality with number comes out as expected.
                            // For 2 < 3 the value is 1: with number 1 and expected true the block
                            // ends with 1, with expected false it goes on and ends with 10.
                            code.Append(std::make_unique<KTE_Instr_BranchCond>(6, number, expected));
                        });
                    }
                    EXPECT_EQ(runs[1].result, runs[0].result);
                    EXPECT_EQ(runs[1].steps, runs[0].steps);
                }
            }
        }
    }
}

TEST(FlatRun, ABranchOnADivisionByZeroNamesTheDivisorAsTheInstructionsDo) {
    using S = KTE_S64;
    // Both operators and both truths are tried, as a division joined with its branch must still
    // report the fault as the separate instructions do.
    for (const bool modulo : {false, true}) {
        for (const bool expected : {true, false}) {
            SCOPED_TRACE(testing::Message() << (modulo ? "mod" : "div") << " expected " << expected);
            BranchRun runs[2];
            for (int flat = 0; flat < 2; ++flat) {
                runs[flat] = RunBranchCode(flat != 0, [&](KTE_Core& core, KTE_Code& code) {
                    const std::uint32_t x = enginecode::DeclareGlobal(core, L"x", KTE_TYPE_S32, 7, KTE_FLAG_HAS_VALUE);
                    // The zero has to come from a named variable, since the name in the fault is
                    // what is checked below.
                    const std::uint32_t y = enginecode::DeclareGlobal(core, L"y", KTE_TYPE_S32, 0, KTE_FLAG_HAS_VALUE);
                    code.Append(std::make_unique<KTE_Instr_Var>(x));
                    code.Append(std::make_unique<KTE_Instr_Var>(y));
                    if (modulo)
                        code.Append(std::make_unique<KTE_Instr_Mod<S, S, S>>(0));
                    else
                        code.Append(std::make_unique<KTE_Instr_Div<S, S, S>>(0));
                    // The fourth instruction, so target 6 is again the end of the block.
                    code.Append(std::make_unique<KTE_Instr_BranchCond>(6, 0, expected));
                });
            }
            EXPECT_EQ(runs[1].result, runs[0].result);
            EXPECT_EQ(runs[1].steps, runs[0].steps);
            // The tolerant core goes on after the fault, so this also shows that the division is
            // not reported twice.
            ASSERT_EQ(runs[0].faults.size(), 1u);
            ASSERT_EQ(runs[1].faults.size(), 1u);
            EXPECT_EQ(runs[1].faults[0].code, runs[0].faults[0].code);
            EXPECT_EQ(runs[1].faults[0].index, runs[0].faults[0].index);
            // Both names are compared with y itself; comparing them with each other would also
            // pass if both named x.
            EXPECT_EQ(runs[0].faults[0].name, L"y");
            EXPECT_EQ(runs[1].faults[0].name, L"y");
        }
    }
}

// A sum left on the stack across a branch's target, its register kept there while the
// product after the target takes one: r = (x + y) - x * y on either way.
TEST(FlatRun, AResultOnTheStackAtABranchTargetKeepsItsValue) {
    using S = KTE_S64;
    for (const bool expected : {true, false}) {
        SCOPED_TRACE(expected);
        std::int64_t r[2];
        std::uint32_t steps[2];
        for (int flat = 0; flat < 2; ++flat) {
            machinetest::TolerantCore core;
            const std::uint32_t rid = enginecode::DeclareGlobal(core, L"r", KTE_TYPE_S32, 0, KTE_FLAG_HAS_VALUE);
            const std::uint32_t x = enginecode::DeclareGlobal(core, L"x", KTE_TYPE_S32, 5, KTE_FLAG_HAS_VALUE);
            const std::uint32_t y = enginecode::DeclareGlobal(core, L"y", KTE_TYPE_S32, 7, KTE_FLAG_HAS_VALUE);
            KTE_Code code;
            // The target goes on the stack first and stays below the operands until Assign takes
            // it with the value.
            code.Append(std::make_unique<KTE_Instr_Var>(rid));
            code.Append(std::make_unique<KTE_Instr_Var>(x));
            code.Append(std::make_unique<KTE_Instr_Var>(y));
            code.Append(std::make_unique<KTE_Instr_Add<S, S, S>>(0));
            code.Append(std::make_unique<KTE_Instr_Var>(x));
            // x is 5, not 0, so expected false jumps to 8 and expected true goes on. Going on
            // drops x and pushes it again, so the stack holds r, the sum and x at the target on
            // either way.
            code.Append(std::make_unique<KTE_Instr_BranchCond>(8, 0, expected));
            code.Append(std::make_unique<KTE_Instr_Pop>());
            code.Append(std::make_unique<KTE_Instr_Var>(x));
            code.Append(std::make_unique<KTE_Instr_Var>(y));  // 8: the target
            code.Append(std::make_unique<KTE_Instr_Mul<S, S, S>>(1));
            code.Append(std::make_unique<KTE_Instr_Sub<S, S, S>>(2));
            code.Append(std::make_unique<KTE_Instr_Assign>());
            code.Append(std::make_unique<KTE_Instr_Pop>());
            // One for each of the three operators, which are numbered 0 to 2.
            code.SetLocalCount(3);
            core.SetFlatExecution(flat != 0);
            KTE_Var out;
            EXPECT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED);
            if (flat) {
                ASSERT_TRUE(code.GetFlat());
                // The register kept across the target is tested only if the flat form does the
                // work itself.
                EXPECT_EQ(KTE_GetFlatStats(*code.GetFlat()).fallbacks, 0u);
            }
            // An id carries its table's mark in the upper bits, so it is masked down to the index.
            r[flat] = core.GetGlobals().At(rid & KTE_TABLE_INDEX_MASK)->GetInt64();
            steps[flat] = core.GetStepCount();
        }
        // 5 + 7 is 12 and 5 * 7 is 35, which leaves -23. The fixed number catches a mistake shared
        // by both forms.
        EXPECT_EQ(r[0], -23);
        EXPECT_EQ(r[1], r[0]);
        EXPECT_EQ(steps[1], steps[0]);
    }
}

// A block of more operations than 16 bits count runs flat, with the same value and steps; its
// last jump goes past them all.
TEST(FlatRun, ABlockOfMoreOperationsThanSixteenBitsCountRunsFlat) {
    using S = KTE_S64;
    std::int64_t r[2];
    std::uint32_t steps[2];
    for (int flat = 0; flat < 2; ++flat) {
        KTE_Core core;
        const std::uint32_t x = enginecode::DeclareGlobal(core, L"x", KTE_TYPE_S32, 0, KTE_FLAG_HAS_VALUE);
        KTE_Code code;
        // Each round adds a number from -4 to 4 to x. Nine rounds cancel out, so x stays small,
        // and the seven rounds left over after 7777 nines bring it to -7.
        for (int k = 0; k < 70000; ++k) {
            code.Append(std::make_unique<KTE_Instr_Var>(x));
            code.Append(std::make_unique<KTE_Instr_Var>(x));
            code.Append(KTE_Instr_Cell::Integer(k % 9 - 4));
            code.Append(std::make_unique<KTE_Instr_Add<S, S, S>>(0));
            code.Append(std::make_unique<KTE_Instr_Assign>());
            code.Append(std::make_unique<KTE_Instr_Pop>());
        }
        // Counted from the next instruction: the 1 is at +0, the branch at +1, and the last Pop at
        // +10. Adding or removing an instruction in between means changing the 10.
        const std::uint32_t past = code.GetSize() + 10;
        code.Append(KTE_Instr_Cell::Integer(1));  // 1 is not 0: over x = x + 1000000 to past
        code.Append(std::make_unique<KTE_Instr_BranchCond>(past, 0, false));
        code.Append(std::make_unique<KTE_Instr_Pop>());
        code.Append(std::make_unique<KTE_Instr_Var>(x));
        code.Append(std::make_unique<KTE_Instr_Var>(x));
        code.Append(KTE_Instr_Cell::Integer(1000000));
        code.Append(std::make_unique<KTE_Instr_Add<S, S, S>>(0));
        code.Append(std::make_unique<KTE_Instr_Assign>());
        code.Append(std::make_unique<KTE_Instr_Pop>());
        // Gives the last Pop a value to drop when the branch is not taken; when it is taken, the 1
        // is still there.
        code.Append(KTE_Instr_Cell::Integer(7));
        code.Append(std::make_unique<KTE_Instr_Pop>());  // past
        code.SetLocalCount(1);
        // Six instructions make one round, so this checks that the rounds alone are more than
        // 65535: 420011 / 6 is 70001.
        ASSERT_GT(code.GetSize() / 6, 0xFFFFu);
        core.SetFlatExecution(flat != 0);
        KTE_Var out;
        EXPECT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED);
        if (flat) {
            ASSERT_TRUE(code.GetFlat());
            EXPECT_EQ(KTE_GetFlatStats(*code.GetFlat()).fallbacks, 0u);
            // Confirms that the flat form is itself long enough, however many instructions it
            // joins into one operation.
            EXPECT_GT(KTE_GetFlatStats(*code.GetFlat()).ops, 0xFFFFu);
        }
        r[flat] = core.GetGlobals().At(x & KTE_TABLE_INDEX_MASK)->GetInt64();
        steps[flat] = core.GetStepCount();
    }
    EXPECT_EQ(r[1], r[0]);
    EXPECT_EQ(steps[1], steps[0]);
}

// The counting loop of the engine benchmark, over variables of a type.
struct Loop {
    KTE_Core core;
    KTE_Code code;
    // Ids, not indexes. They are declared in this order in an empty core, so i is at index 0,
    // which later tests use directly.
    std::uint32_t i, s, odd;

    explicit Loop(std::int32_t n, std::uint32_t type = KTE_TYPE_S32) {
        i = enginecode::DeclareGlobal(core, L"i", type, 0, KTE_FLAG_HAS_VALUE);
        s = enginecode::DeclareGlobal(core, L"s", type, 0, KTE_FLAG_HAS_VALUE);
        odd = enginecode::DeclareGlobal(core, L"odd", type, 0, KTE_FLAG_HAS_VALUE);
        enginecode::AppendCountingLoop(code, i, s, odd, n);
    }
    // Reads through GetInt64 whatever the type, so an unsigned 32-bit value comes back positive.
    std::int64_t Value(std::uint32_t id) { return core.GetGlobals().At(id & KTE_TABLE_INDEX_MASK)->GetInt64(); }
};

TEST(FlatRun, CountingLoopKeepsValuesAndSteps) {
    for (std::uint32_t type : {KTE_TYPE_S32, KTE_TYPE_S16, KTE_TYPE_U8}) {
        SCOPED_TRACE(type);
        std::int64_t values[2][3];
        std::uint32_t steps[2];
        for (int flat = 0; flat < 2; ++flat) {
            // A byte cannot reach 1000, so the loop would not end; 200 fits. The sum is allowed to
            // wrap in the narrow types, as the two forms are compared with each other.
            Loop loop(type == KTE_TYPE_U8 ? 200 : 1000, type);
            loop.core.SetFlatExecution(flat != 0);
            KTE_Var out;
            EXPECT_EQ(loop.core.Evaluate(loop.code, out), KTE_STATE_FINISHED);
            EXPECT_EQ(out.GetUInt64(), 0u);  // the loop's last comparison is the block's result
            EXPECT_EQ(out.GetType(), KTE_TYPE_U32);
            steps[flat] = loop.core.GetStepCount();
            values[flat][0] = loop.Value(loop.i);
            values[flat][1] = loop.Value(loop.s);
            values[flat][2] = loop.Value(loop.odd);
            if (flat) {
                ASSERT_TRUE(loop.code.GetFlat());
                EXPECT_EQ(KTE_GetFlatStats(*loop.code.GetFlat()).fallbacks, 0u);
            }
        }
        EXPECT_EQ(steps[1], steps[0]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(values[1][k], values[0][k]) << k;
    }
    // The 32-bit loop's own figures.
    Loop loop(1000);
    KTE_Var out;
    loop.core.Evaluate(loop.code, out);
    // s gains 3 * i for i from 0 to 999, which is 1498500.
    EXPECT_EQ(loop.Value(loop.s), 3 * (1000 * 999 / 2));
    EXPECT_EQ(loop.Value(loop.odd), 500);
    // 26 steps a round, 6 more in each of the 500 odd rounds and 4 for the last test that fails:
    // 26000 + 3000 + 4 = 29004.
    EXPECT_EQ(loop.core.GetStepCount(), 1000u * 26 + 500u * 6 + 4);
}

// Long enough for s to pass 2^31. An operator's result is a 32-bit temporary, so the sum
// wraps at 32 bits whatever the width of s; the flat form of the 32-bit loop is as short as
// that of the 64-bit one.
TEST(FlatRun, CountingLoopWrapsAsTheInstructionsDo) {
    constexpr std::int64_t n = 40000;
    // 3 * 799980000 is 2399940000, above 2147483647, so as a signed 32-bit number it is
    // -1895027296.
    const std::int64_t sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(3 * (n * (n - 1) / 2)));
    // Makes sure n is large enough for the sum to wrap; a smaller n would leave the test without a
    // point.
    ASSERT_NE(sum, 3 * (n * (n - 1) / 2));
    // The 64-bit row expects the wrapped negative number too, because the sum is cut to 32 bits
    // before it is stored. The unsigned row reads the same bits as 2399940000.
    const struct {
        std::uint32_t type;
        std::int64_t s;
    } rows[] = {{KTE_TYPE_S32, sum}, {KTE_KIND_SIGNED | 64, sum}, {KTE_TYPE_U32, static_cast<std::uint32_t>(sum)}};
    std::uint32_t ops[3] = {};
    for (size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(rows[r].type);
        std::uint32_t steps[2];
        for (int flat = 0; flat < 2; ++flat) {
            Loop loop(static_cast<std::int32_t>(n), rows[r].type);
            loop.core.SetFlatExecution(flat != 0);
            KTE_Var out;
            EXPECT_EQ(loop.core.Evaluate(loop.code, out), KTE_STATE_FINISHED);
            EXPECT_EQ(loop.Value(loop.i), n);
            EXPECT_EQ(loop.Value(loop.s), rows[r].s);
            EXPECT_EQ(loop.Value(loop.odd), n / 2);
            steps[flat] = loop.core.GetStepCount();
            if (flat) {
                ASSERT_TRUE(loop.code.GetFlat());
                ops[r] = KTE_GetFlatStats(*loop.code.GetFlat()).ops;
            }
        }
        EXPECT_EQ(steps[1], steps[0]);
    }
    EXPECT_EQ(ops[0], ops[1]);
}

// Results with bits above 32 set are tested, stored and converted as 32-bit temporaries.
TEST_F(FlatRunTest, ResultsBeyondThirtyTwoBitsAreThirtyTwoBitTemporaries) {
    // The number in one of the rows is such a cut result: 100000 squared is 10000000000, and
    // taking off 2 * 2^32 leaves 1410065408.
    for (const wchar_t* text : {L"@exp (l * l) || 0", L"@exp (l * l) && 1", L"@exp (u + 1) || 0", L"@exp (u + 1) && 1",
                                L"@exp l * l * 3", L"@exp (l * l) == 1410065408", L"@exp -l * l < 0", L"@set l = l * l",
                                L"@set l = u + l", L"@set u = l * -1", L"@set w = u + u", L"@set a = u * 3",
                                L"@set f = u + 1", L"@set i = u >> 1", L"@set i = l * 7", L"@set u = u * u + l"}) {
        Compare(text);
    }
}

TEST(FlatRun, CodeChangesAndNewDeclarationsAreSeen) {
    // Flat execution is not switched on here, so the check below also shows that a new core has it
    // on.
    Loop loop(10);
    KTE_Var out;
    loop.core.Evaluate(loop.code, out);
    ASSERT_TRUE(loop.code.GetFlat());
    EXPECT_EQ(loop.Value(loop.s), 135);
    // Appending drops the flat form; the new last instruction gives the result.
    loop.code.Append(std::make_unique<KTE_Instr_Pop>());
    // The Pop removes the loop's last comparison, so the block now ends with s as its result.
    loop.code.Append(std::make_unique<KTE_Instr_Var>(loop.s));
    EXPECT_FALSE(loop.code.GetFlat());
    // Puts i back to 0 so that the loop runs again. s is left alone and gains another 135.
    loop.core.GetGlobals().At(0)->Init(static_cast<std::int32_t>(loop.i), KTE_TYPE_S32);
    // Init leaves the variable without a value as far as reads are concerned, so the flag has to
    // be set after it.
    loop.core.GetGlobals().At(0)->SetFlags(KTE_FLAG_HAS_VALUE);
    loop.core.Evaluate(loop.code, out);
    EXPECT_EQ(out.GetInt64(), 135 + 135);
    // A variable redeclared with another type is lowered again, not misread.
    auto wide = std::make_unique<KTE_Var>(static_cast<std::int32_t>(loop.i), KTE_TYPE_FLOAT);
    wide->SetFlags(KTE_FLAG_HAS_VALUE);
    KTE_VarTable table;
    table.Append(std::move(wide));
    // s and odd keep their places behind the new i, since the ids in the code lead to table
    // positions.
    for (std::uint32_t g = 1; g < 3; ++g) table.Append(loop.core.GetGlobals().At(g)->Clone());
    loop.core.GetGlobals() = table;
    loop.core.Evaluate(loop.code, out);
    // i now counts as a float up to 10, and s goes from 270 to 405.
    EXPECT_EQ(loop.core.GetGlobals().At(0)->GetFloat(), 10.0f);
    EXPECT_EQ(out.GetInt64(), 270 + 135);
    // A variable that holds no value goes through the instructions and their fault.
    loop.core.GetGlobals().At(0)->SetFlags(0);
    try {
        loop.core.Evaluate(loop.code, out);
        ADD_FAILURE() << "no error";
    } catch (const KTE_Exception& e) {
        EXPECT_EQ(e.GetCategory(), 6);
    }
}

// Locals and parameters are those of the top call record at each run.
TEST_F(FlatRunTest, LocalsAndParametersOfTheTopCall) {
    env.Declare();
    KTE_Code code;
    // The macro is passed so that .x and .p resolve to its local and its parameter.
    env.CompileInto(code, L"@set .x = .p * 3 + a", &env.foo);
    KTE_Var out;
    // Without a call record the instructions raise their error, and the block is lowered later.
    EXPECT_THROW(env.core.Evaluate(code, out), KTE_Exception);
    std::vector<std::uint64_t> xs;
    std::vector<std::uint32_t> steps;
    // The third run meets the flat form built by the second but has a new call record, so it would
    // fail if the form held on to the earlier record's variables.
    for (bool flat : {false, true, true}) {
        env.core.SetFlatExecution(flat);
        env.core.PushCall(&env.foo, nullptr, 0, 0);
        KTE_VarRef(env.core.GetTopCall()->parameters.At(0)).AssignVar(KTE_Var::FromUInt32(0, 90));
        const std::uint32_t before = env.core.GetStepCount();
        EXPECT_EQ(env.core.Evaluate(code, out), KTE_STATE_FINISHED);
        steps.push_back(env.core.GetStepCount() - before);
        // Read before PopCall, which takes the record and its locals away.
        xs.push_back(env.core.GetTopCall()->locals.At(0)->GetUInt64());
        env.core.PopCall();
    }
    env.core.SetFlatExecution(true);
    // 90 * 3 + 3 is 273, and the low 8 bits of it are 17.
    EXPECT_EQ(xs, (std::vector<std::uint64_t>{(90 * 3 + 3) & 0xFF, (90 * 3 + 3) & 0xFF, (90 * 3 + 3) & 0xFF}));
    EXPECT_EQ(steps[1], steps[0]);
    EXPECT_EQ(steps[2], steps[0]);
    ASSERT_TRUE(code.GetFlat());
    EXPECT_EQ(KTE_GetFlatStats(*code.GetFlat()).fallbacks, 0u);
}

// A macro call suspends the running code; the host pops the callee, gives the placeholder
// the return value and resumes the suspended frame.
TEST_F(FlatRunTest, SuspendAndResumeAtAMacroCall) {
    std::vector<std::uint32_t> steps;
    std::vector<KTE_Var> results, as;
    for (bool flat : {false, true}) {
        env.Declare();
        env.core.SetFlatExecution(flat);
        KTE_Code code;
        env.CompileInto(code, L"@set a = Foo(b) * 2 + c");
        // Gives the calling code a record of its own, where the suspended frame is found again
        // later.
        env.core.PushCall(&env.mainMacro, nullptr, 0, 0);
        KTE_Frame frame;
        frame.Init(nullptr, &code, 0);
        const std::uint32_t before = env.core.GetStepCount();
        ASSERT_EQ(env.core.Run(&frame), KTE_STATE_MACRO_CALL);
        // The caller's record and the new one for Foo, whose parameter already holds b, which is
        // 4.
        ASSERT_EQ(env.core.GetCallCount(), 2u);
        EXPECT_EQ(env.core.GetTopCall()->parameters.At(0)->GetUInt64(), 4u);
        // The callee has to go first, so that the top record is the caller's again when its frame
        // is fetched below.
        env.core.PopCall();
        // The placeholder for the return value is on top of the stack. It is taken off, given 20
        // and put back, because the suspended code goes on by using it from there.
        KTE_VarRef placeholder = env.core.Pop();
        placeholder.ReplaceWith(KTE_Var::FromUInt32(0, 20));
        env.core.Push(placeholder);
        // The frame to resume is the one kept in the call record, not the local one that Run was
        // started with.
        KTE_Frame& suspended = env.core.GetTopCall()->frame;
        KTE_Var out;
        EXPECT_EQ(env.core.GetFrameResult(&suspended, out), KTE_STATE_FINISHED);
        // Covers both halves of the run, before and after the call, so no step may be lost or
        // counted twice at the suspension.
        steps.push_back(env.core.GetStepCount() - before);
        results.push_back(out);
        // Copied, since the next round declares the variables anew.
        as.push_back(*env.core.FindVariable(L"a", false, true));
        env.core.PopCall();
    }
    env.core.SetFlatExecution(true);
    EXPECT_EQ(steps[1], steps[0]);
    ExpectSameVar(results[1], results[0]);
    ExpectSameVar(as[1], as[0]);
    // 20 * 2 + 5, with the 20 given by the host rather than computed by Foo.
    EXPECT_EQ(as[1].GetUInt64(), 45u);
}

}  // namespace
