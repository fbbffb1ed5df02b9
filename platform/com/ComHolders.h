#pragma once
// Owners of the platform's COM values on our side of an interface: a BSTR, a SAFEARRAY, a
// VARIANT and an interface pointer each free what they hold when they go, so no path
// (exceptions included) leaks. Conversions between them and std::wstring / vectors.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/Com.h"

namespace plat {

// --- Text and GUID forms -----------------------------------------------------------------------

QV_PLATFORM_API std::wstring FromBstr(BSTR text);     // null is ""
QV_PLATFORM_API BSTR ToBstr(std::wstring_view text);  // UTF-16; null only when out of memory
// "{EE2FF9B5-6794-45DA-9E9E-0304AFBC2B2C}" and back (either case, braces required).
QV_PLATFORM_API std::wstring GuidToText(const GUID& guid);
QV_PLATFORM_API bool GuidFromText(std::wstring_view text, GUID* guid);
// The 16-byte binary form with the platform's order: Data1, Data2 and Data3 little-endian.
QV_PLATFORM_API void GuidToBytes(const GUID& guid, BYTE bytes[16]);
QV_PLATFORM_API GUID GuidFromBytes(const BYTE bytes[16]);

// --- BSTR --------------------------------------------------------------------------------------

class QV_PLATFORM_API ComBstr {
public:
    ComBstr() = default;
    explicit ComBstr(std::wstring_view text) : m_bstr(ToBstr(text)) {}
    ComBstr(const ComBstr& other)
        : m_bstr(other.m_bstr ? SysAllocStringLen(other.m_bstr, SysStringLen(other.m_bstr)) : nullptr) {}
    ComBstr(ComBstr&& other) noexcept : m_bstr(std::exchange(other.m_bstr, nullptr)) {}
    ComBstr& operator=(ComBstr other) noexcept {
        std::swap(m_bstr, other.m_bstr);
        return *this;
    }
    ~ComBstr() { SysFreeString(m_bstr); }

    // Takes over a string allocated elsewhere.
    static ComBstr Attach(BSTR text) {
        ComBstr b;
        b.m_bstr = text;
        return b;
    }
    BSTR Detach() { return std::exchange(m_bstr, nullptr); }
    BSTR Get() const { return m_bstr; }
    // For an out-parameter: frees what is held and hands the slot over.
    BSTR* Out() {
        SysFreeString(m_bstr);
        m_bstr = nullptr;
        return &m_bstr;
    }
    // For a by-reference argument the callee may replace: the string stays owned here.
    BSTR* Ref() { return &m_bstr; }
    UINT Length() const { return SysStringLen(m_bstr); }
    std::wstring Str() const { return FromBstr(m_bstr); }

private:
    BSTR m_bstr = nullptr;
};

// --- SAFEARRAY ---------------------------------------------------------------------------------

class QV_PLATFORM_API SafeArrayHolder {
public:
    SafeArrayHolder() = default;
    explicit SafeArrayHolder(SAFEARRAY* array) : m_array(array) {}  // takes ownership
    SafeArrayHolder(const SafeArrayHolder&) = delete;
    SafeArrayHolder& operator=(const SafeArrayHolder&) = delete;
    SafeArrayHolder(SafeArrayHolder&& other) noexcept : m_array(std::exchange(other.m_array, nullptr)) {}
    SafeArrayHolder& operator=(SafeArrayHolder&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }
    ~SafeArrayHolder() { Reset(); }

    void Reset(SAFEARRAY* array = nullptr) {
        if (m_array) SafeArrayDestroy(m_array);
        m_array = array;
    }
    SAFEARRAY* Get() const { return m_array; }
    SAFEARRAY* Detach() { return std::exchange(m_array, nullptr); }

private:
    SAFEARRAY* m_array = nullptr;
};

// Vectors to arrays with lower bound 0 (null when out of memory) and back. Reading an array
// of another element type, or not one-dimensional, gives false.
QV_PLATFORM_API SAFEARRAY* MakeByteArray(const std::vector<BYTE>& bytes);
QV_PLATFORM_API SAFEARRAY* MakeLongArray(const std::vector<LONG>& values);
QV_PLATFORM_API SAFEARRAY* MakeDoubleArray(const std::vector<double>& values);
QV_PLATFORM_API SAFEARRAY* MakeBoolArray(const std::vector<bool>& values);
QV_PLATFORM_API SAFEARRAY* MakeStringArray(const std::vector<std::wstring>& values);
QV_PLATFORM_API bool ReadByteArray(SAFEARRAY* array, std::vector<BYTE>& out);
QV_PLATFORM_API bool ReadLongArray(SAFEARRAY* array, std::vector<LONG>& out);
QV_PLATFORM_API bool ReadFloatArray(SAFEARRAY* array, std::vector<float>& out);
QV_PLATFORM_API bool ReadDoubleArray(SAFEARRAY* array, std::vector<double>& out);
QV_PLATFORM_API bool ReadBoolArray(SAFEARRAY* array, std::vector<bool>& out);
QV_PLATFORM_API bool ReadStringArray(SAFEARRAY* array, std::vector<std::wstring>& out);
// Element count of a one-dimensional array (0 for null).
QV_PLATFORM_API ULONG SafeArrayCount(SAFEARRAY* array);

// --- VARIANT -----------------------------------------------------------------------------------

// A VARIANT that owns its value.
class QV_PLATFORM_API ComVariant : public VARIANT {
public:
    ComVariant() { VariantInit(this); }
    ComVariant(const ComVariant& other);
    explicit ComVariant(const VARIANT& other);  // a copy
    ComVariant& operator=(const ComVariant& other);
    ComVariant(ComVariant&& other) noexcept;
    ComVariant& operator=(ComVariant&& other) noexcept;
    ~ComVariant() { VariantClear(this); }

    static ComVariant Long(LONG value);
    static ComVariant Short(SHORT value);
    static ComVariant UInt(UINT value);
    static ComVariant Byte(BYTE value);
    static ComVariant Single(float value);
    static ComVariant Double(double value);
    static ComVariant Bool(bool value);
    static ComVariant String(std::wstring_view text);
    // Takes ownership of the array; vt is the element type.
    static ComVariant Array(VARTYPE elementType, SAFEARRAY* array);

    void Clear() { VariantClear(this); }
    // Frees what is held and hands the variant over as an out-parameter.
    VARIANT* Out() {
        VariantClear(this);
        return this;
    }
    VARIANT Detach();
    VARTYPE Type() const { return vt; }
    bool IsEmpty() const { return vt == VT_EMPTY; }
    bool IsArrayOf(VARTYPE elementType) const { return vt == (VT_ARRAY | elementType) && parray; }

    // The value coerced to a type, or the failure of the coercion.
    HRESULT ToLong(LONG& out) const;
    HRESULT ToDouble(double& out) const;
    HRESULT ToBool(bool& out) const;
    HRESULT ToString(std::wstring& out) const;
};

// --- Interface pointers ------------------------------------------------------------------------

// Holds one reference of an interface; T names its identifier as T::kIid.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adds a reference of its own.
    explicit ComPtr(T* p) : m_p(p) {
        if (m_p) m_p->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference the caller owns (an out-parameter's).
    static ComPtr Attach(T* p) {
        ComPtr c;
        c.m_p = p;
        return c;
    }
    T* Detach() { return std::exchange(m_p, nullptr); }
    void Reset() {
        if (m_p) std::exchange(m_p, nullptr)->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // The slot for an out-parameter.
    T** Out() {
        Reset();
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }

    // Asks any interface for this one.
    template <typename U>
    HRESULT QueryFrom(U* from) {
        Reset();
        if (!from) return E_POINTER;
        return from->QueryInterface(T::kIid, OutVoid());
    }

private:
    T* m_p = nullptr;
};

// A heap object that implements the one interface I (named by I::kIid) with its own count of
// references: it starts with one and deletes itself when the last one is released.
template <typename I>
class SingleInterfaceObject : public I {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != I::kIid) return E_NOINTERFACE;
        *ppv = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~SingleInterfaceObject() = default;

private:
    ULONG m_refs = 1;
};

}  // namespace plat
