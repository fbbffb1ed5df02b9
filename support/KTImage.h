#pragma once
// A picture held as a 32-bit top-down bitmap (bytes blue, green, red, alpha per pixel).
// Files in BMP, PNG, JPEG and GIF form load; loading a PNG file premultiplies its colours
// by alpha; archives hold the picture as a 64-bit length and the bytes of a PNG file.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

namespace plat {
class Archive;
}

class KTImage {
public:
    // Pictures beyond this many bytes of pixels are refused when loaded.
    static constexpr std::size_t kMaxPixelBytes = std::size_t{256} << 20;

    KTImage() = default;
    KTImage(const KTImage&) = default;
    KTImage& operator=(const KTImage&) = default;
    virtual ~KTImage() = default;

    // Loads a BMP, PNG, JPEG or GIF file (told apart by their first bytes); S_OK or E_FAIL
    // (then the picture is empty). A file whose extension is "png" gets its colours
    // premultiplied by alpha. Only PNG pictures keep an alpha channel: the others load
    // opaque, as the platform's image class holds them (24-bit or palette pictures).
    virtual HRESULT Load(const std::wstring& path);
    virtual void Serialize(plat::Archive& ar);

    // --- The image itself -------------------------------------------------------------
    bool IsNull() const { return m_width == 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBPP() const { return IsNull() ? 0 : 32; }
    // Whether the alpha bytes count when the picture is drawn (false: every pixel opaque).
    bool HasAlpha() const { return !IsNull() && m_alpha; }
    void SetHasAlpha(bool alpha) { m_alpha = alpha; }
    int GetPitch() const { return m_width * 4; }
    BYTE* GetBits() { return IsNull() ? nullptr : m_bits.data(); }
    const BYTE* GetBits() const { return IsNull() ? nullptr : m_bits.data(); }
    BYTE* GetPixelAddress(int x, int y) { return m_bits.data() + (static_cast<std::size_t>(y) * m_width + x) * 4; }
    const BYTE* GetPixelAddress(int x, int y) const {
        return m_bits.data() + (static_cast<std::size_t>(y) * m_width + x) * 4;
    }
    // A new picture, every byte 0; false (and empty) for sizes out of range.
    bool Create(int width, int height);
    void Destroy();

    // PNG bytes in memory; decoding failure leaves the picture empty and gives E_FAIL.
    HRESULT LoadPng(const BYTE* data, std::size_t size);
    // BMP, PNG, JPEG or GIF bytes in memory (PNG through LoadPng, without premultiplying).
    HRESULT LoadPicture(const BYTE* data, std::size_t size);
    std::vector<BYTE> SavePng() const;

private:
    int m_width = 0;
    int m_height = 0;
    bool m_alpha = false;
    std::vector<BYTE> m_bits;
};

QV_SUPPORT_API_END
