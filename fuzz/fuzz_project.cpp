// Opens arbitrary bytes as a whole project file held in memory, with the real panel host, a
// frame without windows that places loaded components as the main frame does (the host's
// test control and the analogue-input control are registered), and no message boxes (every
// box is answered No, every dialog but the project options counts as cancelled). A project that opens has every
// macro laid out and painted in both view kinds and its panel painted, through the drawing
// layer's recording back end; then it is saved, and what was saved must open again and save
// to the same image. A refused file must leave the document as it was before the open.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzBound.h"
#include "FuzzDocument.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelImage.h"
#include "editor/FlowPainter.h"
#include "model/BVFlowline.h"
#include "platform/gfx/RecordingDC.h"

namespace {

using Opened = fuzzdoc::Document;

// Large pictures are allowed by the format; painting them only costs memory here.
bool SmallPictures(const CPanelCreatorPane& pane) {
    auto small = [](const KTImage& image) {
        return static_cast<std::uint64_t>(image.GetWidth()) * image.GetHeight() <= (1u << 20);
    };
    if (!small(pane.GetBackground().GetImage())) return false;
    for (const auto& item : pane.GetItems())
        if (const auto* image = dynamic_cast<const CPanelImage*>(item.get()); image && !small(*image)) return false;
    return true;
}

void LayOutAndPaint(Opened& opened) {
    FlowPainter painter;
    painter.SetOptions(kPaintAnnotations | kPaintCullToClip, kPaintAnnotations | kPaintCullToClip);
    for (int i = 0; i < opened.document.GetMacroCount() && i < 16; ++i) {
        BVFlowline* macro = opened.document.GetMacro(i);
        if (!macro) continue;
        for (int view : {kFlowViewIcons, kFlowViewSource}) {
            plat::RecordingDC dc(640, 480);
            painter.Layout(macro, view, POINT{0, 0}, &dc);
            painter.Paint(macro, POINT{0, 0}, &dc, true);
        }
    }
    if (CPanelCreatorPane* pane = opened.panel.GetPanelPane(); pane && SmallPictures(*pane)) {
        plat::RecordingDC dc(64, 48);
        pane->Paint(dc, SIZE{64, 48});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    std::vector<std::uint8_t> once;
    {
        Opened first;
        if (!first.document.OpenFromMemory(std::vector<std::uint8_t>(data, data + size))) {
            // A refused file leaves the empty document empty.
            if (first.document.GetMacroCount() != 0 || first.document.GetDevice()) std::abort();
            return 0;
        }
        LayOutAndPaint(first);
        once = first.document.SaveToMemory();
        if (once.empty()) std::abort();  // what opened must save
    }
    Opened again;
    if (!again.document.OpenFromMemory(once)) std::abort();  // what we wrote must open
    if (again.document.SaveToMemory() != once) std::abort();
    return 0;
}
