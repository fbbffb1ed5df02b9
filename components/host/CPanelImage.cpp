/*
 * Keeps a picture and its panel item in step: the size, two property switches, the stored record
 * and the drawing. Unstretched, the item takes the picture's size and is locked; stretched,
 * GetDrawRect fits the picture into the item. Drawing uses a bitmap made on first need, so code
 * that replaces the picture must drop that bitmap through PictureChanged.
 */
#include "components/host/CPanelImage.h"

#include <cmath>
#include <limits>

#include "components/host/CPanelCreator.h"
#include "platform/gfx/GdiObjects.h"

QV_IMPLEMENT_SERIAL(CPanelImage, CPanelItem, 1)

namespace {

// Truncated toward zero, inside the 32-bit range (sizes from a file may be anything).
LONG Truncate(double value) {
    // Casting a double that LONG cannot hold is undefined, so infinities and NaN become 0 and
    // values too large are held at the limits.
    if (!std::isfinite(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<LONG>::max())) return std::numeric_limits<LONG>::max();
    if (value <= static_cast<double>(std::numeric_limits<LONG>::min())) return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value);
}

}  // namespace

CPanelImage::CPanelImage() : KTImage(), CPanelItem() {}

CPanelImage::CPanelImage(CPanelOwnerWnd* owner, POINT position, int width, int height)
    : KTImage(), CPanelItem(owner, position, width, height) {
    SetName(MakeUniqueName(PanelText(kPropImageGroup)));
    BuildProperties();
}

CPanelImage::CPanelImage(const CPanelImage& source) : KTImage(), CPanelItem(source) {
    SetName(MakeUniqueName(PanelText(kPropImageGroup)));
    BuildProperties();
    // Copied in memory: the same pixels a save and load of the picture would give.
    if (!source.IsNull()) static_cast<KTImage&>(*this) = static_cast<const KTImage&>(source);
    SetKeepAspect(source.m_keepAspect);
    SetStretch(source.m_stretch);
    const RECT r = source.GetRect();
    // Last, because SetStretch may have resized the item. A source at 10,10 gives a copy at 35,35.
    CPanelItem::SetRect(RECT{PanelAdd(r.left, 25), PanelAdd(r.top, 25), PanelAdd(r.right, 25), PanelAdd(r.bottom, 25)});
}

CPanelImage::~CPanelImage() = default;

HRESULT CPanelImage::Load(const std::wstring& path) {
    // The old picture goes first, so a failed load leaves the item empty rather than showing the
    // former one.
    Destroy();
    PictureChanged();
    const HRESULT result = KTImage::Load(path);
    if (result != S_OK) return result;
    // Unlocked just for taking the picture's size, then put back as it was.
    const bool sizable = SetSizable(true);
    CPanelItem::SetSize(SIZE{GetWidth(), GetHeight()});
    SetSizable(sizable);
    return S_OK;
}

void CPanelImage::Serialize(plat::Archive& ar) {
    CPanelItem::Serialize(ar);
    KTImage::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_stretch << m_keepAspect;
        return;
    }
    PictureChanged();
    ar >> m_stretch >> m_keepAspect;
    // After the picture and both flags are read: it fills the new properties from the flags and
    // ends in SetStretch, which needs the picture's size.
    BuildProperties();
}

bool CPanelImage::SetStretch(bool stretch) {
    const bool previous = m_stretch;
    m_stretch = stretch;
    if (m_pStretchProperty) m_pStretchProperty->SetValue(stretch);
    if (stretch) {
        SetSizable(true);
    } else {
        SetSizable(true);
        // Without a picture the natural size is taken as 10 by 10.
        CPanelItem::SetSize(IsNull() ? SIZE{10, 10} : SIZE{GetWidth(), GetHeight()});
        SetSizable(false);
    }
    if (m_pKeepAspectProperty) m_pKeepAspectProperty->Enable(stretch);
    return previous;
}

bool CPanelImage::SetKeepAspect(bool keep) {
    const bool previous = m_keepAspect;
    m_keepAspect = keep;
    if (m_pKeepAspectProperty) m_pKeepAspectProperty->SetValue(keep);
    return previous;
}

void CPanelImage::CopyFrom(const CPanelItem& other) {
    CPanelItem::CopyFrom(other);
    if (const auto* image = dynamic_cast<const CPanelImage*>(&other)) {
        SetStretch(image->m_stretch);
        SetKeepAspect(image->m_keepAspect);
    }
    Destroy();
    PictureChanged();
    BuildProperties();
}

// Replaces the whole group. The three pointers only refer to properties the group owns, so they
// are set anew each time, and SetStretch comes last because it writes to them.
void CPanelImage::BuildProperties() {
    RemoveProperty(m_pImageGroup);
    auto group = std::make_unique<CPanelProperty>(this, PanelText(kPropImageGroup), kPropImageGroup, false);
    m_pImageGroup = group.get();
    m_pStretchProperty = m_pImageGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropImageStretch), CPanelProperty::Value(m_stretch), PanelText(511), kPropImageStretch));
    m_pKeepAspectProperty = m_pImageGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropImageKeepAspect), CPanelProperty::Value(m_keepAspect),
                                         PanelText(513), kPropImageKeepAspect));
    AppendProperty(std::move(group));
    if (m_pTextProperty) m_pTextProperty->Show(false);
    SetStretch(m_stretch);
}

bool CPanelImage::OnPropertyChanged(DWORD id) {
    switch (id) {
        case kPropImageStretch:
            ApplyIfChanged(m_stretch, m_pStretchProperty->GetBool(), [this](const auto& value) { SetStretch(value); });
            break;
        case kPropImageKeepAspect:
            ApplyIfChanged(m_keepAspect, m_pKeepAspectProperty->GetBool(),
                           [this](const auto& value) { SetKeepAspect(value); });
            break;
        default:
            return CPanelItem::OnPropertyChanged(id);
    }
    RepaintIfModified();
    return true;
}

// Keeping the aspect, the picture touches two opposite sides of the item and starts at its top
// left, not centred. A 200 by 100 picture in a 100 by 100 item is bound by the width and drawn 100
// by 50; in a 300 by 100 item the height binds and it is drawn 200 by 100.
RECT CPanelImage::GetDrawRect() const {
    const POINT at = GetPosition();
    const double W = GetWidth(), H = GetHeight();
    if (!m_stretch) return RECT{at.x, at.y, PanelAdd(at.x, GetWidth()), PanelAdd(at.y, GetHeight())};
    const SIZE size = GetSize();
    if (!m_keepAspect || IsNull()) return GetRect();
    const double w = size.cx, h = size.cy;
    double o = 0, t = 0;
    if (W > H) {
        if (h / w >= H / W) {
            o = w;
            t = Truncate(H / W * o);
        } else {
            t = h;
            o = Truncate(t / (H / W));
        }
    } else if (W < H) {
        if (w / h >= W / H) {
            t = h;
            o = Truncate(W / H * t);
        } else {
            o = w;
            t = Truncate(o / (W / H));
        }
    } else if (w < h) {
        o = w;
        t = Truncate(W * o / H);
    } else {
        o = h;
        t = Truncate(H * o / W);
    }
    return RECT{at.x, at.y, PanelAdd(at.x, Truncate(o)), PanelAdd(at.y, Truncate(t))};
}

bool CPanelImage::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    if (saved == 0) return false;
    bool drawn = true;
    if (!IsHidden() && !IsNull()) {
        if (!m_drawBitmap) m_drawBitmap = BitmapFromImage(*this);
        const RECT r = GetDrawRect();
        drawn = DrawPanelBitmap(dc, m_drawBitmap, r.left, r.top, PanelSub(r.right, r.left), PanelSub(r.bottom, r.top));
    }
    // RestoreDC stands first so that the context is restored even when drawing failed. A hidden or
    // empty picture counts as drawn.
    return dc.RestoreDC(saved) && drawn;
}
