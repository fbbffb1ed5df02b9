#include "platform/com/Dispatch.h"

#include <algorithm>

#include "platform/com/ComError.h"
#include "platform/text/Text.h"

namespace plat {

void DispatchMap::Add(const std::wstring& name, DISPID id, Handler handler) {
    m_members.push_back({name, id, std::move(handler)});
}

HRESULT DispatchMap::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Only the member's name is looked up; named arguments are not offered.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    std::wstring name;
    for (size_t i = 0; names[0] && names[0][i] && i < 1024; ++i) name += static_cast<wchar_t>(names[0][i]);
    for (const Member& m : m_members) {
        if (EqualsNoCase(m.name, name)) {
            ids[0] = m.id;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchMap::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) const {
    auto member = std::find_if(m_members.begin(), m_members.end(), [id](const Member& m) { return m.id == id; });
    if (member == m_members.end()) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none;
    if (!params) params = &none;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    // A property put names its value DISPID_PROPERTYPUT; no other named arguments.
    if (params->cNamedArgs > 1 ||
        (params->cNamedArgs == 1 && (!(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ||
                                     !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
        return DISP_E_NONAMEDARGS;
    std::vector<VARIANT*> args;
    for (UINT i = params->cArgs; i > 0; --i) args.push_back(&params->rgvarg[i - 1]);
    if (result) VariantInit(result);
    return member->handler(flags, args, result);
}

HRESULT DispatchArgText(const std::vector<VARIANT*>& args, size_t i, std::wstring& out) {
    if (i >= args.size()) return DISP_E_BADPARAMCOUNT;
    ComVariant v;
    HRESULT hr = VariantChangeType(&v, args[i], 0, VT_BSTR);
    if (SUCCEEDED(hr)) out = FromBstr(v.bstrVal);
    return hr;
}

HRESULT DispatchArgLong(const std::vector<VARIANT*>& args, size_t i, LONG& out) {
    if (i >= args.size()) return DISP_E_BADPARAMCOUNT;
    ComVariant v;
    HRESULT hr = VariantChangeType(&v, args[i], 0, VT_I4);
    if (SUCCEEDED(hr)) out = v.lVal;
    return hr;
}

HRESULT DispatchSetTextArg(std::vector<VARIANT*>& args, size_t i, const std::wstring& text) {
    if (i >= args.size()) return DISP_E_BADPARAMCOUNT;
    VARIANT* a = args[i];
    BSTR fresh = ToBstr(text);
    if (!fresh) return E_OUTOFMEMORY;
    if (a->vt == (VT_BYREF | VT_BSTR) && a->pbstrVal) {
        SysFreeString(*a->pbstrVal);
        *a->pbstrVal = fresh;
    } else if (a->vt == (VT_BYREF | VT_VARIANT) && a->pvarVal) {
        VariantClear(a->pvarVal);
        a->pvarVal->vt = VT_BSTR;
        a->pvarVal->bstrVal = fresh;
    } else {
        SysFreeString(fresh);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

namespace {

ComVariant Invoke(IDispatch* object, const std::wstring& name, WORD flags, std::vector<VARIANT*>& args,
                  const VARIANT* putValue) {
    const DISPID id = DispatchIdOf(object, name);
    // The arguments go in reverse order; they are shallow copies, so by-reference ones
    // still reach the caller's values and nothing here owns what they point to.
    std::vector<VARIANT> reversed;
    if (putValue) reversed.push_back(*putValue);
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(**it);
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params;
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    if (putValue) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    ComVariant result;
    UINT argError = 0;
    const HRESULT hr =
        object->Invoke(id, GUID_NULL, 0, flags, &params, putValue ? nullptr : result.Out(), nullptr, &argError);
    ComCheck(hr, IID_IDispatch);
    return result;
}

}  // namespace

DISPID DispatchIdOf(IDispatch* object, const std::wstring& name) {
    if (!object) ComIssueError(E_POINTER, IID_IDispatch);
    ComBstr text(name);
    LPOLESTR names[1] = {text.Get()};
    DISPID id = DISPID_UNKNOWN;
    ComCheck(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), IID_IDispatch);
    return id;
}

ComVariant DispatchCall(IDispatch* object, const std::wstring& name, std::vector<VARIANT*> args) {
    return Invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr);
}

ComVariant DispatchGet(IDispatch* object, const std::wstring& name, std::vector<VARIANT*> args) {
    return Invoke(object, name, DISPATCH_PROPERTYGET, args, nullptr);
}

void DispatchPut(IDispatch* object, const std::wstring& name, const VARIANT& value, std::vector<VARIANT*> args) {
    Invoke(object, name, DISPATCH_PROPERTYPUT, args, &value);
}

}  // namespace plat
