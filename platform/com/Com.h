#pragma once
// The platform's component object model, as far as the host and the component plug-ins
// use it: result codes, the UTF-16 string (BSTR), arrays (SAFEARRAY), the variant, GUIDs,
// and the base interfaces. Interfaces are C++ abstract classes whose virtual functions,
// in declaration order, are the slots of the platform's tables; both sides are compiled
// with the same compiler, so the order is the contract. No C++ exception and no standard
// library type crosses an interface: every operation returns an HRESULT.
//
// Memory: BSTRs and SAFEARRAYs come from the C heap of the process, so one module may free
// what another allocated. Callee-allocated out-values belong to the caller.
#include <cstdint>

#include "platform/PlatformApi.h"
#include "platform/types.h"

// --- Basic types -------------------------------------------------------------------------------

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DISPID = LONG;
using SCODE = LONG;
using FLOAT = float;
using DOUBLE = double;
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// --- Result codes ------------------------------------------------------------------------------

constexpr HRESULT MakeHResult(std::uint32_t code) {
    return static_cast<HRESULT>(code);
}
constexpr HRESULT HRESULT_FROM_WIN32(LONG error) {
    return error <= 0 ? error : static_cast<HRESULT>((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
inline constexpr HRESULT E_HANDLE = MakeHResult(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHResult(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000Bu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000Du);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHResult(0x8002000Fu);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
inline constexpr HRESULT REGDB_E_READREGDB = MakeHResult(0x80040150u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = MakeHResult(0x80040151u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHResult(0x800401F9u);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHResult(0x80040201u);

// Run-time errors of the controls' language, as their calls report them (0x800A0000 | number).
inline constexpr HRESULT CTL_E_ILLEGALFUNCTIONCALL = MakeHResult(0x800A0005u);
inline constexpr HRESULT CTL_E_OVERFLOW = MakeHResult(0x800A0006u);
inline constexpr HRESULT CTL_E_SUBSCRIPTOUTOFRANGE = MakeHResult(0x800A0009u);
inline constexpr HRESULT CTL_E_DIVISIONBYZERO = MakeHResult(0x800A000Bu);
inline constexpr HRESULT CTL_E_TYPEMISMATCH = MakeHResult(0x800A000Du);

inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_PROC_NOT_FOUND = 127;
inline constexpr LONG ERROR_BAD_EXE_FORMAT = 193;

// --- Variant type codes ------------------------------------------------------------------------

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Flags of VariantChangeType.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;  // Boolean to text as "True" / "False"

// --- Interfaces --------------------------------------------------------------------------------

class ITypeInfo;
class IErrorLog;

class IUnknown {
public:
    static constexpr IID kIid{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;  // slot 0
    virtual ULONG AddRef() = 0;                                   // slot 1
    virtual ULONG Release() = 0;                                  // slot 2

protected:
    ~IUnknown() = default;  // objects go with their last Release, never by delete
};

struct SAFEARRAY;

struct VARIANT;
using VARIANTARG = VARIANT;

struct DISPPARAMS {
    VARIANTARG* rgvarg = nullptr;  // arguments in reverse order
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

struct EXCEPINFO {
    WORD wCode = 0;
    WORD wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    DWORD dwHelpContext = 0;
    void* pvReserved = nullptr;
    void* pfnDeferredFillIn = nullptr;
    SCODE scode = 0;
};

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

class IDispatch : public IUnknown {
public:
    static constexpr IID kIid{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;                                     // slot 3
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;            // slot 4
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,  // slot 5
                                  DISPID* rgDispId) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,  // slot 6
                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

protected:
    ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
public:
    static constexpr IID kIid{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_IUnknown = IUnknown::kIid;
inline constexpr IID IID_IDispatch = IDispatch::kIid;
inline constexpr IID IID_IClassFactory = IClassFactory::kIid;
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}

// --- BSTR: a length-prefixed UTF-16 string; null is the empty string ---------------------------

QV_PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
QV_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// A string of length bytes (as the platform's byte form; an odd count keeps its last byte).
QV_PLATFORM_API BSTR SysAllocStringByteLen(const char* bytes, UINT length);
QV_PLATFORM_API int SysReAllocString(BSTR* target, const OLECHAR* text);
QV_PLATFORM_API void SysFreeString(BSTR text);
QV_PLATFORM_API UINT SysStringLen(BSTR text);
QV_PLATFORM_API UINT SysStringByteLen(BSTR text);

// --- SAFEARRAY: one-dimensional arrays of the element types the component calls use --------------

struct SAFEARRAYBOUND {
    ULONG cElements = 0;
    LONG lLbound = 0;
};

inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    VARTYPE vt;  // the element type (the platform keeps it before the descriptor)
    SAFEARRAYBOUND rgsabound[1];
};

// Element types: VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8, VT_UI8,
// VT_R4, VT_R8, VT_BOOL, VT_BSTR, VT_VARIANT, VT_UNKNOWN, VT_DISPATCH; one dimension.
// Elements start zeroed (empty strings, Empty variants, null pointers).
QV_PLATFORM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds);
QV_PLATFORM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// Frees the elements (strings, variants, interface references) and the array; a locked
// array gives DISP_E_ARRAYISLOCKED.
QV_PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
QV_PLATFORM_API UINT SafeArrayGetDim(SAFEARRAY* array);
QV_PLATFORM_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
QV_PLATFORM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
QV_PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
QV_PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
QV_PLATFORM_API HRESULT SafeArrayLock(SAFEARRAY* array);
QV_PLATFORM_API HRESULT SafeArrayUnlock(SAFEARRAY* array);
QV_PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
QV_PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Copies the element into the array (strings and variants are copied, interfaces AddRef'd).
QV_PLATFORM_API HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value);
// Copies the element out; a string or variant copy is the caller's to free.
QV_PLATFORM_API HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value);
QV_PLATFORM_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);

// --- VARIANT -----------------------------------------------------------------------------------

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        void* byref;
    };
};

QV_PLATFORM_API void VariantInit(VARIANT* v);
// Frees what the variant owns (string, array, interface reference) and leaves it Empty; a
// by-reference variant owns nothing.
QV_PLATFORM_API HRESULT VariantClear(VARIANT* v);
QV_PLATFORM_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// As VariantCopy, with a by-reference source copied as the value it refers to.
QV_PLATFORM_API HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source);
// The platform's coercions between Empty, the integer types, R4, R8, Bool and BSTR (numbers
// round half to even into integers; out-of-range values give DISP_E_OVERFLOW; text that is
// no number, and Null, DISP_E_TYPEMISMATCH). A by-reference source is read through.
// dest may be source.
QV_PLATFORM_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt);

// --- GUID text and binary forms ----------------------------------------------------------------

// "{EE2FF9B5-6794-45DA-9E9E-0304AFBC2B2C}": 39 units with the terminator; returns the count
// written with the terminator, or 0 when the buffer is too small.
QV_PLATFORM_API int StringFromGUID2(REFGUID guid, OLECHAR* buffer, int size);
// The braced form, digits in either case. E_INVALIDARG for anything else.
QV_PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
QV_PLATFORM_API HRESULT IIDFromString(LPCOLESTR text, IID* iid);
