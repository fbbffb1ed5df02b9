#pragma once
// The report's pictures as the windows draw them: a whole flowchart as the flowchart view
// exports it, the chip as the chip window shows it. The program's host adds the rest.
#include "documenter/ExportHost.h"

class PictureExportHost : public ExportHost {
public:
    std::unique_ptr<plat::Bitmap> RenderFlowchart(BVFlowline* macro, int zoomValue) override;
    std::unique_ptr<plat::Bitmap> DrawChip(BVPICDevice* chip, bool draw) override;
};
