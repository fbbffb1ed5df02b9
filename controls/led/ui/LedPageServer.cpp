// ppgLED's page object: what the plug-in's class factory makes for the page's class id.
#include "controls/led/LedModule.h"
#include "controls/led/ui/LedPropertyPage.h"

namespace {

class LedPageServer final : public PropertyPageServer {
public:
    LedPageServer() : PropertyPageServer(led::ModuleLocks()) {}

protected:
    ControlPropertyPage* CreatePage(wxWindow* parent) override { return new LedPropertyPage(parent); }
};

PropertyPageFactory<LedPageServer> g_pageFactory(led::ModuleLocks());

}  // namespace

namespace led {

HRESULT GetPageClassObject(REFIID riid, void** ppv) {
    return g_pageFactory.QueryInterface(riid, ppv);
}

}  // namespace led
