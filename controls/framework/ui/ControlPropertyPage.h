#pragma once
// The page kit a control plug-in builds its property pages with. A page is a wx panel that
// reads the selected control's properties when it is given the control (its widgets bound to
// rows of the control's property table, then its own read hook), marks itself changed when
// a widget of its own changes value once it has its control (pagewidgets::EVT_VALUE_CHANGED),
// except while it reads, and writes the properties back when it is applied (the bound
// widgets, then its own apply hook). PropertyPageServer is the page's object of the platform's property-page
// interface: the plug-in's class factory makes one per page class id, and the frame drives
// it (site, objects, window, apply) without knowing the page's class. The page's texts are
// fitted to their room (pagekit::TextFit) each time it has read its control and after each
// change of a widget's value.
#include <wx/panel.h>

#include <functional>
#include <string>

#include "controls/framework/ui/FrameworkUiApi.h"
#include "controls/framework/ui/PageBinding.h"
#include "controls/framework/ui/PageKit.h"
#include "platform/com/ComHolders.h"
#include "platform/com/ComServer.h"
#include "platform/com/PropertyPage.h"

class QV_FRAMEWORK_UI_API ControlPropertyPage : public wxPanel {
public:
    ControlPropertyPage(wxWindow* parent, const wxSize& size);

    virtual std::wstring Caption() const = 0;
    // The control (null lets it go); the page then reads it.
    void SetObject(IDispatch* control);
    // Writes the page's values to the control by name; a refused value raises its
    // ComError and the rest of the page is not written.
    void Apply();
    bool IsChanged() const { return m_changed; }
    // Called when the page becomes changed.
    std::function<void()> OnChanged;

protected:
    // Hooks: what the page reads after its bound widgets, and writes after them.
    virtual void SelectionChanged() {}
    virtual void ApplyChanges() {}
    void SetChanged(bool changed = true);
    // Called by the apply hook: the page stays changed after this Apply, which then fails
    // (the frame stays open, so the values can be corrected and applied again).
    void KeepChanged() { m_keepChanged = true; }
    IDispatch* Object() const { return m_object.Get(); }
    // The widget shows the row of the property name and writes it back on Apply.
    template <typename Widget>
    void Bind(Widget* widget, std::wstring name) {
        m_binding.Bind(widget, std::move(name));
    }
    // True while the page reads the control (its bound widgets and its read hook).
    bool Reading() const { return m_reading; }
    // An edit of the user (not the page's own reading) marks the page changed; the page's
    // widgets' changes do so by themselves, so only a change no widget shows needs it.
    void Edited() {
        if (!m_reading) SetChanged();
    }
    // Called while reading: the page's reading itself changed what it holds (a value worked
    // out anew), so it ends the reading changed.
    void ChangedByReading() { m_changedByReading = true; }
    // The texts fitted again after the page moved or recaptioned its windows itself.
    void FitTexts() { m_fit.Fit(this); }

private:
    plat::ComPtr<IDispatch> m_object;
    pagekit::Binding m_binding;
    pagekit::TextFit m_fit;
    bool m_changed = false;
    bool m_reading = false;
    bool m_keepChanged = false;
    bool m_changedByReading = false;
};

class QV_FRAMEWORK_UI_API PropertyPageServer : public IPropertyPage {
public:
    PropertyPageServer(const PropertyPageServer&) = delete;
    PropertyPageServer& operator=(const PropertyPageServer&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT SetPageSite(IPropertyPageSite* site) override;
    // parent is the frame's wxWindow*; the page's window becomes its child.
    HRESULT Activate(HWND parent, const RECT* rect, BOOL modal) override;
    HRESULT Deactivate() override;
    // The caption and size of the page's window: E_UNEXPECTED before Activate.
    HRESULT GetPageInfo(PROPPAGEINFO* info) override;
    // The page edits the first object (through its IDispatch); one without it is refused and
    // the page keeps what it had.
    HRESULT SetObjects(ULONG count, IUnknown** objects) override;
    HRESULT Show(UINT command) override;
    HRESULT Move(const RECT* rect) override;
    HRESULT IsPageDirty() override;
    // A value the control refuses is shown in a control message box and fails the apply.
    HRESULT Apply() override;

    // The page's window while active (for the frame's tests).
    ControlPropertyPage* Window() const { return m_window; }

protected:
    // locks: the plug-in's module count, held while the page object lives.
    explicit PropertyPageServer(plat::ModuleLockCount& locks);
    virtual ~PropertyPageServer();
    // The page's window, a child of parent.
    virtual ControlPropertyPage* CreatePage(wxWindow* parent) = 0;

private:
    void GiveObject();

    plat::ModuleLockCount& m_locks;
    ULONG m_refs = 1;
    plat::ComPtr<IPropertyPageSite> m_site;
    plat::ComPtr<IDispatch> m_object;
    ControlPropertyPage* m_window = nullptr;
};

// The class factory entry of a page class T (a PropertyPageServer with a default
// constructor): what a plug-in's DllGetClassObject answers for the page's class id.
template <typename T>
using PropertyPageFactory = plat::ClassFactory<T>;
