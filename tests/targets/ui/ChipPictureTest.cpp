// The chip picture drawn into a bitmap of the drawing layer: each pin box's colour follows the
// pin's simulated state, and a chip-less picture is an empty body.
#include <gtest/gtest.h>

#include "platform/gfx/CairoDC.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"
#include "targets/ui/BVPICImage.h"

namespace {

// The pixel inside a pin's box, as a colour reference.
COLORREF BoxColour(BVPICImage& image, plat::ImageDC& dc, int pin) {
    const RECT box = image.GetPinBox(dc, pin);
    dc.Flush();
    const std::uint32_t p = dc.GetBitmap().Pixel(box.left + 4, box.top + 4);
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

struct Pins {
    int high = 0, low = 0, analogue = 0, none = 0;
};

Pins FindPins(const BVPICDevice& chip) {
    Pins p;
    for (int pin = 1; pin <= chip.GetPinCount(); ++pin) {
        int bit = -1;
        const bool port = chip.GetPinPortRef(pin, &bit).IsValid(chip.GetPortCount());
        const bool adc = chip.GetADCChannelOfPin(pin) >= 0;
        if (port && !adc && !p.high)
            p.high = pin;
        else if (port && !adc && !p.low)
            p.low = pin;
        else if (port && adc && !p.analogue)
            p.analogue = pin;
        else if (!port && !adc && !p.none)
            p.none = pin;
    }
    return p;
}

TEST(ChipPictureTest, BoxColoursFollowThePinStates) {
    BVPICDevice chip;
    ASSERT_EQ(chip.Load(L"ATMEGA328P"), 0);
    const Pins pins = FindPins(chip);
    ASSERT_TRUE(pins.high && pins.low && pins.analogue && pins.none);
    chip.ResetSimState();
    PortState& ports = *chip.GetPortState();
    int bit = -1;
    PortRef ref = chip.GetPinPortRef(pins.high, &bit);
    ports.SetBit(ref, bit);
    ref = chip.GetPinPortRef(pins.low, &bit);
    ports.ClearBit(ref, bit);
    // The analogue input in use shows yellow even with its port bit high.
    ref = chip.GetPinPortRef(pins.analogue, &bit);
    ports.SetBit(ref, bit);
    chip.GetAnalogState()->SetEnabled(chip.GetADCChannelOfPin(pins.analogue), true);

    BVPICImage image(&chip);
    const RECT extent = image.MeasureScreen();
    ASSERT_GT(extent.right, 64);
    ASSERT_GT(extent.bottom, 8 * chip.GetPinCount());
    const struct {
        bool show;
        int pin;
        COLORREF colour;
    } cases[] = {
        {true, pins.high, RGB(255, 0, 0)},       {true, pins.low, RGB(80, 80, 80)},
        {true, pins.analogue, RGB(224, 224, 0)}, {true, pins.none, RGB(255, 255, 255)},
        {false, pins.high, RGB(255, 255, 255)},  {false, pins.analogue, RGB(255, 255, 255)},
    };
    for (const auto& c : cases) {
        image.SetShowState(c.show);
        plat::ImageDC dc(extent.right, extent.bottom, RGB(255, 255, 255));
        image.Draw(dc);
        EXPECT_EQ(BoxColour(image, dc, c.pin), c.colour) << "pin " << c.pin << (c.show ? " shown" : " hidden");
    }
    // The highlighted box of the hover is redrawn with its state's colour.
    image.SetShowState(true);
    plat::ImageDC dc(extent.right, extent.bottom, RGB(255, 255, 255));
    image.Draw(dc);
    image.DrawPins(dc, pins.high);
    EXPECT_EQ(BoxColour(image, dc, pins.high), RGB(255, 0, 0));
    // No change since the last reset shows nothing.
    chip.ClearPortsChanged();
    EXPECT_EQ(image.GetPinState(pins.high), chip.HasStateChanged() ? 3 : 0);
}

TEST(ChipPictureTest, WithoutAChipThePictureIsAnEmptyBody) {
    BVPICImage image;
    image.SetShowState(true);
    EXPECT_EQ(image.GetPinCount(), 0);
    EXPECT_EQ(image.GetPackageSides(), 2);
    for (int pin = 0; pin < 5; ++pin) EXPECT_EQ(image.GetPinState(pin), 0);
    const RECT extent = image.MeasureScreen();
    EXPECT_EQ(extent.right, 24 + 64 + 24);
    EXPECT_EQ(extent.bottom, 48);
    plat::ImageDC dc(extent.right, extent.bottom, RGB(255, 255, 255));
    image.Draw(dc);
    dc.Flush();
    const std::uint32_t body = dc.GetBitmap().Pixel(24 + 32, 36);
    EXPECT_EQ(body & 0xFFFFFF, 0xDCDCDCu);
    EXPECT_EQ(image.GetFooterRect().bottom, extent.bottom);
    EXPECT_EQ(image.GetFooterRect().top, extent.bottom - 100);
}

}  // namespace
