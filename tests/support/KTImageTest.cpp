/*
 * Checks how a picture object fills itself from files and archives, and what it holds after bad
 * input. The helpers build the inputs and outputs: one turns an image into its archived bytes, one
 * writes an 8-byte length, one makes a small known picture and one copies out the pixels for
 * comparison. An archived picture is a length followed by that many bytes of PNG data, and tests
 * put an extra byte behind it to see that reading stops in the right place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/TestSupport.h"
#include "platform/archive/Archive.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/KTImage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 4 x 1 RGBA PNG made outside the program (straight alpha), pixels as R, G, B, A:
// (255,255,255,0) (255,255,255,128) (10,20,30,255) (200,100,50,64).
const Bytes kFourPixels = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                           0x44, 0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                           0x00, 0xf9, 0x3c, 0x0f, 0xcd, 0x00, 0x00, 0x00, 0x18, 0x49, 0x44, 0x41, 0x54, 0x78,
                           0xda, 0x63, 0xf8, 0xff, 0xff, 0x3f, 0x03, 0x10, 0x37, 0x70, 0x89, 0xc8, 0xfd, 0x3f,
                           0x91, 0x62, 0xe4, 0x00, 0x00, 0x5d, 0xbe, 0x09, 0x54, 0x67, 0xab, 0xcd, 0xe7, 0x00,
                           0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A valid header that claims 100000 x 100000 pixels.
const Bytes kHugeHeader = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                           0x44, 0x52, 0x00, 0x01, 0x86, 0xa0, 0x00, 0x01, 0x86, 0xa0, 0x08, 0x06, 0x00, 0x00,
                           0x00, 0xa8, 0x52, 0x0b, 0xc8, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
                           0xda, 0x63, 0x60, 0x80, 0x01, 0x00, 0x00, 0x0a, 0x00, 0x01, 0xec, 0x24, 0x03, 0xb9,
                           0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Copies pitch times height bytes from the first pixel, so the image must hold a picture. The cast
// to size_t comes before the multiplication, so the product is not formed in int.
Bytes Pixels(const KTImage& image) {
    return Bytes(image.GetBits(), image.GetBits() + static_cast<size_t>(image.GetPitch()) * image.GetHeight());
}

// The bytes are taken while the archive is still open, so the helper counts on Serialize's writes
// having reached the memory file by then.
Bytes Store(KTImage& image) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    image.Serialize(ar);
    return file.Data();
}

// Lowest byte first: 0x0102 becomes 02 01 followed by six zeros. This is the length prefix that
// the archive tests expect.
Bytes Length64(std::uint64_t n) {
    Bytes out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    return out;
}

// Some pixels have colours above their alpha, such as 250 with alpha 128 or 1, 2, 3 with alpha 0.
// Premultiplied data cannot look like that, so a premultiplication added on storing or loading
// would change the bytes and fail the comparison.
KTImage Sample() {
    KTImage image;
    EXPECT_TRUE(image.Create(3, 2));
    const BYTE bgra[] = {1, 2, 3, 0, 250, 128, 7, 128, 9, 8, 7, 255, 0, 0, 0, 0, 255, 255, 255, 1, 40, 50, 60, 254};
    std::copy(std::begin(bgra), std::end(bgra), image.GetBits());
    return image;
}

}  // namespace

// The extension decides, in either letter case; a file merely called "png" has none and keeps
// straight alpha. For the last pixel red is (200 * 64 + 127) / 255 = 50, green (100 * 64 + 127) /
// 255 = 25 and blue (50 * 64 + 127) / 255 = 13.
TEST(KTImage, LoadPremultipliesPngFilesOnly) {
    qvtest::TempDir dir;
    const struct {
        const char* name;
        Bytes bgra;
    } cases[] = {
        // (c * a + 127) / 255 where a < 255; bytes blue, green, red, alpha.
        {"pic.png", {0, 0, 0, 0, 128, 128, 128, 128, 30, 20, 10, 255, 13, 25, 50, 64}},
        {"PIC.PNG", {0, 0, 0, 0, 128, 128, 128, 128, 30, 20, 10, 255, 13, 25, 50, 64}},
        {"pic.bin", {255, 255, 255, 0, 255, 255, 255, 128, 30, 20, 10, 255, 50, 100, 200, 64}},
        {"png", {255, 255, 255, 0, 255, 255, 255, 128, 30, 20, 10, 255, 50, 100, 200, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes go under each name, so a difference in the result can come from the name
        // alone.
        qvtest::WriteAll(dir / c.name, kFourPixels);
        KTImage image;
        // Must stop here on failure, because Pixels would otherwise read from an image without
        // bits.
        ASSERT_EQ(image.Load((dir / c.name).wstring()), S_OK);
        EXPECT_EQ(image.GetWidth(), 4);
        EXPECT_EQ(image.GetHeight(), 1);
        EXPECT_EQ(image.GetBPP(), 32);
        EXPECT_EQ(Pixels(image), c.bgra);
    }
}

TEST(KTImage, FailedLoadLeavesNoPicture) {
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "bad.png", std::string("not a picture"));
    // Fifty bytes keep the signature and the header but end inside the pixel data, so the size is
    // known before the decoding fails.
    Bytes truncated(kFourPixels.begin(), kFourPixels.begin() + 50);
    qvtest::WriteAll(dir / "cut.png", truncated);
    qvtest::WriteAll(dir / "huge.png", kHugeHeader);
    for (const char* name : {"missing.png", "bad.png", "cut.png", "huge.png"}) {
        SCOPED_TRACE(name);
        // Starts with a picture, so the null checks show that a failed load also drops what was
        // held before.
        KTImage image = Sample();
        EXPECT_EQ(image.Load((dir / name).wstring()), E_FAIL);
        EXPECT_TRUE(image.IsNull());
        EXPECT_EQ(image.GetBits(), nullptr);
    }
}

TEST(KTImage, EmptyPictureStoresNineBytesAndLoadingThemKeepsThePicture) {
    KTImage empty;
    const Bytes bytes = Store(empty);
    // Length 1 and a single zero byte stand for "no picture". Loading this marker leaves the
    // target alone, unlike a payload of length 0, which empties it.
    EXPECT_EQ(bytes, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0}));

    KTImage target = Sample();
    const Bytes before = Pixels(target);
    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    target.Serialize(ar);
    EXPECT_EQ(Pixels(target), before);
    // The marker byte is consumed too, so whatever follows would be read from the right place.
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(KTImage, ArchiveRoundTripKeepsEveryByteWithoutTemporaryFiles) {
    // Nothing may exist under this name when the test ends, so a file left there beforehand fails
    // it as well.
    const std::filesystem::path stray = plat::ToPath(plat::TempFolder()) / "vantrel.png";
    KTImage image = Sample();
    const Bytes bytes = Store(image);
    // The slices below take 8 bytes of length and 8 of PNG signature, so a shorter result must end
    // the test here.
    ASSERT_GT(bytes.size(), 16u);
    const Bytes png(bytes.begin() + 8, bytes.end());
    // The prefix counts the PNG bytes alone, not its own eight.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Length64(png.size()));
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), Bytes(kFourPixels.begin(), kFourPixels.begin() + 8));

    // Followed by another item, to show the reader stops exactly after the picture.
    Bytes withTail = bytes;
    withTail.push_back(0x5A);
    KTImage back;
    plat::MemFile file(withTail);
    plat::Archive ar(file, plat::Archive::load);
    back.Serialize(ar);
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(back.GetWidth(), 3);
    EXPECT_EQ(back.GetHeight(), 2);
    EXPECT_EQ(Pixels(back), Pixels(image));  // stored as held: no second premultiplication
    BYTE tail = 0;
    ar >> tail;
    EXPECT_EQ(tail, 0x5A);
    EXPECT_FALSE(std::filesystem::exists(stray));
}

// Two kinds of bad input end differently: a length the file cannot satisfy throws, while a
// complete payload that cannot be decoded is skipped and leaves an empty image.
TEST(KTImage, HostileLengthsAndBytes) {
    // Lengths beyond the file: end of file before anything is allocated.
    for (std::uint64_t length : {std::uint64_t{2}, std::uint64_t{0xFFFFFFFF}, ~std::uint64_t{0}}) {
        SCOPED_TRACE(length);
        Bytes bytes = Length64(length);
        // With one byte after the prefix, length 2 is the smallest that does not fit. For the
        // largest, position plus length would wrap: 8 + (2^64 - 1) gives 7, which looks as if it
        // were inside the file.
        bytes.push_back(0);
        KTImage image = Sample();
        plat::MemFile file(bytes);
        plat::Archive ar(file, plat::Archive::load);
        try {
            image.Serialize(ar);
            FAIL() << "a length beyond the file";
        } catch (const plat::ArchiveException& e) {
            EXPECT_EQ(e.m_cause, plat::ArchiveException::endOfFile);
        }
    }
    // Bytes that are no picture, or a picture too big to hold: the image ends empty
    // and the archive stays in step for what follows.
    for (const Bytes& payload :
         {Bytes{}, Bytes{1, 2, 3, 4, 5}, kHugeHeader, Bytes(kFourPixels.begin(), kFourPixels.end() - 20)}) {
        Bytes bytes = Length64(payload.size());
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        // A marker that is read back only if exactly the announced number of bytes was consumed,
        // whether or not they decoded.
        bytes.push_back(0x77);
        KTImage image = Sample();
        plat::MemFile file(bytes);
        plat::Archive ar(file, plat::Archive::load);
        image.Serialize(ar);
        EXPECT_TRUE(image.IsNull());
        BYTE tail = 0;
        ar >> tail;
        EXPECT_EQ(tail, 0x77);
    }
}

TEST(KTImage, CreateRefusesSizesOutOfRange) {
    KTImage image;
    EXPECT_FALSE(image.Create(0, 5));
    EXPECT_FALSE(image.Create(5, -1));
    // At 4 bytes a pixel this would need 40,000,000,000 bytes, more than a 32-bit size can
    // express.
    EXPECT_FALSE(image.Create(100000, 100000));
    EXPECT_TRUE(image.IsNull());
    EXPECT_TRUE(image.Create(2, 2));
    EXPECT_EQ(image.GetPitch(), 8);
    // One row of 8 bytes plus one pixel of 4 gives 12, so rows follow each other from the top with
    // no padding here.
    EXPECT_EQ(image.GetPixelAddress(1, 1) - image.GetBits(), 12);
}
