#include "controls/framework/ui/PageKit.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/log.h>
#include <wx/statbox.h>
#include <wx/tglbtn.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <optional>
#include <cctype>
#include <cwctype>
#include <string>
#include <string_view>
#include <unordered_set>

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

enum class Anchor { Left, Centre, Right };

// Check and option boxes of the pages in the toolkit's compact style: no room above and below
// their text and narrow margins beside the mark, so that the boxes fit the rows the pages
// give them (rows of 300 twips, columns of option buttons side by side).
void CompactChoiceBox(wxWindow* box) {
#ifdef __WXGTK__
    if (!box->GetHandle()) return;
    auto find = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
    static const auto newProvider = reinterpret_cast<void* (*)()>(find("gtk_css_provider_new"));
    static const auto load =
        reinterpret_cast<int (*)(void*, const char*, long, void**)>(find("gtk_css_provider_load_from_data"));
    static const auto screen = reinterpret_cast<void* (*)()>(find("gdk_screen_get_default"));
    static const auto addForScreen =
        reinterpret_cast<void (*)(void*, void*, unsigned)>(find("gtk_style_context_add_provider_for_screen"));
    static const auto styleOf = reinterpret_cast<void* (*)(void*)>(find("gtk_widget_get_style_context"));
    static const auto addClass = reinterpret_cast<void (*)(void*, const char*)>(find("gtk_style_context_add_class"));
    if (!newProvider || !load || !screen || !addForScreen || !styleOf || !addClass) return;
    // One style for the program's life, above the theme's.
    static const bool styled = [&] {
        void* provider = newProvider();
        static const char css[] =
            ".qv-page-choice { padding-top: 0; padding-bottom: 0; }"
            ".qv-page-choice label { margin-left: 2px; margin-right: 0; }"
            ".qv-page-choice check, .qv-page-choice radio { margin-left: 0; margin-right: 0; }";
        load(provider, css, static_cast<long>(sizeof css - 1), nullptr);
        if (void* s = screen()) addForScreen(s, provider, 800u);
        return true;
    }();
    (void)styled;
    addClass(styleOf(box->GetHandle()), "qv-page-choice");
#else
    (void)box;
#endif
}

// The window's best size in its current font and style, whatever size it was given: the
// toolkit counts the size set as the least the window asks for, and keeps the size of the
// style it had when last asked.
wxSize FreshBestSize(wxWindow* window) {
#ifdef __WXGTK__
    static const auto sizeRequest =
        reinterpret_cast<void (*)(void*, int, int)>(dlsym(RTLD_DEFAULT, "gtk_widget_set_size_request"));
    static const auto queueResize =
        reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_queue_resize"));
    if (sizeRequest && queueResize && window->GetHandle()) {
        sizeRequest(window->GetHandle(), -1, -1);
        queueResize(window->GetHandle());
    }
#endif
    // Nor is the size it was made with the least it needs.
    window->SetMinSize(wxDefaultSize);
    window->InvalidateBestSize();
    return window->GetBestSize();
}

bool IsFittedText(const wxWindow* w) {
    return dynamic_cast<const wxStaticText*>(w) || dynamic_cast<const wxCheckBox*>(w) ||
           dynamic_cast<const wxRadioButton*>(w) || dynamic_cast<const wxToggleButton*>(w) ||
           dynamic_cast<const wxComboBox*>(w) || dynamic_cast<const wxChoice*>(w);
}

Anchor AnchorOf(const wxWindow* w) {
    if (!dynamic_cast<const wxStaticText*>(w)) return Anchor::Left;
    const long style = w->GetWindowStyleFlag();
    if (style & wxALIGN_CENTRE_HORIZONTAL) return Anchor::Centre;
    if (style & wxALIGN_RIGHT) return Anchor::Right;
    return Anchor::Left;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The lines the text takes wrapped at its words to width (a word wider than it: too many).
int WrappedLines(const wxWindow& w, const std::vector<std::wstring>& lines, int width) {
    constexpr int kTooMany = 1 << 20;
    const int space = w.GetTextExtent(L" ").x;
    int count = 0;
    for (const std::wstring& line : lines) {
        ++count;
        int used = -1;
        size_t start = 0;
        while (start <= line.size()) {
            size_t end = line.find(L' ', start);
            if (end == std::wstring::npos) end = line.size();
            const int word = w.GetTextExtent(line.substr(start, end - start)).x;
            if (word > width) return kTooMany;
            if (used >= 0 && used + space + word > width) {
                ++count;
                used = word;
            } else {
                used = used < 0 ? word : used + space + word;
            }
            start = end + 1;
        }
    }
    return count;
}

}  // namespace

wxSize TextNeed(const wxStaticText& label, const wxSize& given) {
    const std::wstring text = label.GetLabelText().ToStdWstring();
    if (text.empty()) return {0, 0};
    const std::vector<std::wstring> lines = SplitLines(text);
    const int lineHeight = std::max(1, label.GetTextExtent(L"Ag").y);
    int widest = 0;
    for (const std::wstring& line : lines) widest = std::max(widest, label.GetTextExtent(line).x);
    ++widest;  // the label's own edge
    const int rows = std::max(1, given.y / lineHeight);
    const int hardRows = static_cast<int>(lines.size());
    if (rows <= hardRows || widest <= given.x) return {widest, hardRows * lineHeight};
    // Room for more lines than the text has: it may wrap there.
    for (int width = std::max(1, given.x);; width += 2) {
        if (width >= widest) return {widest, hardRows * lineHeight};
        const int wrapped = WrappedLines(label, lines, width - 1);
        if (wrapped <= rows) return {width, wrapped * lineHeight};
    }
}

void TextFit::Fit(wxWindow* page) {
    // Windows gone since the last fit are forgotten (a new one may have the same address).
    std::unordered_set<wxWindow*> live;
    std::function<void(wxWindow*)> collect = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
            live.insert(child);
            collect(child);
        }
    };
    collect(page);
    for (auto it = m_given.begin(); it != m_given.end();)
        it = live.count(it->first) ? std::next(it) : m_given.erase(it);
    Reset(page);
    FitIn(page);
}

void TextFit::Reset(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (!IsFittedText(child)) {
            Reset(child);
            continue;
        }
        const wxRect now = child->GetRect();
        auto found = m_given.find(child);
        if (found == m_given.end()) {
            if (dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxRadioButton*>(child)) CompactChoiceBox(child);
            m_given.emplace(child, Given{now, now, child->GetFont(), child->GetFont()});
            continue;
        }
        Given& given = found->second;
        // A label recaptioned by the page sizes itself to its text where it stands: its place
        // stays the one given.
        const bool autoSized = dynamic_cast<wxStaticText*>(child) &&
                               !child->HasFlag(wxST_NO_AUTORESIZE) && now.GetPosition() == given.fitted.GetPosition();
        if (now != given.fitted && !autoSized) given.rect = now;
        if (!(child->GetFont() == given.fittedFont)) given.font = child->GetFont();
        if (!(child->GetFont() == given.font)) child->SetFont(given.font);
        if (child->GetRect() != given.rect) child->SetSize(given.rect);
    }
}

void TextFit::FitIn(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (IsFittedText(child))
            FitOne(child);
        else
            FitIn(child);
    }
}

void TextFit::FitOne(wxWindow* window) {
    Given& given = m_given.at(window);
    const wxRect g = given.rect;
    wxWindow* parent = window->GetParent();
    // The room: the parent, within each frame around the window's place.
    wxRect bounds(wxPoint(0, 0), parent->GetClientSize());
    std::vector<wxRect> obstacles;
    const wxPoint centre(g.x + g.width / 2, g.y + g.height / 2);
    for (wxWindow* sibling : parent->GetChildren()) {
        if (sibling == window || !sibling->IsShown()) continue;
        const wxRect r = sibling->GetRect();
        if (r.IsEmpty()) continue;
        // A frame around the place, or a panel behind it, bounds the room.
        if ((dynamic_cast<wxStaticBox*>(sibling) && r.Contains(centre)) || r.Contains(g)) {
            bounds.Intersect(dynamic_cast<wxStaticBox*>(sibling) ? r.Deflate(2, 0) : r);
            continue;
        }
        obstacles.push_back(r);
    }
    auto free = [&](const wxRect& r) {
        if (!bounds.Contains(r)) return false;
        for (const wxRect& o : obstacles)
            if (o.Intersects(r)) return false;
        return true;
    };
    const bool choiceBox = dynamic_cast<wxCheckBox*>(window) || dynamic_cast<wxRadioButton*>(window) ||
                           dynamic_cast<wxToggleButton*>(window);
    const bool list = dynamic_cast<wxComboBox*>(window) || dynamic_cast<wxChoice*>(window);
    auto need = [&]() -> wxSize {
        if (auto* label = dynamic_cast<wxStaticText*>(window)) return TextNeed(*label, g.GetSize());
        const wxSize best = FreshBestSize(window);
        return choiceBox ? best : wxSize(best.x, g.height);
    };
    // The place of a window of the size needed, the best free one first: the width given when
    // the text fits in it (else only what it needs), or the width it needs, placed as its
    // alignment says, then shifted sideways over its given place.
    // A label or box taller than its text needs may also be as tall as the text, at the top,
    // middle or bottom of its place; a taller one grows about its middle, or from its top or
    // its bottom.
    auto place = [&](const wxSize& n, bool anywhere) -> std::optional<wxRect> {
        std::vector<std::pair<int, int>> rows;  // top, height
        auto row = [&](int top, int height) {
            top = std::max(bounds.y, std::min(top, bounds.GetBottom() + 1 - height));
            rows.emplace_back(top, height);
        };
        if (list || n.y == g.height) {
            row(g.y, g.height);
        } else if (n.y > g.height) {
            row(g.y - (n.y - g.height) / 2, n.y);
            row(g.y, n.y);
            row(g.y + g.height - n.y, n.y);
        } else {
            row(g.y, g.height);
            row(g.y, n.y);
            row(g.y + (g.height - n.y) / 2, n.y);
            row(g.y + g.height - n.y, n.y);
        }
        std::vector<int> widths{std::max(n.x, g.width)};
        if (n.x < g.width && n.x > 0 && !list) widths.push_back(n.x);
        for (const auto& [top, height] : rows)
        for (const int width : widths) {
            const int left = g.x, right = g.x + g.width - width, middle = g.x + (g.width - width) / 2;
            std::vector<int> lefts;
            switch (AnchorOf(window)) {
                case Anchor::Left: lefts = {left, middle, right}; break;
                case Anchor::Centre: lefts = {middle, left, right}; break;
                case Anchor::Right: lefts = {right, middle, left}; break;
            }
            for (int x = std::min(left, right); x <= std::max(left, right); x += 2) lefts.push_back(x);
            for (const int x : lefts) {
                const wxRect r(x, top, width, height);
                if (anywhere || free(r)) return r;
            }
        }
        return std::nullopt;
    };
    wxFont font = given.font;
    const int points = font.GetPointSize();
    std::optional<wxRect> found;
    for (int size = points; size >= std::min(points, 6) && !found; --size) {
        font.SetPointSize(size);
        if (!(window->GetFont() == font)) window->SetFont(font);
        found = place(need(), false);
    }
    if (!found) {
        // Nowhere free: the font given, at the place given.
        if (!(window->GetFont() == given.font)) window->SetFont(given.font);
        found = place(need(), true);
    }
    window->SetSize(*found);
    if (getenv("QV_FIT_DEBUG") && window->GetLabel() == getenv("QV_FIT_DEBUG")) {
        const wxSize n = need();
        fprintf(stderr, "FIT %s given %d,%d %dx%d need %dx%d found %d,%d %dx%d now %d,%d %dx%d bounds %d,%d %dx%d obstacles %zu\n",
                (const char*)window->GetLabel().utf8_str(), g.x, g.y, g.width, g.height, n.x, n.y, found->x, found->y,
                found->width, found->height, window->GetRect().x, window->GetRect().y, window->GetRect().width,
                window->GetRect().height, bounds.x, bounds.y, bounds.width, bounds.height, obstacles.size());
        for (const wxRect& o : obstacles) fprintf(stderr, "   obstacle %d,%d %dx%d\n", o.x, o.y, o.width, o.height);
    }
    given.fitted = window->GetRect();
    given.fittedFont = window->GetFont();
}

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
