#pragma once
// What the controls' property pages share beside their widgets: places given in twips, the
// page's language (captions with their fallbacks, list texts, the language's label font),
// a picture box that shows one picture scaled to its size, and a box that takes dropped
// files.
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/window.h>

#include <functional>
#include <initializer_list>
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

}  // namespace pagekit
QV_FRAMEWORK_UI_API_END
