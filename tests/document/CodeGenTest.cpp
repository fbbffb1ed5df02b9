// The whole-program C generator on real projects: sections and their order, the file header,
// the type-usage and debugger lines, viewer buffers, and what a failed generation leaves.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "document/CodeGenFrame.h"
#include "model/BVCCodeCmd.h"
#include "model/CodeBuffer.h"
#include "model/FlowchartBuilder.h"
#include "model/VarManager.h"
#include "platform/file/File.h"
#include "support/AppProfile.h"
#include "support/CDualFile.h"

namespace {

namespace fs = std::filesystem;
using qvdoc::W;

using GenFrame = qvdoc::CodeGenFrame;

// The tests build small projects in memory, generate C code from them and compare the text in the
// buffer, the file on disk and the state left in the document. Most go through Generate, which
// saves first so that the generator has nothing to ask, then runs GenerateCCode into the
// document's own buffer. During a run the generator adds the macros' members to the shared
// variable set, feeds the file through the buffer's listener and switches the wait cursor. Hence
// several tests compare the set, the listener and the cursor count with their state before the
// run.
std::string ReadText(const fs::path& path) {
    // Binary mode keeps line ends as they are, since the bytes are compared one for one with the
    // buffer's text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    // Each character is cut to one byte, which is right only for text that fits in one, such as
    // the plain ASCII of these programs.
    for (wchar_t c : text) out += static_cast<char>(c);
    return out;
}

// The names of the set's members in order (what a generation must leave as it found it).
std::vector<std::wstring> Members(VarManager& set) {
    std::vector<std::wstring> names;
    // The reference count is part of each entry, as in "name#1", so a reference left behind shows
    // up even when the names are the same.
    for (size_t i = 0; i < set.GetCount(); ++i)
        names.push_back(set.GetAt(i)->GetQualifiedName(true) + L"#" + std::to_wstring(set.GetAt(i)->GetRefCount()));
    return names;
}

// Positions of the pieces in the text, in the order given; fails at the first one missing or
// out of order.
void ExpectInOrder(const std::wstring& text, const std::vector<std::wstring>& pieces) {
    size_t at = 0;
    for (const std::wstring& piece : pieces) {
        // The search starts behind the piece before, so a piece listed twice must occur twice:
        // "QVM_Add(" has to be found once as the function and again as the call in main.
        const size_t found = text.find(piece, at);
        // A failed ASSERT returns from this helper only, so the caller's later checks still run.
        ASSERT_NE(found, std::wstring::npos) << "missing or out of order: " << plat::ToUtf8(piece) << "\n"
                                             << plat::ToUtf8(text);
        at = found + piece.size();
    }
}

class CodeGenTest : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        doc->SetRoles(gen.Roles());
        project = dir / "prog.qvf";
        // The document owns the macro; this is a plain pointer into it, taken once and not renewed
        // after OnNewDocument.
        main = doc->GetMacro(0);
    }
    void Save() { ASSERT_TRUE(doc->OnSaveDocument(W(project))) << plat::ToUtf8(doc->GetFileIO().GetLastError()); }
    // Saves, generates into the document's buffer and answers its text.
    std::wstring Generate() {
        Save();
        // The first argument, false, asks for no report, so neither an alert nor an error list
        // goes to the frame.
        EXPECT_TRUE(doc->GenerateCCode(false, true, &doc->GetGenerator().GetCodeBuffer()));
        return doc->GetGenerator().GetCodeBuffer().GetText();
    }
    qvfix::TestMacro* AddMacro(const std::wstring& name) {
        auto macro = std::make_unique<qvfix::TestMacro>(name);
        // The pointer is taken before the move because the unique_ptr is empty afterwards; the
        // document then owns the macro.
        auto* raw = macro.get();
        doc->AppendMacro(std::move(macro));
        return raw;
    }

    GenFrame gen;
    fs::path project;
    BVFlowline* main = nullptr;
};

TEST_F(CodeGenTest, AProjectBecomesOneProgramInTheFileAndTheBufferAlike) {
    VarManager& g = doc->GetVarManager();
    g.AddVariable(L"count", VAR_BYTE, L"");
    // The line break becomes a second comment line, so the text must read "//Counts" and then
    // "//on port B" above main.
    main->SetDescription(L"Counts\r\non port B");
    flowtest::Add(main, flowtest::Calc({L"count = count + 1"}));
    flowtest::Add(main, flowtest::Output(1, L"count"));
    qvfix::TestMacro* add = AddMacro(L"Add");
    add->AddParam(L"a", VAR_BYTE);
    add->AddLocal(L"t", VAR_INT);
    add->SetReturnType(VAR_BYTE);
    // A leading dot marks a name of the macro itself: .t is its local, .a its parameter and
    // .Return its result.
    flowtest::Add(static_cast<BVFlowline*>(add), flowtest::Calc({L".t = .a * 2", L".Return = .t"}));
    flowtest::Add(main, flowtest::Call(L"Add", {L"count"}, L"count"));
    BVLoopCmd* loop = flowtest::Add(main, flowtest::CountLoop(main, 3));
    Save();
    // The snapshot is taken after a save, so it shows the set just as a generation finds it.
    const std::vector<std::wstring> before = Members(g);

    const std::wstring text = Generate();
    const std::wstring internals = plat::ProgramFolder() + L"/QVD/internals.c";
    // The pieces follow the program from top to bottom: file header, defines, the included
    // internals, prototypes, the loop counter, function bodies, main and the interrupt section.
    // The macro Add comes up three times, as prototype, as body and as the call in main.
    ExpectInOrder(text, {L"//" + std::wstring(84, L'*') + L"\n//**  \n//**  File name:     " + W(dir / "prog.c"),
                         L"\n//" + std::wstring(84, L'*') + L"\n\n\n#define KT_AVR\n\n#define KT_USES_UINT8 1\n",
                         L"#define QV_CHIP_ATMEGA328P", L"#define F_CPU 20000000UL",
                         L"//[401]\n#include \"" + internals + L"\"\n\n", L"[151]\n", L"QVM_Add(KT_UINT8 ", L";\n\n\n",
                         L"[153]\n", L"QVLV_LOOP1;\n", L"[152]\n", L"QVM_Add(", L"{\n", L"//Counts\n//on port B\n\n",
                         L"int main(void)\n{\n", L"QVM_Add(", L"\tcli();",
                         L"//Interrupt service routines\n//End of interrupt service routines\n\n\n"});
    EXPECT_EQ(text.find(L"[402]"), std::wstring::npos);  // the main macro has no members of its own
    // Counter number 1 is what gives the variable its name, QVLV_LOOP1, in the text above.
    EXPECT_EQ(loop->GetCounterNumber(), 1);
    EXPECT_EQ(doc->GetGenerator().GetCodeBuffer().GetErrorCount(), 0);
    // The file holds what the buffer holds; the buffer no longer listens to it.
    EXPECT_EQ(ReadText(dir / "prog.c"), Narrow(text));
    EXPECT_EQ(doc->GetGenerator().GetCodeBuffer().GetListener(), nullptr);
    // The line map leads from a line of the program back to its icon.
    int index = -1;
    // FindSpan reports through index whether it found the icon; it starts at -1, so a value of 0
    // or more means a span exists.
    const CodeSpan span = doc->GetGenerator().GetCodeBuffer().FindSpan(CodeBuffer::MakeRef(loop), 0, index);
    ASSERT_GE(index, 0);
    EXPECT_EQ(doc->GetGenerator().GetCodeBuffer().FindSpanAt(span.startLine).command, CodeBuffer::MakeRef(loop));
    // The macros' members were only borrowed; the cursor is back.
    EXPECT_EQ(Members(g), before);
    // The frame adds one when the wait cursor goes on and takes one off when it goes, so 0 means
    // that every call was paired.
    EXPECT_EQ(gen.cursor, 0);
    EXPECT_GT(doc->GetGenerator().GetTimeStamp(2), 0u);
}

TEST_F(CodeGenTest, TheMainMacrosMembersAreDeclaredUnderTheirHeading) {
    auto* m = static_cast<qvfix::TestMacro*>(nullptr);
    (void)m;
    main->SetLocalCount(1);
    // The name has to be qualified with the macro's name, as the generator knows a local by both;
    // the declaration then carries MAIN.
    main->GetLocal(0)->SetName(QualifyVarName(L"n", main->GetName()));
    main->GetLocal(0)->SetType(VAR_INT);
    const std::wstring text = Generate();
    ExpectInOrder(text, {L"int main(void)\n{\n", L"\t//[402]\n\t", L"MAIN", L";\n"});
    // A local of main counts as use of its type too: no global here is an int, yet SINT16 must be
    // 1.
    EXPECT_NE(text.find(L"#define KT_USES_SINT16 1\n"), std::wstring::npos);
}

TEST_F(CodeGenTest, OnlyTheMainMacroLeavesThePrototypeAndFunctionHeadingsEmpty) {
    const std::wstring text = Generate();
    // The main macro needs no prototype and is not listed as a function, so each heading is
    // followed by blank lines only.
    EXPECT_NE(text.find(L"[151]\n\n\n[153]\n"), std::wstring::npos) << plat::ToUtf8(text);
    EXPECT_NE(text.find(L"[152]\n\nint main(void)"), std::wstring::npos) << plat::ToUtf8(text);
}

TEST_F(CodeGenTest, TypeUsageLinesTellPlainAndArrayUseOfEveryType) {
    // The number in each line adds 1 for plain use and 2 for use as an array. With buf[4] and b
    // both bytes, UINT8 is 3; with v[2] alone, SINT32 is 2; a type not used at all is 0.
    struct Case {
        const char* what;
        std::function<void(CBrevantoDoc&)> setup;
        std::vector<std::wstring> lines;
    } cases[] = {
        // The chip's port registers are byte members of the set.
        {"no variables of the program",
         [](CBrevantoDoc& d) { d.GetVarManager().RemoveAll(); },
         {L"#define KT_USES_UINT8 1\n#define KT_USES_SINT16 0\n#define KT_USES_CHAR 0\n#define KT_USES_FLOAT 0\n"
          L"#define KT_USES_SINT32 0\n#define KT_USES_BOOL 0\n#define KT_USES_UINT16 0\n#define KT_USES_UINT32 0\n"}},
        {"a byte array and a byte",
         [](CBrevantoDoc& d) {
             d.GetVarManager().AddVariable(L"buf[4]", VAR_BYTE, L"");
             d.GetVarManager().AddVariable(L"b", VAR_BYTE, L"");
         },
         {L"#define KT_USES_UINT8 3\n"}},
        {"only an array",
         [](CBrevantoDoc& d) { d.GetVarManager().AddVariable(L"v[2]", VAR_LONG, L""); },
         {L"#define KT_USES_SINT32 2\n"}},
        {"a macro's local of a type no global has, and a macro returning nothing",
         [](CBrevantoDoc& d) {
             // No global is a float here, so the 1 must come from the macro's local. The macro
             // returns nothing, and that must not count as use of UINT32.
             auto m = std::make_unique<qvfix::TestMacro>(L"Sub");
             m->AddLocal(L"f", VAR_FLOAT);
             d.AppendMacro(std::move(m));
         },
         {L"#define KT_USES_FLOAT 1\n", L"#define KT_USES_UINT32 0\n"}},
        {"a member of every type, the last type also as an array",
         [](CBrevantoDoc& d) {
             VarManager& g = d.GetVarManager();
             // The string s[5] counts as an array of characters and gives CHAR 2. u and us[3]
             // share a type and give UINT32 3. No byte is added, so UINT8 stays at the 1 that the
             // port registers cause.
             const std::pair<const wchar_t*, int> members[] = {
                 {L"i", VAR_INT},  {L"s[5]", VAR_STRING}, {L"f", VAR_FLOAT},  {L"l", VAR_LONG},
                 {L"b", VAR_BOOL}, {L"w", VAR_UINT16},    {L"u", VAR_UINT32}, {L"us[3]", VAR_UINT32},
             };
             for (const auto& [name, type] : members) g.AddVariable(name, type, L"");
         },
         {L"#define KT_USES_UINT8 1\n#define KT_USES_SINT16 1\n#define KT_USES_CHAR 2\n#define KT_USES_FLOAT 1\n"
          L"#define KT_USES_SINT32 1\n#define KT_USES_BOOL 1\n#define KT_USES_UINT16 1\n#define KT_USES_UINT32 3\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new document, otherwise the variables and macros of the cases
        // before would add to its lines.
        doc->OnNewDocument();
        doc->SetRoles(gen.Roles());
        c.setup(*doc);
        const std::wstring text = Generate();
        // Only the lines that matter for the case are looked up, so the other types may have any
        // value.
        for (const std::wstring& line : c.lines) EXPECT_NE(text.find(line), std::wstring::npos) << plat::ToUtf8(text);
    }
}

TEST_F(CodeGenTest, TheDebuggerBlockAndMarkersOnlyWithInCircuitDebugging) {
    CBrevantoDoc::IcdSettings icd;
    // Three breakpoints give three entries of -1 in brk_pnt, and a stack size of 2 gives two zeros
    // in icd_stack.
    icd.breakpoints = 3;
    icd.stackSize = 2;
    // The order is clock port, clock pin, data port, data pin: 2 and 5 for the clock, 3 and 4 for
    // the data. The generated lines put both ports before both pins.
    icd.pins = {2, 5, 3, 4};
    doc->SetIcdSettings(icd);
    // The eight bytes become ICD_ID0 to ICD_ID7 in order, each as two lower-case digits: 0x0A is
    // written 0x0a and 0x00 keeps both zeros.
    doc->SetProgramId({0x0A, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9a});
    flowtest::Add(main, flowtest::Calc({L"x = 1"}));
    doc->GetVarManager().AddVariable(L"x", VAR_BYTE, L"");

    // The settings and the id are already in place here, so this run shows that they alone add
    // nothing while the mode is off.
    std::wstring text = Generate();
    EXPECT_EQ(text.find(L"ICD"), std::wstring::npos);
    EXPECT_EQ(text.find(L"dbg_mode"), std::wstring::npos);
    EXPECT_EQ(text.find(L"QV_MARKER"), std::wstring::npos);

    doc->SetIcdMode(true);
    text = Generate();
    EXPECT_NE(
        text.find(L"//ICD functionality\n#define USE_QUORVANE_ICD\n#define ICD_CLK_PORT 2\n#define ICD_DATA_PORT 3\n"
                  L"#define ICD_CLK_PIN 5\n#define ICD_DATA_PIN 4\n#define ICD_NUM_BPS 3\n"
                  L"signed int brk_pnt[ICD_NUM_BPS] = {-1, -1, -1};\n#define ICD_STACK_SIZE 2\n"
                  L"unsigned char icd_stack[ICD_STACK_SIZE] = {0, 0};\n#define ICD_ID0 0x0a\n#define ICD_ID1 0xff\n"
                  L"#define ICD_ID2 0x00\n#define ICD_ID3 0x12\n#define ICD_ID4 0x34\n#define ICD_ID5 0x56\n"
                  L"#define ICD_ID6 0x78\n#define ICD_ID7 0x9a\n\n"),
        std::wstring::npos)
        << plat::ToUtf8(text);
    // The stop condition has to come before the first icon's marker, and the end signal with its
    // marker -1 after the last icon but ahead of the closing cli.
    ExpectInOrder(
        text, {L"\t//Enable initial stop condition\n\tdbg_mode = 0x08;\n\n", L"\tICD_PUSH(0);\n",
               L"\t//Code to signal end of program to ICD\n\tdbg_mode = 0x08;\n\n\tQV_MARKER(-1);\n\n", L"\tcli();"});
}

TEST_F(CodeGenTest, TheHeaderFramedAndPlain) {
    // The euro sign has no place in the file's narrow text and comes out as a question mark.
    doc->SetProjectTitle(L"Blink \u20ac");
    // The two kinds of line end must give the same result, and the one at the end must not add an
    // empty line.
    doc->SetProjectDescription(L"first line\r\nsecond line\n");
    // The header names the C file, whose path comes from the project's, so the project needs a
    // name first.
    Save();
    AppProfile::WriteString(L"Info", L"Version", L"5.0.1");
    std::wstring framed, plain;
    doc->WriteCFileHeader(framed, true);
    doc->WriteCFileHeader(plain, false);
    AppProfile::DeleteEntry(L"Info", L"Version");
    // Fifteen blanks are the width of "Description:" and the three blanks after it, so the second
    // line stands under the first.
    const std::wstring blanks(15, L' ');
    ExpectInOrder(framed, {L"//" + std::wstring(84, L'*') + L"\n//**  \n",
                           L"//**  File name:     " + W(dir / "prog.c") + L"\n", L"//**  Title:         Blink ?\n",
                           L"//**  Description:   first line\n//**  " + blanks + L"second line\n//**  \n",
                           L"//**  Generated by:  5.0.1\n//**  Date:          ",
                           L"\n//**  \n//**  \n//**     [415]\n//**  \n//**  https://",
                           L"\n//**  \n//" + std::wstring(84, L'*') + L"\n\n\n"});
    EXPECT_TRUE(framed.ends_with(L"\n//**  \n//" + std::wstring(84, L'*') + L"\n\n\n"));
    EXPECT_EQ(framed.find(L"\r"), std::wstring::npos);
    ExpectInOrder(plain, {L"\nFile name:     ", L"\nDescription:   first line\n" + blanks + L"second line\n\n",
                          L"Generated by:  5.0.1\n", L"\n\n   [415]\n\n"});
    EXPECT_EQ(plain.find(L"*"), std::wstring::npos);
    // The plain header still holds a web address with two slashes in it, so only slashes at the
    // start of a line are ruled out.
    EXPECT_EQ(plain.find(L"\n//"), std::wstring::npos);
    EXPECT_TRUE(plain.ends_with(L"\n\n\n")) << plat::ToUtf8(plain);

    doc->SetProjectDescription(L"");
    doc->WriteCFileHeader(plain, false);
    EXPECT_NE(plain.find(L"\nDescription:   \n"), std::wstring::npos);
    // The version entry was deleted above, and the header then shows three question marks in its
    // place.
    EXPECT_NE(plain.find(L"Generated by:  ???\n"), std::wstring::npos);
}

TEST_F(CodeGenTest, AViewerBufferNeverAsksToSaveNorTouchesTheCFile) {
    Save();
    // The old text serves as a mark: if the run wrote to the C file, it would be gone.
    std::ofstream(dir / "prog.c") << "old";
    // The flag would bring up the save question in a run meant for the file; here no message may
    // appear and the flag has to survive.
    doc->SetModifiedFlag(true);
    plat::MemFile memory(1024);
    CDualFile sink(&memory);
    // The sink listens from the start, and it must still be the listener after the run, unlike the
    // file's, which is taken off.
    CodeBuffer viewer(&sink);
    ASSERT_TRUE(doc->GenerateCCode(false, false, &viewer));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(ReadText(dir / "prog.c"), "old");
    EXPECT_NE(viewer.GetText().find(L"int main(void)"), std::wstring::npos);
    EXPECT_EQ(viewer.GetListener(), &sink);
    // The sink saw every character the buffer holds (as UTF-16).
    EXPECT_EQ(memory.GetLength(), viewer.GetText().size() * 2);
}

// A component whose name cannot be formed: the generation breaks off with an exception.
class BrokenComponent : public BVComponent {
public:
    std::wstring FormatName(int) const override {
        // The failure is switched on by the test, so the component can be added and removed
        // without an exception.
        if (broken) throw std::runtime_error("control gone");
        return L"Broken1";
    }
    bool broken = false;
    // The component offers no macros or functions, which leaves its name as the one thing that can
    // break a generation.
    std::unique_ptr<KTE_ComponentMacros> QueryComponentInterface() override { return std::make_unique<NoMacros>(); }
    int GetCustomFunctions(std::vector<Function>&) override { return 0; }

private:
    struct NoMacros : KTE_ComponentMacros {
        std::vector<std::wstring> MacroNames() override { return {}; }
        std::vector<std::wstring> MacroParameters(int) override { return {}; }
        bool MacroIsPrivate(int) override { return false; }
        std::wstring GetClassId() override { return L"{00000000-0000-0000-0000-000000000000}"; }
    };
};

TEST_F(CodeGenTest, EveryFailureLeavesTheVariableSetTheListenerAndTheCursorAsTheyWere) {
    VarManager& g = doc->GetVarManager();
    g.AddVariable(L"count", VAR_BYTE, L"");
    qvfix::TestMacro* sub = AddMacro(L"Sub");
    // A parameter, a local and a result are three kinds of member that a run borrows from a macro,
    // and each has to be gone from the set afterwards.
    sub->AddParam(L"p", VAR_INT);
    sub->AddLocal(L"q", VAR_STRING, 8);
    sub->SetReturnType(VAR_FLOAT);
    CodeBuffer& out = doc->GetGenerator().GetCodeBuffer();
    Save();
    const std::vector<std::wstring> before = Members(g);

    // The save question declined.
    doc->SetModifiedFlag(true);
    // With No as the answer the run ends before any file is made, so prog.c must not exist.
    messages.answers = {IDNO};
    EXPECT_FALSE(doc->GenerateCCode(false, true, &out));
    EXPECT_TRUE(messages.Saw(174));
    EXPECT_EQ(Members(g), before);
    EXPECT_FALSE(fs::exists(dir / "prog.c"));

    // A C file that cannot be created (a folder holds its name).
    Save();
    // A folder under the same name makes creating the file fail, even for a user with full rights.
    fs::create_directory(dir / "prog.c");
    // Saw looks through the collected texts, so those of the case before are dropped first.
    messages.texts.clear();
    EXPECT_FALSE(doc->GenerateCCode(false, true, &out));
    EXPECT_TRUE(messages.Saw(149));
    EXPECT_EQ(Members(g), before);
    EXPECT_EQ(out.GetListener(), nullptr);
    // The folder has to go, or the runs below could not create their file.
    fs::remove(dir / "prog.c");

    // An exception from a component half-way through: the scope is left, the members go,
    // the file is closed and the buffer stops listening to it.
    auto component = std::make_unique<BrokenComponent>();
    // The pointer is kept because the document takes the component over, while the test still has
    // to switch its failure on and off.
    BrokenComponent* broken = component.get();
    Save();
    doc->AddComponent(std::move(component));
    // Adding the component may mark the project as changed. Without this line the run could stop
    // at the save question and never reach the component.
    doc->SetModifiedFlag(false);
    broken->broken = true;
    EXPECT_THROW(doc->GenerateCCode(false, true, &out), std::runtime_error);
    EXPECT_EQ(Members(g), before);
    EXPECT_EQ(out.GetListener(), nullptr);
    // The count is 0 only if the cursor was taken back while the exception passed through.
    EXPECT_EQ(gen.cursor, 0);
    // The failure is switched off before the removal, so that forming the name there could not
    // throw.
    broken->broken = false;
    doc->RemoveAllComponents();
    // The next generation starts clean (a stale scope would keep the old core).
    const std::wstring text = Generate();
    EXPECT_EQ(doc->GetGenerator().GetCodeBuffer().GetErrorCount(), 0);
    // The file is complete again, which it could not be if the broken run still held it open or
    // had left the buffer tied to it.
    EXPECT_EQ(ReadText(dir / "prog.c"), Narrow(text));
    EXPECT_EQ(Members(g), before);
}

TEST_F(CodeGenTest, ASavedProjectIsGeneratedWithoutAQuestionAndANewOneIsSavedWhenAsked) {
    // Never saved: Yes asks for a name (the frame gives none here), so nothing is generated.
    messages.answers = {IDYES};
    // With no buffer given the C code goes to the file only. Here there is none, as the project
    // got no name.
    EXPECT_FALSE(doc->GenerateCCode(false, false, nullptr));
    EXPECT_TRUE(messages.Saw(174));
    // Modified and saved before: Yes saves it under its name, then generates.
    Save();
    doc->SetModifiedFlag(true);
    messages.answers = {IDYES};
    EXPECT_TRUE(doc->GenerateCCode(false, false, nullptr));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(fs::exists(dir / "prog.c"));
    messages.texts.clear();
    // The project was saved by the run before, so this one goes through without a question and
    // leaves messages.texts empty.
    EXPECT_TRUE(doc->GenerateCCode(false, false, nullptr));
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(CodeGenTest, TheReportShowsAnAlertOrListsTheErrorsInTheMessagesWindow) {
    Save();
    ASSERT_TRUE(doc->GenerateCCode(true, false, &doc->GetGenerator().GetCodeBuffer()));
    ASSERT_EQ(gen.alerts.size(), 1u);
    // The alert names the C file, not the project file.
    EXPECT_EQ(gen.alerts[0], L"[150] " + W(dir / "prog.c"));
    EXPECT_TRUE(gen.builds.empty());

    // An expression that cannot be written as C leaves an error: the window lists it.
    flowtest::Add(main, flowtest::Calc({L"undeclared = 1"}));
    messages.answers = {IDYES};  // generate although an expression has an error
    Save();
    // Errors in the code do not make the run fail: it returns true, and the error count tells the
    // difference.
    ASSERT_TRUE(doc->GenerateCCode(true, false, &doc->GetGenerator().GetCodeBuffer()));
    ASSERT_GT(doc->GetGenerator().GetCodeBuffer().GetErrorCount(), 0);
    ASSERT_EQ(gen.builds.size(), 1u);
    const auto& build = gen.builds[0];
    // All four steps are off, so the request only brings the code and its errors to the messages
    // window and nothing is compiled.
    EXPECT_FALSE(build.compile || build.link || build.program || build.configuration);
    EXPECT_EQ(build.chip, doc->GetDevice());
    EXPECT_EQ(build.code.GetText(), doc->GetGenerator().GetCodeBuffer().GetText());
    EXPECT_EQ(build.code.GetErrorCount(), doc->GetGenerator().GetCodeBuffer().GetErrorCount());
    // The window gets a copy with the same text and errors but without a listener, so it has no
    // tie to the C file.
    EXPECT_EQ(build.code.GetListener(), nullptr);
}

// The check before a generation makes each expression's C text; the generation must write
// what the expression's own translation gives, and a text edited since the last one.
TEST_F(CodeGenTest, EveryExpressionIsWrittenAsItsOwnTranslationAndAnEditShowsInTheNext) {
    doc->GetVarManager().AddVariable(L"count", VAR_BYTE, L"");
    doc->GetVarManager().AddVariable(L"total", VAR_LONG, L"");
    BVCalculationCmd* calc = flowtest::Add(main, flowtest::Calc({L"total = total + 7 * count", L"count = count + 1"}));
    // This is a reference to the icon's own list, so the edit made through it below is what the
    // next run reads.
    std::vector<Calculation*>& lines = calc->GetCalculations();
    const std::wstring first = Generate();
    for (const Calculation* line : lines) {
        // The translation is asked for with main as its macro, the one that holds the icon, so
        // that names are resolved as in the run.
        const std::wstring c = line->GetCCode(main);
        ASSERT_FALSE(c.empty());
        EXPECT_NE(first.find(c), std::wstring::npos) << plat::ToUtf8(c);
    }
    const std::wstring before = lines[0]->GetCCode(main);
    lines[0]->SetText(L"total = total - count", L"@exp");
    const std::wstring after = lines[0]->GetCCode(main);
    // If both translations were equal, the two searches below could not tell the new text from the
    // old.
    ASSERT_NE(after, before);
    const std::wstring second = Generate();
    EXPECT_NE(second.find(after), std::wstring::npos) << plat::ToUtf8(second);
    // The old text must be gone altogether; finding it would mean that a translation made before
    // the edit was used again.
    EXPECT_EQ(second.find(before), std::wstring::npos) << plat::ToUtf8(second);
    EXPECT_EQ(doc->GetGenerator().GetCodeBuffer().GetErrorCount(), 0);
}

TEST_F(CodeGenTest, SupplementaryCodeGoesBeforeAndAfterTheMacros) {
    // The first text goes ahead of the functions and the second behind them. The line end "\r\n"
    // in the first is written as a plain "\n".
    doc->SetSupplementaryCode(true, L"#define EXTRA 1\r\nint extra;", L"void helper(void)\n{\n}\n");
    // One macro besides main is needed, so that there is a function body for the two texts to
    // stand around.
    AddMacro(L"Sub");
    const std::wstring text = Generate();
    ExpectInOrder(text, {L"[153]", L"//[399]\n#define EXTRA 1\nint extra;\n\n\n", L"[152]\n", L"QVM_Sub()\n{",
                         L"//[400]\nvoid helper(void)\n{\n}\n\n\n", L"int main(void)"});
}

}  // namespace
