// The generated C file is UTF-8 text: a project folder and a title with letters outside
// ASCII read back as written (letters above 255 are "?", as everywhere in generated code),
// while the 8-bit letters of a string constant become octal escapes, so the chip's bytes are
// the simulation's. Checked by reading the file and building it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cgen/ExampleProject.h"
#include "common/TestSupport.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "tools/ProjectBuilder.h"

namespace {

namespace fs = std::filesystem;

TEST(CFileEncoding, TheFileIsUtf8AndStringConstantsKeepTheirBytes) {
    qvtest::TempDir dir;
    const std::string folderName = "Proj\u00e9t \u041f\u0440\u043e\u0435\u043a\u0442";  // "Projét Проект"
    const fs::path folder = dir / folderName;
    fs::create_directories(folder);
    const fs::path copy = folder / "Blink.qvf";
    fs::copy_file(plat::ToUtf8(plat::ProgramPath(L"examples/Blink.qvf")), copy);

    examplechip::ExampleProject project;
    ASSERT_TRUE(project.Open(copy)) << project.messages;
    CBrevantoDoc& doc = project.document;
    doc.SetProjectTitle(L"Caf\u00e9 \u00b0C");
    qvexamples::Global(doc, L"label[8]", VAR_STRING);
    qvexamples::Calc(doc.GetFirstMacro(), {L"label = \"\u00e9\u00b0C\""});
    ASSERT_TRUE(doc.OnSaveDocument(plat::FromUtf8(copy.string())));
    ASSERT_TRUE(doc.GenerateCCode(false, false, nullptr)) << project.messages;

    const fs::path c = plat::ToUtf8(ProgramGenerator::CFilePath(doc.GetPathName()));
    ASSERT_EQ(c.parent_path(), folder);
    const std::vector<unsigned char> bytes = qvtest::ReadAll(c);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(plat::ToUtf8(plat::FromUtf8(text)), text) << "not UTF-8";
    const std::string shown = (dir / "Proj\u00e9t ??????" / "Blink.c").string();
    EXPECT_NE(text.find("File name:     " + shown + "\n"), std::string::npos) << text.substr(0, 600);
    EXPECT_NE(text.find("Title:         Caf\u00e9 \u00b0C"), std::string::npos) << text.substr(0, 600);
    // In the constant the letters are escaped, as bytes 233 and 176.
    EXPECT_NE(text.find("\"\\351\\260C\""), std::string::npos) << text;
    // As written only in comments (the icon's line above its code).
    const std::string raw = "\"\u00e9\u00b0C\"";
    for (size_t at = text.find(raw); at != std::string::npos; at = text.find(raw, at + 1)) {
        const size_t line = text.rfind('\n', at) + 1;
        const size_t code = text.find_first_not_of(" \t", line);
        EXPECT_EQ(text.compare(code, 2, "//"), 0) << text.substr(line, text.find('\n', at) - line);
    }

    std::string log;
    const std::string command = "avr-gcc -mmcu=atmega328p -std=gnu99 -fsyntax-only -I'" +
                                plat::ToUtf8(plat::ProgramPath(L"QVD")) + "' -I'" +
                                plat::ToUtf8(plat::ProgramPath(L"CAL")) + "' '" + c.string() + "'";
    EXPECT_EQ(qvtest::RunCommand(command, &log), 0) << log;
}

}  // namespace
