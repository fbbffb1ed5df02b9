#include "controls/framework/ui/PageKit.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/log.h>
#include <wx/statbox.h>
#include <wx/tglbtn.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <optional>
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

size_t ShownCount(const std::unordered_set<wxWindow*>& windows) {
    size_t n = 0;
    for (const wxWindow* w : windows) n += w->IsShown() ? 1 : 0;
    return n;
}

// The client data of a box given the compact style.
void* const kCompacted = const_cast<char*>("qv-page-choice");

// The text of a check box wrapped at its words into the box's width, or on one line.
void WrapBoxText(wxWindow* box, bool wrap) {
#ifdef __WXGTK__
    static const auto child = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    static const auto lineWrap = reinterpret_cast<void (*)(void*, int)>(dlsym(RTLD_DEFAULT, "gtk_label_set_line_wrap"));
    if (!child || !lineWrap || !box->GetHandle()) return;
    if (void* label = child(box->GetHandle())) lineWrap(label, wrap ? 1 : 0);
#else
    (void)box, (void)wrap;
#endif
}

// The window's best size in its current font and style, whatever size it was given: the
// toolkit counts the size set as the least the window asks for, and keeps the size of the
// style it had when last asked.
wxSize FreshBestSize(wxWindow* window) {
#ifdef __WXGTK__
    static const auto sizeRequest =
        reinterpret_cast<void (*)(void*, int, int)>(dlsym(RTLD_DEFAULT, "gtk_widget_set_size_request"));
    static const auto queueResize = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_queue_resize"));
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

// Check and option boxes of the pages in the toolkit's compact style: no room above and below
// their text and narrow margins beside the mark, so that the boxes fit the rows the pages
// give them (rows of 300 twips, columns of option buttons side by side).
void CompactChoiceBox(wxWindow* box) {
    if (!box->GetHandle() || box->GetClientData() == kCompacted) return;
#ifdef __WXGTK__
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
            ".qv-page-choice check, .qv-page-choice radio { margin-left: 0; margin-right: 0; }"
            "button.qv-page-choice { padding: 0 1px; min-height: 0; min-width: 0; }";
        load(provider, css, static_cast<long>(sizeof css - 1), nullptr);
        if (void* s = screen()) addForScreen(s, provider, 800u);
        return true;
    }();
    (void)styled;
    addClass(styleOf(box->GetHandle()), "qv-page-choice");
    box->SetClientData(kCompacted);
#else
    (void)box;
#endif
}

wxSize TextNeed(const wxStaticText& label, const wxSize& given) {
    const std::wstring text = label.GetLabelText().ToStdWstring();
    if (text.empty()) return {0, 0};
    const std::vector<std::wstring> lines = SplitLines(text);
    const int lineHeight = std::max(1, label.GetTextExtent(L"Ag").y);
    int widest = 0;
    for (const std::wstring& line : lines) widest = std::max(widest, label.GetTextExtent(line).x);
    ++widest;  // the label's own edge
    // Lines the label has room for: a line short of a pixel or two still counts.
    const int rows = std::max(1, (2 * given.y + lineHeight) / (2 * lineHeight));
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
    // Nothing moved, recaptioned, shown or hidden since the last fit: it stands.
    bool same = m_fitted;
    for (wxWindow* w : live) {
        if (!same) break;
        if (!IsFittedText(w)) continue;
        const auto found = m_given.find(w);
        same = found != m_given.end() && w->GetRect() == found->second.fitted &&
               w->GetFont() == found->second.fittedFont && w->GetLabel() == found->second.caption;
    }
    if (same && live.size() == m_windows && ShownCount(live) == m_shown) return;
    Reset(page);
    FitIn(page);
    m_fitted = true;
    m_windows = live.size();
    m_shown = ShownCount(live);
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
        const bool autoSized = dynamic_cast<wxStaticText*>(child) && !child->HasFlag(wxST_NO_AUTORESIZE) &&
                               now.GetPosition() == given.fitted.GetPosition();
        if (now != given.fitted && !autoSized) given.rect = now;
        if (!(child->GetFont() == given.fittedFont)) given.font = child->GetFont();
        if (!(child->GetFont() == given.font)) child->SetFont(given.font);
        if (child->GetRect() != given.rect) child->SetSize(given.rect);
    }
}

// First every text that needs less than its place is given only what it needs (so that places
// the page gave wider or taller than their texts hold no room from a neighbour), then each is
// fitted.
void TextFit::FitIn(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (!IsFittedText(child) || dynamic_cast<wxComboBox*>(child) || dynamic_cast<wxChoice*>(child)) continue;
        const Given& given = m_given.at(child);
        const wxRect g = given.rect;
        const wxSize n = Need(child, m_given.at(child));
        if (n.x <= 0 || n.x > g.width || n.y > g.height) continue;
        const int x = AnchorOf(child) == Anchor::Right    ? g.x + g.width - n.x
                      : AnchorOf(child) == Anchor::Centre ? g.x + (g.width - n.x) / 2
                                                          : g.x;
        const int y = dynamic_cast<wxStaticText*>(child) ? g.y : g.y + (g.height - n.y) / 2;
        child->SetSize(x, y, n.x, n.y);
    }
    for (wxWindow* child : parent->GetChildren()) {
        if (IsFittedText(child))
            FitOne(child);
        else
            FitIn(child);
    }
}

wxSize TextFit::Need(wxWindow* window, Given& given) const {
    if (auto* label = dynamic_cast<wxStaticText*>(window)) return TextNeed(*label, given.rect.GetSize());
    if (dynamic_cast<wxComboBox*>(window) || dynamic_cast<wxChoice*>(window)) {
        if (given.markRoom.x < 0) given.markRoom = wxSize(FreshBestSize(window).x, 0);
        return wxSize(given.markRoom.x, given.rect.height);
    }
    // The toolkit tells a box's size in the font it was last drawn with: its room beside its
    // text is measured once, in the font given, and its text in the font it has.
    const wxString caption = wxControl::RemoveMnemonics(window->GetLabel());
    if (given.markRoom.x < 0) {
        const wxFont current = window->GetFont();
        if (!(current == given.font)) window->SetFont(given.font);
        const wxSize best = FreshBestSize(window);
        given.markRoom = wxSize(best.x - (caption.empty() ? 0 : window->GetTextExtent(caption).x), 0);
        given.height = best.y;
        if (!(current == given.font)) window->SetFont(current);
    }
    const int slack = window->GetFont() == given.font ? 0 : 2;
    const int text = caption.empty() ? 0 : window->GetTextExtent(caption).x;
    // A check box with room for more lines than one wraps its text at its words there.
    const int lineHeight = std::max(1, window->GetTextExtent(L"Ag").y);
    const int rows = (2 * given.rect.height + lineHeight) / (2 * lineHeight);
    if (dynamic_cast<wxCheckBox*>(window) && rows >= 2 && given.markRoom.x + text + slack > given.rect.width &&
        caption.Find(' ') != wxNOT_FOUND) {
        const std::vector<std::wstring> lines{caption.ToStdWstring()};
        for (int width = std::max(1, given.rect.width - given.markRoom.x - slack); width < text; width += 2) {
            const int wrapped = WrappedLines(*window, lines, width);
            if (wrapped <= rows) {
                WrapBoxText(window, true);
                return wxSize(given.markRoom.x + width + slack,
                              std::max(given.height, wrapped * lineHeight + given.height - lineHeight));
            }
        }
    }
    WrapBoxText(window, false);
    return wxSize(given.markRoom.x + text + slack, given.height);
}

void TextFit::FitOne(wxWindow* window) {
    Given& given = m_given.at(window);
    const wxRect g = given.rect;
    wxWindow* parent = window->GetParent();
    // The room: the parent, within each frame around the window's place.
    wxRect bounds(wxPoint(0, 0), parent->GetClientSize());
    const bool list = dynamic_cast<wxComboBox*>(window) || dynamic_cast<wxChoice*>(window);
    // A place the page leaves outside its parent (a window it keeps out of sight) stays.
    if (!bounds.Intersects(g)) {
        window->SetSize(g);
        given.fitted = window->GetRect();
        given.fittedFont = window->GetFont();
        given.caption = window->GetLabel();
        return;
    }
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
    // A label or box taller than its text needs may also be as tall as the text, at the top,
    // middle or bottom of its place; a taller one grows about its middle, or from its top or
    // its bottom. Its width: the width given when the text fits in it (else only what it
    // needs), or the width it needs, placed as its alignment says, then shifted sideways
    // over its given place.
    auto place = [&](const wxSize& n) -> std::optional<wxRect> {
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
        // Each also a pixel or three higher or lower.
        for (size_t i = 0, count = rows.size(); i < count; ++i)
            for (const int shift : {-1, 1, -2, 2, -3, 3}) row(rows[i].first + shift, rows[i].second);
        std::vector<int> widths{std::max(n.x, g.width)};
        if (n.x < g.width && n.x > 0 && !list) widths.push_back(n.x);
        for (const auto& [top, height] : rows) {
            for (const int width : widths) {
                const int left = g.x, right = g.x + g.width - width, middle = g.x + (g.width - width) / 2;
                std::vector<int> lefts;
                switch (AnchorOf(window)) {
                    case Anchor::Left:
                        lefts = {left, middle, right};
                        break;
                    case Anchor::Centre:
                        lefts = {middle, left, right};
                        break;
                    case Anchor::Right:
                        lefts = {right, middle, left};
                        break;
                }
                for (int x = std::min(left, right); x <= std::max(left, right); x += 2) lefts.push_back(x);
                for (const int x : lefts) {
                    const wxRect r(x, top, width, height);
                    if (free(r)) return r;
                }
            }
        }
        return std::nullopt;
    };
    wxFont font = given.font;
    const int points = font.GetPointSize();
    std::optional<wxRect> found;
    const int least = list ? points : std::min(points, 6);  // a list keeps its font
    for (int size = points; size >= least && !found; --size) {
        font.SetPointSize(size);
        if (!(window->GetFont() == font)) window->SetFont(font);
        found = place(Need(window, given));
    }
    if (!found) {
        // Nowhere free: the font given, at the place given, as tall as a box needs.
        if (!(window->GetFont() == given.font)) window->SetFont(given.font);
        const int height = dynamic_cast<wxStaticText*>(window) || list ? g.height : std::max(g.height, given.height);
        found = wxRect(g.x, g.y - (height - g.height) / 2, g.width, height);
    }
    window->SetSize(*found);
    given.fitted = window->GetRect();
    given.fittedFont = window->GetFont();
    given.caption = window->GetLabel();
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
