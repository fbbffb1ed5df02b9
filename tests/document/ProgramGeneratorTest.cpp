// The program generator on its own: a project record made here, no document, no frame. The
// host records what the generator asks of it and answers as each case sets it up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/DocumentTexts.h"
#include "document/ProgramGenerator.h"
#include "document/ProjectFixture.h"
#include "document/ProjectRecord.h"
#include "engine/KTE_Core.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CodeBuffer.h"
#include "model/VarManager.h"
#include "platform/file/File.h"
#include "support/CDualFile.h"

namespace fs = std::filesystem;
using namespace qvdoc;

namespace {

// The record seen as the project its icons compile against.
class RecordProject final : public BVProject {
public:
    // Both references are only kept, so the record and the generator must outlive this object.
    RecordProject(ProjectRecord& record, ProgramGenerator& generator) : m_record(record), m_generator(generator) {}
    // The name is compared exactly and the second argument is ignored, so a lookup that differs in
    // case finds nothing.
    BVFlowline* FindMacro(const std::wstring& name, bool) override {
        for (auto& m : m_record.macros)
            if (m->GetName() == name) return m.get();
        return nullptr;
    }
    BVPICDevice* GetDevice() override { return m_record.chip.get(); }
    std::vector<std::wstring>& GetWatchNames() override { return m_record.watchNames; }
    VarManager& GetVarManager() override { return *m_record.globals; }
    int GetMacroCount() const override { return static_cast<int>(m_record.macros.size()); }
    // An index outside the list gives null instead of reading past the vector.
    BVFlowline* GetMacro(int i) override { return i >= 0 && i < GetMacroCount() ? m_record.macros[i].get() : nullptr; }
    BVFlowline* FindMacroOfCommand(const BVCommand*) override { return nullptr; }
    // The code rules come from the generator under test, so the icons compile with the same rules
    // that the generator uses.
    KTE_RuleSet& GetCodeRules() override { return m_generator.GetCodeRules(nullptr); }
    // Makes the record's globals and macros known to the engine core, with the project set on the
    // core before its variables and macros are declared.
    void DeclareProject(KTE_Core& core) override {
        core.SetProject(this);
        core.DeclareVariables(*m_record.globals);
        core.DeclareMacros(this);
    }
    bool ResolveComponentMacroName(const std::wstring&, const std::wstring&, std::wstring&) override { return false; }
    PortState* GetPortState() override { return nullptr; }

private:
    ProjectRecord& m_record;
    ProgramGenerator& m_generator;
};

class RecordingHost final : public ProgramGenerator::Host {
public:
    explicit RecordingHost(RecordProject& project) : m_project(project) {}
    BVProject& Project() override { return m_project; }
    std::wstring ProjectPath() override { return path; }
    bool IsModified() override { return modified; }
    void RegisterMacroVariables() override { asked.push_back(L"members"); }
    bool CheckProgram() override {
        asked.push_back(L"check");
        return checksPass;
    }
    // A refused save returns before the path or the modified flag changes. A successful one moves
    // the project to savedPath and clears the flag, as a save under a new name would.
    bool SaveFirst() override {
        asked.push_back(L"save");
        if (!saves) return false;
        path = savedPath;
        modified = false;
        return true;
    }
    bool IsComponentCalled(BVComponent&) override { return false; }
    void SetupComponentsForTarget() override { asked.push_back(L"target"); }
    void SetWaitCursor(bool on) override { asked.push_back(on ? L"wait" : L"no wait"); }

    std::wstring path;
    bool modified = false;
    bool checksPass = true;
    bool saves = true;
    std::wstring savedPath;
    // Calls are logged in order, so a test can check both what the generator asked and where it
    // stopped.
    std::vector<std::wstring> asked;

private:
    RecordProject& m_project;
};

class ProgramGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        record.title = L"Lamp";
        record.description = L"Blinks\r\nthe lamp";
        record.globals->AddVariable(L"count", 2, L"");
        // Two macros are made, so the generated text can be checked for a macro besides Main.
        for (const wchar_t* name : {L"Main", L"Blink"}) {
            auto macro = std::make_unique<BVFlowline>();
            macro->InitEmpty(name);
            macro->SetDocument(&project);
            record.macros.push_back(std::move(macro));
        }
        host.path = W(dir / "lamp.qvf");
    }
    bool Generate(CodeBuffer& out) { return generator.Generate(Sources(), host, out, written); }
    // The sources refer to the fixture's record instead of holding a copy, so a change made to the
    // record between two runs is seen by the next one.
    ProgramGenerator::Sources Sources() { return {record, nullptr, {}}; }

    qvtest::TempDir dir;
    MessageLog messages;
    ProjectRecord record;
    ProgramGenerator generator;
    // Members are constructed in the order they are declared, so the record and generator exist
    // before project binds to them, and project exists before host does.
    RecordProject project{record, generator};
    RecordingHost host{project};
    std::wstring written;
};

TEST_F(ProgramGeneratorTest, TheRecordBecomesTheCFileBesideTheProject) {
    // This case uses the generator's own buffer, while the others pass a separate one.
    CodeBuffer& out = generator.GetCodeBuffer();
    ASSERT_TRUE(Generate(out)) << messages.texts.size();
    EXPECT_EQ(written, W(dir / "lamp.c"));
    // The check comes before the wait cursor, and the cursor is switched off again as the last
    // step.
    EXPECT_EQ(host.asked, (std::vector<std::wstring>{L"members", L"check", L"wait", L"target", L"no wait"}));
    EXPECT_EQ(out.GetListener(), nullptr);  // the file's listener is gone again
    const std::wstring text = out.GetText();
    for (const wchar_t* piece : {L"Title:         Lamp", L"#define KT_AVR\n", L" QVV_COUNT", L"Blink("}) {
        EXPECT_NE(text.find(piece), std::wstring::npos) << plat::ToUtf8(piece) << "\n" << plat::ToUtf8(text);
    }
    EXPECT_NE(text.find(L"File name:     " + W(dir / "lamp.c")), std::wstring::npos);
    // What the buffer holds is what the file holds.
    const std::vector<unsigned char> bytes = qvtest::ReadAll(dir / "lamp.c");
    // The file's bytes are decoded as UTF-8 and compared with the whole buffer, so a missing or
    // extra byte order mark or line end would show.
    EXPECT_EQ(plat::FromUtf8(std::string(bytes.begin(), bytes.end())), text);
    // The generation's members are gone from the globals again.
    for (size_t i = 0; i < record.globals->GetCount(); ++i) EXPECT_FALSE(record.globals->GetAt(i)->IsLocal());
}

TEST_F(ProgramGeneratorTest, AModifiedProjectIsSavedFirstAndTheCFileFollowsTheSavedPath) {
    host.modified = true;
    host.saves = false;
    CodeBuffer out;
    EXPECT_FALSE(Generate(out));
    EXPECT_FALSE(fs::exists(dir / "lamp.c"));
    // The refused save ends the run before the wait cursor or any file work, so the log stops at
    // the save.
    EXPECT_EQ(host.asked, (std::vector<std::wstring>{L"members", L"check", L"save"}));

    host.asked.clear();
    host.saves = true;
    // The path is cleared so that the C file's name can only come from savedPath. The project
    // still counts as modified, because the refused save did not clear the flag.
    host.path.clear();
    host.savedPath = W(dir / "saved.qvf");
    ASSERT_TRUE(Generate(out));
    EXPECT_EQ(written, W(dir / "saved.c"));
    EXPECT_TRUE(fs::exists(dir / "saved.c"));
    // The save ran outside the generation's scope, which then began anew.
    EXPECT_EQ(host.asked,
              (std::vector<std::wstring>{L"members", L"check", L"save", L"members", L"wait", L"target", L"no wait"}));
}

TEST_F(ProgramGeneratorTest, AViewersBufferGetsTheProgramWithoutQuestionOrFile) {
    host.modified = true;
    plat::MemFile memory(1024);
    CDualFile viewer(&memory);
    CodeBuffer out;
    // A listener that is already set on the buffer makes this a viewer's run: the text goes to
    // that listener and no C file is written.
    out.SetListener(&viewer);
    ASSERT_TRUE(Generate(out));
    // In place of a file path, the caller gets a fixed document text.
    EXPECT_EQ(written, DocText(362));
    EXPECT_EQ(out.GetListener(), &viewer);
    EXPECT_NE(out.GetText().find(L"Title:         Lamp"), std::wstring::npos);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // The project is marked modified, yet no save is asked for, since nothing is written beside
    // it.
    EXPECT_EQ(std::count(host.asked.begin(), host.asked.end(), L"save"), 0);
}

TEST_F(ProgramGeneratorTest, AFailedCheckOrANameThatIsNoIdentifierStopsBeforeAnyFile) {
    host.checksPass = false;
    CodeBuffer out;
    EXPECT_FALSE(Generate(out));
    // The macros' variables are registered before the check runs, and a failed check ends the run
    // with no save and no wait cursor.
    EXPECT_EQ(host.asked, (std::vector<std::wstring>{L"members", L"check"}));

    host.checksPass = true;
    host.asked.clear();
    // The space makes the name unusable as a C identifier.
    record.globals->AddVariable(L"bad name", 2, L"");
    EXPECT_FALSE(Generate(out));
    // The name is tested before the first request to the host, so not even the macros' variables
    // are registered.
    EXPECT_TRUE(host.asked.empty());
    // The single message belongs to the bad name; the failed check earlier in this test added none
    // of its own.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(L"No C code is written."), std::wstring::npos);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ProgramGeneratorPaths, TheCFileReplacesOnlyTheFilesOwnExtension) {
    const struct {
        const wchar_t* project;
        const wchar_t* cFile;
    } cases[] = {
        {L"/home/me/lamp.qvf", L"/home/me/lamp.c"},
        {L"/home/me.v2/lamp", L"/home/me.v2/lamp.c"},
        {L"C:\\a.b\\lamp.qvf", L"C:\\a.b\\lamp.c"},
        {L"", L".c"},
    };
    // In /home/me.v2/lamp the only dot belongs to the folder, so .c is appended instead of cutting
    // the path at me. An empty path gives just .c.
    for (const auto& c : cases) EXPECT_EQ(ProgramGenerator::CFilePath(c.project), c.cFile);
}

}  // namespace
