// ppgADC's page object: what the plug-in's class factory makes for the page's class id.
#include "controls/adc/AdcModule.h"
#include "controls/adc/ui/AdcPropertyPage.h"

namespace {

class AdcPageServer final : public PropertyPageServer {
public:
    AdcPageServer() : PropertyPageServer(adc::ModuleLocks()) {}

protected:
    ControlPropertyPage* CreatePage(wxWindow* parent) override { return new AdcPropertyPage(parent); }
};

PropertyPageFactory<AdcPageServer> g_pageFactory(adc::ModuleLocks());

}  // namespace

namespace adc {

HRESULT GetPageClassObject(REFIID riid, void** ppv) {
    return g_pageFactory.QueryInterface(riid, ppv);
}

}  // namespace adc
