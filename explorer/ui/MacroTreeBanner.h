#pragma once
// The three-line description under the explorer's views (also used by the chip view): labels
// on the left, values after the widest label, cut with an ellipsis at the right edge.
#include <wx/font.h>
#include <wx/window.h>

#include <string>

class MacroTreeBanner : public wxWindow {
public:
    MacroTreeBanner();
    bool Create(wxWindow* parent);

    void SetText(const std::wstring& labels, const std::wstring& values);
    const std::wstring& GetLabels() const { return m_labels; }
    const std::wstring& GetValues() const { return m_values; }
    // The height of "ABC" in the banner's font, measured once.
    int GetLineHeight();
    int GetHeight() { return GetLineHeight() * m_lineCount; }
    wxFont GetBannerFont() const { return m_font; }
    void SetBannerFont(const wxFont& font);

private:
    void OnPaint(wxPaintEvent& event);

    std::wstring m_labels;
    std::wstring m_values;
    wxFont m_font;
    int m_lineHeight = 0;
    int m_lineCount = 3;
};
