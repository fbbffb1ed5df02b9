/*
 * Checks the C text generated for variables: the declaration, the define that holds a string's
 * size, and the size lookups through VarManager. One table of variables serves twice: its texts
 * are compared literally, and then the same variables are built again and compiled with avr-gcc.
 * Apply turns a table row into a Variable for both. A further test feeds in a description from a
 * stored record, to see that it cannot break out of its line comment.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/text/Text.h"

namespace {

// One variable as a user would define it, with the two texts expected for it.
struct Decl {
    const wchar_t* name;  // as given to SetName ("Main.s", "buf[4]")
    int type;
    // Decides the form of the output: plain has no initialiser, initialised adds one in brackets,
    // and constant becomes a define that takes no storage.
    enum { plain, initialised, constant } kind;
    // Null leaves the value untouched, which is not the same as an empty text: the constant K has
    // null and comes out as 0x0.
    const wchar_t* value;  // parsed by type; for byte arrays the text field
    const wchar_t* description;
    const wchar_t* declaration;
    const wchar_t* sizeDefine;
};

// Globals are volatile with the prefix QVV_, while names with a macro part become QVL_ and are not
// volatile. Byte and unsigned values are written in hexadecimal, signed ones in decimal: 300 as
// VAR_UINT16 gives 0x12c, -7 as VAR_LONG stays -7. Strings take their length from a separate
// define, other arrays have the number in the declaration. A port name such as $PORTB declares
// nothing.
const Decl kDecls[] = {
    {L"counter", VAR_BYTE, Decl::initialised, L"5", L"loop count",
     L"volatile KT_UINT8 QVV_COUNTER = (0x5); // loop count\n", L""},
    {L"MAX", VAR_INT, Decl::constant, L"10", L"", L"#define QVV_MAX (10)\n", L""},
    {L"Main.s", VAR_STRING, Decl::plain, L"", L"", L"KT_CHAR QVL_MAIN_S[QV_MAIN_SZ_S];\n",
     L"#define QV_MAIN_SZ_S 20\n"},
    {L"name[30]", VAR_STRING, Decl::initialised, L"\"hi\"", L"user",
     L"volatile KT_CHAR QVV_NAME[QVSZ_NAME] = (\"hi\"); // user\n", L"#define QVSZ_NAME 30\n"},
    {L"buf[4]", VAR_BYTE, Decl::plain, L"", L"", L"volatile KT_UINT8 QVV_BUF[4];\n", L""},
    {L"Tab[3]", VAR_BYTE, Decl::initialised, L"ab", L"", L"volatile KT_UINT8 QVV_TAB[3] = (\"ab\");\n", L""},
    {L"Calc.grid[8]", VAR_INT, Decl::plain, L"", L"", L"KT_SINT16 QVL_CALC_GRID[8];\n", L""},
    {L"Main.f", VAR_FLOAT, Decl::initialised, L"1.5", L"", L"KT_FLOAT QVL_MAIN_F = (1.500000);\n", L""},
    {L"Main.Limit", VAR_UINT16, Decl::constant, L"300", L"top", L"#define QVL_MAIN_LIMIT (0x12c) // top\n", L""},
    {L"big", VAR_LONG, Decl::initialised, L"-7", L"", L"volatile KT_SINT32 QVV_BIG = (-7);\n", L""},
    {L"flag", VAR_BOOL, Decl::plain, L"", L"", L"volatile KT_BOOL QVV_FLAG;\n", L""},
    {L"u32", VAR_UINT32, Decl::initialised, L"0xFFFFFFFF", L"", L"volatile KT_UINT32 QVV_U32 = (0xffffffff);\n", L""},
    {L"greeting[12]", VAR_STRING, Decl::constant, L"\"hey\"", L"", L"#define QVV_GREETING (\"hey\")\n",
     L"#define QVSZ_GREETING 12\n"},
    {L"K", VAR_BYTE, Decl::constant, nullptr, L"", L"#define QVV_K (0x0)\n", L""},
    {L"$PORTB", VAR_BYTE, Decl::plain, L"", L"", L"", L""},
};

// The name comes first because its brackets make the variable an array, which the size step below
// asks for.
void Apply(Variable& v, const Decl& d) {
    v.SetName(d.name);
    v.SetType(d.type);
    v.SetDescription(d.description);
    // A string without brackets gets the default size, so Main.s ends up with a define of 20,
    // while name[30] keeps its own.
    if (d.type == VAR_STRING && !v.IsArray()) v.SetArraySize(kDefaultStringSize);
    VarValue value;
    if (d.value) {
        // The initial value of a byte array is a text for the whole array, so it is stored as it
        // is. Parsing by type would treat it as a single byte.
        if (d.type == VAR_BYTE && v.IsArray())
            value.text = d.value;
        else
            value.Parse(d.type, d.value);
    }
    if (d.kind == Decl::initialised) v.SetInitialValue(value, d.value ? d.value : L"");
    if (d.kind == Decl::constant) v.SetConstantValue(value, d.value ? d.value : L"");
}

TEST(CDeclarationTest, DeclarationsAndSizeDefinesByKind) {
    for (const Decl& d : kDecls) {
        SCOPED_TRACE(plat::ToUtf8(d.name));
        Variable v;
        Apply(v, d);
        EXPECT_EQ(v.GetCDeclaration(), d.declaration);
        EXPECT_EQ(v.GetSizeDefine(), d.sizeDefine);
        // Only strings have a size name; for each other type it must be empty.
        EXPECT_EQ(v.GetSizeName().empty(), d.type != VAR_STRING);
    }
}

TEST(CDeclarationTest, TypeAndSizeNames) {
    const std::pair<int, const wchar_t*> types[] = {
        {VAR_BYTE, L"KT_UINT8"},    {VAR_INT, L"KT_SINT16"},    {VAR_STRING, L"KT_CHAR"},
        {VAR_FLOAT, L"KT_FLOAT"},   {VAR_LONG, L"KT_SINT32"},   {VAR_BOOL, L"KT_BOOL"},
        {VAR_UINT16, L"KT_UINT16"}, {VAR_UINT32, L"KT_UINT32"}, {VAR_NONE, L"void"},
    };
    for (const auto& [type, name] : types) {
        Variable v(L"x", L"", type);
        EXPECT_EQ(v.GetCTypeName(), name) << type;
    }
    // A local's size name has the macro before SZ and the variable after it, a global's only the
    // variable.
    EXPECT_EQ(Variable(L"Return", L"Main", 20, VAR_STRING).GetSizeName(), L"QV_MAIN_SZ_RETURN");
    EXPECT_EQ(Variable(L"msg", L"", 20, VAR_STRING).GetSizeName(), L"QVSZ_MSG");
    // The size constant is written as an unsigned 16-bit number.
    EXPECT_EQ(Variable(L"msg", L"", 70000, VAR_STRING).GetSizeDefine(), L"#define QVSZ_MSG 4464\n");
}

TEST(CDeclarationTest, VarManagerSizeTexts) {
    VarManager set;
    set.AddVariable(L"text[25]", VAR_STRING, L"");
    set.AddVariable(L"bytes[6]", VAR_BYTE, L"");
    set.AddVariable(L"one", VAR_BYTE, L"");
    set.AddVariable(L"words[6]", VAR_INT, L"");
    set.AddVariable(L"s[10]", VAR_STRING, L"Main");

    struct Case {
        const wchar_t* name;
        const wchar_t* sizeText;
        const wchar_t* sizeDefine;
    };
    // Names are found in any letter case and with an index attached. The size text is the define's
    // name for a string and the plain number for a byte variable, 0 when it is no array. Arrays of
    // other types, here words, and unknown names give an empty text.
    const Case cases[] = {
        {L"TEXT", L"QVSZ_TEXT", L"#define QVSZ_TEXT 25\n"},
        {L"text[3]", L"QVSZ_TEXT", L"#define QVSZ_TEXT 25\n"},
        {L"main.s", L"QV_MAIN_SZ_S", L"#define QV_MAIN_SZ_S 10\n"},
        {L"bytes", L"6", L""},
        {L"one", L"0", L""},
        {L"words", L"", L""},
        {L"missing", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.name));
        EXPECT_EQ(set.GetSizeText(c.name), c.sizeText);
        EXPECT_EQ(set.GetSizeDefine(c.name), c.sizeDefine);
    }
}

// Descriptions read from a file have not been cleaned by SetDescription: the comment
// still stays on its own line and cannot swallow the next one.
TEST(CDeclarationTest, DescriptionStaysOneLineComment) {
    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        // The fields are written by hand in the order in which Variable::Serialize reads them,
        // because SetDescription would have cleaned the text on the way. A change to the stored
        // layout has to be made here too.
        ar << std::wstring(L"speed") << LONG(0) << LONG(VAR_INT) << LONG(0) << BYTE(0);
        ar << std::wstring(L"set by\nPORTB = 0; \\\\") << false << false << false << std::wstring(L"0")
           << std::wstring(L"");
        ar.Close();
    }
    Variable v;
    {
        plat::MemFile in(file.Data());
        plat::Archive ar(in, plat::Archive::load);
        v.Serialize(ar);
    }
    // The line break became a blank and the backslashes at the end are gone. In C a backslash at
    // the end of a line comment joins the next line to it, so the following declaration would be
    // lost.
    EXPECT_EQ(v.GetCDeclaration(), L"volatile KT_SINT16 QVV_SPEED; // set by PORTB = 0; \n");

    Variable typed(L"speed", L"", VAR_INT);
    // The carriage return and the line feed are replaced one by one, hence the two blanks in the
    // result.
    typed.SetDescription(L"two\r\nlines");
    EXPECT_EQ(typed.GetCDeclaration(), L"volatile KT_SINT16 QVV_SPEED; // two  lines\n");
}

// The declarations, with their size defines first, are accepted by the target's compiler.
TEST(CDeclarationTest, DeclarationsCompileWithAvrGcc) {
    // Stops with a clear message when the compiler is not installed, instead of failing later as
    // if the declarations were wrong.
    ASSERT_EQ(qvtest::RunCommand("avr-gcc --version"), 0) << "avr-gcc (scripts/bootstrap) is missing";
    // Stands in for the target's own header: each KT_ type used in the table needs a typedef here,
    // or the source does not compile.
    std::wstring globals =
        L"#include <stdint.h>\n"
        L"typedef uint8_t KT_UINT8; typedef int16_t KT_SINT16; typedef char KT_CHAR;\n"
        L"typedef float KT_FLOAT; typedef int32_t KT_SINT32; typedef uint8_t KT_BOOL;\n"
        L"typedef uint16_t KT_UINT16; typedef uint32_t KT_UINT32;\n";
    // Declarations of local variables are gathered apart and placed inside main, as they would be
    // in a macro's function.
    std::wstring locals;
    for (const Decl& d : kDecls) {
        Variable v;
        Apply(v, d);
        // The size define has to come before the declaration that uses it as array length. It goes
        // to the globals for locals too, so it is known before main starts.
        globals += v.GetSizeDefine();
        (v.IsLocal() ? locals : globals) += v.GetCDeclaration();
    }
    // With -Wall and -Werror an unused local is an error, so each one is mentioned once. A define
    // is only checked where it is expanded, which is why the constants appear in the return
    // expression.
    std::wstring uses = L"int main(void) {\n" + locals +
                        L"  (void)QVL_MAIN_S; (void)QVL_CALC_GRID; (void)QVL_MAIN_F;\n"
                        L"  return QVV_MAX + QVL_MAIN_LIMIT + QVV_K + sizeof(QVV_NAME) + sizeof(QVV_GREETING);\n}\n";
    qvtest::TempDir dir;
    const auto source = dir / "decl.c";
    {
        // The stream lives in its own block, so the file is flushed and closed before the compiler
        // reads it.
        std::ofstream out(source);
        out << plat::ToUtf8(globals + uses);
    }
    std::string output;
    // -c stops after compiling, so nothing is linked. The paths are quoted in case the temporary
    // directory contains blanks.
    const int rc = qvtest::RunCommand("avr-gcc -mmcu=atmega328p -std=gnu99 -Wall -Werror -c -o '" +
                                          (dir / "decl.o").string() + "' '" + source.string() + "'",
                                      &output);
    EXPECT_EQ(rc, 0) << output << plat::ToUtf8(globals + uses);
}

}  // namespace
