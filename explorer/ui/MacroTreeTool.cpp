/*
 * Builds the tool's windows around the state kept in MacroTreeToolCore and places them in one
 * rectangle. Styles have to be there before Create, which makes one tree per style inside the
 * frame, with the same index in m_styles, m_views and m_ctrls. The core reaches the windows
 * through the overridden protected methods, which put up with a missing window. The windows are
 * held by weak references, because the host window may destroy them first. Changes of size or
 * banner go through Layout, which keeps the last rectangle in m_rect.
 */
#include "explorer/ui/MacroTreeTool.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "explorer/MacroTreeLayout.h"
#include "explorer/ui/MacroTreeBanner.h"
#include "explorer/ui/MacroTreeOpts.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "platform/ui/ResourceModule.h"

namespace {

// A strip of 16 x 16 cells from the resource module; magenta is transparent.
bool LoadStrip(wxImageList& list, unsigned id) {
    const std::shared_ptr<const plat::ui::ResourceModule> module = plat::ui::GetResourceModule();
    if (!module) return false;
    wxImage strip = module->LoadImage(id);
    if (!strip.IsOk() || strip.GetWidth() < 16 || strip.GetHeight() < 16) return false;
    strip.SetMaskColour(255, 0, 255);
    list.Create(16, 16, true, strip.GetWidth() / 16);
    // Only whole cells are taken: a strip 40 pixels wide gives the cells at x 0 and 16, and the
    // last 8 pixels are ignored.
    for (int x = 0; x + 16 <= strip.GetWidth(); x += 16) list.Add(wxBitmap(strip.GetSubImage(wxRect(x, 0, 16, 16))));
    return true;
}

// Plain marks in distinct colours when the language library has no strip.
void MakeFallbackStrip(wxImageList& list, int count) {
    list.Create(16, 16, true, count);
    for (int i = 0; i < count; ++i) {
        wxBitmap bitmap(16, 16);
        {
            // The inner block ends the DC's life, and so releases the bitmap, before the mask is
            // made from it.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
            dc.Clear();
            // Each channel stays within 30 to 229, so no mark can match the magenta that the mask
            // cuts out. Image 1 gets (97, 143, 181), image 2 gets (164, 56, 132).
            const wxColour colour((i * 67) % 200 + 30, (i * 113) % 200 + 30, (i * 151) % 200 + 30);
            dc.SetPen(wxPen(colour.ChangeLightness(60)));
            dc.SetBrush(wxBrush(colour));
            dc.DrawRoundedRectangle(2, 2, 12, 12, 3);
        }
        bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
        list.Add(bitmap);
    }
}

// The bordered frame around the trees. It accepts focus only to hand it to the current tree, so
// that keyboard navigation onto the frame ends up in the tree.
class BorderWindow : public wxWindow {
public:
    explicit BorderWindow(MacroTreeTool& tool) : m_tool(tool) {}
    bool Create(wxWindow* parent, int) {
        if (!wxWindow::Create(parent, wxID_ANY, wxPoint(10, 10), wxSize(230, 70), wxBORDER_SIMPLE | wxTAB_TRAVERSAL))
            return false;
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_tool.FocusCurrentView(); });
        return true;
    }
    bool AcceptsFocus() const override { return true; }

private:
    MacroTreeTool& m_tool;
};

}  // namespace

MacroTreeTool::MacroTreeTool()
    : m_treeFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS).FaceName("Tahoma")),
      m_bannerFont(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New")) {}

MacroTreeTool::~MacroTreeTool() {
    DestroyWindows();
}

bool MacroTreeTool::Create(wxWindow* parent, int controlId, bool withToolbar) {
    m_controlId = controlId == 0 ? kDefaultControlId : controlId;
    if (IsCreated() || m_styles.empty() || !parent) return false;
    // Up to image 36: the variable types' images and the marker images of the icon kinds.
    if (!LoadStrip(m_images, kTreeImagesBitmap)) MakeFallbackStrip(m_images, 37);

    auto* border = new BorderWindow(*this);
    if (!border->Create(parent, m_controlId)) {
        // No parent has taken over a window that was not created, so it is freed here.
        delete border;
        return false;
    }
    m_border = border;
    if (withToolbar) {
        auto* opts = new MacroTreeOpts(*this);
        opts->Create(parent);
        if (!LoadStrip(m_buttonImages, kButtonImagesBitmap)) MakeFallbackStrip(m_buttonImages, 17);
        if (!LoadStrip(m_hotButtonImages, kHotButtonImagesBitmap)) MakeFallbackStrip(m_hotButtonImages, 17);
        // The toolbar keeps bare pointers to these members, so the lists must outlive it; the
        // destructor destroys the windows before the members go.
        opts->SetImages(&m_buttonImages, &m_hotButtonImages);
        for (int i = 0; i < GetStyleCount(); ++i)
            opts->AddButton(i, m_styles[static_cast<size_t>(i)]->GetImage(),
                            m_styles[static_cast<size_t>(i)]->GetTitle());
        opts->SetButtons(GetToolbarLabels());
        m_opts = opts;
    }
    for (int i = 0; i < GetStyleCount(); ++i) {
        auto* ctrl = new MacroTreeViewCtrl(*m_views[static_cast<size_t>(i)]);
        ctrl->Create(border, wxRect(10, 80, 230, 200));
        ctrl->SetFont(m_treeFont);
        ctrl->SetMultiSelect(GetMultiSelect());
        // SetImageList leaves ownership with the tool, which lets all trees share one list.
        ctrl->SetImageList(&m_images);
        m_ctrls[static_cast<size_t>(i)] = ctrl;
    }
    auto* banner = new MacroTreeBanner;
    banner->SetBannerFont(m_bannerFont);
    banner->Create(parent);
    banner->Show(IsBannerShown());
    m_banner = banner;

    // Layout does nothing until IsCreated() holds, so the mark comes before the final Layout. That
    // call replaces the provisional sizes given to the windows above.
    MarkCreated(withToolbar);
    if (withToolbar) CheckToolbarButton(m_current);
    SelectStyle(-1);
    Layout(m_rect);
    return true;
}

// Trees go before the frame that contains them. A weak reference turns null when its window dies,
// so a second call, as from the destructor after Reset, finds nothing left to destroy.
void MacroTreeTool::DestroyWindows() {
    for (auto& ctrl : m_ctrls) {
        if (ctrl) ctrl->Destroy();
        ctrl = nullptr;
    }
    if (m_border) m_border->Destroy();
    if (m_opts) m_opts->Destroy();
    if (m_banner) m_banner->Destroy();
}

void MacroTreeTool::Reset() {
    // The tree controls refer to the core's views and call them in their destructors, so the
    // windows must be gone before the core is reset.
    DestroyWindows();
    MacroTreeToolCore::Reset();
}

MacroTreeViewCtrl* MacroTreeTool::GetViewCtrl(int index) const {
    // Any negative index means the current style.
    if (index < 0) index = m_current;
    if (index >= kMaxStyles || index >= GetStyleCount()) return nullptr;
    return m_ctrls[static_cast<size_t>(index)].get();
}

void MacroTreeTool::Layout(const wxRect& rect) {
    // Kept even before creation: Create ends by laying out with this rectangle.
    m_rect = rect;
    if (!IsCreated()) return;
    const int lineHeight = m_banner ? m_banner->GetLineHeight() : 0;
    const MacroTreeToolLayout layout =
        MacroTreeLayoutTool({rect.x, rect.y, rect.width, rect.height}, HasToolbar(), IsBannerShown(), lineHeight);
    auto toWx = [](const MacroTreeRect& r) { return wxRect(r.x, r.y, std::max(r.width, 0), std::max(r.height, 0)); };
    if (m_opts) {
        m_opts->SetSize(toWx(layout.toolbar));
        // Decided from the labelled width whether or not labels are showing now, so they return
        // when the tool grows wide enough.
        m_opts->ShowLabels(MacroTreeToolbarFitsLabels(m_opts->MeasureButtons(true), rect.width));
    }
    if (m_border) m_border->SetSize(toWx(layout.border));
    for (int i = 0; i < GetStyleCount(); ++i)
        if (MacroTreeViewCtrl* ctrl = GetViewCtrl(i)) {
            ctrl->SetSize(toWx(layout.view));
            if (i == m_current) ctrl->Refresh();
        }
    if (m_banner) {
        m_banner->SetSize(toWx(layout.banner));
        // Lack of room hides the window but leaves the banner flag alone, so the banner comes back
        // with a larger rectangle.
        m_banner->Show(IsBannerShown() && layout.bannerVisible);
    }
}

void MacroTreeTool::SetPosition(const wxPoint& offset, int left, int top, int right, int bottom) {
    // Starts from the stored rectangle, so repeated calls add up. From (0, 0, 64, 64), offset (5,
    // 5) and margins 1, 2, 3, 4 for left, top, right and bottom give (4, 3, 68, 70).
    wxRect rect = m_rect;
    rect.Offset(offset);
    rect.x -= left;
    rect.y -= top;
    rect.width += left + right;
    rect.height += top + bottom;
    Layout(rect);
}

void MacroTreeTool::PlaceOver(wxWindow* placeholder, wxWindow* dialog, const wxPoint& offset) {
    if (!placeholder) return;
    // From the window positions up to the dialog: before the dialog is shown its place on the
    // screen is not yet where it will open.
    wxRect rect = placeholder->GetRect();
    // A placeholder at (10, 10) in a panel at (5, 20) whose client area starts at (0, 0) comes out
    // at (15, 30) in the dialog.
    wxWindow* parent = placeholder->GetParent();
    for (; parent && parent != dialog && !parent->IsTopLevel(); parent = parent->GetParent())
        rect.Offset(parent->GetPosition() + parent->GetClientAreaOrigin());
    // The dialog is not among the placeholder's ancestors, so there is no chain to add up and
    // screen coordinates have to do.
    if (dialog && parent != dialog) {
        rect = placeholder->GetScreenRect();
        rect.SetPosition(dialog->ScreenToClient(rect.GetPosition()));
    }
    rect.Offset(offset);
    Layout(rect);
}

void MacroTreeTool::ShowBanner(bool show) {
    // Recorded even without windows; Create reads it when it makes the banner.
    SetBannerFlag(show);
    if (!IsCreated()) return;
    if (m_banner) m_banner->Show(show);
    Layout(m_rect);
    RebuildCurrentView();
}

void MacroTreeTool::FocusCurrentView() {
    if (MacroTreeViewCtrl* ctrl = GetViewCtrl(-1)) ctrl->SetFocus();
}

void MacroTreeTool::SetTreeFont(const wxFont& font) {
    if (!font.IsOk()) return;
    m_treeFont = font;
    for (auto& ctrl : m_ctrls)
        if (ctrl) ctrl->SetFont(font);
}

void MacroTreeTool::SetBannerFont(const wxFont& font) {
    if (!font.IsOk()) return;
    m_bannerFont = font;
    if (m_banner) m_banner->SetBannerFont(font);
}

void MacroTreeTool::ShowViewWindow(int index, bool show) {
    if (MacroTreeViewCtrl* ctrl = GetViewCtrl(index)) ctrl->Show(show);
}

void MacroTreeTool::CheckToolbarButton(int index) {
    if (m_opts) m_opts->SetChecked(index);
}

// Without a toolbar the answer is -1, the same as for a toolbar with nothing checked.
int MacroTreeTool::GetCheckedButton() const {
    return m_opts ? m_opts->GetChecked() : -1;
}

void MacroTreeTool::ShowBannerText(const std::wstring& labels, const std::wstring& values) {
    if (m_banner) m_banner->SetText(labels, values);
}

void MacroTreeTool::FocusView(int index) {
    if (MacroTreeViewCtrl* ctrl = GetViewCtrl(index)) ctrl->SetFocus();
}

void MacroTreeTool::ApplyMultiSelect(int index, bool on) {
    if (MacroTreeViewCtrl* ctrl = GetViewCtrl(index)) ctrl->SetMultiSelect(on);
}
