// Arbitrary bytes as an auto-documenter style, run against the Blink example project: once
// for the wizard's preview (contents only) and once into an HTML report, with every template
// a style may name. A style that runs must end within the work bound whatever its strings,
// tables and nesting.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzBound.h"
#include "FuzzDocument.h"
#include "FuzzFiles.h"
#include "documenter/ExportData.h"
#include "documenter/ExportHost.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

class StyleHost : public ExportHost {
public:
    explicit StyleHost(CBrevantoDoc* document) : m_document(document) {}
    CBrevantoDoc* GetDocument() override { return m_document; }
    BVFlowView* FindFlowView(BVFlowline*) override { return nullptr; }
    std::unique_ptr<plat::Bitmap> RenderFlowchart(BVFlowline*, int) override {
        return std::make_unique<plat::Bitmap>(8, 8);
    }
    std::unique_ptr<plat::Bitmap> DrawChip(BVPICDevice*, bool) override { return std::make_unique<plat::Bitmap>(8, 8); }
    std::wstring GetCompilerSetting(const std::wstring& key) override { return key; }
    std::wstring GetAppFolder() override { return plat::ProgramFolder() + L"/"; }

private:
    CBrevantoDoc* m_document;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    // One project serves every input: a style only reads it.
    fuzzdoc::Document& opened = fuzzdoc::SharedBlink();
    const std::wstring style = plat::FromUtf8(fuzzfiles::Put("style.xml", data, size).string());
    StyleHost host(&opened.document);
    {
        ExportTOC preview(host);
        preview.SetContentsMode(true);
        (void)preview.Run(style);
    }
    ExportHtml report(host);
    if (!report.Open(plat::FromUtf8((fuzzfiles::Folder() / "report.html").string()))) std::abort();
    (void)report.Run(style);
    report.Close();
    return 0;
}
