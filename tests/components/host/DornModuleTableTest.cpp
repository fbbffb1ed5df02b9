// The industrial controller's module table: look-ups, terminal names and the modules each
// component may be attached to.
#include <gtest/gtest.h>

#include "components/host/DornModuleTable.h"
#include "platform/com/ComHolders.h"

namespace {

// Checks the fixed module table and the functions that read it. Modules and component classes are
// found by index, name or class id, terminal names are listed for a module and a kind, and a
// component class is matched with the modules it may be attached to. Names and Range turn lists
// into vectors so that whole results, including their order, can be compared in one step. The
// tables also keep apart an empty but valid answer and a refusal, which callers can tell only from
// the return value.
GUID G(const wchar_t* text) {
    GUID g{};
    EXPECT_TRUE(plat::GuidFromText(text, &g)) << text;
    return g;
}

// The success flag is handed out separately because an empty list can go with either result.
std::vector<std::wstring> Names(int module, int kind, bool* ok = nullptr) {
    std::list<std::wstring> names;
    const bool result = GetDornTerminalNames(module, kind, names);
    if (ok) *ok = result;
    return {names.begin(), names.end()};
}

// Both ends are included: Range(L"T", 3, 6) gives T3, T4, T5 and T6.
std::vector<std::wstring> Range(const wchar_t* prefix, int from, int to) {
    std::vector<std::wstring> out;
    for (int n = from; n <= to; ++n) out.push_back(prefix + std::to_wstring(n));
    return out;
}

}  // namespace

TEST(DornModuleTableTest, EntriesAndLookups) {
    const DornModuleEntry* table = DornModuleTable();
    // Each entry's kind has to equal its position, so entries cannot be moved or inserted without
    // renumbering.
    for (int i = 0; i < kDornModuleCount; ++i) EXPECT_EQ(table[i].kind, i);
    EXPECT_EQ(GetDornModuleName(0), L"NULL");
    EXPECT_EQ(GetDornModuleName(3), L"DORN_Serial");
    EXPECT_EQ(GetDornModuleName(13), L"");
    // Names are matched without regard to letter case.
    EXPECT_EQ(FindDornComponentByName(L"dorn_gps"), 6);
    EXPECT_EQ(FindDornComponentByName(L"NULL"), 0);
    EXPECT_EQ(FindDornComponentByName(L"DORN"), 11);
    EXPECT_EQ(FindDornComponentIndex(G(L"{0D1A989B-1A3A-4E6B-9DE3-4FF48A85E45B}")), 12);
    EXPECT_EQ(FindDornComponentIndex(G(L"{2592DD57-8BB0-4F63-8AA9-DE56BBE5BFD2}")), 1);
    // The null id is a match, not a miss: it gives 11, the same index as the name "DORN". A class
    // outside the table gives -1.
    EXPECT_EQ(FindDornComponentIndex(GUID_NULL), 11);
    EXPECT_EQ(FindDornComponentIndex(G(L"{B5B0CEE6-7F58-498E-BF6B-BD848B1324E8}")), -1);
    // Module 2 with component index 3 gives 0x10203, that is 0x10000 + 2 * 0x100 + 3.
    EXPECT_EQ(DornConnectionValue(2, FindDornComponentByName(L"DORN_Serial")), 0x10203);
}

TEST(DornModuleTableTest, TerminalNames) {
    // Module 2 skips T16 and T17 for kind 3. The last two rows have no terminals, yet the call
    // must still succeed.
    const struct {
        int module, kind;
        std::vector<std::wstring> names;
    } rows[] = {
        {1, 2, Range(L"T", 1, 18)},
        {2, 3,
         [] {
             auto v = Range(L"T", 1, 15);
             v.push_back(L"T18");
             return v;
         }()},
        {4, 5, {L"T5", L"T6"}},
        {4, 4, {L"T1", L"T2", L"T5", L"T6"}},
        {7, 5, Range(L"T", 3, 6)},
        {11, 4, {L"Q1", L"Q2", L"Q3", L"Q4", L"A", L"B", L"C", L"D"}},
        {12, 4, {L"Q1", L"Q2", L"Q3", L"Q4", L"A", L"B", L"C", L"D"}},
        {12, 3, Range(L"I", 1, 8)},
        {11, 5, Range(L"I", 1, 8)},
        {11, 2, {}},
        {0, 3, {}},
    };
    for (const auto& row : rows) {
        // The flag starts at the opposite of the expected value here and below, so a result that
        // was never stored would be noticed.
        bool ok = false;
        EXPECT_EQ(Names(row.module, row.kind, &ok), row.names) << row.module << "/" << row.kind;
        EXPECT_TRUE(ok);
    }
    // Kinds 2 to 5 are accepted above, while those on either side of that range fail even for a
    // valid module.
    for (int kind : {0, 1, 6, -1}) {
        bool ok = true;
        EXPECT_TRUE(Names(3, kind, &ok).empty());
        EXPECT_FALSE(ok) << kind;
    }
}

TEST(DornModuleTableTest, ModulesForComponents) {
    // The result is the number of modules, 0 for a known class that has none, or -1. With -1 the
    // kind tells two cases apart: 0 for a refused class and 99, the value set before the call, for
    // an unknown one.
    const struct {
        const wchar_t* clsid;
        int result;
        int kind;  // 99: left untouched
        std::vector<KT_DORN_MODULE> modules;
    } rows[] = {
        {L"{B5B0CEE6-7F58-498E-BF6B-BD848B1324E8}", 12, 4, {1, 2, 3, 4, 9, 10, 5, 6, 7, 8, 11, 12}},  // LED
        {L"{6AF35A21-ED97-44F7-8910-A1F601059C72}", 12, 5, {1, 2, 3, 4, 9, 10, 5, 6, 7, 8, 11, 12}},  // ADC
        {L"{48305087-86D8-4E13-BC42-5054B3F7050F}", 3, 1, {2, 3, 4}},                                 // RS232
        {L"{8B46D7CF-D806-4B05-BC77-B3566A50D081}", 3, 2, {1, 2, 3}},
        {L"{37244229-61EE-4726-8D2F-5AADF07C6B45}", 5, 4, {1, 2, 3, 11, 12}},  // servo
        {L"{846A54C8-24C6-4F40-99B4-BA21DAF9C5DA}", 0, 0, {}},                 // custom
        {L"{19F6D368-CBCC-4872-83EE-91F7205D1F00}", 0, 0, {}},                 // a module itself
        {L"{0D1A989B-1A3A-4E6B-9DE3-4FF48A85E45B}", 0, 0, {}},                 // the slave controller
        {L"{0E7DD3A9-DBCA-4729-B9DF-FDB96ECAC0A0}", -1, 0, {}},                // CAN: refused
        {L"{00000000-0000-0000-0000-000000000000}", -1, 0, {}},                // null: refused
        {L"{12345678-1234-1234-1234-123456789ABC}", -1, 99, {}},               // unknown
    };
    for (const auto& row : rows) {
        std::list<KT_DORN_MODULE> modules;
        int kind = 99;
        EXPECT_EQ(GetDornModulesForComponent(G(row.clsid), modules, &kind), row.result) << row.clsid;
        EXPECT_EQ(kind, row.kind) << row.clsid;
        // The order counts too: modules 9 and 10 come before 5 in the long lists.
        EXPECT_EQ(std::vector<KT_DORN_MODULE>(modules.begin(), modules.end()), row.modules) << row.clsid;
    }
}
