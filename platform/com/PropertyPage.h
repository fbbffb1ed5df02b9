#pragma once
// Property pages: an object names the class ids of its pages (ISpecifyPropertyPages); a
// property frame creates each page by class id, gives it a site, the objects it edits and a
// parent window, and asks it to apply. A page tells its site when it becomes dirty. The
// parent window handle is the frame's window object of the GUI library (a wxWindow*): both
// sides of the call are built against the same one.
#include <string>
#include <vector>

#include "platform/com/Com.h"

using HWND = void*;

// An array of GUIDs whose elements come from CoTaskMemAlloc; the caller frees them.
struct CAUUID {
    ULONG cElems = 0;
    GUID* pElems = nullptr;
};

// What a page tells its frame about itself; the strings come from CoTaskMemAlloc and
// belong to the caller.
struct PROPPAGEINFO {
    ULONG cb = sizeof(PROPPAGEINFO);
    LPOLESTR pszTitle = nullptr;
    SIZE size;
    LPOLESTR pszDocString = nullptr;
    LPOLESTR pszHelpFile = nullptr;
    DWORD dwHelpContext = 0;
};

// Flags of IPropertyPageSite::OnStatusChange.
inline constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
inline constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;
inline constexpr DWORD PROPPAGESTATUS_CLEAN = 0x4;

// Commands of IPropertyPage::Show.
inline constexpr UINT SW_HIDE = 0;
inline constexpr UINT SW_SHOW = 5;

class ISpecifyPropertyPages : public IUnknown {
public:
    static constexpr IID kIid{0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT GetPages(CAUUID* pages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

class IPropertyPageSite : public IUnknown {
public:
    static constexpr IID kIid{0xB196B28C, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    virtual HRESULT OnStatusChange(DWORD flags) = 0;
    virtual HRESULT GetLocaleID(LCID* locale) = 0;
    virtual HRESULT GetPageContainer(IUnknown** container) = 0;

protected:
    ~IPropertyPageSite() = default;
};

class IPropertyPage : public IUnknown {
public:
    static constexpr IID kIid{0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    // The frame's site (null lets it go); the page keeps a reference.
    virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
    // Creates the page's window as a child of parent at rect.
    virtual HRESULT Activate(HWND parent, const RECT* rect, BOOL modal) = 0;
    // Destroys the page's window.
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
    // The objects the page edits (count 0 lets them go); the page keeps references.
    virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
    virtual HRESULT Show(UINT command) = 0;
    virtual HRESULT Move(const RECT* rect) = 0;
    // S_OK when the page holds changes not yet applied, S_FALSE otherwise.
    virtual HRESULT IsPageDirty() = 0;
    // Writes the page's changes to its objects; a failure leaves the page dirty.
    virtual HRESULT Apply() = 0;

protected:
    ~IPropertyPage() = default;
};

QV_PLATFORM_API void* CoTaskMemAlloc(size_t bytes);
QV_PLATFORM_API void CoTaskMemFree(void* block);

namespace plat {

// A copy of text in task memory, for a PROPPAGEINFO string; null when memory is short.
QV_PLATFORM_API LPOLESTR TaskMemString(const std::wstring& text);

// The class ids of the pages an object names; none when it names none or has no such interface.
QV_PLATFORM_API std::vector<CLSID> GetPropertyPageIds(IUnknown* object);

}  // namespace plat
