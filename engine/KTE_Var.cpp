#include "engine/KTE_Var.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/KTE_Exception.h"
#include "engine/KTE_VarRef.h"
#include "platform/text/Text.h"

namespace {

std::uint32_t KindOf(std::uint32_t type) {
    return type & KTE_KIND_MASK;
}

// Product of the sizes as a 64-bit count; an element list holds at least one element.
std::uint64_t ProductOf(const std::vector<std::uint32_t>& dims, std::size_t from = 0) {
    std::uint64_t n = 1;
    for (std::size_t i = from; i < dims.size(); ++i) n *= dims[i];
    return n;
}

}  // namespace

bool KTE_IsStringType(std::uint32_t type, std::uint32_t dims) {
    return dims == 1 && (type == KTE_TYPE_CHAR || type == KTE_TYPE_U8 || type == KTE_TYPE_S8);
}

bool KTE_IsIntegerType(std::uint32_t type, std::uint32_t dims) {
    return dims == 0 && (type & (KTE_KIND_INTEGER | KTE_KIND_CHAR | KTE_KIND_UNSIGNED | KTE_KIND_SIGNED)) != 0;
}

bool KTE_IsFloatType(std::uint32_t type, std::uint32_t dims) {
    return dims == 0 && KindOf(type) == KTE_KIND_FLOAT;
}

// --- Construction -------------------------------------------------------------

KTE_Var::KTE_Var() {
    Init(0, 0);
}

KTE_Var::KTE_Var(std::int32_t id, std::uint32_t type) {
    Init(id, type);
}

KTE_Var::KTE_Var(std::int32_t id, std::uint32_t type, const KTE_Value& value) {
    Init(id, type, value);
}

KTE_Var::KTE_Var(const std::wstring& name, std::uint32_t type, const KTE_Value& value) {
    Init(0, type, value);
    m_name = name;
}

KTE_Var::KTE_Var(std::int32_t id, const std::wstring& text) {
    InitString(id, text);
}

KTE_Var::KTE_Var(const KTE_Var& other)
    : m_name(other.m_name),
      m_id(other.m_id),
      m_type(other.m_type),
      m_flags(other.m_flags),
      m_dims(other.m_dims),
      m_elements(other.m_elements) {}

KTE_Var KTE_Var::FromUInt32(std::int32_t id, std::uint32_t n) {
    return KTE_Var(id, KTE_TYPE_U32, KTE_Value(n));
}

KTE_Var KTE_Var::FromInt32(std::int32_t id, std::int32_t n) {
    return KTE_Var(id, KTE_TYPE_S32, KTE_Value(n));
}

KTE_Var KTE_Var::FromFloat(std::int32_t id, float f) {
    return KTE_Var(id, KTE_TYPE_FLOAT, KTE_Value(f));
}

KTE_Var KTE_Var::FromDouble(std::int32_t id, double d) {
    // Doubles beyond the float range become infinities, as the hardware rounds them.
    return KTE_Var(id, KTE_TYPE_FLOAT, KTE_Value(static_cast<float>(d)));
}

KTE_Var KTE_Var::FromChar(std::int32_t id, char16_t c) {
    return KTE_Var(id, KTE_TYPE_CHAR, KTE_Value(c));
}

KTE_Var& KTE_Var::operator=(const KTE_Var& other) {
    if (this != &other) {
        SetName(other.m_name);
        m_id = other.m_id;
        m_type = other.m_type;
        m_flags = other.m_flags;
        m_dims = other.m_dims;
        m_elements = other.m_elements;
    }
    return *this;
}

std::unique_ptr<KTE_Var> KTE_Var::Clone() const {
    return std::make_unique<KTE_Var>(*this);
}

void KTE_Var::OnRead(std::uint32_t, KTE_Value&) const {}

void KTE_Var::OnWrite(std::uint32_t, KTE_Value&) {}

void KTE_Var::Init(std::int32_t id, std::uint32_t type, const KTE_Value& value) {
    KTE_Value v = value;
    OnWrite(0, v);  // may throw: nothing is changed before it returns
    ClearName();
    m_id = id;
    m_type = type;
    m_flags = 0;
    m_dims.clear();
    m_elements.assign(1, v);
}

void KTE_Var::Reset(std::uint32_t type, const KTE_Value& value) {
    std::wstring name = m_name;
    Init(m_id, type, value);
    SetName(name);
}

void KTE_Var::InitString(std::int32_t id, const std::wstring& text) {
    Init(id, KTE_TYPE_CHAR, KTE_Value());
    AddDimension(static_cast<std::uint32_t>(plat::Utf16Length(text) + 1));
    SetStringChars(text);
}

void KTE_Var::SetStringValue(const std::wstring& text) {
    Reset(KTE_TYPE_CHAR, KTE_Value());
    AddDimension(static_cast<std::uint32_t>(plat::Utf16Length(text) + 1));
    SetStringChars(text);
}

void KTE_Var::InitFromRef(std::int32_t id, const KTE_VarRef& ref) {
    const KTE_Var* src = ref.var;
    if (!src) {
        Init(id, 0, KTE_Value());
        return;
    }
    // Everything is read and hooked before this variable changes, so that a reference
    // into this same variable and a throwing hook both leave it intact.
    KTE_Value first = src->m_elements[0];
    OnWrite(0, first);
    std::vector<std::uint32_t> dims;
    for (std::size_t d = ref.nextDim; d < src->m_dims.size(); ++d) dims.push_back(src->m_dims[d]);
    std::uint64_t count = ProductOf(dims);
    std::vector<KTE_Value> elements(count > 0 ? count : 1);
    elements[0] = first;
    for (std::uint64_t i = 0; i < count; ++i) {
        KTE_Value v = src->GetValue(static_cast<std::uint32_t>(ref.offset + i));
        OnWrite(static_cast<std::uint32_t>(i), v);
        elements[i] = v;
    }
    std::uint32_t type = src->m_type;
    std::uint32_t flags = src->m_flags;
    ClearName();
    m_id = id;
    m_type = type;
    m_flags = flags;
    m_dims = std::move(dims);
    m_elements = std::move(elements);
}

// --- Dimensions ---------------------------------------------------------------

void KTE_Var::AddDimension(std::uint32_t n) {
    m_dims.push_back(n);
    // Existing elements keep their indices; a zero size still leaves one element.
    std::uint64_t count = ProductOf(m_dims);
    m_elements.resize(count > 0 ? count : 1);
}

void KTE_Var::SetLastDimension(std::uint32_t n) {
    if (m_dims.empty()) return;
    m_dims.pop_back();
    std::uint64_t count = ProductOf(m_dims);
    m_elements.resize(count > 0 ? count : 1);
    if (n != 0) AddDimension(n);
}

std::uint32_t KTE_Var::GetElementCount() const {
    return static_cast<std::uint32_t>(ProductOf(m_dims));
}

// --- Elements -----------------------------------------------------------------

KTE_Value KTE_Var::GetValue(std::uint32_t index) const {
    if (index >= m_elements.size()) KTE_RaiseError(14, 33286);
    KTE_Value v = m_elements[index];
    OnRead(index, v);
    return v;
}

void KTE_Var::SetValue(std::uint32_t index, const KTE_Value& value) {
    if (index >= m_elements.size()) KTE_RaiseError(14, 33286);
    KTE_Value v = value;
    OnWrite(index, v);
    m_elements[index] = v;
}

// Typed 32-bit values wrap and sign-extend at 32 bits, as on the chip; literals and
// floats keep the engine's 64-bit carrier.
bool KTE_Var::KeepsFullWidth(std::uint32_t type) {
    const std::uint32_t width = type & KTE_WIDTH_MASK, kind = type & KTE_KIND_MASK;
    return width >= 64 ||
           (width >= 32 && kind != KTE_KIND_SIGNED && kind != KTE_KIND_UNSIGNED && kind != KTE_KIND_CHAR);
}

std::uint64_t KTE_Var::Mask(std::uint32_t type, std::uint64_t v) {
    std::uint32_t w = type & KTE_WIDTH_MASK;
    if (KeepsFullWidth(type)) return v;
    return v & ((std::uint64_t{1} << w) - 1);
}

std::uint64_t KTE_Var::SignExtend(std::uint32_t type, std::uint64_t v) {
    std::uint32_t w = type & KTE_WIDTH_MASK;
    if (KeepsFullWidth(type)) return v;
    if (w == 0) return 0;
    v &= (std::uint64_t{1} << w) - 1;
    if (v & (std::uint64_t{1} << (w - 1))) v |= ~std::uint64_t{0} << w;
    return v;
}

std::int64_t KTE_Var::FloatToInt64(float f) {
    if (std::isnan(f)) return 0;
    // 2^63 is exactly representable as a float; anything at or beyond it saturates.
    constexpr float kLimit = 9223372036854775808.0f;
    if (f >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (f < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}

std::uint64_t KTE_Var::GetUInt64(std::uint32_t index) const {
    switch (KindOf(m_type)) {
        case KTE_KIND_INTEGER:
        case KTE_KIND_SIGNED:
            return Mask(m_type, static_cast<std::uint64_t>(GetValue(index).s));
        case KTE_KIND_CHAR:
        case KTE_KIND_UNSIGNED:
            return Mask(m_type, GetValue(index).u);
        case KTE_KIND_FLOAT:
            return Mask(m_type, static_cast<std::uint64_t>(FloatToInt64(GetValue(index).f)));
        default:
            KTE_RaiseError(11, 33289);
    }
}

std::int64_t KTE_Var::GetInt64(std::uint32_t index) const {
    switch (KindOf(m_type)) {
        case KTE_KIND_INTEGER:
        case KTE_KIND_SIGNED:
            return static_cast<std::int64_t>(SignExtend(m_type, static_cast<std::uint64_t>(GetValue(index).s)));
        case KTE_KIND_CHAR:
        case KTE_KIND_UNSIGNED:
            return static_cast<std::int64_t>(Mask(m_type, GetValue(index).u));
        case KTE_KIND_FLOAT:
            return static_cast<std::int64_t>(
                SignExtend(m_type, static_cast<std::uint64_t>(FloatToInt64(GetValue(index).f))));
        default:
            KTE_RaiseError(11, 33290);
    }
}

float KTE_Var::GetFloat(std::uint32_t index) const {
    switch (KindOf(m_type)) {
        case KTE_KIND_INTEGER:
        case KTE_KIND_SIGNED:
            return Int64ToFloat(
                static_cast<std::int64_t>(SignExtend(m_type, static_cast<std::uint64_t>(GetValue(index).s))));
        case KTE_KIND_CHAR:
        case KTE_KIND_UNSIGNED:
            return UInt64ToFloat(Mask(m_type, GetValue(index).u));
        case KTE_KIND_FLOAT:
            return GetValue(index).f;
        default:
            KTE_RaiseError(11, 33291);
    }
}

std::wstring KTE_Var::GetString(std::uint32_t first, std::uint32_t end) const {
    std::uint32_t kind = KindOf(m_type);
    if (!(kind == KTE_KIND_CHAR || (kind == KTE_KIND_UNSIGNED && GetWidth() == 8))) KTE_RaiseError(11, 33293);
    if (end > m_elements.size()) end = static_cast<std::uint32_t>(m_elements.size());
    // Elements hold UTF-16 units, as the strings of the generated program do.
    std::u16string units;
    for (std::uint32_t i = first; i < end; ++i) {
        char16_t c = static_cast<char16_t>(GetValue(i).u & 0xFFFF);
        if (c == 0) break;
        units.push_back(c);
    }
    return plat::FromUtf16(units);
}

void KTE_Var::StoreChars(std::uint32_t first, std::uint32_t count, const std::wstring& text) {
    std::u16string units = plat::ToUtf16(text);
    for (std::uint32_t i = 0; i < count; ++i) {
        KTE_Value v;
        if (i < units.size()) v.u = units[i];
        SetValue(first + i, v);
    }
}

void KTE_Var::SetStringChars(const std::wstring& text) {
    StoreChars(0, static_cast<std::uint32_t>(m_elements.size()), text);
}

bool KTE_Var::Equals(const KTE_Var& other, bool checkTypes, bool compareValues) const {
    // Both references only read.
    KTE_VarRef self(const_cast<KTE_Var*>(this));
    KTE_VarRef that(const_cast<KTE_Var*>(&other));
    return self.Equals(that, checkTypes, compareValues);
}
