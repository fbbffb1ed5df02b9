// The view records of a project file as the views get them: zooms within the view's limits,
// known view kinds, and one record per macro and kind however many the file holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "document/ProjectFixture.h"
#include "document/ViewPlacement.h"
#include "model/BVFlowline.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"

namespace {

using qvdoc::W;

// The records written as the file holds them, read back.
ViewPlacementList ReadBack(const ViewPlacementList& records) {
    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        StoreViewPlacements(ar, records);
        ar.Close();
    }
    file.SeekToBegin();
    plat::Archive ar(file, plat::Archive::load);
    return LoadViewPlacements(ar);
}

ViewPlacement Record(const std::wstring& macro, LONG kind, LONG zoom, LONG scroll = 0) {
    ViewPlacement record;
    record.macroName = macro;
    record.viewKind = kind;
    record.zoom = zoom;
    record.scrollX = scroll;
    return record;
}

TEST(ViewPlacementBounds, StoredZoomsAndKindsAreKeptInRange) {
    const struct {
        LONG zoom, read;
    } zooms[] = {{2147483647, 269}, {-2147483647 - 1, 5}, {270, 269}, {269, 269}, {5, 5}, {4, 5}, {-1, 5}, {0, 0},
                 {75, 75}};
    for (const auto& z : zooms) {
        const ViewPlacementList read = ReadBack({Record(L"M", 0, z.zoom)});
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].zoom, z.read) << z.zoom;
    }
    const ViewPlacementList kinds = ReadBack({Record(L"M", 1, 75), Record(L"M", 7, 75), Record(L"M", -3, 75)});
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].viewKind, 1);
    EXPECT_EQ(kinds[1].viewKind, 0);
}

TEST(ViewPlacementBounds, ManyRecordsOfAMacroAreOneWindowWithTheLastValues) {
    ViewPlacementList records;
    for (LONG i = 0; i < 100000; ++i) records.push_back(Record(i % 2 ? L"A" : L"B", i % 3, 100, i));
    records.push_back(Record(L"C", 0, 120));
    const ViewPlacementList read = ReadBack(records);
    // A and B in both kinds (kinds beyond the source view are flowcharts), then C.
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[0].macroName, L"B");
    EXPECT_EQ(read[0].viewKind, 0);
    EXPECT_EQ(read.back().macroName, L"C");
    for (const ViewPlacement& r : read) {
        if (r.macroName == L"C") continue;
        // The last record of its macro and kind gave the values.
        EXPECT_GE(r.scrollX, 100000 - 6) << plat::ToUtf8(r.macroName) << " " << r.viewKind;
    }
}

class ViewRecordsProject : public qvdoc::ProjectTest {};

TEST_F(ViewRecordsProject, AProjectWithAHundredThousandViewRecordsOfAMacroOpensItsWindowOnce) {
    auto helper = std::make_unique<BVFlowline>();
    helper->InitEmpty(L"Helper");
    doc->AppendMacro(std::move(helper));
    for (LONG i = 0; i < 100000; ++i) frame.views.push_back(Record(L"Helper", i % 2, 2147483647, i));
    const auto project = dir / "views.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(W(project)));
    frame.views.clear();
    frame.shown.clear();
    auto opened = Reload(project);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(frame.shown.size(), 2u);
    ASSERT_EQ(opened->GetViewPlacements().size(), 2u);
    for (const ViewPlacement& r : opened->GetViewPlacements()) EXPECT_EQ(r.zoom, 269);
}

}  // namespace
