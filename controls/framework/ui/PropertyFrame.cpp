/*
 * Builds a modal dialog with one notebook tab for each property page that could be created for a
 * control, and drives the pages through their COM interface. The constructor makes the site first,
 * since AddPage hands it to the pages, and the buttons last. A page reports a change to the site,
 * which has the frame ask the pages again whether they are dirty and set Apply to match. OK and
 * Apply share ApplyPages; the destructor cuts the site off from the frame before it takes the
 * pages down.
 */
#include "controls/framework/ui/PropertyFrame.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "platform/com/ComServer.h"
#include "platform/text/Text.h"

namespace {

// The frame's site for its pages: a dirty page enables Apply.
class FrameSite final : public plat::SingleInterfaceObject<IPropertyPageSite> {
public:
    explicit FrameSite(PropertyFrame* frame) : m_frame(frame) {}
    // After this a status call does nothing, so a page that still holds the site can't reach a
    // destroyed frame.
    void Detach() { m_frame = nullptr; }

    HRESULT OnStatusChange(DWORD) override {
        // The status flags are ignored: UpdateApply works out the state from the pages themselves.
        if (m_frame) m_frame->UpdateApply();
        return S_OK;
    }
    HRESULT GetLocaleID(LCID* locale) override {
        if (!locale) return E_POINTER;
        *locale = 0x0409;
        return S_OK;
    }
    HRESULT GetPageContainer(IUnknown** container) override {
        // The out pointer is cleared before the refusal, so that the caller is not left with an
        // unset one.
        if (container) *container = nullptr;
        return E_NOTIMPL;
    }

private:
    ~FrameSite() = default;
    PropertyFrame* m_frame;
};

}  // namespace

PropertyFrame::PropertyFrame(wxWindow* parent, const wxString& caption, IUnknown* control)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    m_site = plat::ComPtr<IPropertyPageSite>::Attach(new FrameSite(this));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_notebook = new wxNotebook(this, wxID_ANY);
    sizer->Add(m_notebook, 1, wxEXPAND | wxALL, 6);
    for (const CLSID& id : plat::GetPropertyPageIds(control)) AddPage(id, control);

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

// A page that fails at any step is left out without a message, and the remaining ids still get
// their tabs.
void PropertyFrame::AddPage(const CLSID& id, IUnknown* control) {
    plat::ComPtr<IPropertyPage> page;
    if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IPropertyPage::kIid, page.OutVoid()))) return;
    page->SetPageSite(m_site.Get());
    IUnknown* objects[] = {control};
    if (FAILED(page->SetObjects(1, objects))) {
        page->SetPageSite(nullptr);
        return;
    }
    auto* holder = new wxPanel(m_notebook);
    const RECT at{0, 0, 0, 0};
    PROPPAGEINFO info;
    if (FAILED(page->Activate(holder, &at, TRUE)) || FAILED(page->GetPageInfo(&info))) {
        // Undoes the steps above in reverse order; the holder is not in the notebook yet, so it is
        // destroyed here.
        page->Deactivate();
        page->SetObjects(0, nullptr);
        page->SetPageSite(nullptr);
        holder->Destroy();
        return;
    }
    const std::wstring title = info.pszTitle ? plat::FromUtf16(info.pszTitle) : std::wstring();
    // The caller owns the strings from GetPageInfo. The title is copied first, and CoTaskMemFree
    // accepts null.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    // The page was activated with an empty rectangle, so the size it reports reaches the layout
    // through the holder.
    holder->SetMinSize(wxSize(info.size.cx, info.size.cy));
    page->Show(SW_SHOW);
    m_notebook->AddPage(holder, title);
    m_pages.push_back(Entry{std::move(page), holder});
}

PropertyFrame::~PropertyFrame() {
    static_cast<FrameSite*>(m_site.Get())->Detach();
    for (Entry& entry : m_pages) {
        entry.page->Deactivate();
        entry.page->SetObjects(0, nullptr);
        entry.page->SetPageSite(nullptr);
    }
    m_pages.clear();
}

bool PropertyFrame::ApplyPages() {
    for (Entry& entry : m_pages) {
        if (entry.page->IsPageDirty() != S_OK) continue;
        // Stops at the first refusal: pages before it stay applied, and those after it are not
        // tried. UpdateApply runs on both ways out, so Apply stays enabled while a page is still
        // dirty.
        if (FAILED(entry.page->Apply())) {
            UpdateApply();
            return false;
        }
    }
    UpdateApply();
    return true;
}

void PropertyFrame::OnOk(wxCommandEvent&) {
    if (!ApplyPages()) return;
    // EndModal is valid only while the dialog runs modally; shown otherwise, it is just hidden.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

void PropertyFrame::OnApply(wxCommandEvent&) {
    ApplyPages();
}

void PropertyFrame::UpdateApply() {
    bool dirty = false;
    for (const Entry& entry : m_pages) dirty = dirty || entry.page->IsPageDirty() == S_OK;
    // The button is still null while the constructor adds pages, and a page may report a change
    // during that time. The constructor's closing call then sets the first state.
    if (m_apply) m_apply->Enable(dirty);
}

int ShowPropertyFrame(wxWindow* parent, const wxString& caption, IUnknown* control) {
    PropertyFrame frame(parent, caption, control);
    if (parent) frame.CentreOnParent();
    return frame.ShowModal();
}
