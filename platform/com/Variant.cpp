// VARIANT lifetime, copies and the coercions between Empty, numbers, Booleans and text.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

using Int = __int128;

// A scalar read out of a variant.
struct Scalar {
    // The kind tells which field is meaningful: integer for Integer and Boolean, real for Real,
    // text for Text. Empty relies on integer staying 0, which ToBoolean reads as false.
    enum Kind { Empty, Integer, Real, Boolean, Text } kind = Empty;
    Int integer = 0;
    double real = 0;
    std::wstring text;
};

// Reduces the many variant types to five kinds, following references on the way, so that each
// conversion below handles kinds and not source types. Arrays and types without a case are a
// mismatch.
HRESULT ReadScalar(const VARIANT& v, Scalar& s) {
    const bool ref = (v.vt & VT_BYREF) != 0;
    if (ref && !v.byref) return E_INVALIDARG;
    if (v.vt & VT_ARRAY) return DISP_E_TYPEMISMATCH;
    switch (v.vt & VT_TYPEMASK) {
        case VT_EMPTY:
            s.kind = Scalar::Empty;
            return S_OK;
        case VT_I1:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.pcVal : v.cVal;
            return S_OK;
        case VT_UI1:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.pbVal : v.bVal;
            return S_OK;
        case VT_I2:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.piVal : v.iVal;
            return S_OK;
        case VT_UI2:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.puiVal : v.uiVal;
            return S_OK;
        case VT_I4:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.plVal : v.lVal;
            return S_OK;
        case VT_UI4:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.pulVal : v.ulVal;
            return S_OK;
        case VT_INT:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.pintVal : v.intVal;
            return S_OK;
        case VT_UINT:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.puintVal : v.uintVal;
            return S_OK;
        case VT_I8:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.pllVal : v.llVal;
            return S_OK;
        case VT_UI8:
            s.kind = Scalar::Integer;
            s.integer = ref ? *v.pullVal : v.ullVal;
            return S_OK;
        case VT_R4:
            s.kind = Scalar::Real;
            s.real = ref ? *v.pfltVal : v.fltVal;
            return S_OK;
        case VT_R8:
            s.kind = Scalar::Real;
            s.real = ref ? *v.pdblVal : v.dblVal;
            return S_OK;
        case VT_BOOL:
            s.kind = Scalar::Boolean;
            // Any nonzero flag is normalised to -1, so a stored 1 still converts to the number -1.
            s.integer = (ref ? *v.pboolVal : v.boolVal) ? -1 : 0;
            return S_OK;
        case VT_BSTR:
            s.kind = Scalar::Text;
            s.text = plat::FromBstr(ref ? *v.pbstrVal : v.bstrVal);
            return S_OK;
        case VT_VARIANT:
            // A variant inside a variant is valid solely by reference. The recursion follows the
            // reference and applies the same checks to the inner value.
            if (!ref) return DISP_E_BADVARTYPE;
            return ReadScalar(*v.pvarVal, s);
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// A decimal number as the platform reads it: blanks around it, a sign, digits with one
// decimal point, an exponent. Anything else is no number.
bool ParseNumber(const std::wstring& text, double& value, bool& integral, Int& integer) {
    // On success value is always set, but integer is set just when integral comes back true.
    // "12.00" gives integral with 12, "12.5" gives the double 12.5, and "1e3" gives the double
    // 1000 without integral.
    const std::wstring t = plat::Trim(text);
    if (t.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (t[i] == L'+' || t[i] == L'-') negative = t[i++] == L'-';
    size_t digits = 0;
    Int whole = 0;
    bool wholeFits = true;
    // The accepted characters are rebuilt as narrow text for strtod, so it sees just what this
    // grammar let through and none of the other forms it knows, such as hexadecimal or "inf".
    std::string ascii = negative ? "-" : "";
    for (; i < t.size() && plat::IsDigit(t[i]); ++i, ++digits) {
        ascii += static_cast<char>(t[i]);
        // Stopping at 2 to the power 100 leaves ample room for one more multiplication by 10 in
        // 128 bits. Longer digit runs are not an error; they lose the exact integer and fall back
        // to the double.
        if (whole < (static_cast<Int>(1) << 100))
            whole = whole * 10 + (t[i] - L'0');
        else
            wholeFits = false;
    }
    integral = true;
    if (i < t.size() && t[i] == L'.') {
        ascii += '.';
        ++i;
        for (; i < t.size() && plat::IsDigit(t[i]); ++i, ++digits) {
            ascii += static_cast<char>(t[i]);
            // Zeros after the point do not spoil an exact integer, so "7.00" still counts as one.
            if (t[i] != L'0') integral = false;
        }
    }
    // The count covers digits on both sides of the point, so ".5" and "5." pass while "-" and "."
    // fail.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == L'e' || t[i] == L'E')) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) ascii += static_cast<char>(t[i++]);
        size_t expDigits = 0;
        for (; i < t.size() && plat::IsDigit(t[i]); ++i, ++expDigits) ascii += static_cast<char>(t[i]);
        // An exponent mark must be followed by at least one digit, so "1e" and "1e+" are refused.
        if (expDigits == 0) return false;
        integral = false;
    }
    // Anything left over makes the whole text no number, as in "12abc" or "1,000".
    if (i != t.size()) return false;
    value = std::strtod(ascii.c_str(), nullptr);
    if (integral && wholeFits)
        integer = negative ? -whole : whole;
    else
        integral = false;
    return true;
}

// Round half to even, as the platform's coercions into integers do (the default rounding mode).
double RoundEven(double x) {
    // So 2.5 becomes 2 and 3.5 becomes 4. The result follows the thread's current floating-point
    // rounding mode, so code that changes the mode changes these conversions.
    return std::nearbyint(x);
}

// Yields a wide integer with no regard to the target type; Fit applies the target's range
// afterwards.
HRESULT ToInteger(const Scalar& s, Int& out) {
    switch (s.kind) {
        case Scalar::Empty:
            out = 0;
            return S_OK;
        case Scalar::Integer:
        case Scalar::Boolean:
            out = s.integer;
            return S_OK;
        case Scalar::Real:
            // The limit lies a little above the largest unsigned 64-bit value, about 1.845e19, so
            // the cast to 128 bits is always in range and the exact bounds are left to Fit.
            // Infinities and NaN are refused here.
            if (!std::isfinite(s.real) || std::fabs(s.real) > 1.9e19) return DISP_E_OVERFLOW;
            out = static_cast<Int>(RoundEven(s.real));
            return S_OK;
        case Scalar::Text: {
            double value;
            bool integral;
            Int integer = 0;
            if (!ParseNumber(s.text, value, integral, integer)) return DISP_E_TYPEMISMATCH;
            // Whole numbers in text skip the double, which keeps all their digits:
            // "9007199254740993" stays exact, though a double cannot hold it.
            if (integral) {
                out = integer;
                return S_OK;
            }
            // Text with a fraction or an exponent goes through the Real case once more, sharing
            // its range check and rounding, so "2.5" becomes 2.
            Scalar r;
            r.kind = Scalar::Real;
            r.real = value;
            return ToInteger(r, out);
        }
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToReal(const Scalar& s, double& out) {
    switch (s.kind) {
        case Scalar::Empty:
            out = 0;
            return S_OK;
        case Scalar::Integer:
        case Scalar::Boolean:
            // Integers beyond 2 to the power 53 may be rounded to the nearest double.
            out = static_cast<double>(s.integer);
            return S_OK;
        case Scalar::Real:
            out = s.real;
            return S_OK;
        case Scalar::Text: {
            bool integral;
            Int integer;
            if (!ParseNumber(s.text, out, integral, integer)) return DISP_E_TYPEMISMATCH;
            // Text such as "1e999" parses to infinity and is reported as overflow, whereas an
            // infinity that is already a Real passes through unchanged.
            if (!std::isfinite(out)) return DISP_E_OVERFLOW;
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// Text is first matched against the two words, ignoring case and surrounding blanks, and then
// tried as a number. So " true " is true, "0.0" is false, and "yes" or empty text is a mismatch.
HRESULT ToBoolean(const Scalar& s, bool& out) {
    if (s.kind == Scalar::Text) {
        const std::wstring t = plat::Trim(s.text);
        if (plat::EqualsNoCase(t, L"True")) {
            out = true;
            return S_OK;
        }
        if (plat::EqualsNoCase(t, L"False")) {
            out = false;
            return S_OK;
        }
    }
    if (s.kind == Scalar::Real || s.kind == Scalar::Text) {
        double d;
        const HRESULT hr = ToReal(s, d);
        if (FAILED(hr)) return hr;
        out = d != 0;
        return S_OK;
    }
    // Empty, Integer and Boolean arrive here; Empty still has its initial 0 and so becomes false.
    out = s.integer != 0;
    return S_OK;
}

// Text of a double with the given significant digits, as the platform writes it:
// "1.5", "100", "1E+20", "1.5E-07".
std::wstring RealText(double x, int digits) {
    // The callers ask for at most 15 digits, so the sign, point and exponent fit well within the
    // buffer. The G format drops trailing zeros and switches to an exponent when the number is too
    // large or small for the digits.
    char text[64];
    std::snprintf(text, sizeof text, "%.*G", digits, x);
    return std::wstring(text, text + std::strlen(text));
}

std::wstring IntegerText(Int v) {
    if (v == 0) return L"0";
    const bool negative = v < 0;
    // Adding 1 before negating avoids overflow at the smallest 128-bit value, whose positive twin
    // does not exist. For -5 this goes to -4, then 4, then 5.
    unsigned __int128 u = negative ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
    std::wstring digits;
    while (u) {
        // Digits emerge from the lowest up, so each goes in front: 120 yields 0, then 2, then 1.
        // Zero is handled earlier because this loop would produce no digits for it.
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + static_cast<int>(u % 10)));
        u /= 10;
    }
    return negative ? L"-" + digits : digits;
}

HRESULT ToText(const Scalar& s, USHORT flags, bool fromSingle, std::wstring& out) {
    switch (s.kind) {
        case Scalar::Empty:
            out.clear();
            return S_OK;
        case Scalar::Integer:
            out = IntegerText(s.integer);
            return S_OK;
        case Scalar::Boolean:
            // Without VARIANT_ALPHABOOL a Boolean is written as its numeric value, "-1" or "0".
            out = (flags & VARIANT_ALPHABOOL) ? (s.integer ? L"True" : L"False") : (s.integer ? L"-1" : L"0");
            return S_OK;
        case Scalar::Real:
            // A float widened to double shows noise at 15 digits: 0.1 would print as
            // 0.100000001490116. Seven digits give "0.1".
            out = RealText(s.real, fromSingle ? 7 : 15);
            return S_OK;
        case Scalar::Text:
            out = s.text;
            return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

template <typename T>
HRESULT Fit(Int v, T& out) {
    // Both limits are widened to 128 bits, so signed and unsigned targets compare correctly. For a
    // BYTE, 255 fits while 256 and -1 overflow, and out is left untouched.
    if (v < static_cast<Int>(std::numeric_limits<T>::min()) || v > static_cast<Int>(std::numeric_limits<T>::max()))
        return DISP_E_OVERFLOW;
    out = static_cast<T>(v);
    return S_OK;
}

// Reads the source into a Scalar, converts that to the target kind and stores it in the matching
// field. Integer targets first round and then check the range: for VT_UI1, 254.5 becomes 254, but
// 255.5 rounds to 256 and overflows.
HRESULT Coerce(const VARIANT& source, USHORT flags, VARTYPE vt, VARIANT& result) {
    Scalar s;
    HRESULT hr = ReadScalar(source, s);
    if (FAILED(hr)) return hr;
    VariantInit(&result);
    const bool fromSingle = (source.vt & VT_TYPEMASK) == VT_R4;
    Int i = 0;
    switch (vt) {
        case VT_EMPTY:
            return S_OK;
        case VT_I1:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.cVal))) return hr;
            break;
        case VT_UI1:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.bVal))) return hr;
            break;
        case VT_I2:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.iVal))) return hr;
            break;
        case VT_UI2:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.uiVal))) return hr;
            break;
        case VT_I4:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.lVal))) return hr;
            break;
        case VT_UI4:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.ulVal))) return hr;
            break;
        case VT_INT:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.intVal))) return hr;
            break;
        case VT_UINT:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.uintVal))) return hr;
            break;
        case VT_I8:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.llVal))) return hr;
            break;
        case VT_UI8:
            if (FAILED(hr = ToInteger(s, i)) || FAILED(hr = Fit(i, result.ullVal))) return hr;
            break;
        case VT_R4: {
            double d;
            if (FAILED(hr = ToReal(s, d))) return hr;
            // Finite values too large for a float, such as 1e39, overflow; infinity and NaN are
            // let through as they are.
            if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
            result.fltVal = static_cast<float>(d);
            break;
        }
        case VT_R8:
            if (FAILED(hr = ToReal(s, result.dblVal))) return hr;
            break;
        case VT_BOOL: {
            bool b;
            if (FAILED(hr = ToBoolean(s, b))) return hr;
            result.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case VT_BSTR: {
            std::wstring text;
            if (FAILED(hr = ToText(s, flags, fromSingle, text))) return hr;
            result.bstrVal = plat::ToBstr(text);
            if (!result.bstrVal) return E_OUTOFMEMORY;
            break;
        }
        default:
            return DISP_E_BADVARTYPE;
    }
    // The type goes in after the value, so a result whose conversion failed in the switch still
    // reads as VT_EMPTY and owns nothing.
    result.vt = vt;
    return S_OK;
}

}  // namespace

// Overwrites without releasing, so use it on raw memory or on a variant whose contents have moved
// elsewhere; use VariantClear on one that owns something.
void VariantInit(VARIANT* v) {
    if (!v) return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

// A by-reference variant merely borrows its data, so it is reset and nothing is released. If the
// array it holds is locked, the error returns with the variant unchanged.
HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayDestroy(v->parray);
            if (FAILED(hr)) return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
            v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    if (dest == source) return S_OK;
    VARIANT copy;
    VariantInit(&copy);
    // Starts as a bitwise copy; the branches below then replace or reference-count whatever the
    // source owns. A by-reference source keeps pointing at the same data.
    copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            copy.parray = nullptr;
            const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
            if (FAILED(hr)) return hr;
        } else if (source->vt == VT_BSTR && source->bstrVal) {
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
        } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
            source->punkVal->AddRef();
        }
    }
    // The old value goes away after the new one is complete. A failed copy thus leaves dest as it
    // was, and an owned source value may even live inside the data that dest holds.
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

// Like VariantCopy, but a by-reference source is followed, so dest ends up with a value of its
// own.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    if (!(source->vt & VT_BYREF)) return VariantCopy(dest, source);
    if (!source->byref) return E_INVALIDARG;
    // Never clear this variant: it holds the source's pointers without owning them, and clearing
    // would release data that others still use.
    VARIANT value;
    VariantInit(&value);
    const VARTYPE vt = source->vt & ~VT_BYREF;
    if (vt & VT_ARRAY) {
        value.vt = vt;
        value.parray = *source->pparray;
    } else if (vt == VT_VARIANT) {
        // The inner variant may itself be a reference, so the call repeats until it reaches a
        // plain value.
        return VariantCopyInd(dest, source->pvarVal);
    } else {
        // Types are grouped by width because the bits are moved unchanged through the shared
        // union. A float travels as lVal and a double as llVal, with no numeric conversion.
        switch (vt) {
            case VT_BSTR:
                value.bstrVal = *source->pbstrVal;
                break;
            case VT_UNKNOWN:
            case VT_DISPATCH:
                value.punkVal = *source->ppunkVal;
                break;
            case VT_I1:
            case VT_UI1:
                value.bVal = *source->pbVal;
                break;
            case VT_I2:
            case VT_UI2:
            case VT_BOOL:
                value.iVal = *source->piVal;
                break;
            case VT_I4:
            case VT_UI4:
            case VT_INT:
            case VT_UINT:
            case VT_R4:
            case VT_ERROR:
                value.lVal = *source->plVal;
                break;
            case VT_I8:
            case VT_UI8:
            case VT_R8:
                value.llVal = *source->pllVal;
                break;
            default:
                return DISP_E_BADVARTYPE;
        }
        value.vt = vt;
    }
    // value borrows the referenced data; VariantCopy makes the owned copy.
    return VariantCopy(dest, &value);
}

// The new value is built apart from dest, so dest may be the same variant as source and stays
// unchanged when the conversion fails.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt) {
    if (!dest || !source) return E_INVALIDARG;
    VARIANT result;
    HRESULT hr;
    const VARTYPE from = source->vt & ~VT_BYREF;
    // When the type already matches, this is a copy with references resolved. It lets arrays,
    // interfaces and VT_ERROR through, which the conversion path does not support.
    if (from == vt && !(vt == VT_VARIANT)) {
        VariantInit(&result);
        hr = VariantCopyInd(&result, source);
    } else if ((vt & VT_ARRAY) || (from & VT_ARRAY) || from == VT_UNKNOWN || from == VT_DISPATCH || from == VT_NULL ||
               vt == VT_UNKNOWN || vt == VT_DISPATCH || vt == VT_NULL) {
        hr = DISP_E_TYPEMISMATCH;
    } else {
        hr = Coerce(*source, flags, vt, result);
        if (FAILED(hr)) VariantClear(&result);
    }
    if (FAILED(hr)) return hr;
    // The result's ownership passes to dest by plain assignment, so result must not be cleared
    // afterwards.
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

namespace plat {

// The default constructor runs first because VariantCopy clears its destination, which must hold a
// valid value by then.
ComVariant::ComVariant(const ComVariant& other) : ComVariant() {
    VariantCopy(this, &other);
}
ComVariant::ComVariant(const VARIANT& other) : ComVariant() {
    VariantCopy(this, &other);
}

ComVariant& ComVariant::operator=(const ComVariant& other) {
    if (this != &other) VariantCopy(this, &other);
    return *this;
}

ComVariant::ComVariant(ComVariant&& other) noexcept : ComVariant() {
    // The cast selects the plain structure assignment of VARIANT, which moves the bits without
    // copying what they own. Resetting other then leaves a single owner.
    static_cast<VARIANT&>(*this) = other;
    VariantInit(&other);
}

ComVariant& ComVariant::operator=(ComVariant&& other) noexcept {
    // Without this test, moving a variant onto itself would release its value before taking it.
    if (this != &other) {
        VariantClear(this);
        static_cast<VARIANT&>(*this) = other;
        VariantInit(&other);
    }
    return *this;
}

// Hands the value to the caller, who must clear it; this object is left empty.
VARIANT ComVariant::Detach() {
    VARIANT v = *this;
    VariantInit(this);
    return v;
}

namespace {

// A variant of one scalar type.
template <typename T>
ComVariant MakeScalar(VARTYPE vt, T VARIANT::*member, T value) {
    // The member pointer picks the union field and must agree with vt, as nothing checks it.
    // Suited to types that own no resource.
    ComVariant v;
    v.vt = vt;
    v.*member = value;
    return v;
}

}  // namespace

ComVariant ComVariant::Long(LONG value) {
    return MakeScalar(VT_I4, &VARIANT::lVal, value);
}
ComVariant ComVariant::Short(SHORT value) {
    return MakeScalar(VT_I2, &VARIANT::iVal, value);
}
ComVariant ComVariant::UInt(UINT value) {
    return MakeScalar(VT_UINT, &VARIANT::uintVal, value);
}
ComVariant ComVariant::Byte(BYTE value) {
    return MakeScalar(VT_UI1, &VARIANT::bVal, value);
}
ComVariant ComVariant::Single(float value) {
    return MakeScalar(VT_R4, &VARIANT::fltVal, value);
}
ComVariant ComVariant::Double(double value) {
    return MakeScalar(VT_R8, &VARIANT::dblVal, value);
}
ComVariant ComVariant::Bool(bool value) {
    return MakeScalar(VT_BOOL, &VARIANT::boolVal, value ? VARIANT_TRUE : VARIANT_FALSE);
}

ComVariant ComVariant::String(std::wstring_view text) {
    ComVariant v;
    v.bstrVal = ToBstr(text);
    // The type is set after a successful allocation, so running out of memory yields an empty
    // variant and not a string with a null pointer.
    if (v.bstrVal) v.vt = VT_BSTR;
    return v;
}

// Takes ownership of the array without copying, so the caller must not destroy it. The element
// type must match the array's own; a null array gives an empty variant.
ComVariant ComVariant::Array(VARTYPE elementType, SAFEARRAY* array) {
    ComVariant v;
    if (array) {
        v.vt = VT_ARRAY | elementType;
        v.parray = array;
    }
    return v;
}

namespace {

template <typename T, typename F>
HRESULT Convert(const VARIANT& from, VARTYPE vt, T& out, F read) {
    // Converts into a temporary, so this variant keeps its type, and out is written on success
    // alone.
    ComVariant r;
    const HRESULT hr = VariantChangeType(&r, &from, 0, vt);
    if (SUCCEEDED(hr)) out = read(r);
    return hr;
}

}  // namespace

// Follows the integer rounding and range rules, so a double of 3.5 gives 4 and text that is no
// number gives a mismatch.
HRESULT ComVariant::ToLong(LONG& out) const {
    return Convert(*this, VT_I4, out, [](const ComVariant& r) { return r.lVal; });
}

HRESULT ComVariant::ToDouble(double& out) const {
    return Convert(*this, VT_R8, out, [](const ComVariant& r) { return r.dblVal; });
}

HRESULT ComVariant::ToBool(bool& out) const {
    return Convert(*this, VT_BOOL, out, [](const ComVariant& r) { return r.boolVal != VARIANT_FALSE; });
}

// No flags are passed, so a Boolean true comes out as "-1". FromBstr makes a separate string,
// because the temporary's BSTR does not outlive the call.
HRESULT ComVariant::ToString(std::wstring& out) const {
    return Convert(*this, VT_BSTR, out, [](const ComVariant& r) { return FromBstr(r.bstrVal); });
}

}  // namespace plat
