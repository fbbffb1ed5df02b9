// Component macro signatures, C prototypes and the qualification of a component's own macro
// names, as tables.
#include <gtest/gtest.h>

#include "components/host/BVDeviceMacro.h"
#include "platform/text/Text.h"

namespace {

// Checks the text handling behind a component's macros: splitting signatures and parameters at
// their bars, building C prototypes from the parts, and prefixing the component's own macro names
// inside code. A BVDeviceMacro is filled by ParseSignature, then by AddParameter in parameter
// order, and BuildPrototype combines the results with an instance name. QualifyNames works on
// plain text, and the last test reaches the same prefixing through QualifyMacroCalls on a whole
// component.
struct SignatureCase {
    const wchar_t* text;
    bool returnsValue;
    bool ok;
    const wchar_t *display, *name, *type;
};

TEST(ComponentMacroTableTest, SignaturesSplitAtTheirLastTwoBars) {
    // Splitting runs from the right, so extra bars stay in the display name: a|b|c|d gives "a|b",
    // "c" and "d". The return type is stored even when the split fails, as Read|Read shows. A text
    // without bars serves as both display name and name.
    const SignatureCase cases[] = {
        {L"Print number|PrintNumber|void", false, true, L"Print number", L"PrintNumber", L"void"},
        {L"Read|Read", false, false, L"", L"", L"Read"},  // two parts: names unset
        {L"Clear", false, true, L"Clear", L"Clear", L"void"},
        {L"Clear", true, true, L"Clear", L"Clear", L"char"},
        {L"|odd|byte", false, false, L"", L"", L"byte"},  // a leading '|' does not count
        {L"a|b|c|d", false, true, L"a|b", L"c", L"d"},
        {L"||", false, false, L"", L"", L""},
    };
    for (const SignatureCase& c : cases) {
        BVDeviceMacro m;
        // Set before parsing, because it chooses the type when the text gives none: bare Clear
        // becomes void or char.
        m.returnsValue = c.returnsValue;
        EXPECT_EQ(m.ParseSignature(c.text), c.ok) << plat::ToUtf8(c.text);
        EXPECT_EQ(m.displayName, c.display) << plat::ToUtf8(c.text);
        EXPECT_EQ(m.name, c.name) << plat::ToUtf8(c.text);
        EXPECT_EQ(m.returnType, c.type) << plat::ToUtf8(c.text);
    }
}

TEST(ComponentMacroTableTest, ParametersAreAppendedWhateverTheSplitGives) {
    BVDeviceMacro m;
    EXPECT_TRUE(m.AddParameter(L"Value|v|KT_UINT8"));
    EXPECT_TRUE(m.AddParameter(L"count"));           // no bar: name and the default type char
    EXPECT_FALSE(m.AddParameter(L"Bad|KT_SINT16"));  // two parts: the last name stays
    // The failed third call still adds to both lists, repeating "count", so names and types stay
    // the same length and an index means the same parameter in each.
    EXPECT_EQ(m.parameterNames, (std::vector<std::wstring>{L"v", L"count", L"count"}));
    EXPECT_EQ(m.parameterTypes, (std::vector<std::wstring>{L"KT_UINT8", L"char", L"KT_SINT16"}));
}

struct PrototypeCase {
    const wchar_t* signature;
    std::vector<std::wstring> parameters;
    const wchar_t* prototype;
};

TEST(ComponentMacroTableTest, PrototypesNameTheInstanceAndPassStringSizes) {
    // A char* or string parameter is followed by a KT_UINT8 size named MSZ_ plus its name, and an
    // array length is cut first: txt[20] gives txt and MSZ_txt. A bracket at the very start is not
    // cut, so [x] stays whole. A char* or STRING result makes the function void and puts a return
    // buffer and its size ahead of the declared parameters. PAUSE_IF_TRUE also becomes void, but
    // adds no buffer.
    const PrototypeCase cases[] = {
        {L"Clear|Clear|void", {}, L"static void QVD_LCD0_Clear()"},
        {L"Add|Add|KT_UINT8",
         {L"V|v|KT_UINT8", L"N|n|KT_SINT16"},
         L"static KT_UINT8 QVD_LCD0_Add(KT_UINT8 v, KT_SINT16 n)"},
        {L"Print|Print|void", {L"Text|txt[20]|char*"}, L"static void QVD_LCD0_Print(char* txt, KT_UINT8 MSZ_txt)"},
        {L"Name|Name|char*", {}, L"static void QVD_LCD0_Name(KT_CHAR* QVR_RETVAL, KT_UINT8 QVR_RETVAL_SIZE)"},
        {L"Name|Name|STRING",
         {L"P|p|string", L"N|n|KT_UINT8"},
         L"static void QVD_LCD0_Name(KT_CHAR* QVR_RETVAL, KT_UINT8 QVR_RETVAL_SIZE, string p, KT_UINT8 MSZ_p, KT_UINT8 "
         L"n)"},
        {L"Wait|Wait|PAUSE_IF_TRUE", {L"T|t|KT_UINT16"}, L"static void QVD_LCD0_Wait(KT_UINT16 t)"},
        {L"Odd|Odd|void", {L"S|[x]|char*"}, L"static void QVD_LCD0_Odd(char* [x], KT_UINT8 MSZ_[x])"},
    };
    for (const PrototypeCase& c : cases) {
        BVDeviceMacro m;
        m.ParseSignature(c.signature);
        for (const std::wstring& p : c.parameters) m.AddParameter(p);
        EXPECT_EQ(m.BuildPrototype(L"LCD0"), c.prototype) << plat::ToUtf8(c.signature);
    }
}

struct QualifyCase {
    const wchar_t* code;
    const wchar_t* qualified;
};

TEST(ComponentMacroTableTest, OnlyWholeWordsAfterBlanksAreQualified) {
    const std::vector<std::wstring> names{L"Print", L"Clear"};
    // A name counts at the start of the text or after a space, tab or line break, and must end
    // where the word ends. A following space, parenthesis or end of text all qualify.
    const QualifyCase cases[] = {
        {L"Print(x);", L"QVD_LCD0_Print(x);"},
        {L"\tPrint (x);\nClear();", L"\tQVD_LCD0_Print (x);\nQVD_LCD0_Clear();"},
        {L"y = Print(x);", L"y = QVD_LCD0_Print(x);"},
        {L"y =Print(x);", L"y =Print(x);"},                             // after '='
        {L"f(Print(x));", L"f(Print(x));"},                             // after '('
        {L"PrintNumber(1); Print", L"PrintNumber(1); QVD_LCD0_Print"},  // start of a longer word
        {L"my_Print(1);", L"my_Print(1);"},
        {L"Print Print(", L"QVD_LCD0_Print QVD_LCD0_Print("},
        {L"", L""},
    };
    for (const QualifyCase& c : cases) {
        const std::wstring once = QualifyNames(c.code, names, L"LCD0");
        EXPECT_EQ(once, c.qualified) << plat::ToUtf8(c.code);
        // A second pass must change nothing. After the first, Print follows an underscore instead
        // of a blank, so it no longer matches, just like my_Print in the table.
        EXPECT_EQ(QualifyNames(once, names, L"LCD0"), once) << "twice: " << plat::ToUtf8(c.code);
    }
}

TEST(ComponentMacroTableTest, MacroCallsInABodyReachTheComponentsOwnCopies) {
    BVExtDevCode component;
    component.instanceName = L"HOSTTEST1";
    for (const wchar_t* s : {L"Add|Add|KT_UINT8", L"Helper|Helper|KT_UINT8"}) {
        auto m = std::make_unique<BVDeviceMacro>();
        m->ParseSignature(s);
        // Both macros must be in the component before the call below, since the names to qualify
        // come from this list; Helper is found there although the body belongs to Add.
        component.macros.push_back(std::move(m));
    }
    BVDeviceMacro& add = *component.macros[0];
    add.code = L"t = t + v;\nreturn Helper(t) - 1;\n";
    EXPECT_EQ(add.QualifyMacroCalls(component), L"t = t + v;\nreturn QVD_HOSTTEST1_Helper(t) - 1;\n");
    // The result is also written back into the macro's code, so a later call starts from text that
    // is already qualified.
    EXPECT_EQ(add.code, L"t = t + v;\nreturn QVD_HOSTTEST1_Helper(t) - 1;\n");
}

}  // namespace
