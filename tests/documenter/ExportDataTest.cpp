// The report writers and the style language on their own: HTML texts, tables and their widths,
// styles, pictures as GIF files, placeholders, the commands of a style and styles that are
// refused. No project is open: the host answers none.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/ate/KT_ATE.h"
#include "common/TestSupport.h"
#include "documenter/ExportData.h"
#include "documenter/ExportHost.h"
#include "documenter/NoProjectHost.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/XMLReader.h"
#include "support/ui/MessageBoxUi.h"

namespace {

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ExportDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Boxes are shown, not logged as in a batch run.
        KT_ATE::SetRunning(false);
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        InstallMessageBoxHook();
        KT_ATE::SetRunning(true);
    }

    // What the writer puts into a report file between Open and Close.
    std::string Written(const std::function<void(ExportHtml&)>& body, const std::string& name = "r.html") {
        ExportHtml html(host);
        EXPECT_TRUE(html.Open(plat::FromUtf8((dir / name).string())));
        body(html);
        html.Close();
        return ReadText(dir / name);
    }
    // The report of a style file with that text.
    std::string StyleReport(const std::string& style, bool* ran = nullptr) {
        qvtest::WriteAll(dir / "style.xml", style);
        return Written([&](ExportHtml& html) {
            const bool ok = html.Run(plat::FromUtf8((dir / "style.xml").string()));
            if (ran) *ran = ok;
        });
    }

    doctest::NoProjectHost host;
    qvtest::TempDir dir;
    std::vector<std::wstring> messages;
};

TEST_F(ExportDataTest, TextsAreEscapedAndTheirMarkersBecomeMarkup) {
    const struct {
        const wchar_t* text;
        const wchar_t* html;
    } cases[] = {
        {L"a<b & \"c\" 'd'>", L"a&lt;b&nbsp;&amp;&nbsp;&quot;c&quot;&nbsp;&apos;d&apos;&gt;"},
        {L"[b]bold[/b] [B]kept[/B]", L"<b>bold</b>&nbsp;[B]kept[/B]"},
        {L"[i]i[/i][u]u[/u]", L"<i>i</i><u>u</u>"},
        {L"one\r\ntwo\n", L"one<br/>two<br/>"},
        {L"&amp;", L"&amp;amp;"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExportHtml::HtmlText(c.text), c.html) << plat::ToUtf8(c.text);
    EXPECT_EQ(ExportHtml::ColourText(128), L"#800000");
    EXPECT_EQ(ExportHtml::ColourText(0x808080), L"#808080");
    EXPECT_EQ(ExportHtml::ColourText(-1), L"");
    // In a coloured cell the text stays escaped inside its font.
    const std::string out = Written([](ExportHtml& html) {
        html.BeginTable(1, 1);
        html.BeginRow();
        html.BeginCell(100);
        html.WriteStyled(L"x < y", 2, 0xFF);
        html.EndCell();
        html.EndRow();
        html.EndTable();
    });
    EXPECT_EQ(
        out,
        "<TABLE>\n<TR>\n<TD valign='top' width='840' >\n<code><font color='#ff0000'>x&nbsp;&lt;&nbsp;y</font></code>"
        "</TD>\n</TR>\n</TABLE>\n");
}

TEST_F(ExportDataTest, TablesTakeTheWidthOfTheirCellAndStylesNest) {
    const std::string out = Written([](ExportHtml& html) {
        html.SetColour(ExportData::kGrey);
        html.BeginTable(1, 2);
        html.BeginCell(50);
        html.BeginTable(1, 1);
        html.BeginCell(25);
        html.EndCell();
        html.EndTable();
        html.EndCell();
        html.BeginCell(33);
        html.EndCell();
        html.EndTable();
        html.EndTable();  // one too many: nothing happens
        html.SetColour(ExportData::kNoColour);
        html.SetStyle(2);
        html.WriteStyled(L"h", 6);
        html.SetStyle(0);
    });
    const std::string grey = "' bordercolor='#808080'>\n";
    EXPECT_NE(out.find("<TABLE valign='top' border='1' width='840" + grey +
                       "<TD valign='top' width='420' >\n"
                       "<TABLE valign='top' border='1' width='420" +
                       grey + "<TD valign='top' width='105' >\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<TD valign='top' width='277' >"), std::string::npos) << out;
    EXPECT_NE(out.find("<code></code><h3>h</h3><code></code>"), std::string::npos) << out;
}

TEST_F(ExportDataTest, PicturesAreGifFilesInTheFolderNamedAfterTheReport) {
    const struct {
        const char* file;
        const char* folder;
    } names[] = {{"report", "report_files"}, {"my.report.html", "my_files"}};
    for (const auto& n : names) {
        std::string out = Written(
            [](ExportHtml& html) {
                html.BeginDocument(L"T <1>");
                plat::Bitmap picture(30, 20);
                picture.Fill(0x00FF8000);
                for (int x = 0; x < 30; ++x) picture.SetPixel(x, 5, static_cast<std::uint32_t>(x * 0x010305));
                html.Image(L"c", picture, 100, 100);
                html.Image(L"c", picture, 100, 100);
            },
            n.file);
        EXPECT_NE(out.find("<TITLE>T &lt;1&gt;</TITLE>"), std::string::npos);
        const std::string folder = n.folder;
        EXPECT_NE(out.find("<a href='" + folder + "/file_00.gif'><IMG src='" + folder +
                           "/file_00.gif' style='width:30; height:20;'></a><a href='" + folder + "/file_01.gif'>"),
                  std::string::npos)
            << out;
        int error = 0;
        GifFileType* gif = DGifOpenFileName((dir / folder / "file_01.gif").c_str(), &error);
        ASSERT_NE(gif, nullptr) << n.file;
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        EXPECT_EQ(gif->SWidth, 30);
        EXPECT_EQ(gif->SHeight, 20);
        // The exact palette keeps every colour: a pixel of the striped row reads back as drawn.
        const GifColorType c = gif->SColorMap->Colors[gif->SavedImages[0].RasterBits[5 * 30 + 7]];
        EXPECT_EQ((c.Red << 16) | (c.Green << 8) | c.Blue, 7 * 0x010305);
        DGifCloseFile(gif, &error);
    }
    // Without its folder a picture is left out.
    const std::string out = Written(
        [this](ExportHtml& html) {
            html.BeginDocument(L"");
            std::filesystem::remove_all(dir / "gone_files");
            html.Image(L"c", plat::Bitmap(4, 4), 100, 100);
        },
        "gone.html");
    EXPECT_EQ(out.find("IMG"), std::string::npos);
}

TEST_F(ExportDataTest, AReportThatCannotBeCreatedIsReportedOnce) {
    qvtest::WriteAll(dir / "plain", std::string("x"));
    std::filesystem::create_directory(dir / "folder");
    for (const std::string& bad : {(dir / "plain" / "r.html").string(), (dir / "folder").string()}) {
        messages.clear();
        ExportHtml html(host);
        EXPECT_FALSE(html.Open(plat::FromUtf8(bad)));
        EXPECT_TRUE(html.GetOutputFolder().empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], FormatMessageText(LanguageText(149), {plat::FromUtf8(bad)}));
        // Writing goes nowhere.
        html.WriteText(L"lost");
    }
}

TEST_F(ExportDataTest, PlaceholdersExpandFromTheStringTable) {
    ExportHtml html(host);
    qvtest::ScopedEnv user("LOGNAME", "tester");
    qvtest::WriteAll(dir / "s.xml", std::string("<root><info style=\"autodoc\" name=\"s\"/>"
                                                "<string name=\"Mine\" value=\"m$type\"/></root>"));
    ASSERT_TRUE(html.Run(plat::FromUtf8((dir / "s.xml").string())));
    const std::wstring type = LanguageText(391);
    const struct {
        const wchar_t* text;
        std::wstring expanded;
    } cases[] = {
        {L"$type#def", type + L"def"},
        {L"$$x", L"$x"},
        {L"$#", L"#"},
        {L"$type9", type + L"9"},
        {L"$Type", L"Type"},
        {L"end$", L"end"},
        {L"a $nosuch b", L"a  b"},
        {L"$mine!", L"m" + type + L"!"},
        {L"$user", L"tester"},
        {L"$report_by", FormatMessageText(LanguageText(33437), {L"tester"})},
    };
    for (const auto& c : cases) EXPECT_EQ(html.ExpandStrings(c.text), c.expanded) << plat::ToUtf8(c.text);
}

TEST_F(ExportDataTest, PicturesAreWrittenWithTheReportsModeUnderTheUmask) {
    const mode_t saved = umask(0);
    for (const mode_t mask : {mode_t{022}, mode_t{027}}) {
        umask(mask);
        const std::string name = "mode" + std::to_string(mask) + ".html";
        Written(
            [](ExportHtml& html) {
                html.BeginDocument(L"");
                html.Image(L"c", plat::Bitmap(8, 8), 100, 100);
            },
            name);
        const std::filesystem::path gif = dir / ("mode" + std::to_string(mask) + "_files") / "file_00.gif";
        struct stat report {
        }, picture{};
        ASSERT_EQ(stat((dir / name).c_str(), &report), 0);
        ASSERT_EQ(stat(gif.c_str(), &picture), 0) << gif;
        EXPECT_EQ(picture.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
        EXPECT_EQ(picture.st_mode & 0777, report.st_mode & 0777) << std::oct << mask;
    }
    umask(saved);
}

TEST_F(ExportDataTest, TheUserIsTheLoginNameNeverUsername) {
    passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    const std::wstring own = plat::FromUtf8(account->pw_name);
    const struct {
        const char *logname, *user;
        std::wstring expected;
    } cases[] = {
        {"tester", "other", L"tester"},
        {"", "other", L"other"},
        {"", "", own},  // the account's name, not the Windows variable
    };
    qvtest::ScopedEnv windows("USERNAME", "windows");
    qvtest::WriteAll(dir / "s.xml", std::string("<root><info style=\"autodoc\" name=\"s\"/></root>"));
    for (const auto& c : cases) {
        qvtest::ScopedEnv logname("LOGNAME", c.logname), user("USER", c.user);
        ExportHtml html(host);
        ASSERT_TRUE(html.Run(plat::FromUtf8((dir / "s.xml").string())));
        EXPECT_EQ(html.ExpandStrings(L"$user"), c.expected) << c.logname << "/" << c.user;
        EXPECT_EQ(html.ExpandStrings(L"$report_by"), FormatMessageText(LanguageText(33437), {c.expected}));
    }
}

TEST_F(ExportDataTest, AStyleRunsItsCommandsAndIgnoresWhatItDoesNotKnow) {
    qvtest::ScopedEnv user("LOGNAME", "tester");
    bool ran = false;
    const std::string out = StyleReport(R"(<?xml version="1.0"?>
<root>
  <document title="Doc $user">
    <page title="P1">
      <string name="greet" value="hello $user"/>
      <string name="greet" value="again $user"/>
      <text text="$greet"/>
      <title text="big" size="3"/><title text="small" size="5"/><title text="" size="2"/>
      <unknown text="never"><text text="never either"/></unknown>
      <include filename="style.xml"/>
      <table rows="0" cells="2"><row><cell><text text="dropped"/></cell></row></table>
      <table rows="1" cells="1" border="1"><row><cell width="50"><code text="c"/></cell></row></table>
      <image filename="x.png"/>
      <link name="P1"><text text="back"/></link><link name=""><text text="unlinked"/></link>
      <template name="nosuch"/><template name="sourcecode"/><macroloop><text text="no macros"/></macroloop>
      <br/>
    </page>
  </document>
  <info style="autodoc" name="t"/>
</root>)",
                                        &ran);
    EXPECT_TRUE(ran);
    EXPECT_NE(out.find("<TITLE>Doc tester</TITLE>"), std::string::npos) << out;
    const char* expected[] = {
        "<a name='P1'></a>\n",
        "again&nbsp;$user<h1>big</h1><h3>small</h3>",
        "<TABLE valign='top' border='1' width='840' bordercolor='#808080'>\n<TR>\n<TD valign='top' width='420' >\n"
        "<code>c</code></TD>\n</TR>\n</TABLE>\n",
        "&lt;Can&nbsp;not&nbsp;add&nbsp;images&nbsp;at&nbsp;present&gt;<a href='#P1' class='pagenav'>\nback</a>\n",
        "<BR>\n<BR><HR class='break' size='1'/>\n</BODY>\n</HTML>\n",
    };
    for (const char* e : expected) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
    for (const char* absent : {"never", "dropped", "unlinked", "no macros", "<h2>"})
        EXPECT_EQ(out.find(absent), std::string::npos) << absent;
}

TEST_F(ExportDataTest, StylesThatCannotBeReadOrAreNoReportsAreRefused) {
    const char* styles[] = {
        "not xml at all <<<",
        "<root><page title=\"x\"/></root>",
        "<root><info style=\"Autodoc\" name=\"x\"/><text text=\"x\"/></root>",
        "<skin><info style=\"skin\" name=\"icons\"/><text text=\"x\"/></skin>",
    };
    for (const char* style : styles) {
        bool ran = true;
        EXPECT_EQ(StyleReport(style, &ran), "") << style;
        EXPECT_FALSE(ran) << style;
    }
    ExportHtml html(host);
    EXPECT_FALSE(html.Run(plat::FromUtf8((dir / "missing.xml").string())));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExportDataTest, AStyleNestedDeeperThanTheReaderTakesIsRefused) {
    const auto nested = [](int depth) {
        std::string style = "<root><info style=\"autodoc\" name=\"deep\"/>";
        for (int i = 0; i < depth; ++i) style += "<link name=\"a\">";
        for (int i = 0; i < depth; ++i) style += "</link>";
        return style + "</root>";
    };
    bool ran = true;
    EXPECT_EQ(StyleReport(nested(20000), &ran), "");
    EXPECT_FALSE(ran);
    // As deep as the reader takes (the root counts as one level), the style runs.
    const std::string out = StyleReport(nested(XMLReader::kMaxDepth - 1), &ran);
    EXPECT_TRUE(ran);
    EXPECT_GT(out.size(), 100u);
}

}  // namespace
