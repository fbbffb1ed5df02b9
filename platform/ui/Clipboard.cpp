#include "platform/ui/Clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace plat::ui {

namespace {

// Opens the clipboard for the scope of one operation.
class OpenClipboard {
public:
    OpenClipboard() : m_open(wxTheClipboard->Open()) {}
    ~OpenClipboard() {
        if (m_open) wxTheClipboard->Close();
    }
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open;
};

}  // namespace

bool PutOnClipboard(const std::vector<ClipboardBlock>& blocks, const std::wstring& text) {
    OpenClipboard open;
    if (!open) return false;
    auto* all = new wxDataObjectComposite();
    for (const ClipboardBlock& block : blocks) {
        auto* object = new wxCustomDataObject(wxDataFormat(wxString(block.format)));
        object->SetData(block.data.size(), block.data.data());
        all->Add(object);
    }
    all->Add(new wxTextDataObject(wxString(text)), true);
    return wxTheClipboard->SetData(all);
}

bool GetFromClipboard(const std::wstring& format, std::vector<std::uint8_t>& data) {
    OpenClipboard open;
    if (!open) return false;
    const wxDataFormat wanted{wxString(format)};
    if (!wxTheClipboard->IsSupported(wanted)) return false;
    wxCustomDataObject object(wanted);
    if (!wxTheClipboard->GetData(object)) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(object.GetData());
    data.assign(bytes, bytes + object.GetSize());
    return true;
}

bool GetClipboardText(std::wstring& text) {
    OpenClipboard open;
    if (!open || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return false;
    wxTextDataObject object;
    if (!wxTheClipboard->GetData(object)) return false;
    text = object.GetText().ToStdWstring();
    return true;
}

}  // namespace plat::ui
