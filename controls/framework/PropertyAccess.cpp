/*
 * Registers typed properties in a dispatch map and reads and writes properties of an object by
 * name. On the control's side each Add function hands AddTyped a pair of conversions, and AddTyped
 * builds one handler that serves both get and put. On the caller's side the typed functions go
 * through GetProperty and PutProperty, converting after the read and wrapping before the write.
 */
#include "controls/framework/PropertyAccess.h"

#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"

namespace vb {
namespace {

// make wraps a T for the result and coerce turns an incoming VARIANT into a T. The handler stores
// copies of all four callables, so whatever get and put refer to must live as long as the entry in
// the map.
template <typename T, typename Make, typename Coerce>
void AddTyped(plat::DispatchMap& map, const std::wstring& name, DISPID id, std::function<T()> get,
              std::function<void(T)> put, Make make, Coerce coerce) {
    map.Add(name, id, [get, put, make, coerce](WORD flags, std::vector<VARIANT*>& args, VARIANT* result) -> HRESULT {
        // Conversions and callbacks run inside the boundary because they may raise a ComError,
        // while the handler answers with an HRESULT.
        return plat::ComBoundary([&]() -> HRESULT {
            // Both kinds of put take this path; a call with any other flags that arrives here is
            // treated as a read.
            if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
                if (!put) return DISP_E_MEMBERNOTFOUND;
                // The new value is the last entry of args; entries before it are ignored.
                if (args.empty() || !args.back()) return DISP_E_BADPARAMCOUNT;
                // Coercion comes first, so a value that does not convert never reaches put and the
                // property keeps its old one.
                put(coerce(*args.back()));
                return S_OK;
            }
            // Detach hands the VARIANT over to the caller, a string included. Without a place for
            // the result, get is not called at all.
            if (result) *result = make(get()).Detach();
            return S_OK;
        });
    });
}

}  // namespace

void AddIntegerProperty(plat::DispatchMap& map, const std::wstring& name, DISPID id, std::function<std::int16_t()> get,
                        std::function<void(std::int16_t)> put) {
    AddTyped<std::int16_t>(
        map, name, id, std::move(get), std::move(put), [](std::int16_t v) { return plat::ComVariant::Short(v); },
        [](const VARIANT& v) { return IntegerOf(v); });
}

void AddLongProperty(plat::DispatchMap& map, const std::wstring& name, DISPID id, std::function<std::int32_t()> get,
                     std::function<void(std::int32_t)> put) {
    AddTyped<std::int32_t>(
        map, name, id, std::move(get), std::move(put), [](std::int32_t v) { return plat::ComVariant::Long(v); },
        [](const VARIANT& v) { return LongOf(v); });
}

void AddBooleanProperty(plat::DispatchMap& map, const std::wstring& name, DISPID id, std::function<bool()> get,
                        std::function<void(bool)> put) {
    AddTyped<bool>(
        map, name, id, std::move(get), std::move(put), [](bool v) { return plat::ComVariant::Bool(v); },
        [](const VARIANT& v) { return BooleanOf(v); });
}

void AddStringProperty(plat::DispatchMap& map, const std::wstring& name, DISPID id, std::function<std::wstring()> get,
                       std::function<void(const std::wstring&)> put) {
    std::function<void(std::wstring)> byValue;
    // Wrapped only when there is a put: a function holding this lambda is never empty, so a
    // read-only property would pass the test in AddTyped and fail when the empty put is called.
    if (put) byValue = [put](std::wstring v) { put(v); };
    AddTyped<std::wstring>(
        map, name, id, std::move(get), std::move(byValue),
        [](const std::wstring& v) { return plat::ComVariant::String(v); },
        [](const VARIANT& v) { return StringOf(v); });
}

plat::ComVariant GetProperty(IDispatch* object, const std::wstring& name) {
    return plat::DispatchGet(object, name);
}

std::int16_t GetIntegerProperty(IDispatch* object, const std::wstring& name) {
    // The type the object answers with need not be Integer: a Long 7 comes back as 7, and a value
    // that does not fit fails here, after the read.
    return IntegerOf(GetProperty(object, name));
}
std::int32_t GetLongProperty(IDispatch* object, const std::wstring& name) {
    return LongOf(GetProperty(object, name));
}
bool GetBooleanProperty(IDispatch* object, const std::wstring& name) {
    return BooleanOf(GetProperty(object, name));
}
std::wstring GetStringProperty(IDispatch* object, const std::wstring& name) {
    return StringOf(GetProperty(object, name));
}

void PutProperty(IDispatch* object, const std::wstring& name, const VARIANT& value) {
    plat::DispatchPut(object, name, value);
}
void PutIntegerProperty(IDispatch* object, const std::wstring& name, std::int16_t value) {
    PutProperty(object, name, plat::ComVariant::Short(value));
}
void PutLongProperty(IDispatch* object, const std::wstring& name, std::int32_t value) {
    PutProperty(object, name, plat::ComVariant::Long(value));
}
void PutBooleanProperty(IDispatch* object, const std::wstring& name, bool value) {
    PutProperty(object, name, plat::ComVariant::Bool(value));
}
void PutStringProperty(IDispatch* object, const std::wstring& name, const std::wstring& value) {
    // The temporary lives until the call returns, so the reference PutProperty gets holds
    // throughout.
    PutProperty(object, name, plat::ComVariant::String(value));
}

}  // namespace vb
