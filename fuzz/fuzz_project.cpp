// Opens arbitrary bytes as a whole project file held in memory, with the real panel host
// and no windows (every dialog counts as cancelled, every message box is answered No).
// A project that opens is saved; what was saved must open again and save to the same
// image. A refused file must leave the document as it was before the open.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzBound.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "support/MessageBox.h"

namespace {

void AnswerNo() {
    static const bool once = [] {
        SetMessageBoxHook([](const std::wstring&, UINT, UINT) { return IDNO; });
        return true;
    }();
    (void)once;
}

struct Opened {
    CPanelHost panel;
    CBrevantoDoc document;
    Opened() { document.SetPanelHost(&panel); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    AnswerNo();
    std::vector<std::uint8_t> once;
    {
        Opened first;
        if (!first.document.OpenFromMemory(std::vector<std::uint8_t>(data, data + size))) {
            // A refused file leaves the empty document empty.
            if (first.document.GetMacroCount() != 0 || first.document.GetDevice()) std::abort();
            return 0;
        }
        once = first.document.SaveToMemory();
        if (once.empty()) std::abort();  // what opened must save
    }
    Opened again;
    if (!again.document.OpenFromMemory(once)) std::abort();  // what we wrote must open
    if (again.document.SaveToMemory() != once) std::abort();
    return 0;
}
