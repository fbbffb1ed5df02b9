#pragma once
// What a panel item needs of the window it belongs to and draws into: repainting, a device
// context to measure text with, the panel's grid, and the floating frame the background item
// follows. The panel pane implements it; items only borrow it.
#include <memory>

#include "platform/gfx/DC.h"
#include "platform/types.h"

class CPanelOwnerWnd {
public:
    virtual ~CPanelOwnerWnd() = default;
    // Whether the window has been created (text items measure only then).
    virtual bool IsWindow() const = 0;
    // Invalidates the whole window, erasing the background, and repaints it at once.
    virtual void InvalidateAndUpdate() = 0;
    // Marks the rectangle to be painted again with the window's next paint, which draws what
    // was marked since the last one at once (at most one paint a frame); without a window of
    // its own, the whole window at once.
    virtual void MarkForRepaint(const RECT&) { InvalidateAndUpdate(); }
    // A device context of the window, to measure text with; null when there is none.
    virtual std::unique_ptr<plat::DC> GetMeasureDC() = 0;
    // The panel's grid spacing and snap flag (from its background item).
    virtual SIZE GetGridSize() const = 0;
    virtual bool IsSnapToGrid() const = 0;

    // The floating frame of the pane, when it floats in one.
    virtual bool IsFloating() const { return false; }
    // Moves the floating frame's window to the point, keeping its size.
    virtual void MoveFloatingFrame(POINT) {}
    // Gives the floating frame the client size at the position (the frame adds its borders
    // and caption).
    virtual void SizeFloatingFrame(POINT, SIZE) {}
    // The pane's minimum client size.
    virtual SIZE GetMinSize() const { return SIZE{100, 50}; }
};
