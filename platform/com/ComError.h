#pragma once
// The COM error exception of our side of an interface: a failed HRESULT with the identifier
// of the interface whose call failed. Raised only on the caller's side; it never crosses an
// interface.
#include <exception>
#include <new>
#include <string>

#include "platform/com/Com.h"

namespace plat {

class QV_PLATFORM_API ComError : public std::exception {
public:
    explicit ComError(HRESULT hr, const IID& iid = GUID_NULL);
    HRESULT Error() const { return m_hr; }
    const IID& Guid() const { return m_iid; }
    // The platform's text for the code ("Class not registered"), or "Unknown error 0x%08X".
    std::wstring ErrorMessage() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    HRESULT m_hr;
    IID m_iid;
    std::string m_what;
};

[[noreturn]] QV_PLATFORM_API void ComIssueError(HRESULT hr, const IID& iid = GUID_NULL);
// Raises the COM error when hr failed.
inline void ComCheck(HRESULT hr, const IID& iid = GUID_NULL) {
    if (FAILED(hr)) ComIssueError(hr, iid);
}
QV_PLATFORM_API std::wstring ComErrorText(HRESULT hr);

// Runs an implementation's body on the callee's side and turns what it throws into the
// result: a ComError gives its code, out of memory E_OUTOFMEMORY, anything else E_FAIL; so
// no exception leaves an interface operation.
template <typename F>
HRESULT ComBoundary(F&& body) noexcept {
    try {
        return body();
    } catch (const ComError& e) {
        return e.Error();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace plat
