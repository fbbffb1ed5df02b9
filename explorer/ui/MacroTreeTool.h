#pragma once
// The explorer tool's windows, made as children of a host window (a docking pane, a drop-down
// popup or a dialog) that lays the tool out in a rectangle: the option toolbar, the bordered
// frame holding one tree per style, and the banner.
#include <wx/font.h>
#include <wx/imaglist.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <array>

#include "explorer/MacroTreeToolCore.h"

class MacroTreeBanner;
class MacroTreeOpts;
class MacroTreeViewCtrl;

class MacroTreeTool : public MacroTreeToolCore {
public:
    static constexpr int kDefaultControlId = 33260;
    static constexpr unsigned kTreeImagesBitmap = 33224;
    static constexpr unsigned kButtonImagesBitmap = 33258;
    static constexpr unsigned kHotButtonImagesBitmap = 33259;

    MacroTreeTool();
    ~MacroTreeTool() override;

    // Does nothing when already created or without a style. Control id 0 becomes 33260.
    bool Create(wxWindow* parent, int controlId, bool withToolbar);
    void Reset() override;
    // The rectangle in the parent's coordinates.
    void Layout(const wxRect& rect);
    void SetPosition(const wxPoint& offset, int left, int top, int right, int bottom);
    void PlaceOver(wxWindow* placeholder, wxWindow* dialog, const wxPoint& offset);
    void ShowBanner(bool show);
    void FocusCurrentView();
    void SetTreeFont(const wxFont& font);
    void SetBannerFont(const wxFont& font);

    int GetControlId() const { return m_controlId; }
    wxRect GetLayoutRect() const { return m_rect; }
    MacroTreeViewCtrl* GetViewCtrl(int index = -1) const;
    MacroTreeBanner* GetBanner() const { return m_banner.get(); }
    MacroTreeOpts* GetOptionBar() const { return m_opts.get(); }
    wxWindow* GetBorder() const { return m_border.get(); }
    wxImageList& GetImageList() { return m_images; }

protected:
    void ShowViewWindow(int index, bool show) override;
    void CheckToolbarButton(int index) override;
    int GetCheckedButton() const override;
    void ShowBannerText(const std::wstring& labels, const std::wstring& values) override;
    void FocusView(int index) override;
    void ApplyMultiSelect(int index, bool on) override;

private:
    void DestroyWindows();

    int m_controlId = kDefaultControlId;
    wxImageList m_images;
    wxImageList m_buttonImages;
    wxImageList m_hotButtonImages;
    wxWeakRef<MacroTreeOpts> m_opts;
    wxWeakRef<wxWindow> m_border;
    wxWeakRef<MacroTreeBanner> m_banner;
    std::array<wxWeakRef<MacroTreeViewCtrl>, kMaxStyles> m_ctrls;
    wxFont m_treeFont;
    wxFont m_bannerFont;
    wxRect m_rect{0, 0, 64, 64};
};
