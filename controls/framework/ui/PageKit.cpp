#include "controls/framework/ui/PageKit.h"

#include <wx/dcbuffer.h>
#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <string>
#include <string_view>

#include "controls/framework/VbRuntime.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace pagekit {
namespace {

class FileDrop final : public wxFileDropTarget {
public:
    explicit FileDrop(PictureBox* box) : m_box(box) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
        if (!m_box->Dropped) return false;
        std::vector<std::wstring> files;
        for (const wxString& n : names) files.push_back(n.ToStdWstring());
        m_box->Dropped(files);
        return true;
    }

private:
    PictureBox* m_box;
};

}  // namespace

void NameWindows(std::initializer_list<std::pair<wxWindow*, const char*>> names) {
    for (const auto& [window, name] : names) window->SetName(name);
}

void NameWindows(const char* names, std::initializer_list<wxWindow*> windows) {
    std::string_view rest(names);
    for (wxWindow* window : windows) {
        const size_t comma = std::min(rest.find(','), rest.size());
        std::string_view name = rest.substr(0, comma);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
        window->SetName(std::string(name));
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
}

std::wstring LibraryPath(const std::wstring& name) {
    return plat::ProgramPath(L"QV5_AVR_" + name + L".so");
}

std::wstring VersionText(int major, int minor, int revision) {
    return L"v" + std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(revision);
}

wxStaticText* Label(wxWindow* page, int left, int top, int width, int height, const std::wstring& text, long style) {
    return new wxStaticText(page, wxID_ANY, text, At(left, top), Size(width, height), style);
}

PageLanguage::PageLanguage(const std::wstring& libraryPath, Language::StringTable table)
    : m_language(libraryPath, std::move(table)) {
    m_language.LoadResources(L"");
    std::wstring code = m_language.GetLang();
    for (wchar_t& c : code) c = static_cast<wchar_t>(std::towupper(c));
    m_language.SetLanguageId(code);
    m_font = m_language.GetFont();
}

std::wstring PageLanguage::Caption(int offset, const std::wstring& fallback) const {
    const std::wstring text = m_language.GetInternalResource(static_cast<SHORT>(offset), true);
    return text.empty() ? fallback : text;
}

std::wstring PageLanguage::Item(int offset) const {
    return m_language.GetInternalResource(static_cast<SHORT>(offset), false);
}

void PageLanguage::ApplyFont(wxWindow* window) const {
    const int points = std::clamp<int>(vb::CInt(vb::Val(m_font.size)), 6, 24);
    window->SetFont(wxFont(wxFontInfo(points).FaceName(m_font.name)));
}

void PageLanguage::SetCaptions(
    std::initializer_list<std::pair<wxWindow*, std::pair<int, const wchar_t*>>> labels) const {
    for (const auto& [window, text] : labels) {
        ApplyFont(window);
        window->SetLabel(Caption(text.first, text.second));
    }
}

wxStaticText* PageLanguage::Captioned(wxStaticText* label, CaptionText caption) const {
    SetCaptions({{label, {caption.offset, caption.fallback}}});
    return label;
}

PictureBox::PictureBox(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style)
    : wxWindow(parent, wxID_ANY, pos, size, style) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PictureBox::OnPaint, this);
}

bool PictureBox::LoadFile(const std::wstring& path) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxLogNull quiet;
    wxImage picture;
    if (path.empty() || !picture.LoadFile(wxString(path), wxBITMAP_TYPE_ANY)) return false;
    SetPicture(picture);
    return true;
}

void PictureBox::SetPicture(const wxImage& picture) {
    m_picture = picture;
    Refresh();
}

void PictureBox::ClearPicture() {
    m_picture = wxImage();
    Refresh();
}

void PictureBox::AcceptFiles() {
    SetDropTarget(new FileDrop(this));
}

void PictureBox::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    if (!m_picture.IsOk() || size.x <= 0 || size.y <= 0) return;
    dc.DrawBitmap(wxBitmap(m_picture.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH)), 0, 0, true);
}

}  // namespace pagekit
