#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ArchiveBytes.h"
#include "model/BVOperand.h"
#include "model/StringCalculation.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"

namespace {

using qvtest::Bytes;
using qvtest::Cat;
using qvtest::Dword;
using qvtest::Load;
using qvtest::Store;
using qvtest::Str;

TEST(OperandTest, OperandFileFormAndFlag) {
    BVOperand fresh;
    EXPECT_TRUE(fresh.GetFlag());
    EXPECT_TRUE(fresh.GetText().empty());
    EXPECT_EQ(fresh.GetProgram().GetSize(), 0u);
    EXPECT_TRUE(fresh.SetText(L"x[2]"));
    EXPECT_EQ(Store(fresh), Cat({Str(L"x[2]"), Dword(1)}));

    struct Case {
        std::uint32_t stored;
        bool flag;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{0x80000000u, true}}) {
        SCOPED_TRACE(c.stored);
        BVOperand read;
        EXPECT_EQ(Load(read, Cat({Str(L"count"), Dword(c.stored)})), 0u);
        EXPECT_EQ(read.GetText(), L"count");
        EXPECT_EQ(read.GetFlag(), c.flag);
        // Written back as 1 or 0.
        EXPECT_EQ(Store(read), Cat({Str(L"count"), Dword(c.flag ? 1 : 0)}));
    }
}

TEST(OperandTest, StringCalculationFileFormHoldsExpressionThenTarget) {
    StringCalculation line;
    line.GetTarget().SetText(L"msg");
    line.SetExpression(L"\"ab\" + name");
    const Bytes bytes = Cat({Str(L"\"ab\" + name"), Str(L"msg"), Dword(1)});
    EXPECT_EQ(Store(line), bytes);

    // An old file's line with a cleared flag reads back whole.
    StringCalculation read;
    EXPECT_EQ(Load(read, Cat({Str(L"Left$(s, 2)"), Str(L"t"), Dword(0)})), 0u);
    EXPECT_EQ(read.GetExpression(), L"Left$(s, 2)");
    EXPECT_EQ(read.GetTarget().GetText(), L"t");
    EXPECT_FALSE(read.GetTarget().GetFlag());

    // A truncated line fails in the archive.
    StringCalculation shortLine;
    plat::MemFile file(Cat({Str(L"e"), Str(L"t")}));
    plat::Archive ar(file, plat::Archive::load);
    EXPECT_THROW(shortLine.Serialize(ar), plat::ArchiveException);
}

TEST(OperandTest, ObjectsAreWrittenAndCreatedByClassName) {
    StringCalculation line;
    line.GetTarget().SetText(L"s");
    line.SetExpression(L"e");
    BVOperand operand;
    operand.SetText(L"arg");

    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        ar.WriteObject(&line);
        ar.WriteObject(&operand);
        ar.Close();
    }
    const std::string calcName = "StringCalculation";
    Bytes expected = {0xFF, 0xFF, 0x01, 0x00, static_cast<std::uint8_t>(calcName.size()), 0x00};
    expected.insert(expected.end(), calcName.begin(), calcName.end());
    expected = Cat({expected, Str(L"e"), Str(L"s"), Dword(1), {0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}});
    const std::string opName = "BVOperand";
    expected.insert(expected.end(), opName.begin(), opName.end());
    expected = Cat({expected, Str(L"arg"), Dword(1)});
    EXPECT_EQ(file.Data(), expected);

    plat::MemFile in(file.Data());
    plat::Archive ar(in, plat::Archive::load);
    std::unique_ptr<StringCalculation> readLine(ar.ReadObject<StringCalculation>());
    std::unique_ptr<BVOperand> readOperand(ar.ReadObject<BVOperand>());
    ASSERT_TRUE(readLine && readOperand);
    std::wstring assignment;
    readLine->GetAssignmentText(assignment);
    EXPECT_EQ(assignment, L"s=e");
    EXPECT_EQ(readOperand->GetText(), L"arg");
}

TEST(OperandTest, AssignmentText) {
    struct Case {
        const wchar_t* target;
        const wchar_t* expression;
        const wchar_t* assignment;
    };
    const Case cases[] = {
        {L"s", L"e", L"s=e"},
        {L"0", L"e", L"e"},
        {L"", L"e", L"e"},
        {L"00", L"e", L"00=e"},
        {L"name[3]", L"Mid$(a, 1, 2)", L"name[3]=Mid$(a, 1, 2)"},
        {L"s", L"", L"s="},
    };
    for (const Case& c : cases) {
        StringCalculation line;
        line.GetTarget().SetText(c.target);
        line.SetExpression(c.expression);
        std::wstring out = L"stale";
        line.GetAssignmentText(out);
        EXPECT_EQ(out, c.assignment) << c.target;
    }
}

}  // namespace
