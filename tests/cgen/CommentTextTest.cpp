// Texts of the project that the generator writes into comments stay comments: a lone
// carriage return (a line end to C compilers), a closing backslash or "*/" in a title,
// description or folder name never turns into C. Checked by building the generated file.
#include <gtest/gtest.h>

#include <filesystem>

#include "cgen/ExampleProject.h"
#include "common/TestSupport.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;

TEST(CommentText, HostileProjectTextsBuildAsComments) {
    qvtest::TempDir dir;
    const fs::path folder = dir / "x\r#error folder name\r";
    fs::create_directories(folder);
    const fs::path copy = folder / "Blink.qvf";
    fs::copy_file(plat::ToUtf8(plat::ProgramPath(L"examples/Blink.qvf")), copy);

    examplechip::ExampleProject project;
    ASSERT_TRUE(project.Open(copy)) << project.messages;
    project.document.SetProjectTitle(L"Blink\r#error title\r*/ x \\");
    project.document.SetProjectDescription(L"one\\\n#error description\r\n*/ /* \\");
    ASSERT_TRUE(project.document.OnSaveDocument(plat::FromUtf8(copy.string())));
    ASSERT_TRUE(project.document.GenerateCCode(false, false, nullptr)) << project.messages;

    const fs::path c = plat::ToUtf8(ProgramGenerator::CFilePath(project.document.GetPathName()));
    const std::vector<unsigned char> bytes = qvtest::ReadAll(c);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_NE(text.find("#error title"), std::string::npos) << text;
    // A backslash-newline or a "/*" inside a comment is a warning of its own: made an error.
    std::string log;
    const std::string command = "avr-gcc -mmcu=atmega328p -std=gnu99 -fsyntax-only -Wall -Werror=comment -I'" +
                                plat::ToUtf8(plat::ProgramPath(L"QVD")) + "' -I'" +
                                plat::ToUtf8(plat::ProgramPath(L"CAL")) + "' '" + c.string() + "'";
    EXPECT_EQ(qvtest::RunCommand(command, &log), 0) << log << "\n" << text;
}

}  // namespace
