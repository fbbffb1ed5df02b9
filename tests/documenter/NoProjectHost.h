#pragma once
// The report writers' host when no project is open: it answers none.
#include <memory>
#include <string>

#include "documenter/ExportHost.h"
#include "platform/gfx/GdiObjects.h"

namespace doctest {

class NoProjectHost : public ExportHost {
public:
    CBrevantoDoc* GetDocument() override { return nullptr; }
    BVFlowView* FindFlowView(BVFlowline*) override { return nullptr; }
    std::unique_ptr<plat::Bitmap> RenderFlowchart(BVFlowline*, int) override { return nullptr; }
    std::unique_ptr<plat::Bitmap> DrawChip(BVPICDevice*, bool) override { return nullptr; }
    std::wstring GetCompilerSetting(const std::wstring& key) override { return key; }
    std::wstring GetAppFolder() override { return L"/nowhere/"; }
};

}  // namespace doctest
