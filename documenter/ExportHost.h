#pragma once
// What the documenter needs of the program around it: the open project, the flowchart views
// that show a macro, the pictures of a flowchart and of the chip (drawn by window code), the
// outside-tool settings and the program folder. The program and the tests give one each.
#include <memory>
#include <string>

#include "platform/types.h"

namespace plat {
class Bitmap;
}
class BVFlowView;
class BVFlowline;
class BVPICDevice;
class CBrevantoDoc;

class ExportHost {
public:
    virtual ~ExportHost() = default;
    // The open project, or null.
    virtual CBrevantoDoc* GetDocument() = 0;
    // The first flowchart view that shows the macro, else the active one; null for none.
    virtual BVFlowView* FindFlowView(BVFlowline* macro) = 0;
    // The whole macro drawn at the zoom value; null when no picture could be drawn.
    virtual std::unique_ptr<plat::Bitmap> RenderFlowchart(BVFlowline* macro, int zoomValue) = 0;
    // A white picture of the size of the chip's drawing, with the chip drawn into it when draw
    // is set; null when there is no chip.
    virtual std::unique_ptr<plat::Bitmap> DrawChip(BVPICDevice* chip, bool draw) = 0;
    // A value of the profile section "Compiler" with the outside tools' default.
    virtual std::wstring GetCompilerSetting(const std::wstring& key) = 0;
    // The program folder, ending with "/".
    virtual std::wstring GetAppFolder() = 0;
    // The help topic with the help command.
    virtual void ShowHelp(DWORD topic, UINT command) {}
};
