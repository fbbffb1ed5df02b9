/*
 * Passes icon data between the model's clipboard interface and the system clipboard, as named
 * blocks of bytes with a text beside them, and tells through wxWidgets whether an icon block is
 * there to paste.
 */
#include "editor/ui/ViewClipboard.h"

#include <wx/clipbrd.h>

#include "platform/ui/Clipboard.h"

bool ViewClipboard::Put(const std::vector<std::pair<std::wstring, std::vector<std::uint8_t>>>& blocks,
                        const std::wstring& text) {
    std::vector<plat::ui::ClipboardBlock> list;
    for (const auto& [format, data] : blocks) list.push_back({format, data});
    return plat::ui::PutOnClipboard(list, text);
}

bool ViewClipboard::Get(const std::wstring& format, std::vector<std::uint8_t>& data) {
    return plat::ui::GetFromClipboard(format, data);
}

bool ViewClipboard::HasIcons() {
    if (!wxTheClipboard->Open()) return false;
    const bool has = wxTheClipboard->IsSupported(wxDataFormat(wxString(kClipboardFormatV5))) ||
                     wxTheClipboard->IsSupported(wxDataFormat(wxString(kClipboardFormatOld)));
    // Every successful Open needs its Close before returning, or the clipboard stays locked.
    wxTheClipboard->Close();
    return has;
}
