#pragma once
// Calls by name through IDispatch: a member table for the callee's side (names compare
// without case, as the platform's do) and helpers for the caller's side that raise the COM
// error with IID_IDispatch.
#include <functional>
#include <string>
#include <vector>

#include "platform/com/ComHolders.h"

namespace plat {

// The callee's side. A member's handler gets the call's flags, its arguments in call order
// (by-reference arguments stay by reference, so the handler may write through them) and the
// result slot (null when the caller wants none).
class QV_PLATFORM_API DispatchMap {
public:
    using Handler = std::function<HRESULT(WORD flags, std::vector<VARIANT*>& args, VARIANT* result)>;

    void Add(const std::wstring& name, DISPID id, Handler handler);

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
    HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) const;

private:
    struct Member {
        std::wstring name;
        DISPID id;
        Handler handler;
    };
    std::vector<Member> m_members;
};

// Argument i of a handler coerced to text or a number (DISP_E_BADPARAMCOUNT when missing).
QV_PLATFORM_API HRESULT DispatchArgText(const std::vector<VARIANT*>& args, size_t i, std::wstring& out);
QV_PLATFORM_API HRESULT DispatchArgLong(const std::vector<VARIANT*>& args, size_t i, LONG& out);
// Writes text back through a by-reference String argument.
QV_PLATFORM_API HRESULT DispatchSetTextArg(std::vector<VARIANT*>& args, size_t i, const std::wstring& text);

// The caller's side. Arguments are given in call order.
QV_PLATFORM_API DISPID DispatchIdOf(IDispatch* object, const std::wstring& name);
QV_PLATFORM_API ComVariant DispatchCall(IDispatch* object, const std::wstring& name, std::vector<VARIANT*> args = {});
QV_PLATFORM_API ComVariant DispatchGet(IDispatch* object, const std::wstring& name, std::vector<VARIANT*> args = {});
QV_PLATFORM_API void DispatchPut(IDispatch* object, const std::wstring& name, const VARIANT& value,
                                 std::vector<VARIANT*> args = {});

}  // namespace plat
