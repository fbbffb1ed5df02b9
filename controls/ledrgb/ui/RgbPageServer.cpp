// RGBppg's page object: what the plug-in's class factory makes for the page's class id.
#include "controls/ledrgb/LedRgbModule.h"
#include "controls/ledrgb/ui/RgbPropertyPage.h"

namespace {

class RgbPageServer final : public PropertyPageServer {
public:
    RgbPageServer() : PropertyPageServer(ledrgb::ModuleLocks()) {}

protected:
    ControlPropertyPage* CreatePage(wxWindow* parent) override { return new RgbPropertyPage(parent); }
};

PropertyPageFactory<RgbPageServer> g_pageFactory(ledrgb::ModuleLocks());

}  // namespace

namespace ledrgb {

HRESULT GetPageClassObject(REFIID riid, void** ppv) {
    return g_pageFactory.QueryInterface(riid, ppv);
}

}  // namespace ledrgb
