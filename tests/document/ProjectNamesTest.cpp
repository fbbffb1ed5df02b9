// Names a project takes from a file stand in its C as they are: a name that is no identifier
// (one that would carry C of its own into the program, or a comment end, a quote, a line
// break) is refused when the file is opened or a macro imported, and the C writer refuses it
// too, writing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "components/host/BVComponent.h"
#include "document/CodeGenFrame.h"
#include "document/ProjectFixture.h"
#include "document/ProjectNames.h"
#include "model/BVFlowline.h"
#include "model/CNames.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;
using qvdoc::W;

// The injection of the report: an interrupt handler that writes 0xAA to PORTB.
const wchar_t* const kInjection = L"X; ISR(_VECTOR(5)) { PORTB = 0XAA; } KT_UINT8 Y";

const std::wstring kBadNames[] = {
    kInjection,
    L"a*/b",
    L"a/*b",
    L"a\"b",
    L"a'b",
    L"a\rb",
    L"a\nb",
    L"a\u2028b",
    L"a\x01"
    L"b",
    L"a\x7F"
    L"b",
    L"a b",
    L"1abc",
    L"caf\u00E9",
    std::wstring(33, L'a'),
};

struct Place {
    const char* what;
    // Gives the project the name in this place.
    std::function<void(CBrevantoDoc&, const std::wstring&)> put;
};

BVFlowline* AddMacro(CBrevantoDoc& doc, const std::wstring& name) {
    auto macro = std::make_unique<BVFlowline>();
    macro->InitEmpty(name);
    return doc.AppendMacro(std::move(macro));
}

const Place kPlaces[] = {
    {"global variable",
     [](CBrevantoDoc& d, const std::wstring& n) { d.GetVarManager().AddVariable(n, VAR_BYTE, L""); }},
    {"macro", [](CBrevantoDoc& d, const std::wstring& n) { AddMacro(d, n); }},
    {"parameter",
     [](CBrevantoDoc& d, const std::wstring& n) {
         BVFlowline* m = AddMacro(d, L"Helper");
         m->SetParamCount(1);
         m->GetParam(0)->SetName(n);
         m->GetParam(0)->SetType(VAR_BYTE);
     }},
    {"local variable",
     [](CBrevantoDoc& d, const std::wstring& n) {
         BVFlowline* m = AddMacro(d, L"Helper");
         m->SetLocalCount(1);
         m->GetLocal(0)->SetName(n);
         m->GetLocal(0)->SetType(VAR_BYTE);
     }},
};

class ProjectNames : public qvdoc::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        doc->SetRoles(gen.Roles());
    }
    qvdoc::CodeGenFrame gen;
};

TEST_F(ProjectNames, AFileWithANameThatIsNoIdentifierIsRefusedAndNoCIsWritten) {
    int index = 0;
    for (const Place& place : kPlaces) {
        for (const std::wstring& bad : kBadNames) {
            SCOPED_TRACE(std::string(place.what) + " " + plat::ToUtf8(PrintableName(bad)));
            const fs::path project = dir / ("bad" + std::to_string(index++) + ".qvf");
            auto made = std::make_unique<CBrevantoDoc>();
            Attach(*made);
            made->SetRoles(gen.Roles());
            ASSERT_TRUE(made->OnNewDocument());
            place.put(*made, bad);
            ASSERT_TRUE(made->OnSaveDocument(W(project))) << plat::ToUtf8(made->GetFileIO().GetLastError());

            // The C writer refuses the name: no C file, no save question.
            messages.texts.clear();
            CodeBuffer out;
            EXPECT_FALSE(made->GenerateCCode(false, false, nullptr));
            EXPECT_FALSE(made->GenerateCCode(false, false, &out));
            EXPECT_EQ(out.GetText().find(bad), std::wstring::npos);
            EXPECT_FALSE(fs::exists(fs::path(project).replace_extension(".c")));
            ASSERT_FALSE(messages.texts.empty());
            EXPECT_NE(messages.texts[0].find(L"No C code is written."), std::wstring::npos);
            EXPECT_FALSE(messages.Saw(174));

            // The saved file is refused with a message naming the name as it can be shown;
            // the open project stays as it was.
            messages.texts.clear();
            auto opened = std::make_unique<CBrevantoDoc>();
            Attach(*opened);
            ASSERT_TRUE(opened->OnNewDocument());
            EXPECT_FALSE(opened->OnOpenDocument(W(project)));
            const std::wstring& error = opened->GetFileIO().GetLastError();
            EXPECT_NE(error.find(L"The project cannot be opened."), std::wstring::npos) << plat::ToUtf8(error);
            EXPECT_NE(error.find(L"\"" + PrintableName(bad) + L"\""), std::wstring::npos) << plat::ToUtf8(error);
            EXPECT_EQ(opened->GetMacroCount(), 1);
            EXPECT_EQ(opened->GetPathName(), L"");
            EXPECT_FALSE(fs::exists(fs::path(project).replace_extension(".c")));
        }
    }
}

TEST_F(ProjectNames, AMacroFileWithANameThatIsNoIdentifierIsNotImported) {
    int index = 0;
    for (const Place& place : kPlaces) {
        if (std::string(place.what) == "global variable") continue;
        for (const std::wstring& bad : {std::wstring(kInjection), std::wstring(L"a*/b"), std::wstring(L"a\u2028b")}) {
            SCOPED_TRACE(std::string(place.what) + " " + plat::ToUtf8(PrintableName(bad)));
            auto made = std::make_unique<CBrevantoDoc>();
            Attach(*made);
            ASSERT_TRUE(made->OnNewDocument());
            place.put(*made, bad);
            BVFlowline* macro = made->GetMacro(made->GetMacroCount() - 1);
            const fs::path file = dir / ("bad" + std::to_string(index++) + ".qvm");
            ASSERT_TRUE(made->ExportMacro(W(file), macro, false, false));
            messages.texts.clear();
            const int before = doc->GetMacroCount();
            EXPECT_FALSE(doc->ImportMacro(W(file)));
            EXPECT_EQ(doc->GetMacroCount(), before);
            ASSERT_FALSE(messages.texts.empty());
            EXPECT_NE(messages.texts.back().find(L"The macro cannot be imported."), std::wstring::npos);
        }
    }
    // A global the macro uses comes along in the macro file: its name is checked too. The
    // file's "count" is made "a*/bc" (as long, so the record stays whole).
    auto made = std::make_unique<CBrevantoDoc>();
    Attach(*made);
    ASSERT_TRUE(made->OnNewDocument());
    made->GetVarManager().AddVariable(L"count", VAR_BYTE, L"");
    BVFlowline* user = AddMacro(*made, L"User");
    qvdoc::AddCalculation(*user, {L"count = 1"});
    const fs::path file = dir / "global.qvm";
    ASSERT_TRUE(made->ExportMacro(W(file), user, false, false));
    std::vector<std::uint8_t> bytes = qvdoc::ReadBytes(file);
    const auto utf16 = [](const std::string& text) {
        std::vector<std::uint8_t> out;
        for (const char c : text) out.insert(out.end(), {static_cast<std::uint8_t>(c), 0});
        return out;
    };
    const std::vector<std::uint8_t> from = utf16("count"), to = utf16("a*/bc");
    int patched = 0;
    for (auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); at != bytes.end();
         at = std::search(at, bytes.end(), from.begin(), from.end())) {
        std::copy(to.begin(), to.end(), at);
        ++patched;
    }
    ASSERT_GT(patched, 0);
    qvtest::WriteAll(file, bytes);
    messages.texts.clear();
    EXPECT_FALSE(doc->ImportMacro(W(file)));
    EXPECT_FALSE(doc->GetVarManager().HasVariable(L"a*/bc"));
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_NE(messages.texts.back().find(L"The variable name \"a*/bc\""), std::wstring::npos);
}

TEST_F(ProjectNames, TheNamesTheDialogsGiveAreTakenAndComponentClassesAreChecked) {
    // Good names in every place: the project opens and its C is written.
    for (const Place& place : kPlaces) place.put(*doc, L"Good_name_1");
    const fs::path project = dir / "good.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(project)));
    EXPECT_TRUE(doc->GenerateCCode(false, false, nullptr)) << messages.texts.size();
    EXPECT_TRUE(fs::exists(dir / "good.c"));
    auto opened = Reload(project);
    EXPECT_EQ(opened->GetMacroCount(), doc->GetMacroCount());
    EXPECT_TRUE(IsProgramName(std::wstring(32, L'a')));
    EXPECT_TRUE(IsProgramName(L"_x9"));

    // A placed component's class name is read from the file and names its C functions.
    // It may be empty or begin with a digit: "QVD_" comes before it and the instance after it.
    for (const std::wstring& name : {std::wstring(kInjection), std::wstring(L"LED"), std::wstring(L"a\"b"),
                                     std::wstring(), std::wstring(L"7seg"), std::wstring(L"a*/b")}) {
        plat::MemFile file;
        {
            plat::Archive ar(file, plat::Archive::store);
            ar << name << static_cast<LONG>(1);
            ar.Close();
        }
        file.SeekToBegin();
        plat::Archive ar(file, plat::Archive::load);
        BVComponent component;
        component.Serialize(ar);
        const bool good = name == L"LED" || name.empty() || name == L"7seg";
        EXPECT_EQ(FindBadComponentName(component).has_value(), !good) << plat::ToUtf8(PrintableName(name));
    }
}

}  // namespace

namespace {

TEST_F(ProjectNames, AProgramFolderThatNoIncludeLineCanNameWritesNoC) {
    const fs::path project = dir / "prog.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(project)));
    const std::wstring real = plat::ProgramFolder();
    struct Restore {
        std::wstring folder;
        ~Restore() { plat::SetProgramFolder(folder); }
    } restore{real};
    for (const wchar_t* folder : {L"/opt/a\"b", L"/opt/a\nb", L"/opt/a\rb",
                                  L"/opt/a\x01"
                                  L"b"}) {
        SCOPED_TRACE(plat::ToUtf8(PrintableName(folder)));
        plat::SetProgramFolder(folder);
        messages.texts.clear();
        EXPECT_FALSE(doc->GenerateCCode(false, false, nullptr));
        EXPECT_FALSE(fs::exists(dir / "prog.c"));
        ASSERT_FALSE(messages.texts.empty());
        EXPECT_NE(messages.texts[0].find(L"#include"), std::wstring::npos);
    }
    // Other characters name the folder as they are (a backslash is no escape in an include).
    plat::SetProgramFolder(real);
    EXPECT_TRUE(doc->GenerateCCode(false, false, nullptr));
    const std::vector<unsigned char> bytes = qvtest::ReadAll(dir / "prog.c");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("#include \"" + plat::ToUtf8(real) + "/QVD/internals.c\""), std::string::npos);
}

}  // namespace
