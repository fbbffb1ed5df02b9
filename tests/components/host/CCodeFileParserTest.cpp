// The host's reading of component code files: fixed blocks, the macro sections, declaration
// lines and code blocks, with line ends, doubled tags and names that prefix others.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "components/host/CCodeFileParser.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// The order of this text matters. DefinesCode comes twice, so taking the first pair would give
// OLD. The tags after SendTextNow hold wrong(); which would show up if Send's declaration were
// matched by its beginning alone. Init has both tags on one line. Broken stays last, because the
// test also looks at the final line of the file.
const char* const kCodeFile = R"(// Test component code
[MacroNames]
Count=4
1=Send
2=SendText
3=Init
4=Broken

[MacroIsPrivate]
1=0
2=0
3=1
4=0

[MacroReturns]
1=void
2=BYTE
3=void
4=void

[MacroParameters_Send]
Count=2
1=Data
2=Len

[MacroParamTypes_Send]
1=BYTE
2=INT

[MacroParameters_SendText]
Count=1
1=Text[20]

[MacroParamTypes_SendText]
1=STRING

/*DefinesCode_Start*/
#define OLD 1
/*DefinesCode_End*/
/*DefinesCode_Start*/
#define A 1
#define B 2
/*DefinesCode_End*/

/*InitialisationCode_Start*/
/*InitialisationCode_End*/

void SendTextNow(void)
/*Macro_Send_Start*/
wrong();
/*Macro_Send_End*/
void Send(BYTE Data, INT Len)
{
/*Macro_Send_Start*/
	put(Data);
	put(Len);
/*Macro_Send_End*/
}
BYTE SendText (char* t)
{
/*Macro_SendText_Start*/
	return 0;
/*Macro_SendText_End*/
}
void Init() { /*Macro_Init_Start*/ /*Macro_Init_End*/ }
void Broken(void)
/*Macro_Broken_Start*/
	lost();
)";

// Expects bare line feeds: a CR goes in front of each LF whatever stands before it, so "a\nb"
// becomes "a\r\nb", but text that already has CR LF would end up with CR CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class HostCodeFileTest : public ::testing::Test {
protected:
    // The hook answers IDOK in place of a dialog, so a parse that reports an error carries on
    // without a user. The text goes into messages, where a test can compare both the number of
    // reports and their wording.
    void SetUp() override {
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT helpId) {
            messages.push_back(text);
            EXPECT_EQ(helpId, 0u);
            return IDOK;
        });
    }
    // The hook's lambda holds this fixture's address, so it has to go before the fixture is
    // destroyed; a later message would otherwise write into a dead object.
    void TearDown() override { SetMessageBoxHook(nullptr); }

    // Calls without a name write to the same path, so the rows of a loop replace one another's
    // file, and a parser has to be built after the call whose text it should read.
    std::wstring Write(const std::string& text, const std::string& name = "QV5_AVR_Test.c") {
        qvtest::WriteAll(dir / name, text);
        return plat::FromPath(dir / name);
    }

    qvtest::TempDir dir;
    std::vector<std::wstring> messages;
};

std::vector<std::string> Lines(const Function* f) {
    return f->GetCodeLines();
}

}  // namespace

TEST_F(HostCodeFileTest, ReadsSectionsAndMacrosWithEitherLineEnd) {
    // Both passes expect the same values, so a CR left at the end of a line would make the second
    // pass fail.
    for (const std::string& text : {std::string(kCodeFile), WithCrLf(kCodeFile)}) {
        messages.clear();
        CCodeFileParser parser(Write(text));

        // Fixed blocks: the last start and end tags; an absent block has no record.
        const std::vector<Function*> sections = parser.GetSections();
        // A wrong size has to end the test here, since the checks below index the vector.
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections[0]->GetId(), 1000);
        EXPECT_EQ(sections[0]->GetName(), L"[Defines]");
        EXPECT_EQ(Lines(sections[0]), (std::vector<std::string>{"#define A 1", "#define B 2"}));
        EXPECT_TRUE(sections[0]->IsFromCodeFile());
        EXPECT_TRUE(sections[0]->IsPrivate());
        EXPECT_FALSE(sections[0]->IsCustomised());
        EXPECT_EQ(sections[1]->GetName(), L"[Initialization]");
        EXPECT_EQ(sections[1]->GetCodeLineCount(), 0);  // adjacent tags

        const std::vector<Function*> macros = parser.GetMacros();
        ASSERT_EQ(macros.size(), 4u);
        // Ids are the one-based numbers of the [MacroNames] entries while the vector counts from
        // 0: Init is entry 3 and stands at macros[2].
        for (int k = 0; k < 4; ++k) EXPECT_EQ(macros[static_cast<size_t>(k)]->GetId(), k + 1);
        const Function* send = macros[0];
        EXPECT_EQ(send->GetName(), L"Send");
        EXPECT_EQ(send->GetParamCount(), 2);
        EXPECT_EQ(send->GetParameterName(1), L"Len");
        EXPECT_EQ(send->GetParameterType(0), L"BYTE");
        // "SendTextNow" holds the name but is not its declaration: the tags after the real one count.
        EXPECT_EQ(Lines(send), (std::vector<std::string>{"\tput(Data);", "\tput(Len);"}));
        // The prototype is no copy of the declaration line: it has a blank before the bracket,
        // where the file has void Send(BYTE Data, INT Len).
        EXPECT_EQ(send->BuildPrototype(), L"void Send (BYTE Data, INT Len)");

        const Function* sendText = macros[1];
        EXPECT_EQ(sendText->GetReturnType(), L"BYTE");
        EXPECT_EQ(sendText->GetParameterName(0), L"Text[20]");
        // This declaration has a blank before its bracket and a parameter, char* t, unlike the
        // STRING Text[20] of the sections; its tags are found all the same.
        EXPECT_EQ(Lines(sendText), std::vector<std::string>{"\treturn 0;"});

        const Function* init = macros[2];
        EXPECT_TRUE(init->IsPrivate());
        EXPECT_EQ(init->GetStartLine(), init->GetEndLine());
        EXPECT_NE(init->GetStartLine(), 0);
        EXPECT_EQ(init->GetCodeLineCount(), 0);

        // A missing end tag: the message, the start line kept, no code.
        const Function* broken = macros[3];
        EXPECT_NE(broken->GetStartLine(), 0);
        EXPECT_EQ(broken->GetEndLine(), 0);
        EXPECT_EQ(broken->GetCodeLineCount(), 0);
        // Comparing the whole vector also shows that the doubled, empty and one-line blocks raised
        // no message.
        EXPECT_EQ(messages, std::vector<std::wstring>{L"Component C code tag error: Broken"});
        EXPECT_EQ(parser.GetLines().back(), "\tlost();");
    }
}

TEST_F(HostCodeFileTest, LinesAndValuesAsTheyStand) {
    struct Case {
        const char* name;
        std::string text;
        // An ASSERT that fails inside a check leaves that lambda and not the test, so the rows
        // after it still run.
        std::function<void(const CCodeFileParser&)> check;
    };
    const Case cases[] = {
        {"a stray CR cuts the line at the last one; an unterminated last line counts", "one\r\ntwo\rcut\nthree",
         [](const CCodeFileParser& p) {
             EXPECT_EQ(p.GetLines(), (std::vector<std::string>{"one", "two", "three"}));
         }},
        {"a count with blanks after the sign is read; a name keeps its trailing blank",
         "[MacroNames]\nCount=  2\n1=Go \n2=Stop\nvoid Go (x)\n/*Macro_Go _Start*/\n/*Macro_Go _End*/\n"
         "void Stop()\n/*Macro_Stop_Start*/\ns();\n/*Macro_Stop_End*/\n",
         [](const CCodeFileParser& p) {
             ASSERT_EQ(p.GetMacros().size(), 2u);
             EXPECT_EQ(p.GetMacros()[0]->GetName(), L"Go ");
             EXPECT_NE(p.GetMacros()[0]->GetStartLine(), 0);  // "Go " followed by a blank on its line
             EXPECT_EQ(p.GetMacros()[1]->GetCodeLines(), std::vector<std::string>{"s();"});
         }},
        {"an empty return type matches every declaration line",
         "[MacroNames]\nCount=1\n1=Run\n[MacroReturns]\n1=\nRun(a)\n/*Macro_Run_Start*/\nr();\n/*Macro_Run_End*/\n",
         [](const CCodeFileParser& p) {
             ASSERT_EQ(p.GetMacros().size(), 1u);
             EXPECT_EQ(p.GetMacros()[0]->GetReturnType(), L"");
             EXPECT_EQ(p.GetMacros()[0]->GetCodeLines(), std::vector<std::string>{"r();"});
         }},
        {"names holding \"Count\" or \"1\" still find their own sections",
         "[MacroNames]\nCount=2\n1=CountUp\n2=Motor1\n[MacroParameters_CountUp]\nCount=1\n1=Step\n"
         "[MacroParamTypes_CountUp]\n1=INT\n[MacroParameters_Motor1]\nCount=1\n1=Speed\n"
         "[MacroParamTypes_Motor1]\n1=BYTE\n",
         [](const CCodeFileParser& p) {
             // A plain search for Count could stop at 1=CountUp or at the heading
             // [MacroParameters_CountUp]. Finding one parameter, Step, shows that the Count=1 line
             // under the right heading was used.
             ASSERT_EQ(p.GetMacros().size(), 2u);
             EXPECT_EQ(p.GetMacros()[0]->GetParamCount(), 1);
             EXPECT_EQ(p.GetMacros()[0]->GetParameterName(0), L"Step");
             EXPECT_EQ(p.GetMacros()[1]->GetParameterType(0), L"BYTE");
         }},
        {"no [MacroNames]: no macros", "void Send(void)\n/*Macro_Send_Start*/\n/*Macro_Send_End*/\n",
         [](const CCodeFileParser& p) {
             EXPECT_EQ(p.GetMacroCount(), 0);
             EXPECT_TRUE(p.GetMacros().empty());
         }},
        {"a block whose end comes before its start is absent", "/*InterruptCode_End*/\nx\n/*InterruptCode_Start*/\n",
         [](const CCodeFileParser& p) { EXPECT_TRUE(p.GetSections().empty()); }},
        {"runs that would reach past the last line are absent",
         "[MacroNames]\nCount=2000000000\n1=A\n[MacroParameters_A]\nCount=5\n1=x\n",
         [](const CCodeFileParser& p) { EXPECT_TRUE(p.GetMacros().empty()); }},
        {"a negative count reads as none", "[MacroNames]\nCount=-3\n1=A\n",
         [](const CCodeFileParser& p) {
             // The -3 is not handed on: the count is 0, as for a file without [MacroNames], even
             // though an entry 1=A follows.
             EXPECT_EQ(p.GetMacroCount(), 0);
             EXPECT_TRUE(p.GetMacros().empty());
         }},
        {"a macro without a declaration line keeps no lines and raises nothing",
         "[MacroNames]\nCount=1\n1=Ghost\n/*Macro_Ghost_Start*/\nx\n/*Macro_Ghost_End*/\n",
         [](const CCodeFileParser& p) {
             ASSERT_EQ(p.GetMacros().size(), 1u);
             // Tags alone are not enough: with no line declaring Ghost the start line stays 0.
             // This differs from Broken in the test above, whose declaration was found and whose
             // missing end tag raised a message.
             EXPECT_EQ(p.GetMacros()[0]->GetStartLine(), 0);
             EXPECT_EQ(p.GetMacros()[0]->GetCodeLineCount(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        CCodeFileParser parser(Write(c.text));
        c.check(parser);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(HostCodeFileTest, DoubledNameSectionsRepeatTheMacros) {
    CCodeFileParser parser(Write("[MacroNames]\nCount=1\n1=A\n[MacroNames]\nCount=1\n1=B\n"));
    ASSERT_EQ(parser.GetMacros().size(), 2u);
    EXPECT_EQ(parser.GetMacros()[0]->GetName(), L"A");
    EXPECT_EQ(parser.GetMacros()[1]->GetName(), L"B");
    // B has id 1 and not 2, because numbering starts again with the second section. Ids can
    // therefore repeat, and the position in the vector is what tells such macros apart.
    EXPECT_EQ(parser.GetMacros()[1]->GetId(), 1);
}

TEST_F(HostCodeFileTest, MissingFileAndUtf8File) {
    CCodeFileParser missing((dir / "none.c").wstring());
    // A path that cannot be read as a file gives a parser without lines or sections and no
    // exception; the folder below is treated the same way.
    EXPECT_TRUE(missing.GetLines().empty());
    EXPECT_TRUE(missing.GetSections().empty());
    CCodeFileParser folder(plat::FromPath(dir.path()));
    EXPECT_TRUE(folder.GetLines().empty());

    // Read as the control reads it: a UTF-8 file gives the same text as its Windows-1252 form.
    CCodeFileParser utf8(Write("[MacroNames]\nCount=1\n1=Temp\xC2\xB0\n", "u.c"));
    ASSERT_EQ(utf8.GetMacros().size(), 1u);
    EXPECT_EQ(utf8.GetMacros()[0]->GetName(), L"Temp\u00B0");
    // B0 alone is a UTF-8 continuation byte without a lead byte, so this text is not valid UTF-8.
    // In Windows-1252 the byte is the degree sign, which UTF-8 writes as C2 B0.
    CCodeFileParser cp1252(Write("[MacroNames]\nCount=1\n1=Temp\xB0\n", "w.c"));
    EXPECT_EQ(cp1252.GetMacros()[0]->GetName(), L"Temp\u00B0");
}
