// The panel record: hand-computed bytes of a panel with one item of each class (class
// records, a class back reference, the counter shared with what the archive held before),
// round trips through the panel's owner, names on loading, values out of range, and
// damaged records.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "components/host/CPanelBevel.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelHost.h"
#include "components/host/CPanelImage.h"
#include "components/host/CPanelLine.h"
#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"

using paneltest::Bytes;
using paneltest::Hex;
using paneltest::PanelTest;
using paneltest::Store;

namespace {

// Fixed ids make the expected bytes predictable. Each one only has to differ from the others:
// further down kIdLine and kIdBevel label shape records, so an id constant says nothing about the
// class of the item that carries it.
const std::wstring kIdBack = L"0a1b2c3d-4e5f-4061-8283-a4b5c6d7e8f9";
const std::wstring kIdText = L"00000001-0000-4000-8000-000000000001";
const std::wstring kIdLine = L"00000002-0000-4000-8000-000000000002";
const std::wstring kIdShape = L"00000003-0000-4000-8000-000000000003";
const std::wstring kIdBevel = L"00000004-0000-4000-8000-000000000004";
const std::wstring kIdImage = L"00000005-0000-4000-8000-000000000005";
const std::wstring kIdComponent = L"00000006-0000-4000-8000-000000000006";
const std::wstring kIdText2 = L"00000007-0000-4000-8000-000000000007";

// Writes one docking record of 44 bytes: alignment (4), a second number (4), two rectangles (16
// each) and a closing number (4). Both rectangles get the same r, so a test that loads the record
// expects equal docked and floating rectangles. The class index test relies on the 44 when it
// computes an offset.
Bytes& DockRecord(Bytes& b, std::uint32_t alignment, RECT r) {
    return b.u32(alignment).u32(1).rect(r.left, r.top, r.right, r.bottom).rect(r.left, r.top, r.right, r.bottom).u32(0);
}

// Follows the layout of LOGFONT: five 32-bit numbers (height, width, two angles, weight 400 for
// normal), eight single-byte fields, then the face name. Here the name is written as a string of
// its own length, not as the fixed array of the Windows structure.
Bytes& Font(Bytes& b, std::int32_t height) {
    b.i32(height).i32(0).i32(0).i32(0).i32(400);
    for (int i = 0; i < 8; ++i) b.u8(0);
    return b.str(L"MS Shell Dlg");
}

// The background is written in place, without a class record in front of it, because the panel
// holds exactly one and its class is known. After the common item fields come the picture mode,
// the colour, the grid spacing, the flags for showing the grid and snapping to it, and the
// picture.
Bytes& Background(Bytes& b, SIZE grid) {
    b.item(kIdBack, L"Panel", L"Panel", true, RECT{0, 0, 300, 150});
    return b.str(L"Centre").u32(0xD8E9EC).i32(grid.cx).i32(grid.cy).u8(1).u8(1).noPicture();
}

// The panel record with one item of each class and a second text item, then the
// properties pane's record: every byte written out by hand.
std::vector<std::uint8_t> GoldenPanel() {
    Bytes b;
    DockRecord(b, 0x8000, RECT{0, 0, 300, 150});
    Background(b, SIZE{8, 8});
    // The count is 16 bits wide and must equal the number of item records that follow. With a
    // wrong count the reader would take a docking record for an item, or an item for the docking
    // record.
    b.u16(7);
    // Index 1: class CPanelText, 2: the text item.
    b.newClass("CPanelText").item(kIdText, L"Text0", L"Hello", false, RECT{16, 16, 44, 29});
    // The colour is a COLORREF with red in the lowest byte, so 0x0000FF is pure red. The negative
    // height is a character height in LOGFONT terms and has to keep its sign through loading.
    Font(b, -11).u32(0x0000FF);
    // 3, 4: the line.
    b.newClass("CPanelLine").item(kIdLine, L"Line0", L"", true, RECT{0, 0, 10, 10});
    // The two end points follow the pen as four signed numbers, here (100, 100) and (100, 200).
    // They differ on purpose from the 10 by 10 rectangle in the common fields, so a loader that
    // took the end from the rectangle would fail the GetEnd check.
    b.pen(0x11000, 1, 0).i32(100).i32(100).i32(100).i32(200);
    // 5, 6: the shape: pen, brush (style, colour, hatch), kind.
    b.newClass("CPanelShape").item(kIdShape, L"Shape0", L"", true, RECT{32, 32, 132, 132});
    b.pen(0x11000, 1, 0).u32(0).u32(0xFFFFFF).u32(0).str(L"Circle");
    // 7, 8: the bevel: two pens and the style.
    b.newClass("CPanelBevel").item(kIdBevel, L"Bevel0", L"", true, RECT{48, 48, 148, 148});
    b.pen(0x11000, 1, 0x808080).pen(0x11000, 1, 0xFFFFFF).str(L"Sunken");
    // 9, 10: the image, stretched with its aspect kept, no picture.
    b.newClass("CPanelImage").item(kIdImage, L"Image0", L"", true, RECT{64, 64, 164, 114});
    b.noPicture().u8(1).u8(1);
    // 11, 12: the component item: the base record alone.
    b.newClass("CPanelComponent").item(kIdComponent, L"LED(1)", L"", false, RECT{80, 80, 110, 110});
    // 13: a second text item refers back to class 1.
    b.u16(0x8001).item(kIdText2, L"Text1", L"World", false, RECT{0, 200, 30, 213});
    Font(b, -22).u32(0x00FF00);
    // The properties pane's docking record closes the panel. It uses another alignment than the
    // first record, so mixing up the two shows in the check on GetPropertiesPaneState.
    DockRecord(b, 0x4000, RECT{0, 0, 200, 500});
    return b.data();
}

// Loads through a fresh host, which is returned with its panel. When left is given it receives the
// count of unread bytes. The expectation is EXPECT_TRUE because the fatal ASSERT macros work only
// in functions returning void. An archive exception passes straight through to the caller, so the
// tests on damaged records build their own host.
std::unique_ptr<CPanelHost> LoadHost(const std::vector<std::uint8_t>& bytes, std::uint64_t* left = nullptr) {
    auto host = std::make_unique<CPanelHost>();
    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    EXPECT_TRUE(host->LoadPanel(nullptr, ar));
    if (left) *left = ar.GetRemaining();
    return host;
}

// Runs SerializePanel on a storing archive and hands back the bytes. A host without a panel
// returns false there, which would be reported as a failure here, so callers need a loaded or
// created panel.
std::vector<std::uint8_t> SaveHost(CPanelHost& host) {
    return Store([&](plat::Archive& ar) { EXPECT_TRUE(host.SerializePanel(ar)); });
}

class PanelRecordTest : public PanelTest {};

TEST_F(PanelRecordTest, GoldenPanelLoadsAndIsWrittenBackByteForByte) {
    const std::vector<std::uint8_t> golden = GoldenPanel();
    // Starts at 1 so that the check for 0 can pass only if LoadHost really stored the remaining
    // count. Zero means the loader consumed the whole record, including the second docking record
    // at its end.
    std::uint64_t left = 1;
    auto host = LoadHost(golden, &left);
    EXPECT_EQ(left, 0u);
    CPanelCreatorPane* pane = host->GetPanelPane();
    ASSERT_TRUE(pane);

    const CPanelCreator& back = pane->GetBackground();
    EXPECT_EQ(back.GetIdText(), kIdBack);
    EXPECT_EQ(back.GetName(), L"Panel");
    EXPECT_EQ(back.GetImageMode(), L"Centre");
    // The stored 0xD8E9EC reads from the low byte up as red 0xEC, green 0xE9 and blue 0xD8, which
    // is 236, 233, 216. Exchanged red and blue would show here.
    EXPECT_EQ(back.GetBackColour(), RGB(236, 233, 216));
    EXPECT_EQ(back.GetRect(), (RECT{0, 0, 300, 150}));
    EXPECT_TRUE(back.GetImage().IsNull());
    EXPECT_EQ(back.FindProperty(kPropPictureFile)->GetText(), L"");

    ASSERT_EQ(pane->GetItems().size(), 7u);
    // Collecting the class names in list order checks two things at once: that loading keeps the
    // order of the file, and that the seventh item, stored with a back reference instead of a
    // class name, becomes a CPanelText again.
    std::vector<std::string> classes;
    for (const auto& item : pane->GetItems()) {
        classes.push_back(item->GetRuntimeClass()->m_lpszClassName);
        EXPECT_EQ(item->GetOwnerWnd(), pane);
    }
    EXPECT_EQ(classes, (std::vector<std::string>{"CPanelText", "CPanelLine", "CPanelShape", "CPanelBevel",
                                                 "CPanelImage", "CPanelComponent", "CPanelText"}));

    auto* text = dynamic_cast<CPanelText*>(pane->FindItem(L"Text0"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetText(), L"Hello");
    EXPECT_EQ(text->GetTextColour(), 0x0000FFu);
    EXPECT_EQ(text->GetFont().lfHeight, -11);
    // Not sizable, yet restored to its stored size, and refusing a new one.
    EXPECT_FALSE(text->IsSizable());
    EXPECT_EQ(text->GetRect(), (RECT{16, 16, 44, 29}));
    text->SetSize(SIZE{1, 1});
    // The stored rectangle is 44 - 16 = 28 wide and 29 - 16 = 13 high. SetSize must leave these
    // values alone on an item that is not sizable, while loading has to be able to set them.
    EXPECT_EQ(text->GetSize(), (SIZE{28, 13}));

    auto* line = dynamic_cast<CPanelLine*>(pane->FindItem(L"Line0"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetEnd(), (POINT{100, 200}));
    // The property list holds its own copy of what the editor shows, so it is checked next to the
    // getter. Loading has to bring both up to date.
    EXPECT_EQ(line->FindProperty(kPropLineEndY)->GetInteger(), 200);
    auto* shape = dynamic_cast<CPanelShape*>(pane->FindItem(L"Shape0"));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetShapeKind(), L"Circle");
    EXPECT_EQ(shape->FindProperty(kPropShapeKind)->GetText(), L"Circle");
    auto* bevel = dynamic_cast<CPanelBevel*>(pane->FindItem(L"Bevel0"));
    ASSERT_TRUE(bevel);
    EXPECT_EQ(bevel->GetStyle(), L"Sunken");
    EXPECT_EQ(bevel->GetColour1(), 0x808080u);
    auto* image = dynamic_cast<CPanelImage*>(pane->FindItem(L"Image0"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->GetStretch());
    EXPECT_TRUE(image->GetKeepAspect());
    EXPECT_TRUE(image->IsSizable());
    auto* component = dynamic_cast<CPanelComponent*>(pane->FindItem(L"LED(1)"));
    ASSERT_TRUE(component);
    EXPECT_FALSE(component->IsAttached());
    // With no component attached the reported size is zero, yet GetRect still returns the stored
    // 30 by 30 area. Code that needs the place of an item not yet attached has to use the
    // rectangle.
    EXPECT_EQ(component->GetSize(), (SIZE{0, 0}));
    EXPECT_EQ(component->GetRect(), (RECT{80, 80, 110, 110}));
    ASSERT_TRUE(pane->GetPropertiesPaneState());
    EXPECT_EQ(pane->GetPropertiesPaneState()->alignment, 0x4000u);

    // Comparing the rewritten bytes with the hand-made ones covers fields that have no check of
    // their own above, and also proves that saving assigns class indexes in the same way as the
    // expected record. The hex dumps help to find the first differing byte.
    const std::vector<std::uint8_t> again = SaveHost(*host);
    EXPECT_EQ(again, golden) << "written:\n" << Hex(again) << "\nexpected:\n" << Hex(golden);
}

TEST_F(PanelRecordTest, ClassIndexesContinueFromWhatTheArchiveHeldBefore) {
    // An object of a panel class written first takes indexes 1 (class) and 2 (object): the
    // panel's first text item then refers back to class 1.
    auto host = std::make_unique<CPanelHost>();
    ASSERT_TRUE(host->CreateDefaultPanel(nullptr));
    CPanelCreatorPane* pane = host->GetPanelPane();
    pane->AppendItem(std::make_unique<CPanelText>(pane, POINT{1, 2}))->SetText(L"A");
    // A separate text item without an owner. It is not part of the panel; it only makes the
    // archive learn the class CPanelText before the panel is stored.
    CPanelText before(nullptr, POINT{0, 0});
    // Both writes go through one archive because the class indexes belong to the archive. With an
    // archive for each, the panel would begin with a full class record again.
    const std::vector<std::uint8_t> bytes = Store([&](plat::Archive& ar) {
        ar.WriteObject(&before);
        host->SerializePanel(ar);
    });
    const std::vector<std::uint8_t> alone = Store([&](plat::Archive& ar) { ar.WriteObject(&before); });
    // After the first object: 44 bytes of docking state, the background record, the count.
    const std::vector<std::uint8_t> background = Store([&](plat::Archive& ar) { pane->GetBackground().Serialize(ar); });
    // The sum locates the tag of the first item: the object written before, 44 bytes of docking
    // state, the background and the 2-byte count. The tag 0x8001 is stored low byte first, hence
    // 0x01 and then 0x80. A class record would show 0xFF at both places.
    const std::size_t at = alone.size() + 44 + background.size() + 2;
    ASSERT_GT(bytes.size(), at + 2);
    EXPECT_EQ(bytes[at], 0x01);
    EXPECT_EQ(bytes[at + 1], 0x80);

    // Read back in the same order through one archive.
    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    // The object has to be read first, since it enters class 1 in the archive's table and the
    // panel's back reference is resolved against that table. The caller owns the object that
    // ReadObject returns.
    std::unique_ptr<plat::Object> first(ar.ReadObject(QV_RUNTIME_CLASS(CPanelText)));
    CPanelHost other;
    ASSERT_TRUE(other.LoadPanel(nullptr, ar));
    EXPECT_EQ(ar.GetRemaining(), 0u);
    ASSERT_EQ(other.GetPanelPane()->GetItems().size(), 1u);
    // The first host still stands at this point and holds its names, so the comparison uses the
    // item's text, which does not depend on which names are free.
    EXPECT_EQ(other.GetPanelPane()->GetItems()[0]->GetText(), L"A");
}

TEST_F(PanelRecordTest, PanelBuiltInMemoryRoundTripsExactly) {
    CPanelHost host(200);  // a frame 200 high gives a panel 65 high
    ASSERT_TRUE(host.CreateDefaultPanel(nullptr));
    CPanelCreatorPane* pane = host.GetPanelPane();
    EXPECT_EQ(pane->GetBackground().GetName(), L"Panel");
    EXPECT_EQ(pane->GetBackground().GetRect(), (RECT{0, 0, 300, 65}));
    EXPECT_EQ(pane->GetDockState().alignment, PanelDockState::kAlignBottom);

    // The two spacings differ, so width and height exchanged on writing or reading would be
    // noticed.
    pane->GetBackground().SetGridSize(SIZE{5, 7});
    pane->GetBackground().SetBackColour(RGB(1, 2, 3));
    pane->GetBackground().SetImageMode(L"Tile");
    pane->GetBackground().SetShowGrid(false);
    auto* shape = static_cast<CPanelShape*>(pane->AppendItem(std::make_unique<CPanelShape>(pane, POINT{5, 6}, 70, 40)));
    shape->SetShapeKind(L"Rounded square", true);
    shape->SetLineStyleText(L"Dashed", true);
    shape->SetLineWidth(3, true);
    shape->SetFillStyleText(L"None", true);
    auto* line = static_cast<CPanelLine*>(pane->AppendItem(std::make_unique<CPanelLine>(pane)));
    line->SetPosition(POINT{10, 20});
    line->SetWidth(4);
    line->SetColour(RGB(9, 8, 7));
    auto* bevel = static_cast<CPanelBevel*>(pane->AppendItem(std::make_unique<CPanelBevel>(pane, POINT{0, 0}, 10, 10)));
    bevel->SetStyle(L"Top edge");
    auto* text = static_cast<CPanelText*>(pane->AppendItem(std::make_unique<CPanelText>(pane, POINT{3, 3})));
    text->SetText(L"\x00e9t\x00e9 \x4e2d");  // text beyond 8-bit characters
    auto* image = static_cast<CPanelImage*>(pane->AppendItem(std::make_unique<CPanelImage>(pane, POINT{9, 9}, 1, 1)));
    // The image item is itself a KTImage, and this reference reaches the picture functions through
    // that base. In a 3 by 2 picture (2, 1) is the last pixel, so a wrong row length or a
    // shortened pixel block would lose the value set there.
    KTImage& picture = *image;
    ASSERT_TRUE(picture.Create(3, 2));
    picture.GetPixelAddress(2, 1)[0] = 200;
    picture.GetPixelAddress(2, 1)[3] = 255;
    image->SetStretch(false);
    pane->AppendItem(std::make_unique<CPanelComponent>(pane))->SetName(L"Switch(2)");

    const std::vector<std::uint8_t> first = SaveHost(host);
    // These are copies because DestroyPanel deletes the items, after which shape, text and image
    // point to nothing usable.
    const std::wstring shapeName = shape->GetName(), shapeId = shape->GetIdText();
    const std::wstring textName = text->GetName(), textText = text->GetText();
    const std::wstring imageName = image->GetName();
    // The panel goes before the project is read again, and its names with it.
    host.DestroyPanel();
    auto loaded = LoadHost(first);
    const std::vector<std::uint8_t> second = SaveHost(*loaded);
    // Equal bytes alone would not reveal a field that is missing from both saves. The getters
    // below therefore compare single values with what was set before the first save.
    EXPECT_EQ(second, first);

    CPanelCreatorPane* copy = loaded->GetPanelPane();
    EXPECT_EQ(copy->GetBackground().GetGridSize(), (SIZE{5, 7}));
    EXPECT_FALSE(copy->GetBackground().IsGridShown());
    auto* shapeCopy = static_cast<CPanelShape*>(copy->FindItem(shapeName));
    ASSERT_TRUE(shapeCopy);
    EXPECT_EQ(shapeCopy->GetLineStyleText(), L"Dashed");
    EXPECT_EQ(shapeCopy->GetFillStyleText(), L"None");
    EXPECT_EQ(shapeCopy->GetIdText(), shapeId);
    ASSERT_TRUE(copy->FindItem(textName));
    EXPECT_EQ(copy->FindItem(textName)->GetText(), textText);
    auto* imageCopy = static_cast<CPanelImage*>(copy->FindItem(imageName));
    ASSERT_TRUE(imageCopy);
    // The item was created 1 by 1 and then given a 3 by 2 picture with stretching off. After
    // loading it has the size of the picture.
    EXPECT_EQ(imageCopy->GetSize(), (SIZE{3, 2}));
    EXPECT_EQ(imageCopy->GetPixelAddress(2, 1)[0], 200);
}

// A taken name does not make loading fail: the item stays in the list with an empty name and the
// first holder keeps the name. The order of the records therefore decides which item keeps it.
TEST_F(PanelRecordTest, ASecondItemWithATakenNameIsLeftWithoutAName) {
    Bytes b;
    DockRecord(b, 0x8000, RECT{0, 0, 300, 150});
    Background(b, SIZE{8, 8});
    b.u16(3);
    b.newClass("CPanelShape").item(kIdShape, L"Same", L"", true, RECT{0, 0, 5, 5});
    b.pen(0, 1, 0).u32(0).u32(0).u32(0).str(L"Square");
    // In this record the shape is the first class, so 0x8001 refers to CPanelShape. All three
    // items are shapes, whatever their id constants are called.
    b.u16(0x8001).item(kIdLine, L"Same", L"", true, RECT{0, 0, 5, 5});
    b.pen(0, 1, 0).u32(0).u32(0).u32(0).str(L"Square");
    // Names that differ in case are different names.
    b.u16(0x8001).item(kIdBevel, L"same", L"", true, RECT{0, 0, 5, 5});
    b.pen(0, 1, 0).u32(0).u32(0).u32(0).str(L"Square");
    DockRecord(b, 0x4000, RECT{0, 0, 200, 500});
    auto host = LoadHost(b.data());
    const auto& items = host->GetPanelPane()->GetItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->GetName(), L"Same");
    EXPECT_EQ(items[1]->GetName(), L"");
    EXPECT_EQ(items[2]->GetName(), L"same");
}

TEST_F(PanelRecordTest, OutOfRangeAndForeignValuesFromAFile) {
    // The spacing is accepted or replaced as a pair. A stored -4 by 16 loads as 8 by 8 and not as
    // 8 by 16, while 2 by 3 is accepted as it stands.
    struct Case {
        SIZE stored;
        SIZE loaded;
    };
    // A spacing the setter would refuse is not taken from a file either.
    const Case cases[] = {{{8, 8}, {8, 8}},   {{2, 3}, {2, 3}},  {{0, 0}, {8, 8}},
                          {{-4, 16}, {8, 8}}, {{1, 40}, {8, 8}}, {{40, 1}, {8, 8}}};
    for (const Case& c : cases) {
        Bytes b;
        DockRecord(b, 0x8000, RECT{0, 0, 300, 150});
        b.item(kIdBack, L"Panel", L"Panel", true, RECT{0, 0, 300, 150});
        // A mode text of another language library stays as it is.
        b.str(L"Zentriert").u32(0).i32(c.stored.cx).i32(c.stored.cy).u8(7).u8(0).noPicture();
        // An empty item list is valid: the count 0 is followed directly by the properties pane's
        // docking record.
        b.u16(0);
        DockRecord(b, 0x4000, RECT{0, 0, 200, 500});
        auto host = LoadHost(b.data());
        const CPanelCreator& back = host->GetPanelPane()->GetBackground();
        EXPECT_EQ(back.GetGridSize(), c.loaded) << c.stored.cx << " x " << c.stored.cy;
        EXPECT_EQ(back.FindProperty(kPropGridWidth)->GetInteger(), c.loaded.cx);
        EXPECT_EQ(back.GetImageMode(), L"Zentriert");
        EXPECT_EQ(back.FindProperty(kPropPictureMode)->GetText(), L"Zentriert");
        EXPECT_TRUE(back.IsGridShown());  // any nonzero byte is true
        EXPECT_FALSE(back.IsSnapToGrid());
    }
}

// Rectangles of a file are brought within what a window and a panel can hold where they are
// read, so that no size or sum of them overflows on opening; ordinary ones stay as stored.
TEST_F(PanelRecordTest, RectanglesFromAFileAreBoundedWhereRead) {
    constexpr LONG kMin = std::numeric_limits<LONG>::min(), kMax = std::numeric_limits<LONG>::max();
    struct Case {
        RECT stored;
        RECT pane;  // the dock record's rectangles as loaded
        RECT item;  // an item's rectangle as loaded
    };
    // Window rectangles and item rectangles have separate limits, w and p. Each coordinate is
    // bounded on its own and the corners are not put in order: left kMax with right kMin loads as
    // w and -w, still reversed. Unbounded, the width kMin - kMax would overflow a LONG.
    const LONG w = kPaneCoordinateLimit, p = kPanelCoordinateLimit;
    const Case cases[] = {
        {{-40, 16, 300, 150}, {-40, 16, 300, 150}, {-40, 16, 300, 150}},
        {{kMax - 5, kMax - 5, kMax, kMax}, {w, w, w, w}, {p, p, p, p}},
        {{kMax, kMin, kMin, kMax}, {w, -w, -w, w}, {p, -p, -p, p}},
        {{0, 0, kMax, kMax}, {0, 0, w, w}, {0, 0, p, p}},
    };
    for (const Case& c : cases) {
        Bytes b;
        DockRecord(b, 0x8000, c.stored);
        b.item(kIdBack, L"Panel", L"Panel", true, c.stored);
        b.str(L"Centre").u32(0).i32(8).i32(8).u8(1).u8(1).noPicture();
        b.u16(1).newClass("CPanelShape").item(kIdShape, L"Shape0", L"", true, c.stored);
        b.pen(0x11000, 1, 0).u32(0).u32(0xFFFFFF).u32(0).str(L"Circle");
        DockRecord(b, 0x4000, c.stored);
        auto host = LoadHost(b.data());
        const CPanelCreatorPane* pane = host->GetPanelPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->GetDockState().dockedRect, c.pane) << c.stored.left << "," << c.stored.top;
        EXPECT_EQ(pane->GetDockState().floatingRect, c.pane);
        // The background is read as an item, so it gets the item limit p although it fills the
        // pane.
        EXPECT_EQ(pane->GetBackground().GetRect(), c.item);
        ASSERT_EQ(pane->GetItems().size(), 1u);
        EXPECT_EQ(pane->GetItems()[0]->GetRect(), c.item);
    }
}

TEST_F(PanelRecordTest, DamagedRecordsRaiseTheArchiveException) {
    const std::vector<std::uint8_t> golden = GoldenPanel();
    // Every shortened record fails in the archive, never elsewhere.
    for (std::size_t size = 0; size < golden.size(); ++size) {
        std::vector<std::uint8_t> cut(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(size));
        CPanelHost host;
        plat::MemFile file(cut);
        plat::Archive ar(file, plat::Archive::load);
        EXPECT_THROW(host.LoadPanel(nullptr, ar), plat::ArchiveException) << size;
        EXPECT_EQ(host.GetPanelPane(), nullptr);
    }

    // Wraps the bytes of one case in an otherwise valid record. The callback writes the count as
    // well as the entries, and the 44 bytes of the docking record still follow, so a damaged entry
    // is met before the data ends.
    auto list = [](const std::function<void(Bytes&)>& items) {
        Bytes b;
        DockRecord(b, 0x8000, RECT{0, 0, 300, 150});
        Background(b, SIZE{8, 8});
        items(b);
        DockRecord(b, 0x4000, RECT{0, 0, 200, 500});
        return b.data();
    };
    // Writes only the body of a shape. The caller puts the class record or reference in front,
    // which lets a case choose its own tag.
    auto shape = [](Bytes& b) {
        b.item(kIdShape, L"S", L"", true, RECT{0, 0, 5, 5}).pen(0, 1, 0).u32(0).u32(0).u32(0).str(L"Square");
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        plat::ArchiveException::Cause cause;
    };
    const Case cases[] = {
        {"another schema", list([](Bytes& b) { b.u16(1).u16(0xFFFF).u16(2).u16(11).ascii("CPanelShape"); }),
         plat::ArchiveException::badSchema},
        {"an unknown class", list([](Bytes& b) { b.u16(1).newClass("CPanelWidget"); }),
         plat::ArchiveException::badClass},
        {"a class that is no item", list([](Bytes& b) { b.u16(1).newClass("CPanelCreatorPane"); }),
         plat::ArchiveException::badClass},
        {"a background in the list", list([](Bytes& b) {
             // The class is known to the archive and its body is complete, so nothing but the rule
             // that a background is not a list item can refuse it.
             b.u16(1).newClass("CPanelCreator");
             Background(b, SIZE{8, 8});
         }),
         plat::ArchiveException::badClass},
        {"a null item", list([](Bytes& b) { b.u16(1).u16(0); }), plat::ArchiveException::badClass},
        {"an item twice", list([&](Bytes& b) {
             b.u16(2).newClass("CPanelShape");
             shape(b);
             // Without the high bit the tag names an object: index 1 is the class, index 2 the
             // shape just read. Accepting it would put one object into the list twice, and the
             // list owns its items.
             b.u16(2);  // the object read before
         }),
         plat::ArchiveException::badIndex},
        {"a count beyond the record", list([](Bytes& b) { b.u16(0xFFFF).u32(0x7FFFFFFF); }),
         plat::ArchiveException::endOfFile},
        {"a picture longer than the record",
         [] {
             // Built without the list helper because the record ends inside the background. The
             // picture claims 0xFFFFFFFFFF bytes and a single byte follows.
             Bytes b;
             DockRecord(b, 0x8000, RECT{0, 0, 300, 150});
             b.item(kIdBack, L"Panel", L"Panel", true, RECT{0, 0, 300, 150});
             b.str(L"Centre").u32(0).i32(8).i32(8).u8(1).u8(1).u64(0xFFFFFFFFFFull).u8(0);
             return b.data();
         }(),
         plat::ArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CPanelHost host;
        plat::MemFile file(c.bytes);
        plat::Archive ar(file, plat::Archive::load);
        try {
            host.LoadPanel(nullptr, ar);
            // Reached only when no exception came. Any other exception type escapes the handler
            // below and fails the test as well.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const plat::ArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        // In the case with the repeated object a shape named S has already been read when the
        // error occurs. Its name must be free again, or a later load would leave an item of that
        // name nameless.
        EXPECT_FALSE(CPanelItem::IsNameUsed(L"S")) << c.what;
    }
}

TEST_F(PanelRecordTest, ThePanelOwnerWithoutAPanelWritesNothing) {
    CPanelHost host;
    // The return value tells the caller that there was no panel, and the archive stays empty: not
    // even a zero count is written.
    const std::vector<std::uint8_t> bytes = Store([&](plat::Archive& ar) { EXPECT_FALSE(host.SerializePanel(ar)); });
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(host.CreateDefaultPanel(nullptr));
    ASSERT_TRUE(host.CreateDefaultPanel(nullptr));  // replaces the first one, names and all
    // The second panel can be called Panel only if the first one gave the name up when it was
    // replaced.
    EXPECT_EQ(host.GetPanelPane()->GetBackground().GetName(), L"Panel");
    host.DestroyPanel();
    EXPECT_FALSE(CPanelItem::IsNameUsed(L"Panel"));
}

}  // namespace
