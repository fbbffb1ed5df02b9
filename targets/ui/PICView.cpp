/*
 * Shows a chip's picture scaled into a canvas, follows the mouse over its pins in a banner and
 * lets a click flip a simulated port bit. Create builds the child windows, fits them to the
 * picture and only then binds the canvas's events to Paint, OnMouseMove and OnLButtonDown. Drawing
 * and hit testing go through ComputeMapping and ApplyMapping, so that a mouse point meets the pin
 * drawn there. UpdateImage hands the document's chip and port state to the image before it is
 * drawn or the banner is filled; a chip unlike the last fitted one queues FitToPicture.
 */
#include "targets/ui/PICView.h"

#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "platform/gfx/CairoDC.h"
#include "platform/ui/PaintPicture.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"

namespace {

constexpr UINT kTextComponents = 194, kTextTitle = 195, kTextPin = 201, kTextPort = 203, kTextUnused = 204,
               kTextChannel = 269;
constexpr UINT kHelpContext = 10;
// What a title bar needs besides its text: the buttons and the margins round the title.
constexpr int kTitleBarRoom = 120;

}  // namespace

PICView::PICView(ChipViewDocument* document) : m_document(document), m_image(std::make_unique<BVPICImage>()) {
    m_image->SetConnectionCounter([this](int pin) { return m_document ? m_document->CountPinConnections(pin) : 0; });
}

PICView::~PICView() {
    // The canvas is a child that the base class destroys later, and wxWidgets requires a window to
    // give up the mouse capture before it goes.
    if (m_canvas && m_canvas->HasCapture()) m_canvas->ReleaseMouse();
}

bool PICView::Create(wxWindow* parent) {
    if (!wxDialog::Create(parent, wxID_ANY, wxString(LanguageText(kTextTitle)), wxDefaultPosition, wxDefaultSize,
                          wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT))
        return false;
    m_image->SetShowState(true);
    m_canvas = new wxWindow(this, wxID_ANY);
    // Stops wxWidgets from erasing the canvas before a paint event; Paint fills the whole area
    // itself, and an erase before it would flicker.
    m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_banner = new wxPanel(this, wxID_ANY);
    m_labels = new wxStaticText(m_banner, wxID_ANY, wxString());
    m_values = new wxStaticText(m_banner, wxID_ANY, wxString());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_labels, 0, wxALL, 2);
    row->Add(m_values, 1, wxALL, 2);
    m_banner->SetSizer(row);
    // Room for three lines of text, the most OnMouseMove writes: pin, port and components.
    m_bannerHeight = m_banner->GetCharHeight() * 3 + 8;
    m_banner->SetMinSize(wxSize(-1, m_bannerHeight));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_canvas, 1, wxEXPAND);
    column->Add(m_banner, 0, wxEXPAND);
    SetSizer(column);
    FitToPicture();

    m_canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    m_canvas->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        OnMouseMove(e.GetPosition(), wxRect(m_canvas->GetClientSize()).Contains(e.GetPosition()));
    });
    m_canvas->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) { OnMouseMove(e.GetPosition(), false); });
    m_canvas->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        OnLButtonDown(e.GetPosition(), wxRect(m_canvas->GetClientSize()).Contains(e.GetPosition()));
    });
    // A quick second click inverts the pin again.
    m_canvas->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        OnLButtonDown(e.GetPosition(), wxRect(m_canvas->GetClientSize()).Contains(e.GetPosition()));
    });
    // wxWidgets asserts when a window that captured the mouse has no handler for losing it. The
    // capture is already gone by then, so there is nothing to release.
    m_canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F1) {
            if (m_document) m_document->ShowHelp(kHelpContext);
            return;
        }
        e.Skip();
    });
    return true;
}

void PICView::FitToPicture() {
    UpdateImage();
    BVPICDevice* chip = m_image->GetDevice();
    m_fittedChip = chip;
    m_fittedName = m_image->GetChipName();
    m_fittedPins = m_image->GetPinCount();
    const RECT extent = m_image->MeasureScreen();
    m_pictureSize = wxSize(std::max<int>(1, extent.right), std::max<int>(1, extent.bottom));
    // The window keeps the picture's proportions between its creation size and 1.5 times it.
    // Wide enough for the title beside a window manager's buttons, so that it is never cut.
    const int titleWidth = GetTextExtent(GetTitle()).x + kTitleBarRoom;
    const wxSize client(std::max(m_pictureSize.x, titleWidth), m_pictureSize.y + m_bannerHeight);
    // With these unset DoSetSizeHints passes the empty hints on, which lifts the limits of the
    // picture fitted before; otherwise they could hold back the new client size.
    m_minClient = m_maxClient = wxDefaultSize;
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetClientSize(client);
    m_minClient = client;
    // The banner keeps its height while the picture grows by half: a 400 x 300 picture wider than
    // its title, over a 56 pixel banner, gives 400 x 356 at least and 600 x 506 at most.
    m_maxClient = wxSize(client.x * 24 / 16, m_pictureSize.y * 24 / 16 + m_bannerHeight);
    SetSizeHints(ClientToWindowSize(m_minClient), ClientToWindowSize(m_maxClient));
    Layout();
    if (m_canvas) m_canvas->Refresh();
}

// Once both client limits are set, the sizes passed in are replaced by client plus frame: a least
// client of 400 x 356 with 8 pixels of frame across and 34 down gives 408 x 390. The increments
// pass through unchanged.
void PICView::DoSetSizeHints(int minW, int minH, int maxW, int maxH, int incW, int incH) {
    if (m_minClient.IsFullySpecified() && m_maxClient.IsFullySpecified()) {
        const wxSize frame(m_decorSize.left + m_decorSize.right, m_decorSize.top + m_decorSize.bottom);
        minW = m_minClient.x + frame.x;
        minH = m_minClient.y + frame.y;
        maxW = m_maxClient.x + frame.x;
        maxH = m_maxClient.y + frame.y;
    }
    wxDialog::DoSetSizeHints(minW, minH, maxW, maxH, incW, incH);
}

void PICView::UpdateImage() {
    BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
    PortState* running =
        m_document && chip && m_document->IsSimulating() ? m_document->GetSimulationPortState() : nullptr;
    if (running)
        m_image->SetDevice(chip, running, chip->GetAnalogState());
    else
        m_image->SetDevice(chip);
    // Name and pin count are compared besides the pointer, so that a change behind the same
    // address is noticed too. Until the first fit m_fittedPins is -1 and nothing is queued.
    const bool other =
        chip != m_fittedChip || m_image->GetChipName() != m_fittedName || m_image->GetPinCount() != m_fittedPins;
    if (other && m_fittedPins >= 0 && !m_fitPending) {
        m_fitPending = true;
        // Paint and the mouse handlers call UpdateImage too, so the resize waits for the event
        // loop instead of happening in the middle of drawing. m_fitPending keeps repeated calls
        // from queueing more than one fit at a time.
        CallAfter([this] {
            m_fitPending = false;
            FitToPicture();
        });
    }
}

// Scales both axes by the smaller ratio, so that the picture keeps its proportions, and centres
// the result. A 200 x 300 picture in a 300 x 600 canvas has ratios 1.5 and 2, so it takes 300 x
// 450 pixels with its origin at (0, 75).
PICView::Mapping PICView::ComputeMapping(SIZE client) {
    const int w0 = m_pictureSize.x, h0 = m_pictureSize.y;
    double sx = w0 < 1 ? 1.0 : static_cast<double>(client.cx) / w0;
    double sy = h0 < 1 ? 1.0 : static_cast<double>(client.cy) / h0;
    const double scale = std::min(sx, sy);
    Mapping m;
    m.viewport = {std::max(1, static_cast<int>(w0 * scale)), std::max(1, static_cast<int>(h0 * scale))};
    plat::ImageDC dc(1, 1);
    for (int guard = 0; guard < 4096; ++guard) {
        ApplyMapping(dc, m);
        const RECT measured = m_image->Measure(dc);
        bool reduced = false;
        // The picture is measured again under each trial mapping, as its logical extent may change
        // with the scale. Only an enlarged axis shrinks, one pixel a round: with w0 400, a canvas
        // of 600 and a measured right edge staying at 402, a viewport of 600 gives 603 pixels and
        // 599 gives 601, both too wide, while 598 gives 600 and fits.
        if (m.viewport.cx > w0 && static_cast<long long>(measured.right) * m.viewport.cx / w0 > client.cx) {
            --m.viewport.cx;
            reduced = true;
        }
        if (m.viewport.cy > h0 && static_cast<long long>(measured.bottom) * m.viewport.cy / h0 > client.cy) {
            --m.viewport.cy;
            reduced = true;
        }
        if (!reduced) break;
    }
    m.origin = {(client.cx - m.viewport.cx) / 2, (client.cy - m.viewport.cy) / 2};
    return m;
}

void PICView::ApplyMapping(plat::DC& dc, const Mapping& m) const {
    m_image->SelectLabelFont(dc);
    dc.SetMapMode(plat::MM_ANISOTROPIC);
    dc.SetWindowExt(m_pictureSize.x, m_pictureSize.y);
    dc.SetViewportExt(m.viewport.cx, m.viewport.cy);
    dc.SetViewportOrg(m.origin.x, m.origin.y);
}

// Works the mapping out from the canvas's present size, not from the last paint, so that a point
// is right even between a resize and its repaint.
POINT PICView::ToLogical(wxPoint point) {
    const wxSize size = m_canvas ? m_canvas->GetClientSize() : wxSize(1, 1);
    const Mapping m = ComputeMapping({size.x, size.y});
    plat::ImageDC dc(1, 1);
    ApplyMapping(dc, m);
    return dc.DPtoLP(POINT{point.x, point.y});
}

wxPoint PICView::PinPoint(int pin) {
    const wxSize size = m_canvas ? m_canvas->GetClientSize() : wxSize(1, 1);
    const Mapping m = ComputeMapping({size.x, size.y});
    plat::ImageDC dc(1, 1);
    ApplyMapping(dc, m);
    const RECT box = m_image->GetPinBox(dc, pin);
    const POINT p = dc.LPtoDP(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    return wxPoint(p.x, p.y);
}

void PICView::Paint() {
    plat::ui::PaintBuffered(*m_canvas, [this](plat::DC& dc, SIZE client) {
        // Filled before ApplyMapping, while coordinates are still device pixels; the client size
        // would mean something else afterwards.
        dc.FillSolidRect(RECT{0, 0, client.cx, client.cy}, RGB(255, 255, 255));
        const Mapping m = ComputeMapping(client);
        m_lastViewport = m.viewport;
        ApplyMapping(dc, m);
        if (!m_document) return;
        UpdateImage();
        m_image->Draw(dc);
        if (m_hoveredPin > 0) m_image->DrawPins(dc, m_hoveredPin);
    });
}

void PICView::SetBanner(const std::wstring& labels, const std::wstring& values) {
    if (!m_labels || !m_values) return;
    m_labels->SetLabel(wxString(labels));
    m_values->SetLabel(wxString(values));
    m_banner->Layout();
    m_banner->Refresh();
}

std::wstring PICView::GetBannerLabels() const {
    return m_labels ? m_labels->GetLabel().ToStdWstring() : std::wstring();
}

std::wstring PICView::GetBannerValues() const {
    return m_values ? m_values->GetLabel().ToStdWstring() : std::wstring();
}

void PICView::OnMouseMove(wxPoint point, bool over) {
    // Leaving the canvas keeps m_hoveredPin and the banner as they are, so the last pin's text
    // stays readable.
    if (!over) {
        if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
        return;
    }
    const POINT logical = ToLogical(point);
    UpdateImage();
    plat::ImageDC measuring(1, 1);
    int pin = m_image->HitTestPin(measuring, logical.x, logical.y);
    if (pin == 0) pin = -1;
    if (pin == m_hoveredPin) return;
    std::wstring labels, values;
    BVPICDevice* chip = m_image->GetDevice();
    if (pin == -1 || !chip) {
        if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
    } else {
        // Captures only on the step from no pin to a pin, so m_hoveredPin must still hold the
        // previous pin here and is replaced further down.
        if (m_hoveredPin == -1 && !m_canvas->HasCapture()) m_canvas->CaptureMouse();
        labels = LanguageText(kTextPin) + L"\n";
        values = chip->GetPinLabel(pin) + L"\n";
        int bit = -1;
        const PortRef ref = chip->GetPinPortRef(pin, &bit);
        const int channel = chip->GetADCChannelOfPin(pin);
        if (!ref.IsValid(chip->GetPortCount())) {
            if (channel < 0)
                values += LanguageText(kTextUnused);
            else
                values += FormatMessageText(LanguageText(kTextChannel), {std::to_wstring(channel)});
        } else {
            labels += LanguageText(kTextPort);
            values += L"$" + chip->GetPortName(ref) + L"." + std::to_wstring(bit);
            std::wstring list;
            if (m_document)
                for (const std::wstring& c : m_document->ComponentsOnPin(ref.GetRaw(true), bit, channel)) {
                    if (!list.empty()) list += L", ";
                    list += c;
                }
            if (!list.empty()) {
                labels += L"\n" + LanguageText(kTextComponents);
                values += L"\n" + list;
            }
        }
    }
    m_hoveredPin = pin;
    if (m_document) m_canvas->Refresh();
    SetBanner(labels, values);
}

// Inverts the bit in the simulation's own port state, so it needs a running simulation that offers
// one and a pin with a valid port; otherwise the click does nothing. UpdateImage then passes the
// new levels to the image before the repaint.
void PICView::OnLButtonDown(wxPoint point, bool over) {
    if (!m_document || !m_document->IsSimulating() || !over) return;
    const POINT logical = ToLogical(point);
    plat::ImageDC measuring(1, 1);
    const int pin = m_image->HitTestPin(measuring, logical.x, logical.y);
    BVPICDevice* chip = m_document->GetDevice();
    if (pin <= 0 || !chip) return;
    int bit = -1;
    const PortRef ref = chip->GetPinPortRef(pin, &bit);
    PortState* ports = m_document->GetSimulationPortState();
    if (!ref.IsValid(chip->GetPortCount()) || !ports) return;
    if (ports->TestBit(ref, bit))
        ports->ClearBit(ref, bit);
    else
        ports->SetBit(ref, bit);
    UpdateImage();
    m_hoveredPin = pin;
    m_canvas->Refresh();
}
