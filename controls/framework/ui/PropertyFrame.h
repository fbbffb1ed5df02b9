#pragma once
// The property frame: the pages a control names (ISpecifyPropertyPages), each created by its
// class id through the class's own server (the control's plug-in) and driven through the
// platform's property-page interface, in a notebook with OK, Cancel and Apply. OK and Apply
// apply the dirty pages. The frame knows no page class.
#include <wx/dialog.h>
#include <wx/notebook.h>

#include <string>
#include <vector>

#include "controls/framework/ui/FrameworkUiApi.h"
#include "platform/com/ComHolders.h"
#include "platform/com/PropertyPage.h"

class wxButton;

class QV_FRAMEWORK_UI_API PropertyFrame : public wxDialog {
public:
    // control: the one object whose pages are shown.
    PropertyFrame(wxWindow* parent, const wxString& caption, IUnknown* control);
    ~PropertyFrame() override;

    size_t PageCount() const { return m_pages.size(); }
    // The page's object and the window it was activated in (the page's window is its child).
    IPropertyPage* Page(size_t i) const { return m_pages.at(i).page.Get(); }
    wxWindow* PageHolder(size_t i) const { return m_pages.at(i).holder; }
    // Applies every dirty page; a page that refuses keeps the frame open (false).
    bool ApplyPages();
    // Called by the pages' site.
    void UpdateApply();

private:
    struct Entry {
        plat::ComPtr<IPropertyPage> page;
        wxWindow* holder = nullptr;
    };
    void AddPage(const CLSID& id, IUnknown* control);
    void OnOk(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);

    wxNotebook* m_notebook = nullptr;
    wxButton* m_apply = nullptr;
    plat::ComPtr<IPropertyPageSite> m_site;
    std::vector<Entry> m_pages;
};

// Shows the frame modally, centred on parent; wxID_OK or wxID_CANCEL.
QV_FRAMEWORK_UI_API int ShowPropertyFrame(wxWindow* parent, const wxString& caption, IUnknown* control);
