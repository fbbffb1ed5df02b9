#pragma once
// The styled text block the skin engine draws for a "styled" element. Only the narrow
// interface the engine uses lives here: the block itself (lines of coloured, styled runs
// with their font set) comes with the styled-text work, which derives from this class.
#include <memory>

namespace plat {
class DC;
}

class TextBlock {
public:
    virtual ~TextBlock() = default;
    // An owned copy; the engine keeps one per registered name.
    virtual std::unique_ptr<TextBlock> Clone() const = 0;
    // Draws the lines first .. end (end -1: to the last) with their top-left corner at
    // (x, y), putting back the DC's font, text colour and background mode.
    virtual void Draw(plat::DC& dc, int x, int y, int first, int end) const = 0;
};
