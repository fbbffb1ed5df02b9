#pragma once
// The target chip drawn as a package: a rounded grey body with the chip's name, a numbered
// box for every pin with its label outside the body, a mark at pin 1 and, while a simulation
// shows its state, each pin's level as the colour of its box. All drawing is in the logical
// units of the mapping the caller set.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"
#include "targets/ChipPictureLayout.h"

class AnalogState;
class BVPICDevice;
class PortState;

class BVPICImage {
public:
    BVPICImage();
    explicit BVPICImage(BVPICDevice* chip);
    virtual ~BVPICImage();
    BVPICImage(const BVPICImage&) = delete;
    BVPICImage& operator=(const BVPICImage&) = delete;

    // The chip with its own port and analogue state.
    void SetDevice(BVPICDevice* chip);
    // The chip with the states given (a running simulation's); none of them is owned.
    void SetDevice(BVPICDevice* chip, PortState* ports, AnalogState* analog);
    void SetShowState(bool on) { m_showStates = on; }
    bool GetShowState() const { return m_showStates; }
    // How many component connections use a pin (the open project's); none without one.
    void SetConnectionCounter(std::function<int(int pin)> counter) { m_counter = std::move(counter); }

    // Selects the 10-unit label font.
    void SelectLabelFont(plat::DC& dc);
    RECT GetBodyRect(plat::DC& dc);
    // The drawn box of a pin (empty for a pin the chip does not have).
    RECT GetPinBox(plat::DC& dc, int pin);

    virtual RECT Measure(plat::DC& dc);
    // Measure on a measuring picture of the drawing layer (the screen's measurements).
    virtual RECT MeasureScreen();
    // The bottom 100 units of the screen-measured picture.
    virtual RECT GetFooterRect();
    virtual void Draw(plat::DC& dc);
    // The pin boxes only; highlighted -1 for none.
    virtual void DrawPins(plat::DC& dc, int highlighted);
    // The pin (from 1) whose box holds the point, 0 for none.
    virtual int HitTestPin(plat::DC& dc, int x, int y);
    // 0 none, 2 analogue input in use, 3 high, 4 low.
    virtual int GetPinState(int pin);
    virtual void DrawBox(int pin, plat::DC& dc, const RECT& box, int state, const plat::Brush& brush,
                         const plat::Pen& pen);
    // A pin number at the point.
    virtual void DrawLabel(int pin, plat::DC& dc, int x, int y, const std::wstring& text);
    // A pin label at the point, turned by 90 degrees when vertical.
    virtual void DrawLabel(int pin, plat::DC& dc, int x, int y, bool vertical, const std::wstring& text);

    int CountPinConnections(int pin) const { return m_counter ? m_counter(pin) : 0; }
    BVPICDevice* GetDevice() const { return m_chip; }
    int GetPinCount() const { return m_pinCount; }
    int GetPackageSides() const { return m_sides; }
    const std::wstring& GetChipName() const { return m_chipName; }

    // The box colour of each state (0 ... 5).
    static COLORREF StateColour(int state);

protected:
    chippicture::Layout MakeLayout(plat::DC& dc);

private:
    bool m_showStates = false;
    int m_sides = 2;
    int m_pinCount = 0;
    std::vector<std::wstring> m_labels;
    std::wstring m_chipName;
    AnalogState* m_analog = nullptr;
    PortState* m_ports = nullptr;
    BVPICDevice* m_chip = nullptr;
    std::unique_ptr<plat::Font> m_labelFont, m_turnedFont, m_nameFont;
    std::array<std::unique_ptr<plat::Brush>, 6> m_brushes;
    std::function<int(int)> m_counter;
};
