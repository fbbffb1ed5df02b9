/*
 * Sets the colours and drawing of the docking panes and notebook tabs. ApplyDockLook makes sure
 * the manager uses a GradientDockArt, then stores the chosen look's gradient type and colours in
 * it, and the art reads them back whenever it paints a caption or gripper. ApplyTabLook swaps the
 * notebook's tab art, and the coloured variant picks its colour from AutomaticTabColour just
 * before each tab is drawn. After either change the window is refreshed.
 */
#include "app/ui/FrameLook.h"

#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/aui/framemanager.h>
#include <wx/aui/tabart.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>

namespace {

// The captions and background of each look: gradient, active and inactive caption colours.
struct DockLook {
    int gradient;
    wxColour active, inactive, background;
};

// System colours are read at each call, so a look that uses them follows a changed desktop theme
// once it is applied again. ApplyDockLook lets through 0 to 5, which makes the default branch
// number 5.
DockLook LookOf(int look) {
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
    switch (look) {
        case 0:
            return {wxAUI_GRADIENT_NONE, wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION),
                    wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVECAPTION), face};
        case 1:  // flat
            return {wxAUI_GRADIENT_NONE, wxColour(182, 189, 210), wxColour(212, 208, 200), wxColour(240, 240, 236)};
        case 2:  // the desktop's own colours
            return {wxAUI_GRADIENT_VERTICAL, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT),
                    face.ChangeLightness(90), face};
        case 3:  // blue bands
            return {wxAUI_GRADIENT_VERTICAL, wxColour(89, 135, 214), wxColour(196, 218, 250), wxColour(227, 239, 255)};
        case 4:  // the docking manager's own
            return {wxAUI_GRADIENT_HORIZONTAL, wxColour(61, 110, 173), wxColour(212, 208, 200), face};
        default:  // 5: light blue
            return {wxAUI_GRADIENT_VERTICAL, wxColour(255, 213, 140), wxColour(191, 219, 255), wxColour(213, 228, 242)};
    }
}

// The default dock art with each caption's gradient filled at once and each gripper's dots of a
// colour in one fill: the default strokes one line a pixel and fills one dot at a time.
class GradientDockArt : public wxAuiDefaultDockArt {
public:
    wxAuiDockArt* Clone() override { return new GradientDockArt(*this); }
    void DrawCaption(wxDC& dc, wxWindow* window, const wxString& text, const wxRect& rect,
                     wxAuiPaneInfo& pane) override {
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        // The default drawing takes over without a graphics context, for plain captions, and for
        // panes with an icon, since the code below draws no icon.
        if (!gc || m_gradientType == wxAUI_GRADIENT_NONE || pane.icon.IsOk()) {
            wxAuiDefaultDockArt::DrawCaption(dc, window, text, rect, pane);
            return;
        }
        // From the first row (column) to the last: lighter at the top for the active caption,
        // at the bottom for the others; the pixel centres at the ends take the two colours.
        const bool active = (pane.state & wxAuiPaneInfo::optionActive) != 0;
        const bool vertical = m_gradientType == wxAUI_GRADIENT_VERTICAL;
        // GetRight and GetBottom name the last pixel inside the rectangle. With y 10 and height 20
        // the bottom is 29, so a vertical gradient runs from 10.5 to 29.5.
        const double x1 = rect.x + 0.5, y1 = rect.y + 0.5;
        const double x2 = vertical ? x1 : rect.GetRight() + 0.5, y2 = vertical ? rect.GetBottom() + 0.5 : y1;
        dc.SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(gc->CreateLinearGradientBrush(x1, y1, x2, y2,
                                                   active ? m_activeCaptionGradientColour : m_inactiveCaptionColour,
                                                   active ? m_activeCaptionColour : m_inactiveCaptionGradientColour));
        gc->DrawRectangle(rect.x, rect.y, rect.width, rect.height);
        // The gradient brush was set on the context without the dc knowing, so the dc's own brush
        // is put back for whatever is drawn next.
        gc->SetBrush(dc.GetBrush());
        dc.SetFont(m_captionFont);
        dc.SetTextForeground(active ? m_activeCaptionTextColour : m_inactiveCaptionTextColour);
        wxCoord w = 0, h = 0;
        // A fixed sample with tall and hanging letters is measured in place of the caption, so all
        // captions of one height sit on the same line whatever their text. The width is not used.
        dc.GetTextExtent(wxT("ABCDEFHXfgkj"), &w, &h);
        wxRect clip = rect;
        // Leaves a margin of 3 on the left and 2 on the right, then room for each button the pane
        // has. At normal scale a 200 pixel caption with two buttons of 14 keeps 200 - 5 - 28 = 167
        // for text.
        clip.width -= window->FromDIP(3) + window->FromDIP(2);
        for (bool button : {pane.HasCloseButton(), pane.HasPinButton(), pane.HasMaximizeButton()})
            if (button) clip.width -= m_buttonSize;
        dc.SetClippingRegion(clip);
        dc.DrawText(Chopped(dc, text, clip.width), rect.x + window->FromDIP(3), rect.y + rect.height / 2 - h / 2 - 1);
        dc.DestroyClippingRegion();
    }

    void DrawGripper(wxDC& dc, wxWindow* window, const wxRect& rect, wxAuiPaneInfo& pane) override {
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        if (!gc) {
            wxAuiDefaultDockArt::DrawGripper(dc, window, rect, pane);
            return;
        }
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(m_gripperBrush);
        dc.DrawRectangle(rect.x, rect.y, rect.width, rect.height);
        // Each step of 4 pixels along the gripper: one dot of the first colour, two of the second,
        // three of the third, at these offsets across and along.
        struct Dot {
            int across, along, pen;
        };
        static constexpr Dot kDots[] = {{3, 0, 0}, {3, 1, 1}, {4, 0, 1}, {5, 1, 2}, {5, 2, 2}, {4, 2, 2}};
        const bool top = pane.HasGripperTop();
        const int length = top ? rect.GetWidth() : rect.GetHeight();
        const wxPen* pens[] = {&m_gripperPen1, &m_gripperPen2, &m_gripperPen3};
        // One pass per colour collects its dots over the whole length into a single path, so there
        // are three fills however long the gripper is.
        for (int pen = 0; pen < 3; ++pen) {
            wxGraphicsPath path = gc->CreatePath();
            for (int step = window->FromDIP(5);; step += window->FromDIP(4)) {
                for (const Dot& d : kDots) {
                    if (d.pen != pen) continue;
                    const int across = window->FromDIP(d.across), along = step + d.along;
                    if (top)
                        path.AddRectangle(rect.x + along, rect.y + across, 1, 1);
                    else
                        path.AddRectangle(rect.x + across, rect.y + along, 1, 1);
                }
                // Tested after drawing, so even a very short gripper gets one group. At normal
                // scale a length of 20 gives groups at 5, 9 and 13; after 13 the next would start
                // at 17, beyond 20 - 4 = 16.
                if (step + window->FromDIP(4) > length - window->FromDIP(4)) break;
            }
            gc->SetBrush(wxBrush(pens[pen]->GetColour()));
            gc->FillPath(path);
        }
        gc->SetBrush(dc.GetBrush());
    }

private:
    // The text, or as much of it as fits with "..." after it.
    static wxString Chopped(wxDC& dc, const wxString& text, int width) {
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(text, &w, &h);
        if (w <= width) return text;
        // Drops one character at a time from the end: "Tools" is tried as "Tool...", "Too..." and
        // so on down to the bare dots. If even those are too wide they are returned anyway, and
        // the caller's clipping region cuts them.
        for (size_t keep = text.length(); keep-- > 0;) {
            const wxString shown = text.Left(keep) + wxT("...");
            dc.GetTextExtent(shown, &w, &h);
            if (w <= width) return shown;
        }
        return wxT("...");
    }
};

// An empty base shared by the ColouredTabArt classes, so that TabsHaveOwnColours can recognise
// them with one cast whatever Art they are built on.
class OwnTabColours {
public:
    virtual ~OwnTabColours() = default;
};

// Tabs drawn by the art of their style, each in the colour of its position.
template <class Art>
class ColouredTabArt : public Art, public OwnTabColours {
public:
    // The notebook hands clones of its art to its tab strips; a clone of the plain Art type would
    // lose the colours.
    wxAuiTabArt* Clone() override { return new ColouredTabArt<Art>(*this); }
    void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& rect, int closeButtonState,
                 wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) override {
        int index = 0;
        // The position is the tab's index in its own strip, so colours follow the order of the
        // tabs, not the pages. A page that is not found gives -1, which is raised to 0.
        if (auto* tabs = dynamic_cast<wxAuiTabContainer*>(wnd))
            index = std::max(0, tabs->GetIdxFromWindow(page.window));
        const wxColour colour = AutomaticTabColour(index);
        // The art object serves many tabs, so its colours are set anew before each one. Active and
        // inactive get the same value, as either may be used for this tab.
        Art::SetColour(colour);
        Art::SetActiveColour(colour);
        Art::DrawTab(dc, wnd, page, rect, closeButtonState, outTabRect, outButtonRect, xExtent);
    }
};

}  // namespace

wxColour AutomaticTabColour(int index) {
    static const wxColour palette[] = {wxColour(204, 230, 255), wxColour(255, 230, 179), wxColour(214, 240, 200),
                                       wxColour(255, 214, 214), wxColour(230, 214, 255), wxColour(255, 255, 190),
                                       wxColour(200, 240, 240), wxColour(240, 220, 200)};
    // Eight colours repeat in turn: index 9 gives entry 1. The unsigned cast keeps a negative
    // index within the table, where a signed remainder could be negative.
    return palette[static_cast<unsigned>(index) % (sizeof palette / sizeof palette[0])];
}

bool ApplyDockLook(wxAuiManager& aui, int look) {
    if (look < 0 || look > 5) return false;
    wxAuiDockArt* art = aui.GetArtProvider();
    if (!art) return false;
    // Installed once and then reused. The manager deletes the art it held when it gets a new one,
    // so the old pointer must not be used and is fetched again.
    if (!dynamic_cast<GradientDockArt*>(art)) {
        aui.SetArtProvider(new GradientDockArt);
        art = aui.GetArtProvider();
    }
    const DockLook l = LookOf(look);
    art->SetMetric(wxAUI_DOCKART_GRADIENT_TYPE, l.gradient);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, l.active);
    // ChangeLightness leaves a colour as it is at 100 and reaches white at 200, so 140 gives the
    // active caption a stronger fade than the 115 used for the others.
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, l.active.ChangeLightness(140));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, l.inactive);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, l.inactive.ChangeLightness(115));
    art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, l.background);
    aui.Update();
    if (wxWindow* frame = aui.GetManagedWindow()) frame->Refresh();
    return true;
}

bool TabsHaveOwnColours(wxAuiNotebook& notebook) {
    return dynamic_cast<OwnTabColours*>(notebook.GetArtProvider()) != nullptr;
}

// Style 3 selects the simple tab art and any other value the generic one. New art is made on each
// call because the notebook takes ownership of it and deletes the one it had.
void ApplyTabLook(wxAuiNotebook& notebook, int style, bool colours) {
    wxAuiTabArt* art = nullptr;
    if (style == 3)
        art = colours ? static_cast<wxAuiTabArt*>(new ColouredTabArt<wxAuiSimpleTabArt>) : new wxAuiSimpleTabArt;
    else
        art = colours ? static_cast<wxAuiTabArt*>(new ColouredTabArt<wxAuiGenericTabArt>) : new wxAuiGenericTabArt;
    notebook.SetArtProvider(art);
    notebook.Refresh();
}
