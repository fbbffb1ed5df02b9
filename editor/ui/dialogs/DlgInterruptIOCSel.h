#pragma once
// The pin picker of a pin-change interrupt: a pop-up with the chip's package in which a click
// on a pin steps it through the edge states the interrupt allows, written at once into the
// edited settings; a legend under the package shows the three edge colours and sinks the
// one of the pin under the mouse.
#include "support/ui/CWndMenu.h"
#include "targets/InterruptDef.h"
#include "targets/ui/BVPICImage.h"

namespace icondlg {

class DlgInterruptIOCImg : public BVPICImage {
public:
    void SetTarget(InterruptDef* interrupt, InterruptSettings* settings) {
        m_interrupt = interrupt;
        m_settings = settings;
    }

    RECT Measure(plat::DC& dc) override;
    void Draw(plat::DC& dc) override;
    void DrawPins(plat::DC& dc, int highlighted) override;
    int GetPinState(int pin) override;
    void DrawLabel(int pin, plat::DC& dc, int x, int y, const std::wstring& text) override;
    void DrawLabel(int pin, plat::DC& dc, int x, int y, bool vertical, const std::wstring& text) override;

    // The pin's port and bit when it can be chosen for the interrupt.
    bool SelectablePin(int pin, int& port, int& bit) const;
    // The legend's swatch i (0 rising, 1 falling, 2 both).
    RECT SwatchRect(int i) const;
    // The swatch drawn sunken by the last DrawPins, -1 for none.
    int GetSunkenSwatch() const { return m_sunken; }

private:
    plat::Font LegendFont() const;

    InterruptDef* m_interrupt = nullptr;
    InterruptSettings* m_settings = nullptr;
    RECT m_picture{0, 0, 0, 0};
    int m_lineHeight = 12;
    int m_sunken = -1;
};

class DlgInterruptIOCSel : public CWndMenu {
public:
    static constexpr int kCommandId = 1181;

    DlgInterruptIOCSel() = default;
    ~DlgInterruptIOCSel() override;

    void SetChip(BVPICDevice* chip) { m_chip = chip; }
    void SetTarget(InterruptDef* interrupt, InterruptSettings* settings);
    DlgInterruptIOCImg& GetPicture() { return m_picture; }

    void CreateContent(const wxRect& client) override;
    // A click at a client point: step +1 (left) or -1 (right); the pin changed, or -1.
    int Click(const wxPoint& point, int step);
    // The pointer at a client point (outside: -1 highlights nothing).
    void Hover(const wxPoint& point, bool over);
    // The client point at the middle of a pin's box.
    wxPoint PinPoint(int pin);
    int GetHotPin() const { return m_hot; }

private:
    int PinAt(const wxPoint& point);
    void Paint();

    DlgInterruptIOCImg m_picture;
    BVPICDevice* m_chip = nullptr;
    InterruptDef* m_interrupt = nullptr;
    InterruptSettings* m_settings = nullptr;
    int m_hot = -1;
};

}  // namespace icondlg
