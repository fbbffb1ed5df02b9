#include "controls/framework/ImageElement.h"

#include "platform/com/ComServer.h"
#include "platform/text/Text.h"

ImageElement::ImageElement() {
    IAlphaImage* image = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_aicAlphaImage, nullptr, CLSCTX_INPROC_SERVER, IID_IAlphaImage,
                                   reinterpret_cast<void**>(&image))) &&
        image) {
        m_image = plat::ComPtr<IAlphaImage>::Attach(image);
        m_image->put_ScaleMode(aicScaleFit);
    }
}

void ImageElement::SetVisible(bool visible) {
    m_visible = visible;
    if (m_image) m_image->put_Visible(visible ? VARIANT_TRUE : VARIANT_FALSE);
}

LONG ImageElement::Width() const {
    LONG w = m_width;
    if (m_ownSize) return HasPicture() && SUCCEEDED(m_image->get_Width(&w)) ? w : 0;
    return w;
}

LONG ImageElement::Height() const {
    LONG h = m_height;
    if (m_ownSize) return HasPicture() && SUCCEEDED(m_image->get_Height(&h)) ? h : 0;
    return h;
}

void ImageElement::Move(LONG left, LONG top) {
    m_left = left;
    m_top = top;
    if (!m_image) return;
    m_image->put_Left(left);
    m_image->put_Top(top);
}

void ImageElement::SetSize(LONG width, LONG height) {
    m_width = width < 0 ? 0 : width;
    m_height = height < 0 ? 0 : height;
    // An element at its picture's own size keeps that size.
    if (!m_image || m_ownSize) return;
    m_image->put_Width(m_width);
    m_image->put_Height(m_height);
}

void ImageElement::SetLightness(LONG percent) {
    m_lightness = percent;
    if (m_image) m_image->put_Lightness(percent);
}

void ImageElement::SetOpacity(LONG percent) {
    m_opacity = percent;
    if (m_image) m_image->put_Opacity(percent);
}

void ImageElement::SetTransparentColour(LONG colour) {
    m_transparent = colour;
    if (m_image) m_image->put_TransparentColor(colour);
}

void ImageElement::SetOwnSize(bool ownSize) {
    m_ownSize = ownSize;
    if (!m_image) return;
    m_image->put_ScaleMode(ownSize ? aicScaleActualSize : aicScaleFit);
    if (!ownSize) {
        m_image->put_Width(m_width);
        m_image->put_Height(m_height);
    }
}

bool ImageElement::SetRotation(LONG degrees) {
    if (degrees == m_rotation) return false;
    m_rotation = degrees;
    if (m_image) m_image->put_Rotation(degrees);
    return true;
}

bool ImageElement::LoadFile(const std::wstring& path) {
    if (!m_image) return false;
    plat::ComBstr file(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(m_image->LoadImageFile(file.Get(), &loaded))) return false;
    return loaded != VARIANT_FALSE;
}

void ImageElement::Clear() {
    if (m_image) m_image->ClearImage();
}

bool ImageElement::HasPicture() const {
    VARIANT_BOOL has = VARIANT_FALSE;
    return m_image && SUCCEEDED(m_image->get_HasImage(&has)) && has != VARIANT_FALSE;
}

void ImageElement::Draw(plat::DC& dc, POINT origin) const {
    if (m_image && m_visible) m_image->Draw(&dc, origin.x, origin.y);
}
