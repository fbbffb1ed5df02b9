// One-dimensional SAFEARRAYs on the C heap; the descriptor and the data are one block.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/ComHolders.h"

namespace {

ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
            return 8;
        case VT_BSTR:
            return sizeof(BSTR);
        case VT_UNKNOWN:
        case VT_DISPATCH:
            return sizeof(IUnknown*);
        case VT_VARIANT:
            return sizeof(VARIANT);
        default:
            return 0;
    }
}

// At most one element flag joins FADF_HAVEVARTYPE, because the four tests exclude one another;
// plain numeric types get FADF_HAVEVARTYPE alone.
USHORT Features(VARTYPE vt) {
    USHORT f = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR) f |= FADF_BSTR;
    if (vt == VT_VARIANT) f |= FADF_VARIANT;
    if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
    if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
    return f;
}

// The element at a checked index, or null.
char* ElementAt(SAFEARRAY* a, const LONG* indices) {
    // Null here means a bad index as well as a null argument, and callers report it as
    // DISP_E_BADINDEX. With lower bound 5 and 3 elements, index 7 gives offset 2 and is accepted,
    // while 4 gives -1 and 8 gives 3, both refused.
    if (!a || !indices) return nullptr;
    // The subtraction is done in 64 bits because index 2147483647 with lower bound -1 gives
    // 2147483648, which a 32-bit LONG cannot hold.
    const std::int64_t offset = static_cast<std::int64_t>(indices[0]) - a->rgsabound[0].lLbound;
    if (offset < 0 || offset >= static_cast<std::int64_t>(a->rgsabound[0].cElements)) return nullptr;
    return static_cast<char*>(a->pvData) + offset * a->cbElements;
}

// Releases what the elements own but not the block itself. Slots that were never filled are zero
// bytes, so they hold a null pointer or an empty variant and release nothing.
void FreeElements(SAFEARRAY* a) {
    char* data = static_cast<char*>(a->pvData);
    for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i) {
        char* e = data + static_cast<size_t>(i) * a->cbElements;
        if (a->vt == VT_BSTR) {
            BSTR* s = reinterpret_cast<BSTR*>(e);
            SysFreeString(*s);
            *s = nullptr;
        } else if (a->vt == VT_VARIANT) {
            VariantClear(reinterpret_cast<VARIANT*>(e));
        } else if (a->vt == VT_UNKNOWN || a->vt == VT_DISPATCH) {
            IUnknown** p = reinterpret_cast<IUnknown**>(e);
            if (*p) (*p)->Release();
            *p = nullptr;
        }
    }
}

// Copies one element into place (the old value there is freed).
HRESULT StoreElement(SAFEARRAY* a, char* slot, const void* value) {
    // For strings and interfaces, value is the BSTR or interface pointer itself; for other types
    // it is the address of the element to copy.
    if (a->vt == VT_BSTR) {
        BSTR source = static_cast<BSTR>(const_cast<void*>(value));
        // The length comes from SysStringLen, so embedded null characters survive. Copying before
        // the old string is freed leaves the slot intact when memory runs out, and lets a slot be
        // given its own string.
        BSTR copy = source ? SysAllocStringLen(source, SysStringLen(source)) : nullptr;
        if (source && !copy) return E_OUTOFMEMORY;
        BSTR* s = reinterpret_cast<BSTR*>(slot);
        SysFreeString(*s);
        *s = copy;
        return S_OK;
    }
    if (a->vt == VT_VARIANT) return VariantCopy(reinterpret_cast<VARIANT*>(slot), static_cast<const VARIANT*>(value));
    if (a->vt == VT_UNKNOWN || a->vt == VT_DISPATCH) {
        IUnknown* p = static_cast<IUnknown*>(const_cast<void*>(value));
        // AddRef must come before Release: if the slot already holds the last reference to this
        // same object, the reverse order would destroy it before it is stored.
        if (p) p->AddRef();
        IUnknown** s = reinterpret_cast<IUnknown**>(slot);
        if (*s) (*s)->Release();
        *s = p;
        return S_OK;
    }
    std::memcpy(slot, value, a->cbElements);
    return S_OK;
}

}  // namespace

// Returns null for an unsupported element type, for anything but one dimension, for missing
// bounds, for too large a size and for failed allocation; the caller cannot tell these apart.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds) {
    const ULONG size = ElementSize(vt);
    if (size == 0 || cDims != 1 || !bounds) return nullptr;
    const ULONG count = bounds[0].cElements;
    // Dividing the limit instead of multiplying the count keeps the check itself from overflowing.
    // For 8-byte elements the count must stay below 536870912.
    if (count > (std::numeric_limits<std::uint32_t>::max() - sizeof(SAFEARRAY)) / size) return nullptr;
    const size_t dataBytes = static_cast<size_t>(count) * size;
    // The data follows the descriptor, aligned for any element.
    const size_t head = (sizeof(SAFEARRAY) + 15) & ~static_cast<size_t>(15);
    // Zeroed memory is required, not just tidy: StoreElement and FreeElements read the old value
    // of a slot before anyone has written it. The head is rounded up to a multiple of 16, so a
    // 40-byte descriptor would put the data at offset 48.
    char* block = static_cast<char*>(std::calloc(1, head + dataBytes));
    if (!block) return nullptr;
    SAFEARRAY* a = reinterpret_cast<SAFEARRAY*>(block);
    a->cDims = 1;
    a->fFeatures = Features(vt);
    a->cbElements = size;
    a->cLocks = 0;
    // The data pointer leads into the same block, so it must never be freed or reallocated on its
    // own.
    a->pvData = block + head;
    a->vt = vt;
    a->rgsabound[0] = bounds[0];
    return a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    // The bound structure takes the count first and the lower bound second, the reverse of this
    // function's parameters.
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
    if (!a) return S_OK;
    // A locked array is refused before anything is released, so the caller still owns it whole and
    // can retry after unlocking.
    if (a->cLocks) return DISP_E_ARRAYISLOCKED;
    FreeElements(a);
    std::free(a);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) {
    return a ? a->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* a) {
    return a ? a->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
    if (!a || !vt) return E_INVALIDARG;
    *vt = a->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    // Dimensions are numbered from 1, unlike the zero-based rgsabound.
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = a->rgsabound[0].lLbound;
    return S_OK;
}

// The upper bound is inclusive: lower bound 0 with 3 elements gives 2. An empty array gives one
// less than its lower bound, so 0 becomes -1 and a loop from lower to upper runs zero times.
HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(static_cast<std::int64_t>(a->rgsabound[0].lLbound) + a->rgsabound[0].cElements - 1);
    return S_OK;
}

// Locks nest by counting. The count holds off SafeArrayDestroy; reading and storing elements does
// not consult it.
HRESULT SafeArrayLock(SAFEARRAY* a) {
    if (!a) return E_INVALIDARG;
    ++a->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* a) {
    if (!a) return E_INVALIDARG;
    // An unmatched unlock is refused, since decrementing zero would wrap and leave the array
    // locked.
    if (a->cLocks == 0) return E_UNEXPECTED;
    --a->cLocks;
    return S_OK;
}

// Pair each successful call with SafeArrayUnaccessData, or the array can no longer be destroyed.
// The pointer is the array's own storage, not a copy.
HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
    if (!a || !data) return E_INVALIDARG;
    ++a->cLocks;
    *data = a->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) {
    return SafeArrayUnlock(a);
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, const LONG* indices, const void* value) {
    // Null is a real value for strings and interfaces and empties the slot; for other types it
    // would be an address to copy from, so it is refused.
    if (!a || (!value && a->vt != VT_BSTR && a->vt != VT_UNKNOWN && a->vt != VT_DISPATCH)) return E_INVALIDARG;
    char* slot = ElementAt(a, indices);
    if (!slot) return DISP_E_BADINDEX;
    return StoreElement(a, slot, value);
}

// The caller receives its own copy: a string to free, a variant to clear or an interface reference
// to release.
HRESULT SafeArrayGetElement(SAFEARRAY* a, const LONG* indices, void* value) {
    if (!a || !value) return E_INVALIDARG;
    char* slot = ElementAt(a, indices);
    if (!slot) return DISP_E_BADINDEX;
    if (a->vt == VT_BSTR) {
        BSTR source = *reinterpret_cast<BSTR*>(slot);
        BSTR copy = source ? SysAllocStringLen(source, SysStringLen(source)) : nullptr;
        if (source && !copy) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(value) = copy;
        return S_OK;
    }
    if (a->vt == VT_VARIANT) {
        VARIANT* out = static_cast<VARIANT*>(value);
        // The output is treated as raw memory. Without this, VariantCopy would try to release
        // whatever bytes were there; equally, a value already held in it is not freed.
        VariantInit(out);
        return VariantCopy(out, reinterpret_cast<VARIANT*>(slot));
    }
    if (a->vt == VT_UNKNOWN || a->vt == VT_DISPATCH) {
        IUnknown* p = *reinterpret_cast<IUnknown**>(slot);
        if (p) p->AddRef();
        *static_cast<IUnknown**>(value) = p;
        return S_OK;
    }
    std::memcpy(value, slot, a->cbElements);
    return S_OK;
}

// Makes a deep copy with the same bounds, going through StoreElement so that strings are
// duplicated and interfaces gain a reference. A null source succeeds with a null copy.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
    if (!copy) return E_INVALIDARG;
    *copy = nullptr;
    if (!source) return S_OK;
    SAFEARRAY* a = SafeArrayCreate(source->vt, 1, source->rgsabound);
    if (!a) return E_OUTOFMEMORY;
    const char* from = static_cast<const char*>(source->pvData);
    char* to = static_cast<char*>(a->pvData);
    for (ULONG i = 0; i < source->rgsabound[0].cElements; ++i) {
        const size_t offset = static_cast<size_t>(i) * a->cbElements;
        const void* value = from + offset;
        // Slots of these types hold a pointer, and StoreElement wants that pointer rather than the
        // slot's address.
        if (a->vt == VT_BSTR || a->vt == VT_UNKNOWN || a->vt == VT_DISPATCH)
            value = *reinterpret_cast<void* const*>(value);
        const HRESULT hr = StoreElement(a, to + offset, value);
        if (FAILED(hr)) {
            // Slots not reached yet are still zero, so destroying the half-filled copy releases
            // just the elements already stored.
            SafeArrayDestroy(a);
            return hr;
        }
    }
    *copy = a;
    return S_OK;
}

namespace plat {

namespace {

template <typename T>
SAFEARRAY* MakeArray(VARTYPE vt, const std::vector<T>& values) {
    // The bytes are copied straight across, so T must have the size that ElementSize gives for vt.
    SAFEARRAY* a = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(values.size()));
    if (a && !values.empty()) std::memcpy(a->pvData, values.data(), values.size() * sizeof(T));
    return a;
}

bool IsVectorOf(SAFEARRAY* a, VARTYPE vt) {
    return a && a->cDims == 1 && a->vt == vt;
}

template <typename T>
bool ReadArray(SAFEARRAY* a, VARTYPE vt, std::vector<T>& out) {
    // Clearing first leaves the output empty on a type mismatch. The array's lower bound plays no
    // part: its first element lands at index 0.
    out.clear();
    if (!IsVectorOf(a, vt)) return false;
    const T* data = static_cast<const T*>(a->pvData);
    out.assign(data, data + a->rgsabound[0].cElements);
    return true;
}

}  // namespace

SAFEARRAY* MakeByteArray(const std::vector<BYTE>& bytes) {
    return MakeArray(VT_UI1, bytes);
}
SAFEARRAY* MakeLongArray(const std::vector<LONG>& values) {
    return MakeArray(VT_I4, values);
}
SAFEARRAY* MakeDoubleArray(const std::vector<double>& values) {
    return MakeArray(VT_R8, values);
}

SAFEARRAY* MakeBoolArray(const std::vector<bool>& values) {
    // A vector of bool has no plain element storage to copy from, so the flags are first spread
    // into VARIANT_BOOL values.
    std::vector<VARIANT_BOOL> flags;
    for (bool b : values) flags.push_back(b ? VARIANT_TRUE : VARIANT_FALSE);
    return MakeArray(VT_BOOL, flags);
}

SAFEARRAY* MakeStringArray(const std::vector<std::wstring>& values) {
    // The holder owns the array until Detach passes it to the caller, so the early return below
    // never hands over a half-filled array.
    SafeArrayHolder a(SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(values.size())));
    if (!a.Get()) return nullptr;
    BSTR* data = static_cast<BSTR*>(a.Get()->pvData);
    for (size_t i = 0; i < values.size(); ++i) {
        // Writing the slot directly is fine because it is still null, and the array takes over the
        // new string without a second copy.
        data[i] = ToBstr(values[i]);
        if (!data[i]) return nullptr;
    }
    return a.Detach();
}

bool ReadByteArray(SAFEARRAY* a, std::vector<BYTE>& out) {
    return ReadArray(a, VT_UI1, out);
}
bool ReadLongArray(SAFEARRAY* a, std::vector<LONG>& out) {
    return ReadArray(a, VT_I4, out);
}
bool ReadFloatArray(SAFEARRAY* a, std::vector<float>& out) {
    return ReadArray(a, VT_R4, out);
}
bool ReadDoubleArray(SAFEARRAY* a, std::vector<double>& out) {
    return ReadArray(a, VT_R8, out);
}

bool ReadBoolArray(SAFEARRAY* a, std::vector<bool>& out) {
    std::vector<VARIANT_BOOL> flags;
    out.clear();
    if (!ReadArray(a, VT_BOOL, flags)) return false;
    // Any nonzero flag counts as true, not just VARIANT_TRUE.
    for (VARIANT_BOOL f : flags) out.push_back(f != VARIANT_FALSE);
    return true;
}

bool ReadStringArray(SAFEARRAY* a, std::vector<std::wstring>& out) {
    out.clear();
    if (!IsVectorOf(a, VT_BSTR)) return false;
    const BSTR* data = static_cast<const BSTR*>(a->pvData);
    for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i) out.push_back(FromBstr(data[i]));
    return true;
}

ULONG SafeArrayCount(SAFEARRAY* a) {
    return a ? a->rgsabound[0].cElements : 0;
}

}  // namespace plat
