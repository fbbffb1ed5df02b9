// Pictures on the panel: BMP, PNG, JPEG and GIF files, what is refused, the premultiplied
// PNG load, the stored PNG record, the background's picture file entry and message, and
// duplicates copied in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "common/TestSupport.h"
#include "components/host/CPanelCreator.h"
#include "components/host/CPanelImage.h"
#include "platform/text/Text.h"
#include "support/FileFunctions.h"
#include "support/KTImage.h"

using paneltest::Bytes;
using paneltest::PanelTest;
using paneltest::Store;

namespace {

using Pixel = std::vector<int>;  // blue, green, red, alpha

Pixel At(const KTImage& image, int x, int y) {
    const BYTE* p = image.GetPixelAddress(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// A 2 x 2 BMP of 24 bits, rows bottom-up and padded to 4 bytes: red, green / blue, white.
std::vector<std::uint8_t> Bmp2x2() {
    Bytes b;
    b.ascii("BM").u32(54 + 16).u16(0).u16(0).u32(54);
    b.u32(40).i32(2).i32(2).u16(1).u16(24).u32(0).u32(16).i32(2835).i32(2835).u32(0).u32(0);
    b.u8(0xFF).u8(0).u8(0).u8(0xFF).u8(0xFF).u8(0xFF).u8(0).u8(0);  // bottom row: blue, white
    b.u8(0).u8(0).u8(0xFF).u8(0).u8(0xFF).u8(0).u8(0).u8(0);        // top row: red, green
    return b.data();
}

// A 2 x 1 GIF with a two-colour table (red, blue): LZW codes clear, 0, 1, end at 3 bits.
std::vector<std::uint8_t> Gif2x1() {
    Bytes b;
    b.ascii("GIF89a").u16(2).u16(1).u8(0x80).u8(0).u8(0);
    b.u8(0xFF).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    b.u8(0x2C).u16(0).u16(0).u16(2).u16(1).u8(0);
    b.u8(2).u8(2).u8(0x44).u8(0x0A).u8(0).u8(0x3B);
    return b.data();
}

class PanelPictureTest : public PanelTest {
protected:
    std::wstring Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        qvtest::WriteAll(m_dir / name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return plat::FromPath(m_dir / name);
    }
    qvtest::TempDir m_dir;
};

TEST_F(PanelPictureTest, TheFourFormatsLoad) {
    KTImage bmp;
    ASSERT_EQ(bmp.Load(Write("a.bmp", Bmp2x2())), S_OK);
    ASSERT_EQ(bmp.GetWidth(), 2);
    ASSERT_EQ(bmp.GetHeight(), 2);
    EXPECT_FALSE(bmp.HasAlpha());
    EXPECT_EQ(At(bmp, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(At(bmp, 1, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(At(bmp, 0, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(At(bmp, 1, 1), (Pixel{255, 255, 255, 255}));

    KTImage gif;
    ASSERT_EQ(gif.Load(Write("a.gif", Gif2x1())), S_OK);
    ASSERT_EQ(gif.GetWidth(), 2);
    EXPECT_EQ(At(gif, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(At(gif, 1, 0), (Pixel{255, 0, 0, 255}));

    KTImage jpeg;
    const std::wstring jpegPath =
        plat::FromPath(qvtest::SourceDir() / "tests/components/host/fixtures/red_blue_16x8.jpg");
    ASSERT_EQ(jpeg.Load(jpegPath), S_OK);
    ASSERT_EQ(jpeg.GetWidth(), 16);
    ASSERT_EQ(jpeg.GetHeight(), 8);
    EXPECT_FALSE(jpeg.HasAlpha());
    const Pixel left = At(jpeg, 2, 4), right = At(jpeg, 13, 4);
    EXPECT_GT(left[2], 200);  // red half
    EXPECT_LT(left[0], 60);
    EXPECT_GT(right[0], 200);  // blue half
    EXPECT_LT(right[2], 60);

    // Kinds are told by content, not by the name.
    KTImage named;
    EXPECT_EQ(named.Load(Write("really_a_gif.jpg", Gif2x1())), S_OK);
    EXPECT_EQ(named.GetWidth(), 2);

    // The stored record of any of them is a PNG.
    const std::vector<std::uint8_t> record = Store([&](plat::Archive& ar) { jpeg.Serialize(ar); });
    ASSERT_GT(record.size(), 16u);
    EXPECT_EQ(std::string(record.begin() + 9, record.begin() + 12), "PNG");
    KTImage back;
    plat::MemFile file(record);
    plat::Archive ar(file, plat::Archive::load);
    back.Serialize(ar);
    EXPECT_EQ(At(back, 13, 4), right);
}

TEST_F(PanelPictureTest, PngColoursArePremultipliedOnlyForThePngExtension) {
    KTImage source;
    ASSERT_TRUE(source.Create(2, 1));
    BYTE* p = source.GetPixelAddress(0, 0);
    p[0] = p[1] = p[2] = 255;
    p[3] = 128;
    BYTE* q = source.GetPixelAddress(1, 0);
    q[0] = q[1] = q[2] = 200;
    q[3] = 0;
    const std::vector<BYTE> png = source.SavePng();
    const std::vector<std::uint8_t> bytes(png.begin(), png.end());

    KTImage asPng;
    ASSERT_EQ(asPng.Load(Write("p.PNG", bytes)), S_OK);
    EXPECT_TRUE(asPng.HasAlpha());
    EXPECT_EQ(At(asPng, 0, 0), (Pixel{128, 128, 128, 128}));
    EXPECT_EQ(At(asPng, 1, 0), (Pixel{0, 0, 0, 0}));
    KTImage otherName;
    ASSERT_EQ(otherName.Load(Write("p.bin", bytes)), S_OK);
    EXPECT_EQ(At(otherName, 0, 0), (Pixel{255, 255, 255, 128}));
}

TEST_F(PanelPictureTest, WhatIsNotAPictureOfTheFourIsRefused) {
    std::vector<std::uint8_t> huge = Bmp2x2();
    huge[18] = huge[19] = huge[20] = 0xFF;  // width about 16 million
    huge[22] = huge[23] = huge[24] = 0xFF;
    std::vector<std::uint8_t> gif = Gif2x1();
    gif.erase(gif.end() - 6, gif.end());  // the image data cut off
    const std::vector<std::uint8_t> cases[] = {
        {},
        Bytes().ascii("plain text, not a picture").data(),
        Bytes().ascii("II*").u8(0).u32(8).data(),  // TIFF
        Bytes().ascii("BM").data(),
        Bytes().u8(0xFF).u8(0xD8).u8(0xFF).u8(0xE0).data(),
        huge,
        gif,
    };
    int n = 0;
    for (const auto& bytes : cases) {
        KTImage image;
        EXPECT_TRUE(FAILED(image.Load(Write("bad" + std::to_string(n) + ".png", bytes)))) << n;
        EXPECT_TRUE(image.IsNull()) << n;
        ++n;
    }
    KTImage missing;
    EXPECT_TRUE(FAILED(missing.Load(plat::FromPath(m_dir / "none.bmp"))));
}

TEST_F(PanelPictureTest, ImageItemTakesThePictureSizeAndDuplicatesInMemory) {
    CPanelImage image(nullptr, POINT{4, 4}, 10, 10);
    EXPECT_TRUE(FAILED(image.Load(Write("x.gif", Bytes().ascii("GIF89a").data()))));
    EXPECT_TRUE(image.IsNull());
    EXPECT_EQ(image.GetSize(), (SIZE{10, 10}));
    ASSERT_EQ(image.Load(Write("x.bmp", Bmp2x2())), S_OK);
    EXPECT_EQ(image.GetSize(), (SIZE{2, 2}));
    EXPECT_FALSE(image.IsSizable());

    image.SetStretch(true);
    image.SetKeepAspect(true);
    image.SetSize(SIZE{30, 40});
    const std::wstring temp = GetTempFilePath(L"");
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(plat::ToPath(temp)), {});
    CPanelImage copy(image);
    EXPECT_EQ(copy.GetRect(), (RECT{29, 29, 59, 69}));
    EXPECT_TRUE(copy.GetStretch());
    EXPECT_TRUE(copy.GetKeepAspect());
    ASSERT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(At(copy, 1, 1), At(image, 1, 1));
    // Stored and read back, too, without a file in the temporary folder.
    const std::vector<std::uint8_t> record = Store([&](plat::Archive& ar) { copy.Serialize(ar); });
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(plat::ToPath(temp)), {}), filesBefore);
    EXPECT_FALSE(std::filesystem::exists(plat::ToPath(temp) / "vantrel.png"));

    // CopyFrom takes the flags, not the picture.
    CPanelImage other(nullptr, POINT{0, 0}, 10, 10);
    other.CopyFrom(image);
    EXPECT_TRUE(other.IsNull());
    EXPECT_TRUE(other.GetStretch());
    EXPECT_NE(other.GetName(), image.GetName());
}

TEST_F(PanelPictureTest, BackgroundPictureFileEntry) {
    CPanelCreator back(nullptr);
    back.Attach(L"Panel", nullptr);
    ASSERT_EQ(back.LoadBackgroundImage(Write("b.bmp", Bmp2x2())), 1);
    EXPECT_EQ(back.GetImage().GetWidth(), 2);
    EXPECT_EQ(back.FindProperty(kPropPictureFile)->GetText(), plat::FromPath(m_dir / "b.bmp"));
    EXPECT_EQ(back.LoadBackgroundImage(L""), -1);

    // A missing file is reported and keeps the picture.
    EXPECT_EQ(back.LoadBackgroundImage(plat::FromPath(m_dir / "missing.bmp")), -1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], L"The picture file cannot be found.");
    EXPECT_EQ(back.GetImage().GetWidth(), 2);

    // A file that is no picture leaves the panel without one, unreported, marked modified.
    CPanelProperty* file = back.FindProperty(kPropPictureFile);
    file->SetValueFromUser(Write("notes.bmp", Bytes().ascii("notes").data()));
    EXPECT_TRUE(back.GetImage().IsNull());
    EXPECT_TRUE(back.IsModified());
    EXPECT_EQ(m_messages.size(), 1u);

    // After a store and load the picture is there, the file entry empty; CopyFrom takes
    // neither the picture nor the name.
    ASSERT_EQ(back.LoadBackgroundImage(Write("b.bmp", Bmp2x2())), 1);
    back.SetGridSize(SIZE{4, 6});
    const std::vector<std::uint8_t> record = Store([&](plat::Archive& ar) { back.Serialize(ar); });
    CPanelItem::ClearNames();
    CPanelCreator loaded;
    plat::MemFile in(record);
    plat::Archive ar(in, plat::Archive::load);
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.GetImage().GetWidth(), 2);
    EXPECT_EQ(loaded.FindProperty(kPropPictureFile)->GetText(), L"");
    CPanelItem::ClearNames();
    CPanelCreator copy(nullptr);
    copy.Attach(L"Other", nullptr);
    copy.CopyFrom(loaded);
    EXPECT_TRUE(copy.GetImage().IsNull());
    EXPECT_EQ(copy.GetName(), L"Other");
    EXPECT_EQ(copy.GetGridSize(), (SIZE{4, 6}));
}

TEST_F(PanelPictureTest, BackgroundSettersAndGridEntries) {
    CPanelCreator back(nullptr);
    back.Attach(L"Panel", nullptr);
    EXPECT_FALSE(back.FindProperty(kPropText)->IsEnabled());
    EXPECT_FALSE(back.FindProperty(kPropX)->IsEnabled());
    EXPECT_EQ(back.GetImageMode(), L"Centre");
    back.SetImageMode(L"Tile");
    back.SetImageMode(L"tile");  // not one of the texts: ignored
    back.SetImageMode(L"Mosaic");
    EXPECT_EQ(back.GetImageMode(), L"Tile");

    // A spacing of 1 from the grid marks the item modified but is not taken; the entries
    // show the spacing in force.
    back.FindProperty(kPropGridWidth)->SetValueFromUser(LONG{1});
    EXPECT_TRUE(back.IsModified());
    EXPECT_EQ(back.GetGridSize(), (SIZE{8, 8}));
    EXPECT_EQ(back.FindProperty(kPropGridWidth)->GetInteger(), 8);
    back.FindProperty(kPropGridHeight)->SetValueFromUser(LONG{12});
    EXPECT_EQ(back.GetGridSize(), (SIZE{8, 12}));
    back.FindProperty(kPropSnap)->SetValueFromUser(false);
    EXPECT_FALSE(back.IsSnapToGrid());
    auto* colour = static_cast<CPanelColorProperty*>(back.FindProperty(kPropBackColour));
    colour->SetColor(RGB(1, 2, 3));
    colour->NotifyChanged();
    EXPECT_EQ(back.GetBackColour(), RGB(1, 2, 3));
}

}  // namespace
