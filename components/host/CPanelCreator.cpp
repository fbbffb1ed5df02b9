/*
 * Holds the background settings of a panel: colour, picture with its placement mode, and grid.
 * Each setter returns the previous value and brings the property entry into line, and
 * OnPropertyChanged carries edits from the entries back through those setters. Position and size
 * can also be passed on to a floating owner window. The picture is kept as an image and turned
 * into a drawable bitmap on first request; the two free functions do that conversion and the
 * drawing. Entries exist after Attach or loading, not after construction alone.
 */
#include "components/host/CPanelCreator.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/gfx/CairoDC.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

QV_IMPLEMENT_SERIAL(CPanelCreator, CPanelItem, 1)

namespace {

constexpr SIZE kDefaultGrid{8, 8};

// Both spacings must be at least 2; 1, zero and negative values are refused.
bool GridAllowed(SIZE size) {
    return size.cx > 1 && size.cy > 1;
}

}  // namespace

// Gives null for an empty image or when the bitmap cannot be created, so callers must test the
// result.
std::shared_ptr<plat::Bitmap> BitmapFromImage(const KTImage& image) {
    if (image.IsNull()) return nullptr;
    auto bitmap = std::make_shared<plat::Bitmap>(image.GetWidth(), image.GetHeight(), image.HasAlpha());
    if (bitmap->IsNull()) return nullptr;
    // Both hold blue, green, red, alpha bytes per pixel, rows top-down without padding.
    std::memcpy(bitmap->Bits(), image.GetBits(), static_cast<std::size_t>(image.GetPitch()) * image.GetHeight());
    // The pixels were written directly into memory, so the bitmap has to be told that they
    // changed.
    bitmap->MarkDirty();
    return bitmap;
}

// Scales the whole bitmap to the given width and height. A bitmap with alpha needs AlphaBlend, as
// StretchBlt would copy its pixels without blending them. Returns false when there is no bitmap.
bool DrawPanelBitmap(plat::DC& dc, const std::shared_ptr<plat::Bitmap>& bitmap, LONG x, LONG y, LONG width,
                     LONG height) {
    if (!bitmap) return false;
    plat::BitmapDC source(bitmap);
    if (bitmap->HasAlpha()) {
        plat::BLENDFUNCTION blend;
        blend.AlphaFormat = plat::AC_SRC_ALPHA;
        return dc.AlphaBlend(x, y, width, height, source, 0, 0, bitmap->Width(), bitmap->Height(), blend);
    }
    return dc.StretchBlt(x, y, width, height, source, 0, 0, bitmap->Width(), bitmap->Height());
}

CPanelCreator::CPanelCreator(CPanelOwnerWnd* pane)
    : CPanelItem(pane, POINT{0, 0}, 10, 10), m_imageMode(PanelText(kTextPictureCentre)) {}

CPanelCreator::~CPanelCreator() = default;

void CPanelCreator::Serialize(plat::Archive& ar) {
    CPanelItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_imageMode << m_backColour << m_grid.cx << m_grid.cy << m_showGrid << m_snap;
        m_picture.Serialize(ar);
        return;
    }
    // Must read the fields in the order they were written, with the picture last.
    ar >> m_imageMode >> m_backColour >> m_grid.cx >> m_grid.cy >> m_showGrid >> m_snap;
    // A spacing the setter would refuse stalls the grid painting and breaks snapping.
    if (!GridAllowed(m_grid)) m_grid = kDefaultGrid;
    // Comes after the grid check, so the new entries show the corrected spacing.
    BuildProperties();
    m_picture.Serialize(ar);
    PictureChanged();
}

POINT CPanelCreator::SetPosition(POINT point) {
    return SetPositionEx(point, true);
}

SIZE CPanelCreator::SetSize(SIZE size) {
    return SetSizeEx(size, true);
}

// With moveFrame false just the item's own record changes. A docked owner is not moved in either
// case.
POINT CPanelCreator::SetPositionEx(POINT point, bool moveFrame) {
    CPanelOwnerWnd* owner = GetOwnerWnd();
    if (moveFrame && owner && owner->IsFloating()) owner->MoveFloatingFrame(point);
    return CPanelItem::SetPosition(point);
}

// With sizeFrame the size is first raised to the owner's minimum, even when the owner is docked: a
// request of 100 by 200 with a minimum of 120 by 80 becomes 120 by 200. Without it the size is
// stored as given.
SIZE CPanelCreator::SetSizeEx(SIZE size, bool sizeFrame) {
    if (!sizeFrame) return CPanelItem::SetSize(size);
    CPanelOwnerWnd* owner = GetOwnerWnd();
    if (owner) {
        const SIZE minimum = owner->GetMinSize();
        size.cx = std::max(size.cx, minimum.cx);
        size.cy = std::max(size.cy, minimum.cy);
        if (owner->IsFloating()) owner->SizeFloatingFrame(GetPosition(), size);
    }
    return CPanelItem::SetSize(size);
}

void CPanelCreator::Attach(const std::wstring& name, CPanelOwnerWnd* pane) {
    // A name that is already there, such as one that was loaded, is kept.
    if (GetName().empty()) SetName(name);
    SetOwnerWnd(pane);
    BuildProperties();
}

COLORREF CPanelCreator::SetBackColour(COLORREF colour) {
    const COLORREF previous = m_backColour;
    m_backColour = colour;
    if (m_pColourProperty) m_pColourProperty->SetColor(colour);
    return previous;
}

// Accepts just the texts from kTextPictureNone to kTextPictureTile. Any other text leaves mode and
// entry as they were, and the return value does not tell the difference.
std::wstring CPanelCreator::SetImageMode(const std::wstring& mode) {
    std::wstring previous = m_imageMode;
    for (UINT text = kTextPictureNone; text <= kTextPictureTile; ++text) {
        if (mode == PanelText(text)) {
            m_imageMode = mode;
            SetEntryValue(m_pModeProperty, mode);
            break;
        }
    }
    return previous;
}

// Returns 1 when the picture was loaded, 0 when loading failed, and -1 for an empty path or a
// missing file; the missing file also shows a message. With -1 the present picture stays, whereas
// with 0 it has already been destroyed.
int CPanelCreator::LoadBackgroundImage(const std::wstring& path) {
    if (path.empty()) return -1;
    std::error_code error;
    // The error_code form of status reports a failure instead of throwing, and the path then does
    // not count as existing.
    if (!std::filesystem::exists(std::filesystem::status(plat::ToPath(path), error))) {
        ShowMessageBoxId(577, MB_ICONHAND);
        return -1;
    }
    m_picture.Destroy();
    PictureChanged();
    if (m_picture.Load(path) != S_OK) return 0;
    SetEntryValue(m_pFileProperty, path);
    return 1;
}

SIZE CPanelCreator::SetGridSize(SIZE size) {
    const SIZE previous = m_grid;
    if (GridAllowed(size)) m_grid = size;
    // The entries show the spacing in force, also after a refusal.
    SetEntryValue(m_pGridWidthProperty, m_grid.cx);
    SetEntryValue(m_pGridHeightProperty, m_grid.cy);
    return previous;
}

bool CPanelCreator::SetShowGrid(bool show) {
    const bool previous = m_showGrid;
    m_showGrid = show;
    SetEntryValue(m_pShowGridProperty, show);
    return previous;
}

bool CPanelCreator::SetSnapToGrid(bool snap) {
    const bool previous = m_snap;
    m_snap = snap;
    SetEntryValue(m_pSnapProperty, snap);
    return previous;
}

void CPanelCreator::EnableGeometryProperties(bool enable) {
    for (CPanelProperty* entry : {m_pHeightProperty, m_pWidthProperty, m_pXProperty, m_pYProperty})
        if (entry) entry->Enable(enable);
}

std::shared_ptr<plat::Bitmap> CPanelCreator::GetDrawBitmap() const {
    // The bitmap is kept once made, so whoever changes m_picture must see that m_drawBitmap is
    // dropped. A null result is not remembered; without a picture the next call simply tries
    // again, at little cost.
    if (!m_drawBitmap) m_drawBitmap = BitmapFromImage(m_picture);
    return m_drawBitmap;
}

// Goes through the setters so that existing entries follow. The picture is not among the settings
// taken over here.
void CPanelCreator::CopyFrom(const CPanelItem& other) {
    CPanelItem::CopyFrom(other);
    const auto* background = dynamic_cast<const CPanelCreator*>(&other);
    if (!background) return;
    SetImageMode(background->m_imageMode);
    SetBackColour(background->m_backColour);
    SetGridSize(background->m_grid);
    SetShowGrid(background->m_showGrid);
    SetSnapToGrid(background->m_snap);
}

void CPanelCreator::BuildProperties() {
    // The base entries are rebuilt first, which is why the text, name and geometry entries are
    // disabled again at the end.
    CPanelItem::BuildProperties();
    RemoveProperty(m_pColourGroup);
    RemoveProperty(m_pGridGroup);

    auto colourGroup = std::make_unique<CPanelProperty>(this, PanelText(kPropBackGroup), kPropBackGroup, false);
    // These pointers stay usable after the groups are moved into the list, because moving a
    // unique_ptr does not move the object it owns.
    m_pColourGroup = colourGroup.get();
    m_pColourProperty = static_cast<CPanelColorProperty*>(
        m_pColourGroup->AddSubItem(MakeColourEntry(kPropBackColour, m_backColour, 561)));
    m_pPictureGroup = m_pColourGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropPictureGroup), kPropPictureGroup, false));
    m_pFileProperty = static_cast<CPanelFileProperty*>(m_pPictureGroup->AddSubItem(std::make_unique<CPanelFileProperty>(
        this, PanelText(kPropPictureFile), true, std::wstring(), std::wstring(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
        PanelText(632), PanelText(564), kPropPictureFile)));
    m_pModeProperty = m_pPictureGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropPictureMode), CPanelProperty::Value(m_imageMode), PanelText(567), kPropPictureMode));
    for (UINT text = kTextPictureNone; text <= kTextPictureTile; ++text) m_pModeProperty->AddOption(PanelText(text));

    auto gridGroup = std::make_unique<CPanelProperty>(this, PanelText(kPropGridGroup), kPropGridGroup, false);
    m_pGridGroup = gridGroup.get();
    m_pGridSizeGroup = m_pGridGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropGridSizeGroup), kPropGridSizeGroup, true));
    auto spacing = [this](DWORD id, LONG value) { return MakeSpinEntry(id, value, 570, 1, 2147483647); };
    m_pGridWidthProperty = m_pGridSizeGroup->AddSubItem(spacing(kPropGridWidth, m_grid.cx));
    m_pGridHeightProperty = m_pGridSizeGroup->AddSubItem(spacing(kPropGridHeight, m_grid.cy));
    m_pShowGridProperty = m_pGridGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropShowGrid), CPanelProperty::Value(m_showGrid), PanelText(574), kPropShowGrid));
    m_pSnapProperty = m_pGridGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropSnap), CPanelProperty::Value(m_snap), PanelText(576), kPropSnap));

    AppendProperty(std::move(colourGroup));
    AppendProperty(std::move(gridGroup));
    if (m_pTextProperty) m_pTextProperty->Enable(false);
    if (m_pNameProperty) m_pNameProperty->Enable(false);
    EnableGeometryProperties(false);
}

bool CPanelCreator::OnPropertyChanged(DWORD id) {
    switch (id) {
        case kPropBackColour:
            ApplyIfChanged(m_backColour, m_pColourProperty->GetColor(),
                           [this](const auto& value) { SetBackColour(value); });
            break;
        case kPropPictureFile:
            // Runs without comparing paths, so choosing the same file again reloads it. The item
            // is marked as modified whatever the result.
            LoadBackgroundImage(m_pFileProperty->GetText());
            SetModified(true);
            break;
        case kPropPictureMode: {
            const std::wstring mode = m_pModeProperty->GetText();
            ApplyIfChanged(m_imageMode, mode, [this](const auto& value) { SetImageMode(value); });
            break;
        }
        case kPropGridWidth:
        case kPropGridHeight: {
            // Both spacings are read together, whichever entry was edited. If the grid is 8 by 8
            // and the width is set to 1, SetGridSize refuses the pair and writes 8 back into the
            // entry.
            const SIZE wanted{m_pGridWidthProperty->GetInteger(), m_pGridHeightProperty->GetInteger()};
            ApplyIfChanged(m_grid, wanted, [this](const SIZE& value) { SetGridSize(value); });
            break;
        }
        case kPropShowGrid:
            ApplyIfChanged(m_showGrid, m_pShowGridProperty->GetBool(),
                           [this](const auto& value) { SetShowGrid(value); });
            break;
        case kPropSnap:
            ApplyIfChanged(m_snap, m_pSnapProperty->GetBool(), [this](const auto& value) { SetSnapToGrid(value); });
            break;
        default:
            return CPanelItem::OnPropertyChanged(id);
    }
    RepaintIfModified();
    return true;
}
