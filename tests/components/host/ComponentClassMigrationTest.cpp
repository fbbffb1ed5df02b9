// Class ids of earlier releases: the migration data's layout, the rules' order and the load
// report lines.
#include <gtest/gtest.h>

#include "components/host/ComponentClassMigration.h"
#include "platform/com/ComHolders.h"
#include "support/LanguageText.h"

namespace {

CLSID G(const wchar_t* text) {
    CLSID g{};
    EXPECT_TRUE(plat::GuidFromText(text, &g)) << text;
    return g;
}

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetNumberedTextLoader([](std::uint32_t n) { return L"text " + std::to_wstring(n); });
    }
    void TearDown() override { SetNumberedTextLoader(nullptr); }

    std::vector<std::wstring> report;
    ComponentLoadReport Sink() {
        return [this](const std::wstring& line) { report.push_back(line); };
    }
};

}  // namespace

TEST_F(MigrationTest, ListsKeepTheirLayout) {
    const auto& rules = ComponentMigrationRules();
    ASSERT_EQ(rules.size(), 48u);
    int sizes[12] = {};
    for (const auto& rule : rules)
        for (int list = rule.firstList; list <= rule.lastList; ++list) ++sizes[list - 1];
    const int expected[12] = {34, 34, 34, 34, 44, 44, 44, 44, 44, 42, 42, 42};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(sizes[i], expected[i]) << "list " << i + 1;
    // List 4 holds only placeholders; list 10 is the current set.
    for (const auto& rule : rules) {
        EXPECT_EQ(rule.entries[3], GUID_NULL);
        if (rule.lastList >= 10) EXPECT_EQ(rule.entries[9], rule.result);
    }
}

TEST_F(MigrationTest, RulesOfTheProgram) {
    const struct {
        const wchar_t* stored;
        const wchar_t* result;
    } rows[] = {
        // Current ids map to themselves.
        {L"{6AF35A21-ED97-44F7-8910-A1F601059C72}", L"{6AF35A21-ED97-44F7-8910-A1F601059C72}"},
        {L"{17147AFE-49D5-48E6-B294-CE6D0A038C4E}", L"{17147AFE-49D5-48E6-B294-CE6D0A038C4E}"},
        // The early seven-segment displays.
        {L"{C5A410B9-AFEA-4F62-B6D1-78B244980168}", L"{01A98EFB-539A-45BE-A203-84B2B3927C3E}"},
        {L"{FFFEB924-1FBF-4BA0-BCA5-32F599426C91}", L"{21717ACD-3078-4169-8EF2-B924BB87C0AD}"},
        // No list holds it.
        {L"{12345678-1234-1234-1234-123456789ABC}", L"{12345678-1234-1234-1234-123456789ABC}"},
        // A null id is no component, whatever placeholders the lists have.
        {L"{00000000-0000-0000-0000-000000000000}", L"{00000000-0000-0000-0000-000000000000}"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(plat::GuidToText(MigrateComponentClsid(G(row.stored), Sink())), row.result) << row.stored;
    EXPECT_TRUE(report.empty());
    EXPECT_TRUE(IsStatelessSevenSegmentClsid(G(L"{1A1159DD-CECE-4111-B4FB-0D1A6AA820D7}")));
    EXPECT_FALSE(IsStatelessSevenSegmentClsid(G(L"{01A98EFB-539A-45BE-A203-84B2B3927C3E}")));
    EXPECT_FALSE(IsStatelessSevenSegmentClsid(GUID_NULL));
}

TEST_F(MigrationTest, OrderAndReportLines) {
    // A small table of the same shape: rule 1 drops silently, rule 2 drops with a report,
    // rules 3 and 4 share an entry in one list (the later one wins), rule 5 maps.
    const CLSID a = G(L"{AAAAAAAA-0000-0000-0000-000000000001}");
    const CLSID b = G(L"{AAAAAAAA-0000-0000-0000-000000000002}");
    const CLSID shared = G(L"{AAAAAAAA-0000-0000-0000-000000000003}");
    const CLSID c = G(L"{AAAAAAAA-0000-0000-0000-000000000004}");
    const CLSID r3 = G(L"{BBBBBBBB-0000-0000-0000-000000000003}");
    const CLSID r4 = G(L"{BBBBBBBB-0000-0000-0000-000000000004}");
    const CLSID r5 = G(L"{BBBBBBBB-0000-0000-0000-000000000005}");
    std::vector<ComponentMigrationRule> rules(5);
    rules[0] = {1, 9, {}, GUID_NULL, 0};
    rules[0].entries[0] = a;
    rules[1] = {1, 4, {}, GUID_NULL, 618};
    rules[1].entries[2] = b;
    rules[1].entries[6] = c;  // outside the lists it compares: never matches
    rules[2] = {5, 12, {}, r3, 0};
    rules[2].entries[7] = shared;
    rules[3] = {5, 12, {}, r4, 0};
    rules[3].entries[7] = shared;
    rules[4] = {1, 12, {}, r5, 0};
    rules[4].entries[10] = c;

    EXPECT_EQ(MigrateWithRules(rules, a, Sink()), GUID_NULL);
    EXPECT_TRUE(report.empty());
    EXPECT_EQ(MigrateWithRules(rules, b, Sink()), GUID_NULL);
    EXPECT_EQ(MigrateWithRules(rules, b, Sink()), GUID_NULL);
    EXPECT_EQ(report, (std::vector<std::wstring>{L"text 618", L"text 618"}));  // once per component
    EXPECT_EQ(MigrateWithRules(rules, shared, Sink()), r4);
    EXPECT_EQ(MigrateWithRules(rules, c, Sink()), r5);
    EXPECT_EQ(report.size(), 2u);
    EXPECT_EQ(MigrateWithRules(rules, b, {}), GUID_NULL);  // no sink: nothing to report to
}
