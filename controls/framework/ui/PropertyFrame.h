#pragma once
// Property pages and the property frame. A page is a wx panel that reads the selected
// control's properties by name when the frame selects the control, marks itself changed
// when the user edits it, and writes the properties back by name when the frame applies
// it. The frame shows the pages a windowless control names (IQuorvaneViewV5) in a
// notebook with OK, Cancel and Apply; OK and Apply apply the changed pages.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "platform/com/ComHolders.h"

class ControlPropertyPage : public wxPanel {
public:
    ControlPropertyPage(wxWindow* parent, const wxSize& size);

    virtual std::wstring Caption() const = 0;
    // The frame hands over the control (null lets it go); the page then reads it.
    void SetObject(IDispatch* control);
    // Writes the page's values to the control by name; a refused value raises its
    // ComError and the rest of the page is not written.
    void Apply();
    bool IsChanged() const { return m_changed; }
    // Called when the page becomes changed (the frame enables Apply).
    std::function<void()> OnChanged;

protected:
    virtual void SelectionChanged() = 0;
    virtual void ApplyChanges() = 0;
    void SetChanged(bool changed = true);
    IDispatch* Object() const { return m_object.Get(); }

private:
    plat::ComPtr<IDispatch> m_object;
    bool m_changed = false;
};

// The page of a page class id, as a child of parent, or null for a class without one.
ControlPropertyPage* CreatePropertyPage(const CLSID& page, wxWindow* parent);

class PropertyFrame : public wxDialog {
public:
    // control: the control whose pages are shown (its IQuorvaneViewV5 names them).
    PropertyFrame(wxWindow* parent, const wxString& caption, IUnknown* control);
    ~PropertyFrame() override;

    size_t PageCount() const { return m_pages.size(); }
    ControlPropertyPage* Page(size_t i) const { return m_pages.at(i); }
    // Applies every changed page; a refused value shows its message and keeps the frame
    // open (false).
    bool ApplyPages();

private:
    void OnOk(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void UpdateApply();

    wxNotebook* m_notebook = nullptr;
    wxButton* m_apply = nullptr;
    std::vector<ControlPropertyPage*> m_pages;
};

// Shows the frame modally; wxID_OK or wxID_CANCEL.
int ShowPropertyFrame(wxWindow* parent, const wxString& caption, IUnknown* control);
