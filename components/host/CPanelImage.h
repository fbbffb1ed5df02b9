#pragma once
// A picture on the panel: at the same time the picture (its first base) and a panel item.
// At its natural size it cannot be resized; stretched it fills its rectangle, optionally
// keeping the picture's aspect ratio.
#include <memory>

#include "components/host/CPanelItem.h"
#include "support/KTImage.h"

enum PanelImagePropertyId : DWORD {
    kPropImageGroup = 509,
    kPropImageStretch = 510,
    kPropImageKeepAspect = 512,
};

namespace plat {
class Bitmap;
}

class CPanelImage : public KTImage, public CPanelItem {
    QV_DECLARE_SERIAL(CPanelImage)
public:
    CPanelImage();
    CPanelImage(CPanelOwnerWnd* owner, POINT position, int width, int height);
    // The duplicate shows the same picture (copied in memory), its flags and size.
    CPanelImage(const CPanelImage& source);
    ~CPanelImage() override;

    // KTImage's load: on success the item takes the picture's size; the loader's result.
    HRESULT Load(const std::wstring& path) override;
    // One record for both bases: the item's, the picture, the two flags.
    void Serialize(plat::Archive& ar) override;
    bool OnPropertyChanged(DWORD id) override;
    bool Draw(plat::DC& dc) override;
    void BuildProperties() override;
    using CPanelItem::CopyFrom;
    void CopyFrom(const CPanelItem& other) override;

    bool GetStretch() const { return m_stretch; }
    bool SetStretch(bool stretch);
    bool GetKeepAspect() const { return m_keepAspect; }
    bool SetKeepAspect(bool keep);

    // The rectangle the picture is drawn into (item coordinates of the panel).
    RECT GetDrawRect() const;

private:
    void PictureChanged() { m_drawBitmap.reset(); }

    CPanelProperty* m_pImageGroup = nullptr;
    CPanelProperty* m_pStretchProperty = nullptr;
    CPanelProperty* m_pKeepAspectProperty = nullptr;

    bool m_stretch = false;
    bool m_keepAspect = false;
    std::shared_ptr<plat::Bitmap> m_drawBitmap;
};
