#pragma once
// What the controls' property pages share beside their widgets: places given in twips, the
// page's language (captions with their fallbacks, list texts, the language's label font),
// a picture box that shows one picture scaled to its size, and a box that takes dropped
// files.
#include <wx/checkbox.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "controls/framework/Language.h"
#include "controls/framework/ui/FrameworkUiApi.h"

QV_FRAMEWORK_UI_API_BEGIN
namespace pagekit {

// Twips (the pages' unit, 15 a pixel) to pixels.
inline int Px(int twips) {
    return twips / 15;
}
inline wxPoint At(int left, int top) {
    return wxPoint(Px(left), Px(top));
}
inline wxSize Size(int width, int height) {
    return wxSize(Px(width), Px(height));
}

// Windows given the names their page's tests find them by.
void NameWindows(std::initializer_list<std::pair<wxWindow*, const char*>> names);
// The same with the names in one text, separated by commas, in the windows' order.
void NameWindows(const char* names, std::initializer_list<wxWindow*> windows);
// QV_NAME_WINDOWS(a, b, …): each window named as its member is.
#define QV_NAME_WINDOWS(...) ::pagekit::NameWindows(#__VA_ARGS__, {__VA_ARGS__})

// The program folder's control library QV5_AVR_<name>.so, whose texts and pictures a page reads.
std::wstring LibraryPath(const std::wstring& name);
// A page's version label text: "v<major>.<minor>.<revision>".
std::wstring VersionText(int major, int minor, int revision);
// A label of the page with its text, placed and sized in twips.
wxStaticText* Label(wxWindow* page, int left, int top, int width, int height, const std::wstring& text, long style = 0);

// A label's caption: its string offset and the text shown while the language has none.
struct CaptionText {
    int offset;
    const wchar_t* fallback;
};

// The language of a page of the control library at libraryPath: settled as the control
// settles it (profile, language code upper-cased, its string base and locale).
class PageLanguage {
public:
    PageLanguage(const std::wstring& libraryPath, Language::StringTable table);
    // A caption (converted for drawing), or the fallback when the text is empty.
    std::wstring Caption(int offset, const std::wstring& fallback) const;
    // A list text, as stored.
    std::wstring Item(int offset) const;
    const LanguageFont& Font() const { return m_font; }
    // The language's label font (face, size in points) given to the window.
    void ApplyFont(wxWindow* window) const;
    // Labels given the language's font and their captions (string offset, fallback).
    void SetCaptions(std::initializer_list<std::pair<wxWindow*, std::pair<int, const wchar_t*>>> labels) const;
    // The same for one label as it is made; the label is returned.
    wxStaticText* Captioned(wxStaticText* label, CaptionText caption) const;
    const Language& Get() const { return m_language; }

private:
    Language m_language;
    LanguageFont m_font;
};

// One picture shown scaled to the box's size (nothing while it has none), or hidden.
class PictureBox : public wxWindow {
public:
    PictureBox(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style = 0);
    // True when the file was read as a picture; otherwise the box keeps what it showed.
    bool LoadFile(const std::wstring& path);
    void SetPicture(const wxImage& picture);
    void ClearPicture();
    bool HasPicture() const { return m_picture.IsOk(); }
    const wxImage& Picture() const { return m_picture; }
    // The box as the drop box of a page: the first of the files dropped on it.
    std::function<void(const std::vector<std::wstring>& files)> Dropped;
    void AcceptFiles();

private:
    void OnPaint(wxPaintEvent& event);
    wxImage m_picture;
};

// Option buttons and check boxes placed in twips grown to the toolkit's least size (the page's
// and its panels'), so that a box of 255 twips still holds its mark and the toolkit does not
// complain of a negative size.
// A check or option box in the pages' compact style (no room above and below its text, narrow
// margins beside its mark); given before the box is first measured, it counts in its size.
void CompactChoiceBox(wxWindow* box);

inline void FitChoiceBoxes(wxWindow* page) {
    for (wxWindow* child : page->GetChildren()) {
        if (dynamic_cast<wxRadioButton*>(child) || dynamic_cast<wxCheckBox*>(child)) {
            CompactChoiceBox(child);
            wxSize size = child->GetSize();
            size.IncTo(child->GetBestSize());
            child->SetSize(size);
        } else {
            FitChoiceBoxes(child);
        }
    }
}

// The texts of a page given the room they take in the font they are drawn in. The pages are
// laid out in twips for a narrower font than the one they get here: each label, check box,
// option button and list of the page (and of its panels) keeps the place it was given when
// its text fits there; otherwise it grows (a label as its alignment says, then shifted
// sideways) into free room of its parent, neither leaving it nor covering a shown sibling, a
// label of several lines growing in width until its words wrap into its lines; where the
// room is too small its font is made smaller step by step. Check and option boxes get at
// least the height of their mark. Each fit starts again from the places and fonts the page
// gave, so a page that moves or recaptions a window is fitted anew.
class TextFit {
public:
    void Fit(wxWindow* page);

private:
    struct Given {
        wxRect rect, fitted;
        wxFont font, fittedFont;
        // A box's size beside its text, and its height, in the font given (measured once:
        // the toolkit tells the size of the font a box was last drawn with).
        wxSize markRoom{-1, -1};
        int height = 0;
        wxString caption;  // the text when fitted
    };
    void Reset(wxWindow* parent);
    void FitIn(wxWindow* parent);
    void FitOne(wxWindow* window);
    // The size the window needs in its current font (lists: their width in the font given).
    wxSize Need(wxWindow* window, Given& given) const;
    std::map<wxWindow*, Given> m_given;
    // What the last fit saw: whether there was one, the page's windows and the shown ones.
    bool m_fitted = false;
    size_t m_windows = 0, m_shown = 0;
};

// The room a label's text needs in its own font to be shown whole at the label's width: the
// widest line, or for a label of several lines the least width at which its words wrap into
// them. Labels with the no-resize style keep their width and are measured the same way.
wxSize TextNeed(const wxStaticText& label, const wxSize& given);

}  // namespace pagekit
QV_FRAMEWORK_UI_API_END
