// ppgLEDarray's page object: what the plug-in's class factory makes for the page's class id.
#include "controls/ledarray/LedArrayModule.h"
#include "controls/ledarray/ui/LedArrayPropertyPage.h"

namespace {

class LedArrayPageServer final : public PropertyPageServer {
public:
    LedArrayPageServer() : PropertyPageServer(ledarray::ModuleLocks()) {}

protected:
    ControlPropertyPage* CreatePage(wxWindow* parent) override { return new LedArrayPropertyPage(parent); }
};

PropertyPageFactory<LedArrayPageServer> g_pageFactory(ledarray::ModuleLocks());

}  // namespace

namespace ledarray {

HRESULT GetPageClassObject(REFIID riid, void** ppv) {
    return g_pageFactory.QueryInterface(riid, ppv);
}

}  // namespace ledarray
