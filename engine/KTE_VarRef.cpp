#include "engine/KTE_VarRef.h"

#include "engine/KTE_Exception.h"

namespace {

std::uint32_t KindOf(std::uint32_t type) {
    return type & KTE_KIND_MASK;
}

bool IsIntegerKind(std::uint32_t type) {
    switch (KindOf(type)) {
        case KTE_KIND_INTEGER:
        case KTE_KIND_CHAR:
        case KTE_KIND_UNSIGNED:
        case KTE_KIND_SIGNED:
            return true;
        default:
            return false;
    }
}

// A reference used only for reading a variable that the caller holds as const.
KTE_VarRef ReadRef(const KTE_Var& var) {
    return KTE_VarRef(const_cast<KTE_Var*>(&var));
}

// The bits of the field (mask shifted by shift, shift modulo 32) within the low 32 bits.
std::uint32_t FieldMask(const KTE_VarRef& ref) {
    return ref.mask << (ref.shift % 32);
}

std::uint64_t ReadField(const KTE_VarRef& ref, std::uint64_t v) {
    std::uint32_t s = ref.shift % 32;
    return (static_cast<std::uint32_t>(v) & FieldMask(ref)) >> s;
}

std::uint64_t MergeField(const KTE_VarRef& ref, std::uint64_t current, std::uint64_t v) {
    std::uint32_t m = FieldMask(ref);
    std::uint32_t c = static_cast<std::uint32_t>(current);
    std::uint32_t shifted = static_cast<std::uint32_t>(v << (ref.shift % 32));
    return (c & ~m) | (shifted & m);
}

// A value compared under its own variable's kind: unsigned and character kinds copy the
// unsigned part into the signed part, signed kinds the other way round.
KTE_Value Normalised(const KTE_Var* var, std::uint32_t index) {
    if (!var) return KTE_Value();
    KTE_Value v = var->GetValue(index);
    switch (KindOf(var->GetType())) {
        case KTE_KIND_CHAR:
        case KTE_KIND_UNSIGNED:
            v.s = static_cast<std::int64_t>(v.u);
            break;
        case KTE_KIND_INTEGER:
        case KTE_KIND_SIGNED:
            v.u = static_cast<std::uint64_t>(v.s);
            break;
        default:
            break;
    }
    return v;
}

}  // namespace

void KTE_VarRef::SetFlags(std::uint32_t bits, std::uint32_t flagMask) {
    if (var) var->SetFlags(bits, flagMask);
}

std::uint32_t KTE_VarRef::GetRemainingDims() const {
    if (!var || var->GetDimCount() <= nextDim) return 0;
    return var->GetDimCount() - nextDim;
}

std::uint32_t KTE_VarRef::GetRemainingCount() const {
    if (!var) return 1;
    std::uint64_t n = 1;
    for (std::uint32_t d = nextDim; d < var->GetDimCount(); ++d) n *= var->GetDimSize(d);
    return static_cast<std::uint32_t>(n);
}

void KTE_VarRef::Subscript(std::uint32_t index) {
    if (!var || nextDim >= var->GetDimCount()) return;
    std::uint32_t size = var->GetDimSize(nextDim);
    ++nextDim;
    if (index < size) {
        std::uint64_t stride = 1;
        for (std::uint32_t d = nextDim; d < var->GetDimCount(); ++d) stride *= var->GetDimSize(d);
        offset += static_cast<std::uint32_t>(index * stride);
    }
}

std::uint64_t KTE_VarRef::GetUInt64() const {
    if (!var || GetRemainingDims() != 0) KTE_RaiseError(11, 33289);
    std::uint64_t v = var->GetUInt64(offset);
    return IsBitField() ? ReadField(*this, v) : v;
}

std::int64_t KTE_VarRef::GetInt64() const {
    if (!var || GetRemainingDims() != 0) KTE_RaiseError(11, 33290);
    std::int64_t v = var->GetInt64(offset);
    return IsBitField() ? static_cast<std::int64_t>(ReadField(*this, static_cast<std::uint64_t>(v))) : v;
}

float KTE_VarRef::GetFloat() const {
    if (!var || GetRemainingDims() != 0) KTE_RaiseError(11, 33291);
    return var->GetFloat(offset);
}

std::wstring KTE_VarRef::GetString() const {
    if (!var || GetRemainingDims() != 1) KTE_RaiseError(11, 33292);
    return var->GetString(offset, offset + GetRemainingCount());
}

void KTE_VarRef::SetValue(const KTE_Value& value) {
    if (var) var->SetValue(offset, value);
}

void KTE_VarRef::SetString(const std::wstring& text) {
    if (!var || GetRemainingDims() != 1) KTE_RaiseError(14, 33288);
    var->StoreChars(offset, GetRemainingCount(), text);
}

void KTE_VarRef::Assign(const KTE_VarRef& src) {
    std::uint32_t t = GetType();
    std::uint32_t k = KindOf(t);
    std::uint32_t r = GetRemainingDims();

    // The shape is checked before the source is read.
    if (t < 0x100) {
        if (r == 0) return;
        KTE_RaiseError(11, 33294);
    }
    switch (k) {
        case KTE_KIND_INTEGER:
        case KTE_KIND_SIGNED:
        case KTE_KIND_FLOAT:
            if (r != 0) KTE_RaiseError(11, 33296);
            break;
        case KTE_KIND_CHAR:
            if (r > 1) KTE_RaiseError(11, 33295);
            break;
        case KTE_KIND_UNSIGNED:
            if (r > 1) KTE_RaiseError(11, 33295);
            if (r == 1 && var->GetWidth() != 8) KTE_RaiseError(11, 33296);
            break;
        default:
            KTE_RaiseError(2, 33297);
    }

    if (r == 1) {  // a character or byte array takes the source's text
        SetString(src.GetString());
        return;
    }

    KTE_Value value;
    switch (k) {
        case KTE_KIND_CHAR:
            value.u = KTE_Var::Mask(t, src.GetUInt64()) & 0xFFFF;
            break;
        case KTE_KIND_UNSIGNED: {
            std::uint64_t v = KTE_Var::Mask(t, src.GetUInt64());
            if (IsBitField()) v = MergeField(*this, var->GetUInt64(offset), v);
            value.u = v;
            break;
        }
        case KTE_KIND_INTEGER:
        case KTE_KIND_SIGNED: {
            std::uint64_t v = KTE_Var::SignExtend(t, static_cast<std::uint64_t>(src.GetInt64()));
            if (IsBitField()) v = MergeField(*this, static_cast<std::uint64_t>(var->GetInt64(offset)), v);
            value.s = static_cast<std::int64_t>(v);
            break;
        }
        default:  // float
            value.f = src.GetFloat();
            break;
    }
    var->SetValue(offset, value);
}

void KTE_VarRef::AssignVar(const KTE_Var& src) {
    Assign(ReadRef(src));
}

void KTE_VarRef::AssignElements(const KTE_VarRef& src) {
    std::uint32_t n = GetRemainingCount();
    if (var && src.var && n != 0 && n == src.GetRemainingCount() && var->GetType() == src.var->GetType()) {
        for (std::uint32_t i = 0; i < n; ++i) var->SetValue(offset + i, src.var->GetValue(src.offset + i));
        return;
    }
    Assign(src);
}

bool KTE_VarRef::Equals(const KTE_VarRef& other, bool checkTypes, bool compareValues) const {
    if (compareValues) {
        std::uint32_t n = GetRemainingCount();
        if (n != other.GetRemainingCount()) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            KTE_Value a = Normalised(var, offset + i);
            KTE_Value b = Normalised(other.var, other.offset + i);
            if (a.u != b.u || a.s != b.s || !(a.f == b.f)) return false;
        }
    }
    if (checkTypes) {
        std::uint32_t ta = GetType();
        std::uint32_t tb = other.GetType();
        std::uint32_t ra = GetRemainingDims();
        std::uint32_t rb = other.GetRemainingDims();
        bool same = ta == tb && ra == rb;
        bool integers = IsIntegerKind(ta) && IsIntegerKind(tb);
        bool sameWidth = (ta & KTE_WIDTH_MASK) == (tb & KTE_WIDTH_MASK);
        if (!(same || (integers && sameWidth) || (integers && !sameWidth && ra == 0 && rb == 0))) return false;
    }
    return true;
}

bool KTE_VarRef::Equals(const KTE_Var& other, bool checkTypes, bool compareValues) const {
    return Equals(ReadRef(other), checkTypes, compareValues);
}

void KTE_VarRef::ReplaceWith(const KTE_VarRef& src) {
    if (!var) return;
    std::uint32_t flags = var->GetFlags();
    var->InitFromRef(var->GetId(), src);
    var->SetFlags(flags);
    nextDim = 0;
    offset = 0;
}

void KTE_VarRef::ReplaceWith(const KTE_Var& src) {
    ReplaceWith(ReadRef(src));
}

bool KTE_VarRef::CanAssign(const KTE_VarRef& src) const {
    KTE_Var scratch;
    KTE_VarRef trial = *this;
    if (var) {
        scratch = *var;  // a plain copy: the real variable and its hooks are never touched
        trial.var = &scratch;
    }
    try {
        trial.Assign(src);
    } catch (const KTE_Exception&) {
        return false;
    }
    return true;
}

bool KTE_VarRef::CanAssign(const KTE_Var& src) const {
    return CanAssign(ReadRef(src));
}
