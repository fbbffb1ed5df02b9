#pragma once
// The pages of a control plug-in's module definition: ui/<Name>Pages.cpp names their window
// classes in the module's order with QV_CONTROL_PAGES, and the entry points serve each page's
// class object, held by the plug-in's count of live objects.
#include "controls/framework/ControlModule.h"
#include "controls/framework/ui/ControlPropertyPage.h"

// The page object of the page class Page (a ControlPropertyPage made from its parent), held
// by the plug-in's count of live objects.
template <class Page>
class PageServerOf final : public PropertyPageServer {
public:
    PageServerOf() : PropertyPageServer(framework::ModuleLocks()) {}

protected:
    ControlPropertyPage* CreatePage(wxWindow* parent) override { return new Page(parent); }
};

// The class object of the page class Page.
template <class Page>
HRESULT ServePage(REFIID riid, void** ppv) {
    static PropertyPageFactory<PageServerOf<Page>> factory(framework::ModuleLocks());
    return factory.QueryInterface(riid, ppv);
}

template <class... Pages>
HRESULT ServePageAt(size_t index, REFIID riid, void** ppv) {
    HRESULT hr = CLASS_E_CLASSNOTAVAILABLE;
    size_t at = 0;
    ((hr = at++ == index ? ServePage<Pages>(riid, ppv) : hr), ...);
    return hr;
}

// QV_CONTROL_PAGES(PageClass...): in a plug-in's ui/<Name>Pages.cpp, the window classes of the
// module definition's pages, in its order.
#define QV_CONTROL_PAGES(...)                                                  \
    HRESULT framework::PageClassObject(size_t page, REFIID riid, void** ppv) { \
        return ServePageAt<__VA_ARGS__>(page, riid, ppv);                      \
    }
