// Arbitrary bytes as a block of the program's private clipboard formats (the first byte picks
// the older format when odd), pasted into the main macro of the Blink example project. A damaged block
// must end in the archive exception and leave the macro as it was; what pastes must copy
// again into a block that reads back, and the project must save and open again.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "FuzzBound.h"
#include "FuzzDocument.h"
#include "model/BVCommand.h"
#include "model/BVFlowView.h"
#include "model/BVFlowline.h"
#include "platform/archive/Archive.h"

namespace {

class Clipboard : public BVClipboard {
public:
    bool Put(const std::vector<std::pair<std::wstring, std::vector<std::uint8_t>>>& put, const std::wstring&) override {
        blocks.clear();
        for (const auto& [format, data] : put) blocks[format] = data;
        return true;
    }
    bool Get(const std::wstring& format, std::vector<std::uint8_t>& data) override {
        auto it = blocks.find(format);
        if (it == blocks.end()) return false;
        data = it->second;
        return true;
    }
    std::map<std::wstring, std::vector<std::uint8_t>> blocks;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    if (size == 0) return 0;
    fuzzdoc::Document opened;
    opened.OpenExample(L"Blink.qvf");
    CBrevantoDoc& document = opened.document;
    BVFlowline* main = document.GetMacro(0);
    if (!main) std::abort();
    const std::size_t before = main->GetCommands().size();

    Clipboard clipboard;
    clipboard.blocks[(data[0] & 1) ? kClipboardFormatOld : kClipboardFormatV5] =
        std::vector<std::uint8_t>(data + 1, data + size);
    bool pasted = false;
    try {
        pasted = main->PasteFromClipboard(clipboard, &document.GetVarManager());
    } catch (const plat::ArchiveException&) {
        if (main->GetCommands().size() != before) std::abort();  // a refused block pastes nothing
        return 0;
    }
    if (!pasted) {
        if (main->GetCommands().size() != before) std::abort();
        return 0;
    }

    // Everything the macro now holds copies into a block that pastes again.
    main->ClearSelection();
    const std::vector<BVCommand*> icons = main->GetCommands();
    for (std::size_t i = 1; i + 1 < icons.size(); ++i) main->AddToSelection(icons[i]);
    main->CopyToClipboard(clipboard);
    try {
        std::vector<std::uint8_t> block;
        if (!clipboard.Get(kClipboardFormatV5, block)) std::abort();
        for (BVCommand* icon : BVFlowline::ReadClipboardBlock(block, false)) delete icon;
    } catch (const plat::ArchiveException&) {
        std::abort();  // what we copied must read
    }
    const std::vector<std::uint8_t> saved = document.SaveToMemory();
    if (saved.empty()) std::abort();
    fuzzdoc::Document again;
    if (!again.document.OpenFromMemory(saved)) std::abort();
    return 0;
}
