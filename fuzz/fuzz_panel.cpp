// Loads arbitrary bytes as the panel record of a project file (the panel, then its
// properties pane). A record that loads is painted, hit-tested and stored; loading what was
// stored and storing it again must give the same bytes. A damaged record must end in the
// archive exception.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzBound.h"
#include "components/host/CPanelHost.h"
#include "components/host/CPanelImage.h"
#include "platform/archive/Archive.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/sys/Sys.h"
#include "support/LanguageText.h"

namespace {

// The language texts when the program folder has them: the panel compares its modes,
// kinds and styles with them.
void UseTexts() {
    static const bool once = [] {
        if (auto library = LanguageLibrary::Load(plat::ProgramPath(L"QuorENGB.zip"))) {
            SetResourceLibrary(library);
            SetNumberedTextLoader(&LanguageText);
        }
        return true;
    }();
    (void)once;
}

std::vector<std::uint8_t> Save(CPanelHost& host) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    host.SerializePanel(ar);
    ar.Close();
    return file.Data();
}

bool Load(CPanelHost& host, const std::vector<std::uint8_t>& bytes) {
    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    try {
        host.LoadPanel(nullptr, ar);
        return true;
    } catch (const plat::ArchiveException&) {
        return false;
    }
}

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    UseTexts();
    std::vector<std::uint8_t> once;
    {
        CPanelHost host;
        if (!Load(host, std::vector<std::uint8_t>(data, data + size))) return 0;
        CPanelCreatorPane& pane = *host.GetPanelPane();
        if (SmallPictures(pane)) {
            plat::RecordingDC dc(64, 48);
            pane.Paint(dc, SIZE{64, 48});
        }
        for (LONG x = -10; x < 200; x += 37)
            for (LONG y = -10; y < 200; y += 41) pane.HitTest(POINT{x, y});
        once = Save(host);
    }
    CPanelHost again;
    if (!Load(again, once)) std::abort();  // what we wrote must load
    if (Save(again) != once) std::abort();
    return 0;
}
