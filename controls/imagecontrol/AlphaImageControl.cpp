// The image element class of Components/AlphaImageControl.ocx: one picture, placed and sized
// in twips, drawn through the drawing layer with its lightness, opacity and transparent
// colour applied.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "controls/imagecontrol/AlphaImage.h"
#include "platform/com/ComHolders.h"
#include "platform/com/ComServer.h"
#include "platform/gfx/CairoDC.h"
#include "platform/gfx/GdiObjects.h"
#include "platform/text/Text.h"

namespace {

// Counts the live image elements: each constructor locks it and each destructor unlocks it, and
// DllCanUnloadNow answers from it. It stands above g_factory because objects of one source file
// are built in the order they are written, and the factory takes the count in its constructor.
plat::ModuleLockCount g_locks;

// The picture with the lightness (percent) and transparent colour applied, as premultiplied
// pixels.
std::shared_ptr<plat::Bitmap> Prepare(const plat::Bitmap& picture, LONG lightness, LONG transparent) {
    auto out = std::make_shared<plat::Bitmap>(picture.Width(), picture.Height(), true);
    // Without a transparent colour the key is a mere filler: the test in the loop asks for
    // transparent >= 0 first and so never compares with it.
    const std::uint32_t key = transparent < 0 ? 0 : plat::PixelFromColour(static_cast<COLORREF>(transparent));
    const std::size_t count = static_cast<std::size_t>(picture.Width()) * picture.Height();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p = picture.Bits()[i];
        const std::uint32_t a = p >> 24;
        // Only fully opaque pixels are matched. In a premultiplied pixel of lower alpha the stored
        // channels are already scaled down, so they no longer equal the picture's colour.
        if (transparent >= 0 && a == 255 && (p & 0xFFFFFF) == key) {
            out->Bits()[i] = 0;
            continue;
        }
        std::uint32_t result = a << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const LONG c = static_cast<LONG>((p >> shift) & 0xFF);
            // Darkening scales the channel towards 0, lightening moves it towards the pixel's
            // alpha, which is white for a premultiplied pixel. For c = 100 and a = 255, lightness
            // -50 gives 100 * 50 / 100 = 50 and lightness 50 gives 100 + 155 * 50 / 100 = 177.
            // With c = 64 and a = 128, lightness 50 gives 96. A channel above its alpha would not
            // be a valid premultiplied value, hence the clamp to a.
            const LONG v =
                lightness < 0 ? c * (100 + lightness) / 100 : c + (static_cast<LONG>(a) - c) * lightness / 100;
            result |= static_cast<std::uint32_t>(std::clamp<LONG>(v, 0, static_cast<LONG>(a))) << shift;
        }
        out->Bits()[i] = result;
    }
    out->MarkDirty();
    return out;
}

// The picture turned clockwise by whole degrees about its centre, at its own size: each pixel
// the picture's pixel that the turn brings there (none beyond the picture's edges).
std::shared_ptr<plat::Bitmap> Turn(const plat::Bitmap& picture, LONG degrees) {
    // Works backwards: for each target pixel it finds the source pixel, so the result has no
    // holes. With y running downwards this turns clockwise: in a 4 by 4 picture at 90 degrees,
    // target (3, 0) has dx = 1.5 and dy = -1.5, which leads to source (0, 0), so the top left
    // corner lands at the top right. Corners turned past the edges are cut off, since the size
    // stays.
    const int w = picture.Width(), h = picture.Height();
    auto out = std::make_shared<plat::Bitmap>(w, h, true);
    const double angle = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(angle), s = std::sin(angle), cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The half moves from the pixel's corner to its middle, so that the turn is about the
            // true centre for even and odd sizes alike.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            // Rounding must go down, not towards zero: a plain cast would turn -0.5 into 0 and
            // smear the edge pixels one step beyond the picture.
            const int sx = static_cast<int>(std::floor(c * dx + s * dy + cx));
            const int sy = static_cast<int>(std::floor(-s * dx + c * dy + cy));
            const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
            out->Bits()[static_cast<std::size_t>(y) * w + x] =
                inside ? picture.Bits()[static_cast<std::size_t>(sy) * w + sx] : 0;
        }
    }
    out->MarkDirty();
    return out;
}

// The element keeps the picture as loaded in m_picture and a ready-made copy in m_drawn. A setter
// whose value is worked into the pixels (lightness, transparent colour, rotation) must drop
// m_drawn, and Draw makes it again. Position, size and opacity are applied while drawing, so their
// setters leave it alone.
class AlphaImage final : public IAlphaImage {
public:
    AlphaImage() { g_locks.Lock(); }
    ~AlphaImage() { g_locks.Unlock(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IAlphaImage) return E_NOINTERFACE;
        *ppv = static_cast<IAlphaImage*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return __atomic_add_fetch(&m_refs, 1, __ATOMIC_SEQ_CST); }
    ULONG Release() override {
        // The decision rests on the value the atomic step returned. Reading m_refs again could see
        // another thread's release, or touch an object already deleted.
        const ULONG left = __atomic_sub_fetch(&m_refs, 1, __ATOMIC_SEQ_CST);
        if (left == 0) delete this;
        return left;
    }

    HRESULT get_Visible(VARIANT_BOOL* pVal) override { return Get(pVal, m_visible ? VARIANT_TRUE : VARIANT_FALSE); }
    HRESULT put_Visible(VARIANT_BOOL newVal) override {
        m_visible = newVal != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_Left(LONG* pVal) override { return Get(pVal, m_left); }
    HRESULT put_Left(LONG newVal) override { return Set(m_left, newVal); }
    HRESULT get_Top(LONG* pVal) override { return Get(pVal, m_top); }
    HRESULT put_Top(LONG newVal) override { return Set(m_top, newVal); }
    HRESULT get_Width(LONG* pVal) override { return Get(pVal, m_width); }
    // A negative size is refused and the old one stays; 0 is accepted and makes Draw do nothing.
    // At actual size a width set here lasts until the next load or put_ScaleMode, which fit the
    // element again.
    HRESULT put_Width(LONG newVal) override { return newVal < 0 ? E_INVALIDARG : Set(m_width, newVal); }
    HRESULT get_Height(LONG* pVal) override { return Get(pVal, m_height); }
    HRESULT put_Height(LONG newVal) override { return newVal < 0 ? E_INVALIDARG : Set(m_height, newVal); }
    HRESULT get_Lightness(LONG* pVal) override { return Get(pVal, m_lightness); }
    HRESULT put_Lightness(LONG newVal) override {
        m_lightness = std::clamp<LONG>(newVal, -100, 100);
        m_drawn.reset();
        return S_OK;
    }
    HRESULT get_Opacity(LONG* pVal) override { return Get(pVal, m_opacity); }
    HRESULT put_Opacity(LONG newVal) override { return Set(m_opacity, std::clamp<LONG>(newVal, 0, 100)); }
    HRESULT get_TransparentColor(LONG* pVal) override { return Get(pVal, m_transparent); }
    HRESULT put_TransparentColor(LONG newVal) override {
        // Any negative value is stored as the one marker for no colour. Otherwise the top byte is
        // dropped, so 0x02FF8000 is kept as 0xFF8000.
        m_transparent = newVal < 0 ? aicNoTransparentColor : (newVal & 0xFFFFFF);
        m_drawn.reset();
        return S_OK;
    }
    HRESULT get_ScaleMode(LONG* pVal) override { return Get(pVal, m_scaleMode); }
    HRESULT put_ScaleMode(LONG newVal) override {
        if (newVal != aicScaleFit && newVal != aicScaleActualSize) return E_INVALIDARG;
        m_scaleMode = newVal;
        FitToPicture();
        return S_OK;
    }

    HRESULT LoadImageFile(BSTR path, VARIANT_BOOL* loaded) override {
        if (!loaded) return E_POINTER;
        const std::wstring file = plat::FromBstr(path);
        // The former picture is given up even when the new one cannot be had. The call still
        // returns S_OK then, and the caller learns of it from *loaded. FitToPicture has to follow,
        // as it reads the new picture's size.
        m_picture = file.empty() ? nullptr : plat::Bitmap::LoadFile(plat::ToUtf8(file));
        m_drawn.reset();
        FitToPicture();
        *loaded = m_picture ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT ClearImage() override {
        m_picture.reset();
        m_drawn.reset();
        return S_OK;
    }
    HRESULT get_HasImage(VARIANT_BOOL* pVal) override { return Get(pVal, m_picture ? VARIANT_TRUE : VARIANT_FALSE); }
    HRESULT get_Rotation(LONG* pVal) override { return Get(pVal, m_rotation); }
    // The same angle again keeps the turned picture.
    HRESULT put_Rotation(LONG newVal) override {
        if (newVal == m_rotation) return S_OK;
        // Stored as given, so 370 reads back as 370; Draw looks at the remainder by 360 only to
        // see whether a turn is needed.
        m_rotation = newVal;
        m_drawn.reset();
        return S_OK;
    }

    HRESULT Draw(plat::DC* dc, LONG left, LONG top) override {
        if (!dc) return E_POINTER;
        // Having nothing to show is a success, not an error.
        if (!m_visible || !m_picture || m_opacity == 0) return S_OK;
        // Whole pixels only: the division drops the rest, so an element less than one pixel wide
        // or high is not drawn.
        const int width = static_cast<int>(m_width / kAlphaImageTwipsPerPixel);
        const int height = static_cast<int>(m_height / kAlphaImageTwipsPerPixel);
        if (width <= 0 || height <= 0) return S_OK;
        if (!m_drawn) {
            m_drawn = Prepare(*m_picture, m_lightness, m_transparent);
            if (m_rotation % 360 != 0) m_drawn = Turn(*m_drawn, m_rotation);
        }
        plat::BitmapDC source(m_drawn);
        plat::BLENDFUNCTION blend;
        // Percent to the 0 to 255 scale, rounded down: 50 becomes 127 and 100 becomes 255.
        blend.SourceConstantAlpha = static_cast<BYTE>(m_opacity * 255 / 100);
        blend.AlphaFormat = plat::AC_SRC_ALPHA;
        // The whole prepared bitmap is stretched over the element's rectangle, whatever its
        // proportions. left and top are pixels already, while m_left and m_top are twips and are
        // converted first.
        dc->AlphaBlend(static_cast<int>(left + m_left / kAlphaImageTwipsPerPixel),
                       static_cast<int>(top + m_top / kAlphaImageTwipsPerPixel), width, height, source, 0, 0,
                       m_drawn->Width(), m_drawn->Height(), blend);
        return S_OK;
    }

private:
    template <typename T>
    static HRESULT Get(T* out, T value) {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    }
    static HRESULT Set(LONG& field, LONG value) {
        field = value;
        return S_OK;
    }
    // At the picture's own size the element takes the picture's size.
    void FitToPicture() {
        if (m_scaleMode != aicScaleActualSize || !m_picture) return;
        // Whole multiples of a pixel, so the division in Draw gives back exactly the picture's
        // size.
        m_width = m_picture->Width() * kAlphaImageTwipsPerPixel;
        m_height = m_picture->Height() * kAlphaImageTwipsPerPixel;
    }

    ULONG m_refs = 1;
    bool m_visible = true;
    // In twips. The size is 0 until it is set or taken from a picture, and until then nothing is
    // drawn.
    LONG m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    LONG m_lightness = 0, m_opacity = 100, m_transparent = aicNoTransparentColor, m_scaleMode = aicScaleFit;
    LONG m_rotation = 0;
    std::unique_ptr<plat::Bitmap> m_picture;
    std::shared_ptr<plat::Bitmap> m_drawn;  // m_picture as drawn, made on first use
};

plat::ClassFactory<AlphaImage> g_factory(g_locks);

}  // namespace

QV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (clsid != CLSID_aicAlphaImage) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, ppv);
}

QV_COM_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.CanUnloadNow();
}
