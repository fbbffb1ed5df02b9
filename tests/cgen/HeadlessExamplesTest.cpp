// Every shipped example opened, saved, opened again and generated as C by a document with no
// frame and no application: only the panel's owner beside it. Its C is the C of the same
// project opened with a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cgen/ExampleProject.h"
#include "common/TestSupport.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "model/IconFixture.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "tools/ExampleProjects.h"

namespace fs = std::filesystem;

namespace {

std::wstring W(const fs::path& p) {
    return plat::FromUtf8(p.string());
}

// The generated C without the lines that name the file and the time of its generation.
std::string CodeOf(const fs::path& cFile) {
    const std::vector<unsigned char> bytes = qvtest::ReadAll(cFile);
    std::string text(bytes.begin(), bytes.end()), kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find("File name:") == std::string::npos && line.find("Date:") == std::string::npos)
            kept += line + "\n";
        start = end + 1;
    }
    return kept;
}

TEST(HeadlessExamples, EveryExampleOpensSavesAndGeneratesWithNoFrame) {
    std::vector<fs::path> examples;
    for (const auto& entry : fs::directory_iterator(plat::ToUtf8(plat::ProgramPath(L"examples"))))
        if (entry.path().extension() == ".qvf") examples.push_back(entry.path());
    std::sort(examples.begin(), examples.end());
    ASSERT_FALSE(examples.empty());

    // The controls some examples place, as the program registers them at its start.
    std::wstring why;
    ASSERT_TRUE(qvexamples::RegisterExampleControls(why)) << plat::ToUtf8(why);
    qvtest::TempDir dir;
    std::vector<std::wstring> messages;
    struct HookReset {
        ~HookReset() { SetMessageBoxHook(nullptr); }
    } reset;
    for (const fs::path& example : examples) {
        SCOPED_TRACE(example.filename().string());
        icontest::Texts texts;  // the program's numbered texts, as the program loads them
        SetMessageBoxHook([&](const std::wstring& text, UINT, UINT) {
            messages.push_back(text);
            return IDNO;
        });
        const fs::path folder = dir / example.stem().string();
        fs::create_directories(folder / "framed");
        const fs::path saved = folder / example.filename();
        {
            CPanelHost panel;
            CBrevantoDoc doc;
            doc.SetPanelHost(&panel);
            ASSERT_TRUE(doc.OnOpenDocument(W(example))) << plat::ToUtf8(doc.GetFileIO().GetLastError());
            EXPECT_EQ(doc.GetRoles(), nullptr);
            EXPECT_GT(doc.GetMacroCount(), 0);
            ASSERT_TRUE(doc.OnSaveDocument(W(saved))) << plat::ToUtf8(doc.GetFileIO().GetLastError());
            doc.OnCloseDocument();
        }
        std::string headless;
        {
            CPanelHost panel;
            CBrevantoDoc doc;
            doc.SetPanelHost(&panel);
            ASSERT_TRUE(doc.OnOpenDocument(W(saved))) << plat::ToUtf8(doc.GetFileIO().GetLastError());
            ASSERT_TRUE(doc.GenerateCCode(false, false, nullptr));
            EXPECT_FALSE(doc.IsModified());
            headless = CodeOf(plat::ToUtf8(ProgramGenerator::CFilePath(doc.GetPathName())));
            doc.OnCloseDocument();
        }
        SetMessageBoxHook(nullptr);
        fs::copy_file(example, folder / "framed" / example.filename());
        examplechip::ExampleProject framed;
        ASSERT_TRUE(framed.Open(folder / "framed" / example.filename())) << framed.messages;
        ASSERT_TRUE(framed.document.GenerateCCode(false, false, nullptr)) << framed.messages;
        EXPECT_EQ(headless, CodeOf(plat::ToUtf8(ProgramGenerator::CFilePath(framed.document.GetPathName()))));
        EXPECT_NE(headless.find("int main"), std::string::npos);
    }
    EXPECT_TRUE(messages.empty()) << plat::ToUtf8(messages.front());
}

}  // namespace
