// The message-box wrapper in both modes, with the real test log as the batch-mode sink.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TestLog.h"

namespace {

struct ShownBox {
    std::wstring text;
    UINT type;
    UINT helpId;
};

// Each test starts outside batch mode with an empty log and a hook that records boxes.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        KT_ATE::SetRunning(false);
        KT_ATE::CloseLogFile();
        KT_ATE::ClearUnwrittenLog();
        SetMessageBoxHook([this](const std::wstring& text, UINT type, UINT helpId) {
            m_shown.push_back({text, type, helpId});
            return m_answer;
        });
        SetResourceLibrary(std::make_shared<LanguageLibrary>(
            L"test", std::map<UINT, std::wstring>{{174, L"Save the project first?"}, {617, L"The macro is locked."}},
            std::map<UINT, AcceleratorTable>{}));
    }
    void TearDown() override {
        KT_ATE::SetRunning(false);
        KT_ATE::CloseLogFile();
        KT_ATE::ClearUnwrittenLog();
        SetMessageBoxHook(nullptr);
        SetResourceLibrary(nullptr);
    }

    static std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        for (const std::wstring& line : plat::Split(KT_ATE::GetUnwrittenLog(), L'\n'))
            if (!line.empty()) lines.push_back(plat::ToUtf8(line));
        return lines;
    }

    std::vector<ShownBox> m_shown;
    int m_answer = IDNO;
};

// A log line starts with the local time as "dd-mm-yy[HH:MM:SS] ", 19 characters.
constexpr size_t kStampLength = 19;

bool HasTimeStamp(const std::string& line) {
    const std::string form = "00-00-00[00:00:00] ";
    if (line.size() < form.size()) return false;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == '0' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != form[i]) return false;
    return true;
}

TEST_F(MessageBoxes, BatchModeAnswersByButtonSetAndLogsOneLineEach) {
    KT_ATE::SetRunning(true);
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDIGNORE},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNO, IDYES},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_CANCELTRYCONTINUE, IDCONTINUE},
        {7, IDOK},
        {15, IDOK},
        // Icon, default-button and modality bits do not change the answer.
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDYES},
        {MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON1 | MB_TASKMODAL, IDCANCEL},
        {MB_OK | MB_ICONSTOP | MB_HELP, IDOK},
    };
    for (const auto& c : cases) EXPECT_EQ(ShowMessageBox(L"Question", c.type, 0), c.answer) << "type " << c.type;

    EXPECT_TRUE(m_shown.empty());
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (const std::string& line : lines) {
        EXPECT_TRUE(HasTimeStamp(line)) << line;
        EXPECT_EQ(line.substr(kStampLength), ": AfxMessageBox: Question") << line;
    }
}

TEST_F(MessageBoxes, BatchModeNumberedTextIsLoggedWithItsText) {
    KT_ATE::SetRunning(true);
    EXPECT_EQ(ShowMessageBoxId(174, MB_YESNO | MB_ICONQUESTION), IDYES);
    // A number the library lacks logs an empty message.
    EXPECT_EQ(ShowMessageBoxId(9999, MB_OKCANCEL), IDCANCEL);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(kStampLength), ": AfxMessageBox: Save the project first?");
    EXPECT_EQ(lines[1].substr(kStampLength), ": AfxMessageBox: ");
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(MessageBoxes, OutsideBatchModeTheHookShowsTheBox) {
    EXPECT_EQ(ShowMessageBox(L"Delete it?", MB_YESNO | MB_ICONQUESTION, 77), IDNO);
    EXPECT_EQ(ShowMessageBoxId(617, MB_OK), IDNO);
    EXPECT_EQ(ShowMessageBoxId(617, MB_OK, 5), IDNO);
    ASSERT_EQ(m_shown.size(), 3u);
    EXPECT_EQ(m_shown[0].text, L"Delete it?");
    EXPECT_EQ(m_shown[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(m_shown[0].helpId, 77u);
    // The text number is the help context unless another is given.
    EXPECT_EQ(m_shown[1].text, L"The macro is locked.");
    EXPECT_EQ(m_shown[1].helpId, 617u);
    EXPECT_EQ(m_shown[2].helpId, 5u);
    EXPECT_TRUE(KT_ATE::GetUnwrittenLog().empty());
}

TEST_F(MessageBoxes, WithoutHookABoxIsAnsweredZero) {
    SetMessageBoxHook(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(L"No window to show this in", MB_YESNO), 0);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("No window to show this in"));
}

TEST_F(MessageBoxes, LogGoesToTheLogFileOnceOneIsOpen) {
    qvtest::TempDir dir;
    KT_ATE::SetRunning(true);
    ShowMessageBox(L"before\r\nthe file", MB_OK);
    KT_ATE::Log(L"printed", L'>');
    EXPECT_EQ(LogLines().size(), 3u);  // the box's text holds a line break

    const std::wstring path = plat::FromPath(dir / "ate.log");
    ASSERT_TRUE(KT_ATE::OpenLogFile(path));
    EXPECT_EQ(KT_ATE::GetLogFileName(), path);
    EXPECT_TRUE(KT_ATE::GetUnwrittenLog().empty());
    ShowMessageBox(L"after", MB_OK);
    EXPECT_TRUE(KT_ATE::FlushLogFile());

    const auto bytes = qvtest::ReadAll(dir / "ate.log");
    const std::string text(bytes.begin(), bytes.end());
    // Carriage returns are dropped; text mode writes plain line feeds.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::string> lines;
    for (const std::wstring& l : plat::Split(plat::FromUtf8(text), L'\n')) lines.push_back(plat::ToUtf8(l));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(kStampLength), ": AfxMessageBox: before");
    EXPECT_EQ(lines[1], "the file");
    EXPECT_EQ(lines[2].substr(kStampLength), "> printed");
    EXPECT_EQ(lines[3].substr(kStampLength), ": AfxMessageBox: after");
    EXPECT_EQ(lines[4], "");
    EXPECT_TRUE(HasTimeStamp(lines[3]));

    EXPECT_TRUE(KT_ATE::CloseLogFile());
    EXPECT_TRUE(KT_ATE::GetLogFileName().empty());
    KT_ATE::Log(L"closed again", L':');
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(MessageBoxes, LogFileThatCannotBeCreatedKeepsTheLinesInMemory) {
    KT_ATE::Log(L"kept", L':');
    EXPECT_FALSE(KT_ATE::OpenLogFile(L"/nonexistent-folder/ate.log"));
    EXPECT_TRUE(KT_ATE::GetLogFileName().empty());
    KT_ATE::Log(L"still kept", L':');
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(kStampLength), ": still kept");
}

}  // namespace

TEST(TestLogTest, AFullDiskIsReportedOnFlushAndClose) {
    ASSERT_TRUE(KT_ATE::OpenLogFile(L"/dev/full"));
    KT_ATE::Log(L"lost", L':');
    EXPECT_FALSE(KT_ATE::FlushLogFile());
    KT_ATE::Log(L"lost too", L':');
    EXPECT_FALSE(KT_ATE::CloseLogFile());
    EXPECT_TRUE(KT_ATE::FlushLogFile());  // nothing open
}
