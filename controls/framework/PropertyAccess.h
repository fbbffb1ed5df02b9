#pragma once
// Properties by name, as the controls' pages and the host reach them through IDispatch:
// the control's side registers typed properties whose put coerces what arrives with the
// run-time conversions (an Integer from 40000 or from "abc" fails with overflow or type
// mismatch); the caller's side reads and writes them, raising the COM error on failure.
#include <functional>
#include <string>

#include "controls/framework/FrameworkApi.h"
#include "platform/com/ComHolders.h"
#include "platform/com/Dispatch.h"

namespace vb {

// The control's side. get answers the value; put gets the coerced value (it may refuse it
// by raising a ComError). A property without put is read-only (a put gives
// DISP_E_MEMBERNOTFOUND).
QV_FRAMEWORK_API void AddIntegerProperty(plat::DispatchMap& map, const std::wstring& name, DISPID id,
                                         std::function<std::int16_t()> get, std::function<void(std::int16_t)> put = {});
QV_FRAMEWORK_API void AddLongProperty(plat::DispatchMap& map, const std::wstring& name, DISPID id,
                                      std::function<std::int32_t()> get, std::function<void(std::int32_t)> put = {});
QV_FRAMEWORK_API void AddBooleanProperty(plat::DispatchMap& map, const std::wstring& name, DISPID id,
                                         std::function<bool()> get, std::function<void(bool)> put = {});
QV_FRAMEWORK_API void AddStringProperty(plat::DispatchMap& map, const std::wstring& name, DISPID id,
                                        std::function<std::wstring()> get,
                                        std::function<void(const std::wstring&)> put = {});

// The caller's side.
QV_FRAMEWORK_API plat::ComVariant GetProperty(IDispatch* object, const std::wstring& name);
QV_FRAMEWORK_API std::int16_t GetIntegerProperty(IDispatch* object, const std::wstring& name);
QV_FRAMEWORK_API std::int32_t GetLongProperty(IDispatch* object, const std::wstring& name);
QV_FRAMEWORK_API bool GetBooleanProperty(IDispatch* object, const std::wstring& name);
QV_FRAMEWORK_API std::wstring GetStringProperty(IDispatch* object, const std::wstring& name);
QV_FRAMEWORK_API void PutProperty(IDispatch* object, const std::wstring& name, const VARIANT& value);
QV_FRAMEWORK_API void PutIntegerProperty(IDispatch* object, const std::wstring& name, std::int16_t value);
QV_FRAMEWORK_API void PutLongProperty(IDispatch* object, const std::wstring& name, std::int32_t value);
QV_FRAMEWORK_API void PutBooleanProperty(IDispatch* object, const std::wstring& name, bool value);
QV_FRAMEWORK_API void PutStringProperty(IDispatch* object, const std::wstring& name, const std::wstring& value);

}  // namespace vb
