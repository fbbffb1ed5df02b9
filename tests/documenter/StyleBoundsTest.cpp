// Styles that ask for more than a report can hold: strings doubled again and again by their
// placeholders end at the run's budget, and cell widths keep within their table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "common/TestSupport.h"
#include "documenter/ExportData.h"
#include "documenter/ExportHost.h"
#include "documenter/NoProjectHost.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/text/Text.h"

namespace {

class StyleBounds : public ::testing::Test {
protected:
    // Runs the style into a report; the report's text.
    std::string Report(const std::string& style, ExportHtml& html) {
        qvtest::WriteAll(dir / "style.xml", style);
        EXPECT_TRUE(html.Open(plat::FromUtf8((dir / "r.html").string())));
        EXPECT_TRUE(html.Run(plat::FromUtf8((dir / "style.xml").string())));
        html.Close();
        std::ifstream in(dir / "r.html", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    doctest::NoProjectHost host;
    qvtest::TempDir dir;
};

TEST_F(StyleBounds, StringsThatDoubleThemselvesEndAtTheBudget) {
    // Each string is sixteen of the one before: the last would be 16^8 times 16 characters.
    std::string style = "<s><info style=\"autodoc\" name=\"x\"/><string name=\"a\" value=\"xxxxxxxxxxxxxxxx\"/>";
    const std::string letters = "abcdefgh";
    for (size_t i = 1; i < letters.size(); ++i) {
        std::string value;
        for (int k = 0; k < 16; ++k) value += std::string("$") + letters[i - 1];
        style += "<string name=\"" + std::string(1, letters[i]) + "\" value=\"" + value + "\"/>";
    }
    style += "<page title=\"$h\"><text text=\"$h$h\"/><text text=\"$b\"/></page></s>";
    ASSERT_LT(style.size(), 600u);
    ExportHtml html(host);
    const std::string report = Report(style, html);
    size_t held = 0;
    for (const auto& [key, text] : html.GetStrings()) held += text.size();
    // The table holds no more than the budget gave out (and the texts as written).
    EXPECT_LE(held, 20'000'000u);
    EXPECT_LE(report.size(), 40'000'000u);
    // Strings made within the budget are whole.
    EXPECT_EQ(html.GetStrings().at(L"$b").size(), 256u);
    EXPECT_EQ(html.GetStrings().at(L"$d").size(), 65536u);
}

TEST_F(StyleBounds, CellWidthsKeepWithinTheirTable) {
    const struct {
        const char* width;
        int pixels;
    } cases[] = {
        {"2147483647", 840}, {"-2147483648", 840}, {"150", 840}, {"-50", 840},
        {"0", 840},          {"50", 420},          {"100", 840}, {"99999999999999999999", 840},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ExportHtml html(host);
        const std::string report = Report(
            std::string("<s><info style=\"autodoc\" name=\"w\"/>") + "<table><row><cell width=\"" + c.width +
                "\"><table border=\"1\"><row><cell width=\"" + c.width + "\"/></row></table></cell></row></table></s>",
            html);
        const std::regex widths("width='(-?[0-9]+)'");
        int seen = 0;
        for (auto it = std::sregex_iterator(report.begin(), report.end(), widths); it != std::sregex_iterator(); ++it) {
            const long value = std::stol((*it)[1].str());
            EXPECT_GE(value, 0);
            EXPECT_LE(value, 840);
            ++seen;
        }
        EXPECT_GE(seen, 2) << report;
        EXPECT_NE(report.find("width='" + std::to_string(c.pixels) + "'"), std::string::npos) << report;
    }
}

}  // namespace
