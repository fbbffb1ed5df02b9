#pragma once
// The background item: the simulation panel itself, with its colour, picture and grid. The
// panel holds exactly one; it is stored ahead of the item list and never selected, copied
// or deleted. Its rectangle follows the pane's floating frame.
#include <memory>

#include "components/host/CPanelItem.h"
#include "support/KTImage.h"

enum PanelCreatorPropertyId : DWORD {
    kPropBackGroup = 559,
    kPropBackColour = 560,
    kPropPictureGroup = 562,
    kPropPictureFile = 563,
    kPropPictureMode = 565,
    kPropGridGroup = 568,
    kPropGridSizeGroup = 569,
    kPropGridWidth = 571,
    kPropGridHeight = 572,
    kPropShowGrid = 573,
    kPropSnap = 575,
};

// The picture modes are these language texts.
constexpr UINT kTextPictureNone = 555;
constexpr UINT kTextPictureStretch = 556;
constexpr UINT kTextPictureCentre = 557;
constexpr UINT kTextPictureTile = 558;

namespace plat {
class Bitmap;
}

class CPanelCreator : public CPanelItem {
    QV_DECLARE_SERIAL(CPanelCreator)
public:
    static constexpr COLORREF kDefaultColour = RGB(236, 233, 216);

    CPanelCreator() : CPanelCreator(nullptr) {}
    explicit CPanelCreator(CPanelOwnerWnd* pane);
    ~CPanelCreator() override;

    void Serialize(plat::Archive& ar) override;
    POINT SetPosition(POINT point) override;
    SIZE SetSize(SIZE size) override;
    bool OnPropertyChanged(DWORD id) override;
    void BuildProperties() override;
    using CPanelItem::CopyFrom;
    void CopyFrom(const CPanelItem& other) override;

    // With the flag false only the item changes (the pane reacting to its own window).
    POINT SetPositionEx(POINT point, bool moveFrame);
    SIZE SetSizeEx(SIZE size, bool sizeFrame);
    // Takes the name when it has none, belongs to the pane from now on, builds its entries.
    void Attach(const std::wstring& name, CPanelOwnerWnd* pane);

    COLORREF GetBackColour() const { return m_backColour; }
    COLORREF SetBackColour(COLORREF colour);
    const std::wstring& GetImageMode() const { return m_imageMode; }
    // Only one of the texts 555 to 558 (exactly) is taken.
    std::wstring SetImageMode(const std::wstring& mode);
    // 1 loaded, 0 the file did not load (no picture now), -1 nothing attempted.
    int LoadBackgroundImage(const std::wstring& path);
    const KTImage& GetImage() const { return m_picture; }
    SIZE GetGridSize() const { return m_grid; }
    // Only spacings above 1 in both directions are taken.
    SIZE SetGridSize(SIZE size);
    bool IsGridShown() const { return m_showGrid; }
    bool SetShowGrid(bool show);
    bool IsSnapToGrid() const { return m_snap; }
    bool SetSnapToGrid(bool snap);
    void EnableGeometryProperties(bool enable);

    // The picture as the drawing layer copies it (made once per picture); null when empty.
    std::shared_ptr<plat::Bitmap> GetDrawBitmap() const;

private:
    void PictureChanged() { m_drawBitmap.reset(); }

    CPanelProperty* m_pColourGroup = nullptr;
    CPanelColorProperty* m_pColourProperty = nullptr;
    CPanelProperty* m_pPictureGroup = nullptr;
    CPanelFileProperty* m_pFileProperty = nullptr;
    CPanelProperty* m_pModeProperty = nullptr;
    CPanelProperty* m_pGridGroup = nullptr;
    CPanelProperty* m_pGridSizeGroup = nullptr;
    CPanelProperty* m_pGridWidthProperty = nullptr;
    CPanelProperty* m_pGridHeightProperty = nullptr;
    CPanelProperty* m_pShowGridProperty = nullptr;
    CPanelProperty* m_pSnapProperty = nullptr;

    std::wstring m_imageMode;
    COLORREF m_backColour = kDefaultColour;
    SIZE m_grid{8, 8};
    bool m_showGrid = true;
    bool m_snap = true;
    KTImage m_picture;
    mutable std::shared_ptr<plat::Bitmap> m_drawBitmap;
};

// The picture's pixels in a bitmap of the drawing layer (with its alpha channel when it has
// one); null for an empty picture or one the drawing layer cannot hold.
std::shared_ptr<plat::Bitmap> BitmapFromImage(const KTImage& image);
// Draws the whole bitmap stretched into (x, y, width, height): blended by its alpha when it
// has an alpha channel, copied otherwise. False when nothing could be drawn.
bool DrawPanelBitmap(plat::DC& dc, const std::shared_ptr<plat::Bitmap>& bitmap, LONG x, LONG y, LONG width,
                     LONG height);
