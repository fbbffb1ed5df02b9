// Declaring a project's globals, macros and component macros into a core.
#include "document/KTE_CoreDeclareComponents.h"
#include "engine/CompileFixture.h"
#include "platform/com/ComError.h"

using namespace compiletest;

namespace {

// Each test gets a new environment. Two of the tests read the core's tables without calling
// Declare first, so they rely on the environment having declared its own project already.
class DeclareTest : public ::testing::Test {
protected:
    CompileEnv env;
    // Returns the core's live table by reference, so lookups made after another Declare see the
    // new contents.
    KTE_VarTable& globals() { return env.core.GetGlobals(); }
};

TEST_F(DeclareTest, GlobalsGetIdsFlagsAndInitialValues) {
    // Added before Declare runs again, since that call is what carries the document's variables
    // into the core.
    Variable* bare = env.doc.globals.AddVariable(L"Count", VAR_UINT16, L"");
    ASSERT_NE(bare, nullptr);
    env.Declare();

    EXPECT_EQ(globals().At(0)->GetName(), L"a");
    // A global's id is 0x10000000 plus its index in the table, so index 1 gives 0x10000001. Locals
    // count from 0x20000000 and parameters from 0x40000000 in the same way.
    EXPECT_EQ(globals().At(1)->GetId(), 0x10000000 + 1);
    // Two failed lookups would compare equal here too; the Find below rules that out.
    EXPECT_EQ(globals().IndexOf(L"COUNT"), globals().IndexOf(L"Count"));
    const KTE_Var* count = globals().Find(L"COUNT");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetFlags(), 0u);  // unassigned until assigned
    EXPECT_EQ(count->GetType(), KTE_TYPE_U16);

    const KTE_Var* k = globals().Find(L"K");
    EXPECT_EQ(k->GetFlags(), KTE_FLAG_CONSTANT | KTE_FLAG_HAS_VALUE);
    EXPECT_EQ(k->GetUInt64(), 5u);

    const KTE_Var* u = globals().Find(L"u");
    // Looks at the stored element rather than a converted value, so all 64 bits have to be set.
    EXPECT_EQ(u->GetElements()[0].u, ~std::uint64_t{0});
    EXPECT_EQ(globals().Find(L"i")->GetInt64(), -7);
    EXPECT_FLOAT_EQ(globals().Find(L"f")->GetFloat(), 2.5f);
    EXPECT_EQ(globals().Find(L"s")->GetString(), L"ab");
    // A string has its capacity as its one dimension, 20 here, in the same form as the length of
    // an array.
    EXPECT_EQ(globals().Find(L"s")->GetDims(), std::vector<std::uint32_t>{20});
    EXPECT_EQ(globals().Find(L"arr")->GetDims(), std::vector<std::uint32_t>{4});

    const KTE_Var* port = globals().Find(L"$PORTB");
    // The flags are compared whole: a port counts as holding a value from its declaration on,
    // without an assignment.
    EXPECT_EQ(port->GetFlags(), KTE_FLAG_PORT | KTE_FLAG_HAS_VALUE);
    EXPECT_EQ(port->GetName(), L"$PORTB");
}

TEST_F(DeclareTest, MacrosCarryParametersLocalsAndReturnValue) {
    const KTE_MacroTable& macros = env.core.GetMacros();
    ASSERT_EQ(macros.GetSize(), 5u);
    const KTE_MacroEntry* foo = macros.Find(L"FOO");
    ASSERT_NE(foo, nullptr);
    // The entry points at the macro object itself, not at a copy.
    EXPECT_EQ(foo->macro, &env.foo);
    EXPECT_EQ(foo->kind, 0u);
    ASSERT_EQ(foo->parameters.GetSize(), 1u);
    EXPECT_EQ(foo->parameters.At(0)->GetName(), L"p");
    EXPECT_EQ(foo->parameters.At(0)->GetId(), 0x40000000);
    EXPECT_EQ(foo->parameters.At(0)->GetFlags(), KTE_FLAG_HAS_VALUE);  // parameters always hold a value
    // One declared local and the return value. Return is appended after the declared locals, so
    // its index is 1 and its id 0x20000001.
    ASSERT_EQ(foo->locals.GetSize(), 2u);
    EXPECT_EQ(foo->locals.At(0)->GetName(), L"x");
    EXPECT_EQ(foo->locals.At(1)->GetName(), L"Return");
    EXPECT_EQ(foo->locals.At(1)->GetId(), 0x20000000 + 1);
    // Without a return value there is no Return slot, so code must not expect one in the last
    // place.
    EXPECT_EQ(macros.Find(L"Void")->locals.GetSize(), 0u);
    EXPECT_EQ(macros.Find(L"Text")->parameters.At(0)->GetDims(), std::vector<std::uint32_t>{20});

    // A macro with all its 12 parameter and 32 local slots in use (the flowline holds no more).
    qvfix::TestMacro big(L"Big");
    for (int n = 0; n < 12; ++n) big.AddParam(L"p" + std::to_wstring(n), VAR_BYTE);
    for (int n = 0; n < 32; ++n) big.AddLocal(L"l" + std::to_wstring(n), VAR_BYTE);
    // The return value takes a slot beyond the 32 declared locals, which makes 33 and puts Return
    // at index 32.
    big.SetReturnType(VAR_INT);
    env.core.DeclareMacro(&big);
    const KTE_MacroEntry* entry = env.core.GetMacros().Find(L"Big");
    EXPECT_EQ(entry->parameters.GetSize(), 12u);
    EXPECT_EQ(entry->locals.GetSize(), 33u);
    EXPECT_EQ(entry->locals.At(32)->GetName(), L"Return");

    env.core.Reset();
    EXPECT_EQ(env.core.GetMacros().GetSize(), 0u);
    EXPECT_EQ(env.core.GetGlobals().GetSize(), 0u);
    EXPECT_EQ(env.core.GetComponents().GetSize(), 0u);
}

TEST_F(DeclareTest, ComponentMacrosAreDeclaredUnlessPrivateOrSampledByTheHost) {
    const KTE_MacroTable& comps = env.core.GetComponents();
    ASSERT_EQ(comps.GetSize(), 4u);
    EXPECT_EQ(comps.At(0)->name, L"LCD1.Print");
    EXPECT_EQ(comps.At(3)->name, L"LCD1.GetValue");
    // A macro that is left out has no entry at all, and a failed IndexOf gives -1.
    EXPECT_EQ(comps.IndexOf(L"LCD1.Hidden"), -1);
    const KTE_MacroEntry* show = comps.Find(L"lcd1.show");
    ASSERT_NE(show, nullptr);
    // Component macros have no flowchart macro behind them, so users of an entry must expect null
    // here.
    EXPECT_EQ(show->macro, nullptr);
    ASSERT_EQ(show->parameters.GetSize(), 1u);
    // Parameters are named by position, p0 being the first.
    EXPECT_EQ(show->parameters.At(0)->GetName(), L"p0");
    EXPECT_EQ(show->parameters.At(0)->GetId(), 0x40000000);
    EXPECT_EQ(show->parameters.At(0)->GetDims(), std::vector<std::uint32_t>{20});
    ASSERT_EQ(show->locals.GetSize(), 1u);
    EXPECT_EQ(show->locals.At(0)->GetName(), L"Return");
    EXPECT_EQ(show->locals.At(0)->GetId(), 0x20000000);
    EXPECT_EQ(comps.At(3)->locals.At(0)->GetType(), KTE_TYPE_U8);

    TestComponent adc(L"ADC1", L"ADC(1)", L"{6af35a21-ed97-44f7-8910-a1f601059c72}");
    // The middle field gives the declared name: Read|ReadAsByte|byte becomes ADC1.ReadAsByte. The
    // sampling macro gets no entry.
    adc.AddMacro(L"Sample|sampleadc|void", {});
    adc.AddMacro(L"Read|ReadAsByte|byte", {});
    Function custom(L"Scale", L"int");
    custom.AddParameter(L"x", L"float");
    custom.AddParameter(L"y", L"long");
    Function hidden(L"Helper", L"void");
    // This flag keeps Helper out of the table. Of the four macros and functions two are declared,
    // so the size goes from 4 to 6.
    hidden.SetFlag(2, true);
    adc.functions = {custom, hidden};
    DeclareComponent(env.core, &adc);
    ASSERT_EQ(comps.GetSize(), 6u);
    // New entries follow those of LCD1, first from the macro texts and then from the functions.
    EXPECT_EQ(comps.At(4)->name, L"ADC1.ReadAsByte");
    EXPECT_EQ(comps.At(5)->name, L"ADC1.Scale");
    EXPECT_EQ(comps.At(5)->parameters.At(0)->GetType(), KTE_TYPE_FLOAT);
    EXPECT_EQ(comps.At(5)->parameters.At(1)->GetType(), KTE_TYPE_S32);
    EXPECT_EQ(comps.At(5)->locals.At(0)->GetType(), KTE_TYPE_S16);

    TestComponent silent(L"X1", L"X(1)");
    // Without the interface the declaration must throw; returning normally is reported as a
    // failure.
    silent.offersInterface = false;
    try {
        DeclareComponent(env.core, &silent);
        ADD_FAILURE() << "no COM error";
    } catch (const plat::ComError& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

TEST_F(DeclareTest, ComponentMacroNamesResolveByNameOrDisplayName) {
    // The component has to match in case, so lcd1 is not found, and LCD(1) does not stand in for
    // LCD1. A macro can be reached by a second name: printchar leads to Print.
    const struct {
        const wchar_t* component;
        const wchar_t* macro;
        bool found;
        const wchar_t* qualified;
    } cases[] = {
        {L"LCD1", L"Print", true, L"LCD1.Print"},  {L"LCD1", L"printchar", true, L"LCD1.Print"},
        {L"LCD1", L"GET", true, L"LCD1.GetValue"}, {L"LCD1", L"Nothing", false, L"LCD1.Nothing"},
        {L"lcd1", L"Print", false, L"lcd1.Print"}, {L"LCD(1)", L"Print", false, L"LCD(1).Print"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.component) + "::" + Narrow(c.macro));
        std::wstring qualified;
        EXPECT_EQ(env.doc.ResolveComponentMacroName(c.component, c.macro, qualified), c.found);
        // The qualified name is written on a miss as well, put together from the two names as they
        // were passed.
        EXPECT_EQ(qualified, c.qualified);
    }
    std::wstring qualified;
    // A null document is a plain miss, not an error.
    EXPECT_FALSE(ResolveComponentMacroName(nullptr, L"LCD1", L"Print", qualified));
}

}  // namespace
