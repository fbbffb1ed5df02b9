#pragma once
// The explorer tool's option toolbar: one check button per style, with the style's image and,
// while they fit, its title; a click checks the button under the mouse and selects its style.
#include <wx/imaglist.h>
#include <wx/window.h>

#include <string>
#include <vector>

class MacroTreeTool;

class MacroTreeOpts : public wxWindow {
public:
    static constexpr int kMaxButtons = 16;
    static constexpr int kFirstCommand = 0x1000;

    explicit MacroTreeOpts(MacroTreeTool& tool);
    bool Create(wxWindow* parent);

    void AddButton(int styleIndex, int image, const std::wstring& title);
    void SetButtons(bool withLabels);
    void ShowLabels(bool on);
    bool LabelsShown() const { return m_labels; }
    void SetChecked(int index);
    int GetChecked() const { return m_checked; }
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    void SetImages(wxImageList* normal, wxImageList* hot) {
        m_normal = normal;
        m_hotImages = hot;
    }
    // The width of all buttons side by side, with labels or without.
    int MeasureButtons(bool withLabels) const;
    wxRect GetButtonRect(int index) const;
    int HitTest(const wxPoint& point) const;
    int GetHotButton() const { return m_hot; }
    std::wstring GetButtonTip(int index) const;

private:
    struct Button {
        int style;
        int image;
        std::wstring title;
    };
    int ButtonWidth(const Button& button, bool withLabels) const;
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnPress(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void Choose();

    MacroTreeTool& m_tool;
    std::vector<Button> m_buttons;
    int m_checked = -1;
    int m_hot = -1;
    bool m_labels = true;
    wxImageList* m_normal = nullptr;
    wxImageList* m_hotImages = nullptr;
};
