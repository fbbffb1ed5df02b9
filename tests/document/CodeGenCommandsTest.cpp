// The build commands of the document: output names, tool placeholders, the compile and check
// commands as the frame sees them, and the views of the generated files.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "document/CodeGenFrame.h"
#include "model/CodeBuffer.h"
#include "model/FlowchartBuilder.h"
#include "model/VarManager.h"
#include "platform/file/File.h"
#include "support/AppProfile.h"
#include "support/CDualFile.h"
#include "targets/BVPICDevice.h"

namespace {

namespace fs = std::filesystem;
using qvdoc::W;

using CommandFrame = qvdoc::CodeGenFrame;

// The tests run the document's build and view commands against a frame that records each request
// instead of acting on it. A test saves a project under the test folder, calls a command, and then
// reads the recorded builds, viewed texts, alerts or explorer calls. Message boxes are answered
// from messages.answers, and their numbers can be looked up afterwards with Saw. The records pile
// up over a test, so one that runs several commands clears those it counts.
class CommandsTest : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        doc->SetRoles(commands.Roles());
    }
    void SaveAs(const fs::path& path) {
        // The parent folder may not exist yet, as the tests save into subfolders of their own, so
        // it is made before the save.
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(doc->OnSaveDocument(W(path))) << plat::ToUtf8(doc->GetFileIO().GetLastError());
    }
    CommandFrame commands;
};

TEST_F(CommandsTest, OutputNamesComeFromTheFileNameOnly) {
    struct Case {
        std::wstring project, cFile, base;
    } cases[] = {
        {L"/p/prog.qvf", L"/p/prog.c", L"prog"},
        {L"/p/prog", L"/p/prog.c", L"prog"},
        {L"/p/v1.2/prog", L"/p/v1.2/prog.c", L"prog"},  // a dot of a folder is no extension
        {L"/p/v1.2/my.prog.qvf", L"/p/v1.2/my.prog.c", L"my.prog"},
        {L"C:\\work\\a.b\\prog", L"C:\\work\\a.b\\prog.c", L"prog"},
    };
    // Only a dot after the last separator starts an extension, and only the last such dot:
    // "my.prog.qvf" keeps "my.prog". The backslash counts as a separator too, so "a.b" in the last
    // case is a folder.
    for (const Case& c : cases) {
        doc->SetPathName(c.project);
        EXPECT_EQ(ProgramGenerator::CFilePath(doc->GetPathName()), c.cFile) << plat::ToUtf8(c.project);
        EXPECT_EQ(doc->GetFileBaseName(false), c.base) << plat::ToUtf8(c.project);
    }
}

TEST_F(CommandsTest, PlaceholdersExpandInOnePassWithTheChipAndTheProject) {
    // A folder whose name holds placeholders of its own: they stay as they are.
    const fs::path folder = dir / "a%dz %f";
    SaveAs(folder / "prog.qvf");
    const std::wstring f = W(folder);
    BVPICDevice& chip = *doc->GetDevice();
    std::array<std::int32_t, BVPICDevice::kMaxConfigWords> values{};
    // Words that are not set stay at -1, which is what %c3 has to show.
    values.fill(-1);
    // The placeholders count the words from one: word 0 is 0xE2 and comes out as 226 for %c1, word
    // 1 is 0xD9 and comes out as 217 for %c2.
    values[0] = 0xE2;
    values[1] = 0xD9;
    chip.SetConfigWords(values, {});
    struct Case {
        std::wstring text;
        bool configuration;
        std::wstring expected;
    } cases[] = {
        {L"%T %t %p", false, L"ATMEGA328P atmega328p ATMEGA328P"},
        {L"[%a][%A]", false, L"[" + chip.GetAltChipName() + L"][" + plat::MakeUpper(chip.GetAltChipName()) + L"]"},
        {L"%y %Y", false, L"ATmega ATMEGA"},
        {L"%c0", false, L"3"},
        {L"%cfg", false, L"0"},
        {L"%cfg", true, L"1"},
        {L"%c1 %c2 %c3", false, L"226 217 -1"},
        {L"%f.hex", false, L"prog.hex"},
        {L"%F", false, L""},  // the short name needs the C file
        {L"%D\\%f.hex", false, f + L"\\prog.hex"},
        {L"\"%d/%f.elf\"", false, L"\"" + f + L"/prog.elf\""},
        {L"-U flash:w:%f.hex:i", false, L"-U flash:w:prog.hex:i"},
        {L"100% %q %", false, L"100% %q %"},
        {L"%%T", false, L"%ATMEGA328P"},
    };
    // Inserted text is not scanned again: %D brings in a folder holding "%f", which a second pass
    // would turn into "prog". A percent sign that starts no known placeholder is kept, so "%%T"
    // keeps its first sign and expands the "%T" after it.
    for (const Case& c : cases)
        EXPECT_EQ(doc->ExpandToolSwitches(c.text, c.configuration), c.expected) << plat::ToUtf8(c.text);
    // The unnamed stream closes at the end of this statement, so the file exists when %F is
    // expanded next.
    std::ofstream(folder / "prog.c") << "";
    EXPECT_EQ(doc->ExpandToolSwitches(L"%F", false), L"prog");
}

TEST_F(CommandsTest, CompileCommandsGenerateThenHandTheWindowAChipStepsAndACopy) {
    SaveAs(dir / "prog.qvf");
    struct Case {
        void (CBrevantoDoc::*command)();
        bool program;
    } cases[] = {{&CBrevantoDoc::OnCompileToHex, false}, {&CBrevantoDoc::OnCompileAndProgram, true}};
    for (const Case& c : cases) {
        // Each pass counts its own builds, while alertsClosed runs on over both passes and ends at
        // 2.
        commands.builds.clear();
        // A listener left on the document's buffer is taken off first.
        plat::MemFile memory;
        // The sink and its memory die at the end of the pass, so the command must have taken the
        // listener off by then. The length of 0 checked below shows that it did so before writing
        // any code.
        CDualFile sink(&memory);
        doc->GetGenerator().GetCodeBuffer().SetListener(&sink);
        (doc.get()->*c.command)();
        ASSERT_EQ(commands.builds.size(), 1u);
        const auto& build = commands.builds[0];
        EXPECT_TRUE(build.compile);
        EXPECT_TRUE(build.link);
        EXPECT_EQ(build.program, c.program);
        EXPECT_FALSE(build.configuration);
        EXPECT_EQ(build.chip, doc->GetDevice());
        // The request carries its own code buffer, whose text must match the one the document
        // keeps.
        EXPECT_EQ(build.code.GetText(), doc->GetGenerator().GetCodeBuffer().GetText());
        EXPECT_TRUE(fs::exists(dir / "prog.c"));
        EXPECT_EQ(memory.GetLength(), 0u);
        EXPECT_GT(doc->GetGenerator().GetTimeStamp(2), 0u);
        ASSERT_TRUE(build.finished);
    }
    EXPECT_EQ(commands.alertsClosed, 2);

    // A failed generation (the save question declined) starts no build.
    commands.builds.clear();
    // An unsaved change makes the generator ask first, and with no answer queued the question
    // counts as declined.
    doc->SetModifiedFlag(true);
    doc->OnCompileToHex();
    EXPECT_TRUE(commands.builds.empty());
}

TEST_F(CommandsTest, AFinishedProgrammingWithTheDebuggerOnSavesTheProject) {
    SaveAs(dir / "prog.qvf");
    // The save needs all three: debugger on, build succeeded, chip programmed. Each of the other
    // rows switches off just one of them.
    struct Case {
        bool icd, success, program, saved;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {true, true, false, false},
        {false, true, true, false},
    };
    for (const Case& c : cases) {
        doc->SetIcdMode(c.icd);
        // The flag is set again in each pass because a save in the pass before has cleared it; a
        // cleared flag is how the save is seen.
        doc->SetModifiedFlag(true);
        doc->OnBuildFinished(c.success, c.program);
        EXPECT_EQ(!doc->IsModified(), c.saved) << c.icd << c.success << c.program;
    }
}

TEST_F(CommandsTest, CheckCodeListsEachFaultyIconOnceWithItsLastError) {
    BVFlowline* main = doc->GetMacro(0);
    doc->GetVarManager().AddVariable(L"x", VAR_BYTE, L"");
    SaveAs(dir / "prog.qvf");
    flowtest::Add(main, flowtest::Calc({L"x = 1"}));
    // An old entry shows that a check without errors still empties the list.
    doc->GetCommandRefList(0)->Set(BVCommandRef{}, L"stale");
    // The set-up may have counted already, so the counter starts from zero for this check.
    commands.invalidated = 0;
    doc->OnCheckCode();
    EXPECT_EQ(doc->GetCommandRefList(0)->GetCount(), 0);
    EXPECT_TRUE(commands.explorerLists.empty());
    EXPECT_EQ(commands.invalidated, 0);
    ASSERT_EQ(commands.alerts.size(), 1u);

    // Two bad lines in one icon and one in another make at least three errors but only two list
    // entries.
    BVCalculationCmd* twice = flowtest::Add(main, flowtest::Calc({L"first_unknown = 1", L"second_unknown = 2"}));
    BVCalculationCmd* once = flowtest::Add(main, flowtest::Calc({L"third_unknown = 3"}));
    SaveAs(dir / "prog.qvf");
    messages.answers = {IDYES, IDYES, IDYES};  // go on although expressions have errors
    doc->OnCheckCode();
    const CodeBuffer& code = doc->GetGenerator().GetCodeBuffer();
    ASSERT_GE(code.GetErrorCount(), 3);
    CommandRefList& list = *doc->GetCommandRefList(0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetRef(0), CodeBuffer::MakeRef(twice));
    // The later error of the same icon replaces the earlier one, so the entry names
    // second_unknown.
    EXPECT_NE(list.GetText(0).find(L"second_unknown"), std::wstring::npos) << plat::ToUtf8(list.GetText(0));
    EXPECT_EQ(list.GetRef(1), CodeBuffer::MakeRef(once));
    EXPECT_EQ(commands.explorerLists.back(), std::make_pair(1, 0));
    EXPECT_GE(commands.invalidated, 1);
}

TEST_F(CommandsTest, ViewersGetTheFileAsOneArgumentOrTheProgramInTheInternalViewer) {
    const fs::path folder = dir / "with blank";
    SaveAs(folder / "my prog.qvf");
    const fs::path record = dir / "viewer-args.txt";
    const fs::path viewer = dir / "viewer.sh";
    {
        // The script writes its arguments one per line to a ".part" file and renames it at the
        // end, so the record appears only when it is complete. The braces close the script before
        // it is started.
        std::ofstream script(viewer);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << ".part'\n"
               << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
    }
    fs::permissions(viewer, fs::perms::owner_all);
    AppProfile::WriteString(L"Compiler", L"Viewer", W(viewer));
    // The quotes group "a b" into one argument and are not passed on; the viewer must get -n and a
    // b separately.
    AppProfile::WriteString(L"Compiler", L"ViewerSwitches", L"-n \"a b\"");
    AppProfile::WriteInt(L"Compiler", L"AllowExtViewer", 1);

    // Neither file is there yet.
    doc->OnViewListing();
    EXPECT_TRUE(messages.Saw(315));
    std::ofstream(folder / "my prog.lst") << "listing";
    doc->OnViewListing();
    // The viewer runs as its own process, so the test polls for the record every 20 ms and gives
    // up after 20 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // If the record never came, the stream yields no lines and the comparison below fails on an
    // empty list.
    std::ifstream in(record);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    EXPECT_EQ(args, (std::vector<std::string>{"-n", "a b", (folder / "my prog.lst").string()}));

    // A viewer that is not there.
    messages.texts.clear();
    AppProfile::WriteString(L"Compiler", L"Viewer", W(dir / "none"));
    doc->OnViewListing();
    EXPECT_TRUE(messages.Saw(314));

    // Without the outside viewer the C program is generated for the internal one only.
    AppProfile::WriteInt(L"Compiler", L"AllowExtViewer", 0);
    // With the flag set, a save question would appear if this path asked one; none may, and the
    // flag must stay.
    doc->SetModifiedFlag(true);
    messages.texts.clear();
    doc->OnViewCFile();
    ASSERT_EQ(commands.viewed.size(), 1u);
    EXPECT_NE(commands.viewed[0].find(L"int main(void)"), std::wstring::npos);
    EXPECT_FALSE(fs::exists(folder / "my prog.c"));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(doc->IsModified());
    // The profile is not part of the document, so the entries are removed here to keep them from
    // later tests.
    for (const wchar_t* key : {L"Viewer", L"ViewerSwitches", L"AllowExtViewer"})
        AppProfile::DeleteEntry(L"Compiler", key);
}

TEST_F(CommandsTest, TheDocumentMenuIsTheLanguagesMenuWithItsKeys) {
    doc->RebuildMenu();
    ASSERT_EQ(commands.menus.size(), 1u);
    EXPECT_EQ(commands.menus[0], std::make_pair(UINT{428}, UINT{128}));
}

}  // namespace
