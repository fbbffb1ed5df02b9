/*
 * Carries a control's values into a page window and back, and puts the frame's interface calls in
 * front of it. The server keeps the object it was given and hands it to the page through
 * GiveObject from both Activate and SetObjects, so either may come first. Edits travel the other
 * way: a widget's change marks the page, the page calls OnChanged, and the server reports it to
 * the site. Apply then writes the values and clears the mark only if the page does not ask to stay
 * changed.
 */
#include "controls/framework/ui/ControlPropertyPage.h"

#include "controls/framework/ControlMessages.h"
#include "platform/com/ComError.h"
#include "support/MessageBox.h"

ControlPropertyPage::ControlPropertyPage(wxWindow* parent, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size) {
    // The class's own Bind for widgets hides the event one, hence the qualified call. Fitting is
    // put off until the current event is done, so it measures the texts its handlers leave behind.
    wxEvtHandler::Bind(pagewidgets::EVT_VALUE_CHANGED, [this](wxCommandEvent&) {
        if (m_object) Edited();
        CallAfter([this] { FitTexts(); });
    });
}

void ControlPropertyPage::SetObject(IDispatch* control) {
    m_object = plat::ComPtr<IDispatch>(control);
    if (!control) return;
    // Filling the widgets can raise their change events; while this is set, Edited ignores them. A
    // failed read clears it too, or later edits would go unmarked.
    m_reading = true;
    try {
        m_binding.Load(control);
        SelectionChanged();
    } catch (...) {
        m_reading = false;
        m_changedByReading = false;
        throw;
    }
    m_reading = false;
    // Cleared before the pending flag is tested, so SetChanged sees a step from false to true and
    // calls OnChanged even if the page was already changed before this read.
    m_changed = false;
    FitTexts();
    if (m_changedByReading) {
        m_changedByReading = false;
        SetChanged();
    }
}

void ControlPropertyPage::Apply() {
    if (!m_object) return;
    m_keepChanged = false;
    m_binding.Store(m_object.Get());
    ApplyChanges();
    // Not reached when Store or the hook throws, so the page stays changed and can be applied
    // again.
    m_changed = m_keepChanged;
}

void ControlPropertyPage::SetChanged(bool changed) {
    const bool before = m_changed;
    m_changed = changed;
    if (changed && !before && OnChanged) OnChanged();
}

PropertyPageServer::PropertyPageServer(plat::ModuleLockCount& locks) : m_locks(locks) {
    m_locks.Lock();
}

PropertyPageServer::~PropertyPageServer() {
    Deactivate();
}

HRESULT PropertyPageServer::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IPropertyPage::kIid) return E_NOINTERFACE;
    *ppv = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
}

ULONG PropertyPageServer::AddRef() {
    return ++m_refs;
}

ULONG PropertyPageServer::Release() {
    const ULONG left = --m_refs;
    if (left == 0) {
        // The delete ends m_locks, so the reference is copied first; unlocking last keeps the
        // module counted until the destructor has finished.
        plat::ModuleLockCount& locks = m_locks;
        delete this;
        locks.Unlock();
    }
    return left;
}

HRESULT PropertyPageServer::SetPageSite(IPropertyPageSite* site) {
    m_site = plat::ComPtr<IPropertyPageSite>(site);
    return S_OK;
}

HRESULT PropertyPageServer::Activate(HWND parent, const RECT* rect, BOOL) {
    if (!parent) return E_POINTER;
    if (m_window) return E_UNEXPECTED;
    try {
        m_window = CreatePage(static_cast<wxWindow*>(parent));
    } catch (const plat::ComError& e) {
        return e.Error();
    }
    if (!m_window) return E_OUTOFMEMORY;
    if (rect) Move(rect);
    // Set after the page is built but before it reads, so a change made by the reading itself
    // still reaches the site.
    m_window->OnChanged = [this] {
        if (m_site) m_site->OnStatusChange(PROPPAGESTATUS_DIRTY);
    };
    GiveObject();
    return S_OK;
}

HRESULT PropertyPageServer::Deactivate() {
    if (!m_window) return S_OK;
    ControlPropertyPage* window = m_window;
    m_window = nullptr;
    // The callback captures this server, so it is removed before the window goes.
    window->OnChanged = nullptr;
    window->SetObject(nullptr);
    window->Destroy();
    return S_OK;
}

HRESULT PropertyPageServer::GetPageInfo(PROPPAGEINFO* info) {
    if (!info) return E_POINTER;
    if (!m_window) return E_UNEXPECTED;
    *info = PROPPAGEINFO{};
    info->pszTitle = plat::TaskMemString(m_window->Caption());
    const wxSize size = m_window->GetSize();
    info->size = SIZE{size.GetWidth(), size.GetHeight()};
    return info->pszTitle ? S_OK : E_OUTOFMEMORY;
}

HRESULT PropertyPageServer::SetObjects(ULONG count, IUnknown** objects) {
    if (count && !objects) return E_POINTER;
    plat::ComPtr<IDispatch> object;
    // Queried into a local, so a refusal leaves m_object as it was. A count of 0 passes with an
    // empty object, which makes the page let its control go.
    if (count && (!objects[0] || FAILED(object.QueryFrom(objects[0])))) return E_NOINTERFACE;
    m_object = object;
    GiveObject();
    return S_OK;
}

HRESULT PropertyPageServer::Show(UINT command) {
    if (!m_window) return E_UNEXPECTED;
    m_window->Show(command != SW_HIDE);
    return S_OK;
}

HRESULT PropertyPageServer::Move(const RECT* rect) {
    if (!rect) return E_POINTER;
    if (!m_window) return E_UNEXPECTED;
    m_window->Move(rect->left, rect->top);
    return S_OK;
}

HRESULT PropertyPageServer::IsPageDirty() {
    return m_window && m_window->IsChanged() ? S_OK : S_FALSE;
}

HRESULT PropertyPageServer::Apply() {
    if (!m_window || !m_window->IsChanged()) return S_OK;
    try {
        m_window->Apply();
    } catch (const plat::ComError& e) {
        ControlMessageBox(e.ErrorMessage(), MB_ICONEXCLAMATION);
        return FAILED(e.Error()) ? e.Error() : E_FAIL;
    }
    if (m_window->IsChanged()) return E_FAIL;
    if (m_site) m_site->OnStatusChange(PROPPAGESTATUS_CLEAN);
    return S_OK;
}

void PropertyPageServer::GiveObject() {
    if (m_window) m_window->SetObject(m_object.Get());
}
