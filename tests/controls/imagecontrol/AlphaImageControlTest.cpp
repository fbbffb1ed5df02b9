// The image control: registered by the host from the program folder, created by class id
// through the platform's class look-up, pictures loaded from PNG files and drawn.
#include <gtest/gtest.h>

#include "components/host/ImageControlRegistration.h"
#include "components/host/IsolatedRegistry.h"
#include "controls/imagecontrol/AlphaImage.h"
#include "platform/com/ComHolders.h"
#include "platform/com/ComServer.h"
#include "platform/gfx/CairoDC.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// Checks the image control as a host would use it: registered from the program folder, created by
// class id, then driven through IAlphaImage. Create registers and instantiates, WritePicture and
// Load supply a four-colour PNG, and DrawScaled renders the element on a fresh white surface whose
// pixels the tests compare. Registration has to come before creation, and the library can unload
// only after the references to its objects are released. The registry, the temporary folder and
// the collected messages belong to the fixture, so they are new for every test.
std::wstring OcxPath() {
    return plat::ProgramFolder() + L"/" + kImageControlFile;
}

class ImageControlPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Answering OK at once keeps a message box from halting the run, and the stored text lets
        // a test assert that none appeared.
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be removed before the fixture is destroyed.
        SetMessageBoxHook(nullptr);
        // The test body's own pointers are gone by now, so a library it loaded can be released
        // here.
        CoFreeUnusedLibraries();
    }

    // A failed creation is only recorded and yields a null pointer, so callers must assert the
    // result before using it.
    plat::ComPtr<IAlphaImage> Create() {
        RegisterImageControl(plat::ProgramFolder() + L"/");
        plat::ComPtr<IAlphaImage> image;
        EXPECT_EQ(
            CoCreateInstance(CLSID_aicAlphaImage, nullptr, CLSCTX_INPROC_SERVER, IID_IAlphaImage, image.OutVoid()),
            S_OK);
        return image;
    }

    // A 2 x 2 picture: red, green / blue, white at half alpha (premultiplied).
    std::string WritePicture() {
        plat::Bitmap picture(2, 2, true);
        picture.SetPixel(0, 0, 0xFFFF0000u);
        picture.SetPixel(1, 0, 0xFF00FF00u);
        picture.SetPixel(0, 1, 0xFF0000FFu);
        // Premultiplied means that the colour channels are already scaled by alpha: white at alpha
        // 0x80 is stored as 0x80 in every channel.
        picture.SetPixel(1, 1, 0x80808080u);
        const std::string path = (dir.path() / "picture.png").string();
        EXPECT_TRUE(picture.SavePng(path));
        return path;
    }

    static VARIANT_BOOL Load(IAlphaImage* image, const std::string& path) {
        plat::ComBstr file(plat::FromUtf8(path));
        // Starts as true, so a false answer can only come from the call. A file that cannot be
        // loaded is reported here, while the call itself still returns S_OK.
        VARIANT_BOOL loaded = VARIANT_TRUE;
        EXPECT_EQ(image->LoadImageFile(file.Get(), &loaded), S_OK);
        return loaded;
    }

    // The element drawn at (1, 1) pixels, 8 x 6, into a white 12 x 10 picture at origin (1, 0).
    static std::unique_ptr<plat::ImageDC> DrawScaled(IAlphaImage* image) {
        // The element's position and size are set in twips, while the surface and the drawing
        // origin are in pixels.
        constexpr LONG t = kAlphaImageTwipsPerPixel;
        EXPECT_EQ(image->put_Left(1 * t), S_OK);
        EXPECT_EQ(image->put_Top(1 * t), S_OK);
        EXPECT_EQ(image->put_Width(8 * t), S_OK);
        EXPECT_EQ(image->put_Height(6 * t), S_OK);
        auto dc = std::make_unique<plat::ImageDC>(12, 10);
        // The origin is added to the element's position: left 1 + 1 = 2 and top 1 + 0 = 1 is its
        // first pixel.
        EXPECT_EQ(image->Draw(dc.get(), 1, 0), S_OK);
        // Pending drawing must reach the bitmap before its pixels are read directly.
        dc->Flush();
        return dc;
    }
    static std::uint32_t Rgb(const plat::ImageDC& dc, int x, int y) {
        // The mask drops alpha, leaving 0xRRGGBB. The cast is there only to reach the bitmap,
        // which is read and not changed.
        return const_cast<plat::ImageDC&>(dc).GetBitmap().Pixel(x, y) & 0xFFFFFF;
    }

    // Declared first and so destroyed last. A test starts with the class unregistered, which the
    // first look-up in CreatedByClassIdLoadsTheLibrary depends on.
    IsolatedRegistry registry;
    qvtest::TempDir dir;
    std::vector<std::wstring> messages;
};

}  // namespace

TEST_F(ImageControlPluginTest, RegistrationFromTheProgramFolderNamesTheBuiltFile) {
    RegisterImageControl(plat::ProgramFolder() + L"/");
    EXPECT_TRUE(messages.empty());
    plat::RegKey key;
    std::wstring server;
    ASSERT_EQ(key.Open(plat::HKEY_CLASSES_ROOT, std::wstring(L"CLSID\\") + kImageControlClsid + L"\\InprocServer32",
                       plat::KEY_READ),
              ERROR_SUCCESS);
    ASSERT_EQ(key.QueryStringValue(L"", server), ERROR_SUCCESS);
    EXPECT_EQ(server, OcxPath());
    EXPECT_TRUE(std::filesystem::is_regular_file(plat::ToPath(server)));
}

TEST_F(ImageControlPluginTest, CreatedByClassIdLoadsTheLibrary) {
    plat::ComPtr<IAlphaImage> none;
    // Before registration the look-up must fail, which shows that the later success comes from
    // Create's registration.
    EXPECT_EQ(CoCreateInstance(CLSID_aicAlphaImage, nullptr, CLSCTX_INPROC_SERVER, IID_IAlphaImage, none.OutVoid()),
              REGDB_E_CLASSNOTREG);
    plat::ComPtr<IAlphaImage> image = Create();
    ASSERT_TRUE(image);
    EXPECT_TRUE(plat::IsServerLoaded(OcxPath()));
    plat::ComPtr<IUnknown> unknown;
    EXPECT_EQ(image->QueryInterface(IID_IUnknown, unknown.OutVoid()), S_OK);
    plat::ComPtr<IDispatch> dispatch;
    // The object offers no late binding: callers have to use the IAlphaImage interface itself.
    EXPECT_EQ(image->QueryInterface(IID_IDispatch, dispatch.OutVoid()), E_NOINTERFACE);
    // Defaults: visible, drawn as it is, opaque, stretched, no picture.
    VARIANT_BOOL visible = 0, has = -1;
    // The starting values differ from the expected defaults, such as opacity 0 against 100, so a
    // getter that wrote nothing would be noticed.
    LONG lightness = 1, opacity = 0, mode = -1, key = 0;
    image->get_Visible(&visible);
    image->get_HasImage(&has);
    image->get_Lightness(&lightness);
    image->get_Opacity(&opacity);
    image->get_ScaleMode(&mode);
    image->get_TransparentColor(&key);
    EXPECT_EQ(visible, VARIANT_TRUE);
    EXPECT_EQ(has, VARIANT_FALSE);
    EXPECT_EQ(lightness, 0);
    EXPECT_EQ(opacity, 100);
    EXPECT_EQ(mode, aicScaleFit);
    EXPECT_EQ(key, aicNoTransparentColor);
    EXPECT_EQ(image->put_ScaleMode(2), E_INVALIDARG);
    EXPECT_EQ(image->put_Width(-1), E_INVALIDARG);
    // Released, the library may go.
    image.Reset();
    // This pointer refers to the same object as image, so both must be released before the library
    // counts as unused.
    unknown.Reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(plat::IsServerLoaded(OcxPath()));
}

TEST_F(ImageControlPluginTest, LoadsAPictureAndAnswersFalseForAMissingOne) {
    plat::ComPtr<IAlphaImage> image = Create();
    ASSERT_TRUE(image);
    EXPECT_EQ(Load(image.Get(), WritePicture()), VARIANT_TRUE);
    VARIANT_BOOL has = 0;
    image->get_HasImage(&has);
    EXPECT_EQ(has, VARIANT_TRUE);
    // A failed load also drops the picture loaded before it, so the element ends up empty instead
    // of showing the old one.
    EXPECT_EQ(Load(image.Get(), (dir.path() / "missing.png").string()), VARIANT_FALSE);
    image->get_HasImage(&has);
    EXPECT_EQ(has, VARIANT_FALSE);
    qvtest::WriteAll(dir.path() / "broken.png", std::string("not a picture"));
    EXPECT_EQ(Load(image.Get(), (dir.path() / "broken.png").string()), VARIANT_FALSE);
    // A null path is an ordinary failed load, answered with false; only a null result pointer is
    // an error.
    EXPECT_EQ(image->LoadImageFile(nullptr, &has), S_OK);
    EXPECT_EQ(has, VARIANT_FALSE);
    EXPECT_EQ(image->LoadImageFile(nullptr, nullptr), E_POINTER);
}

TEST_F(ImageControlPluginTest, DrawsThePictureScaledToTheElement) {
    plat::ComPtr<IAlphaImage> image = Create();
    ASSERT_TRUE(image);
    ASSERT_EQ(Load(image.Get(), WritePicture()), VARIANT_TRUE);
    auto dc = DrawScaled(image.Get());
    // The element covers x 2..9, y 1..6: each picture pixel a 4 x 3 block.
    EXPECT_EQ(Rgb(*dc, 2, 1), 0xFF0000u);
    // The far corner of the red block is still pure red, so enlarging repeats pixels and does not
    // blend neighbours.
    EXPECT_EQ(Rgb(*dc, 5, 3), 0xFF0000u);
    EXPECT_EQ(Rgb(*dc, 6, 1), 0x00FF00u);
    EXPECT_EQ(Rgb(*dc, 9, 3), 0x00FF00u);
    EXPECT_EQ(Rgb(*dc, 2, 4), 0x0000FFu);
    EXPECT_EQ(Rgb(*dc, 5, 6), 0x0000FFu);
    // Half-transparent white over white stays white; gray at half alpha would not be.
    EXPECT_EQ(Rgb(*dc, 9, 6), 0xFFFFFFu);
    // One pixel beyond each edge, in the order left, right, above and below, to show that the
    // drawing stays inside the element.
    for (auto [x, y] : {std::pair{1, 1}, {10, 1}, {2, 0}, {2, 7}})
        EXPECT_EQ(Rgb(*dc, x, y), 0xFFFFFFu) << x << "," << y;

    // Hidden or cleared, nothing is drawn.
    image->put_Visible(VARIANT_FALSE);
    // DrawScaled starts from a new white surface, so white where red would be means that nothing
    // was drawn.
    EXPECT_EQ(Rgb(*DrawScaled(image.Get()), 2, 1), 0xFFFFFFu);
    image->put_Visible(VARIANT_TRUE);
    // Visibility is restored first, so the white that follows can only be due to the cleared
    // picture.
    image->ClearImage();
    EXPECT_EQ(Rgb(*DrawScaled(image.Get()), 2, 1), 0xFFFFFFu);
    EXPECT_EQ(image->Draw(nullptr, 0, 0), E_POINTER);
}

TEST_F(ImageControlPluginTest, LightnessOpacityAndTransparentColourChangeThePixels) {
    plat::ComPtr<IAlphaImage> image = Create();
    ASSERT_TRUE(image);
    ASSERT_EQ(Load(image.Get(), WritePicture()), VARIANT_TRUE);
    const std::uint32_t lit = Rgb(*DrawScaled(image.Get()), 2, 1);
    image->put_Lightness(-50);
    const std::uint32_t dark = Rgb(*DrawScaled(image.Get()), 2, 1);
    EXPECT_EQ(lit, 0xFF0000u);
    EXPECT_LT(dark >> 16, lit >> 16);
    // Lightness -50 halves the channel: 255 * 0.5 = 127.5, hence 0x7F with one step of tolerance
    // for rounding.
    EXPECT_NEAR(static_cast<int>(dark >> 16), 0x7F, 1);
    EXPECT_EQ(dark & 0xFFFF, 0u);

    // Each setting goes back to its default before the next is tried, because the effects would
    // otherwise combine.
    image->put_Lightness(0);
    image->put_Opacity(0);
    EXPECT_EQ(Rgb(*DrawScaled(image.Get()), 2, 1), 0xFFFFFFu);
    image->put_Opacity(50);
    const std::uint32_t half = Rgb(*DrawScaled(image.Get()), 2, 1);
    // Red at 50 percent over white keeps the red channel full, while blue is half of the white
    // below: 255 * 0.5, about 0x80.
    EXPECT_EQ(half >> 16, 0xFFu);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 0x80, 2);

    // The red pixels are keyed out, the green ones stay.
    image->put_Opacity(100);
    // The key colour has red in its low byte, so 0x0000FF is red here, whereas Rgb gives the same
    // colour as 0xFF0000.
    image->put_TransparentColor(0x0000FF);
    auto keyed = DrawScaled(image.Get());
    EXPECT_EQ(Rgb(*keyed, 2, 1), 0xFFFFFFu);
    EXPECT_EQ(Rgb(*keyed, 6, 1), 0x00FF00u);
}

TEST_F(ImageControlPluginTest, AtThePicturesOwnSizeTheElementSizesItself) {
    plat::ComPtr<IAlphaImage> image = Create();
    ASSERT_TRUE(image);
    // The mode is set before loading, and the element then takes its size from the picture: 2
    // pixels each way, reported in twips.
    EXPECT_EQ(image->put_ScaleMode(aicScaleActualSize), S_OK);
    ASSERT_EQ(Load(image.Get(), WritePicture()), VARIANT_TRUE);
    LONG width = 0, height = 0;
    image->get_Width(&width);
    image->get_Height(&height);
    EXPECT_EQ(width, 2 * kAlphaImageTwipsPerPixel);
    EXPECT_EQ(height, 2 * kAlphaImageTwipsPerPixel);
}

// A 2 x 2 picture turned by whole degrees about its centre: 90 brings the top-left red pixel to
// the top right, 180 to the bottom right, -90 to the bottom left; 360 draws it as it was.
TEST_F(ImageControlPluginTest, RotationTurnsThePictureAboutItsCentre) {
    plat::ComPtr<IAlphaImage> image = Create();
    ASSERT_TRUE(image);
    ASSERT_EQ(Load(image.Get(), WritePicture()), VARIANT_TRUE);
    // A value other than 0 shows that the getter really writes the default angle.
    LONG angle = 7;
    EXPECT_EQ(image->get_Rotation(&angle), S_OK);
    EXPECT_EQ(angle, 0);
    struct Turn {
        LONG degrees;
        int x, y;  // where the red block lies in the drawn element
    };
    // The points are outer corners of the 8 x 6 element, which covers x 2 to 9 and y 1 to 6, so
    // (9, 1) is top right and (2, 6) bottom left.
    for (const Turn& t : {Turn{90, 9, 1}, Turn{180, 9, 6}, Turn{-90, 2, 6}, Turn{360, 2, 1}, Turn{0, 2, 1}}) {
        EXPECT_EQ(image->put_Rotation(t.degrees), S_OK);
        image->get_Rotation(&angle);
        // The angle is returned as it was set: 360 stays 360 and -90 stays negative.
        EXPECT_EQ(angle, t.degrees);
        auto dc = DrawScaled(image.Get());
        EXPECT_EQ(Rgb(*dc, t.x, t.y), 0xFF0000u) << t.degrees;
        // The same angle again draws the same pixels.
        EXPECT_EQ(image->put_Rotation(t.degrees), S_OK);
        // The angle is absolute, not added to the last one: if it were added, 90 set twice would
        // move the red block to (9, 6).
        EXPECT_EQ(Rgb(*DrawScaled(image.Get()), t.x, t.y), 0xFF0000u) << t.degrees;
    }
    EXPECT_EQ(image->get_Rotation(nullptr), E_POINTER);
}
