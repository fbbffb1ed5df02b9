#pragma once
// The chip window: the project's target chip scaled to the window with a banner below it
// that names the pin under the mouse, its port bit or analogue input and the components on
// it. While a simulation runs the boxes show the pins' levels, and a click on a port pin
// inverts its simulated level.
#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "targets/ui/BVPICImage.h"

class wxStaticText;
class wxPanel;
class PortState;

// What the chip window asks of the project it shows.
class ChipViewDocument {
public:
    virtual ~ChipViewDocument() = default;
    virtual BVPICDevice* GetDevice() = 0;
    virtual bool IsSimulating() = 0;
    // The running simulation's own port state while it simulates without in-circuit
    // debugging; null otherwise.
    virtual PortState* GetSimulationPortState() = 0;
    // The components on a port bit (and, for an analogue input, on its channel; -1 for none),
    // each as its display name and ".%d" with the number of its connection.
    virtual std::vector<std::wstring> ComponentsOnPin(DWORD rawPort, int bit, int adcChannel) = 0;
    // How many component connections use the pin.
    virtual int CountPinConnections(int pin) = 0;
    virtual void ShowHelp(UINT context) {}
};

class PICView : public wxDialog {
public:
    explicit PICView(ChipViewDocument* document);
    ~PICView() override;

    // Creates the window (sized to the picture and the banner) as a floating child of parent.
    bool Create(wxWindow* parent);
    // The picture takes the document's chip, with the running simulation's pin levels; a
    // different chip sizes the window to its picture afterwards.
    void UpdateImage();
    // Sizes the window to the picture of the document's chip and the banner.
    void FitToPicture();

    BVPICImage& GetImage() { return *m_image; }
    // The pin under the mouse at its last move, -1 for none.
    int GetHoveredPin() const { return m_hoveredPin; }
    // The banner's two columns.
    std::wstring GetBannerLabels() const;
    std::wstring GetBannerValues() const;
    // The picture's area and the point of a pin's box centre in it (window pixels).
    wxWindow* GetCanvas() const { return m_canvas; }
    wxPoint PinPoint(int pin);
    // The picture's logical size at creation.
    wxSize GetPictureSize() const { return m_pictureSize; }

    // Mouse handling, as the canvas's events call it (points in canvas pixels).
    void OnMouseMove(wxPoint point, bool over);
    void OnLButtonDown(wxPoint point, bool over);

protected:
    // The least and largest sizes are held as client sizes; the window's are worked out from
    // them with the frame's decorations of the moment, also when the toolkit applies the hints
    // again as the decorations become known (it would move only the least size by them).
    void DoSetSizeHints(int minW, int minH, int maxW, int maxH, int incW, int incH) override;

private:
    struct Mapping {
        SIZE viewport{1, 1};
        POINT origin{};
    };
    Mapping ComputeMapping(SIZE client);
    void ApplyMapping(plat::DC& dc, const Mapping& m) const;
    POINT ToLogical(wxPoint point);
    void Paint();
    void SetBanner(const std::wstring& labels, const std::wstring& values);

    ChipViewDocument* m_document;
    std::unique_ptr<BVPICImage> m_image;
    wxWindow* m_canvas = nullptr;
    wxPanel* m_banner = nullptr;
    wxStaticText* m_labels = nullptr;
    wxStaticText* m_values = nullptr;
    wxSize m_pictureSize{1, 1};
    SIZE m_lastViewport{1, 1};
    int m_hoveredPin = -1;
    int m_bannerHeight = 0;
    // The chip the window was sized for.
    const BVPICDevice* m_fittedChip = nullptr;
    std::wstring m_fittedName;
    int m_fittedPins = -1;
    bool m_fitPending = false;
    // The client sizes of the size hints; unset while the window is being resized to a picture.
    wxSize m_minClient = wxDefaultSize, m_maxClient = wxDefaultSize;
};
