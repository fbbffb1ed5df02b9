// The control drawn through the drawing layer: the recorded calls place its background,
// its scale, its knob or thumb and its texts; a picture of it shows the knob turned.
#include "common/TestSupport.h"
#include "platform/gfx/CairoDC.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/text/Text.h"
#include "tests/controls/adc/AdcFixture.h"

namespace adctest {
namespace {

// Paints the control onto a recording surface or a real image and checks what arrived there. The
// recorded cases compare the names, order and rectangles of the drawing calls; the picture case
// saves a PNG, loads it again and samples single pixels. Values are set with key presses and
// appearance through properties by name, and the control is then asked to draw through its view
// interface. The recorded rectangles include the paint origin (10, 20), so an offset lost in any
// of them shows up.
class AdcDrawingTest : public AdcFixture {
protected:
    // The recorded calls of one paint at (10, 20), without state changes.
    std::vector<plat::RecordedCall> Record(IUnknown* object) {
        plat::RecordingDC dc(300, 300);
        EXPECT_EQ(View(object)->Draw(&dc, 10, 20), S_OK);
        return dc.Calls();
    }
    // Returns the nth call of that name, counting from 0, or null. The pointer leads into the
    // vector passed in, so that vector has to outlive it.
    static const plat::RecordedCall* Find(const std::vector<plat::RecordedCall>& calls, const std::string& name,
                                          size_t nth = 0) {
        // The count goes down only on a matching name, because && skips the second test otherwise.
        for (const plat::RecordedCall& c : calls)
            if (c.name == name && nth-- == 0) return &c;
        return nullptr;
    }
};

// Checks the stacking from top to bottom: a 50-pixel knob from y 20 to 70, the label from 70 to 90
// and the value from 90 to 110.
TEST_F(AdcDrawingTest, AKnobDrawsItsScaleThenItsTurnedKnobAndItsTexts) {
    plat::ComPtr<IUnknown> object = Create();
    plat::ComPtr<IDispatch> d = Dispatch(object.Get());
    vb::PutBooleanProperty(d.Get(), L"ShowVal", true);
    vb::PutStringProperty(d.Get(), L"ADCLabel", L"Gain");
    vb::PutBooleanProperty(d.Get(), L"ShowLabel", true);
    IQuorvaneComponentV5Ptr c(object.Get());
    Turn(c, 7);
    const auto calls = Record(object.Get());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "FillRect");
    EXPECT_EQ(calls[0].args, (std::vector<int>{10, 20, 60, 110}));  // 50 wide, 50 + two texts high
    // Scale and knob are told apart only by order, the scale being blended first so that the knob
    // lies over it. Both stretch a 100 x 100 picture to 50 x 50: the arguments are the target
    // rectangle followed by the source rectangle.
    const plat::RecordedCall* scale = Find(calls, "AlphaBlend", 0);
    const plat::RecordedCall* knob = Find(calls, "AlphaBlend", 1);
    ASSERT_TRUE(scale && knob);
    EXPECT_EQ(scale->args, (std::vector<int>{10, 20, 50, 50, 0, 0, 100, 100}));
    EXPECT_EQ(knob->args, (std::vector<int>{10, 20, 50, 50, 0, 0, 100, 100}));
    const plat::RecordedCall* label = Find(calls, "DrawText", 0);
    const plat::RecordedCall* value = Find(calls, "DrawText", 1);
    ASSERT_TRUE(label && value);
    EXPECT_EQ(label->text, L"Gain");
    EXPECT_EQ(label->args, (std::vector<int>{10, 70, 60, 90}));
    EXPECT_EQ(value->text, L"7");
    EXPECT_EQ(value->args, (std::vector<int>{10, 90, 60, 110}));
}

// The 40-pixel thumb is wider than the 30-pixel scale, so it sets the control's width and the
// scale is centred at 10 + (40 - 30) / 2 = 15.
TEST_F(AdcDrawingTest, TheSliderThumbMovesDownTheTrackAsTheValueFalls) {
    plat::ComPtr<IUnknown> object = Create();
    plat::ComPtr<IDispatch> d = Dispatch(object.Get());
    vb::PutIntegerProperty(d.Get(), L"ADCType", 1);
    vb::PutIntegerProperty(d.Get(), L"ADCSizeX", 30);
    vb::PutIntegerProperty(d.Get(), L"SlideSizeX", 40);
    IQuorvaneComponentV5Ptr c(object.Get());
    // The track runs from 10 to 40 pixels down the 50-pixel scale; the thumb is 20 high.
    const struct { int value, thumbTop; } rows[] = {{0, 30}, {100, 0}, {50, 15}, {10, 27}};
    int at = 0;
    for (const auto& r : rows) {
        // One control serves all rows, so the value moves from the last one. Only one of the two
        // loops acts: from 0 to 100 Turn raises it 100 times, and from 100 to 50 Turn gets -50 and
        // does nothing while the lower key is pressed 50 times.
        Turn(c, r.value - at);
        for (int i = r.value; i < at; ++i) c.KeyDown(0);
        at = r.value;
        const auto calls = Record(object.Get());
        const plat::RecordedCall* scale = Find(calls, "AlphaBlend", 0);
        const plat::RecordedCall* thumb = Find(calls, "AlphaBlend", 1);
        ASSERT_TRUE(scale && thumb);
        EXPECT_EQ(scale->args, (std::vector<int>{15, 20, 30, 50, 0, 0, 40, 100})) << r.value;
        EXPECT_EQ(thumb->args, (std::vector<int>{10, 20 + r.thumbTop, 40, 20, 0, 0, 40, 40})) << r.value;
    }
}

TEST_F(AdcDrawingTest, APictureShowsTheKnobTurnedAndACustomScale) {
    qvtest::TempDir dir;
    // A custom knob scale: a plain green square.
    const std::string scalePath = (dir / "scale.png").string();
    {
        plat::ImageDC green(20, 20, 0x00C000);
        ASSERT_TRUE(green.SavePng(scalePath));
    }
    // Draws a new control at the given value onto a white 50 x 50 image and returns it as read
    // back from the PNG.
    auto render = [&](int value, const std::string& png, bool custom) {
        plat::ComPtr<IUnknown> object = Create();
        IQuorvaneComponentV5Ptr c(object.Get());
        if (custom) {
            // The custom picture needs two settings: colour 2 selects the custom scale, and slot 1
            // holds the knob scale's path.
            vb::PutIntegerProperty(Dispatch(object.Get()).Get(), L"ScaleColour", 2);
            c.WriteCustomImages(0, L"1;" + plat::FromUtf8(scalePath));
        }
        Turn(c, value);
        plat::ImageDC image(50, 50, 0xFFFFFF);
        EXPECT_EQ(View(object.Get())->Draw(&image, 0, 0), S_OK);
        EXPECT_TRUE(image.SavePng(png));
        auto bitmap = plat::Bitmap::LoadFile(png);
        EXPECT_TRUE(bitmap);
        return bitmap;
    };
    const auto up = render(50, (dir / "up.png").string(), false);
    const auto left = render(0, (dir / "left.png").string(), false);
    ASSERT_TRUE(up && left);
    auto white = [](const plat::Bitmap& b, int x, int y) { return (b.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
    // At 50 the pointer stands straight up from the centre; at 0 it points down to the left.
    EXPECT_TRUE(white(*up, 25, 14));
    EXPECT_FALSE(white(*left, 25, 14));
    EXPECT_TRUE(white(*left, 21, 32));
    EXPECT_FALSE(white(*up, 21, 32));
    // The control's own background shows in the corners.
    EXPECT_EQ(plat::ColourFromPixel(up->Pixel(1, 1)), 0xD77800u);
    const auto custom = render(50, (dir / "custom.png").string(), true);
    ASSERT_TRUE(custom);
    // The square fills the corner that showed the control's background before, so the custom scale
    // was loaded and stretched over the whole area.
    EXPECT_EQ(plat::ColourFromPixel(custom->Pixel(1, 1)), 0x00C000u);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace adctest
