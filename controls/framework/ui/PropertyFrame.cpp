#include "controls/framework/ui/PropertyFrame.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/adc/AdcTexts.h"
#include "controls/framework/ui/AdcPropertyPage.h"
#include "platform/com/ComError.h"
#include "support/MessageBox.h"

ControlPropertyPage::ControlPropertyPage(wxWindow* parent, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size) {}

void ControlPropertyPage::SetObject(IDispatch* control) {
    m_object = plat::ComPtr<IDispatch>(control);
    if (!control) return;
    SelectionChanged();
    m_changed = false;
}

void ControlPropertyPage::Apply() {
    if (!m_object) return;
    ApplyChanges();
    m_changed = false;
}

void ControlPropertyPage::SetChanged(bool changed) {
    const bool before = m_changed;
    m_changed = changed;
    if (changed && !before && OnChanged) OnChanged();
}

ControlPropertyPage* CreatePropertyPage(const CLSID& page, wxWindow* parent) {
    if (page == adc::kClsidPpgADC) return new AdcPropertyPage(parent);
    return nullptr;
}

PropertyFrame::PropertyFrame(wxWindow* parent, const wxString& caption, IUnknown* control)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_notebook = new wxNotebook(this, wxID_ANY);
    sizer->Add(m_notebook, 1, wxEXPAND | wxALL, 6);

    plat::ComPtr<IDispatch> dispatch;
    plat::ComPtr<IQuorvaneViewV5> view;
    if (control) {
        dispatch.QueryFrom(control);
        view.QueryFrom(control);
    }
    std::vector<std::wstring> ids;
    if (view) {
        plat::ComVariant pages;
        if (SUCCEEDED(view->get_PropertyPages(pages.Out())) && pages.IsArrayOf(VT_BSTR))
            plat::ReadStringArray(pages.parray, ids);
    }
    for (const std::wstring& text : ids) {
        CLSID id;
        if (!plat::GuidFromText(text, &id)) continue;
        ControlPropertyPage* page = CreatePropertyPage(id, m_notebook);
        if (!page) continue;
        m_notebook->AddPage(page, page->Caption());
        page->OnChanged = [this] { UpdateApply(); };
        m_pages.push_back(page);
        if (dispatch) page->SetObject(dispatch.Get());
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, L"OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, L"Cancel");
    m_apply = new wxButton(this, wxID_APPLY, L"Apply");
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(cancel, 0, wxALL, 4);
    buttons->Add(m_apply, 0, wxALL, 4);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(sizer);
    ok->Bind(wxEVT_BUTTON, &PropertyFrame::OnOk, this);
    m_apply->Bind(wxEVT_BUTTON, &PropertyFrame::OnApply, this);
    UpdateApply();
}

PropertyFrame::~PropertyFrame() {
    for (ControlPropertyPage* page : m_pages) {
        page->OnChanged = nullptr;
        page->SetObject(nullptr);
    }
}

bool PropertyFrame::ApplyPages() {
    for (ControlPropertyPage* page : m_pages) {
        if (!page->IsChanged()) continue;
        try {
            page->Apply();
        } catch (const plat::ComError& e) {
            ControlMessageBox(e.ErrorMessage(), MB_ICONEXCLAMATION);
            UpdateApply();
            return false;
        }
    }
    UpdateApply();
    return true;
}

void PropertyFrame::OnOk(wxCommandEvent&) {
    if (!ApplyPages()) return;
    if (IsModal()) EndModal(wxID_OK);
    else Hide();
}

void PropertyFrame::OnApply(wxCommandEvent&) { ApplyPages(); }

void PropertyFrame::UpdateApply() {
    bool changed = false;
    for (ControlPropertyPage* page : m_pages) changed = changed || page->IsChanged();
    if (m_apply) m_apply->Enable(changed);
}

int ShowPropertyFrame(wxWindow* parent, const wxString& caption, IUnknown* control) {
    PropertyFrame frame(parent, caption, control);
    return frame.ShowModal();
}
