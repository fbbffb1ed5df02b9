#pragma once
// A cell reference: one element, a sub-array or a bit-field of a variable. A plain
// value, copied freely; it never owns the variable and must not outlive it.
#include <cstdint>
#include <string>

#include "engine/KTE_Var.h"

class KTE_VarRef {
public:
    KTE_VarRef() = default;
    // A reference to the whole variable (or to none).
    explicit KTE_VarRef(KTE_Var* var) : var(var) {}
    explicit KTE_VarRef(KTE_Var& var) : var(&var) {}

    bool IsBitField() const { return shift != 0 || mask != 0xFFFFFFFFu; }

    std::uint32_t GetType() const { return var ? var->GetType() : 0; }
    std::uint32_t GetFlags() const { return var ? var->GetFlags() : 0; }
    void SetFlags(std::uint32_t bits, std::uint32_t flagMask);
    std::uint32_t GetRemainingDims() const;
    std::uint32_t GetRemainingCount() const;
    std::uint32_t GetDimSize(std::uint32_t i) const { return var ? var->GetDimSize(i) : 0; }

    void Subscript(std::uint32_t index);

    bool IsString() const { return KTE_IsStringType(GetType(), GetRemainingDims()); }
    bool IsInteger() const { return KTE_IsIntegerType(GetType(), GetRemainingDims()); }

    std::uint64_t GetUInt64() const;
    std::int64_t GetInt64() const;
    float GetFloat() const;
    std::wstring GetString() const;

    void SetValue(const KTE_Value& value);
    void SetString(const std::wstring& text);

    // Stores what src designates, converted to the kind and width of this reference.
    void Assign(const KTE_VarRef& src);
    void AssignVar(const KTE_Var& src);
    void AssignElements(const KTE_VarRef& src);

    bool Equals(const KTE_VarRef& other, bool checkTypes, bool compareValues) const;
    bool Equals(const KTE_Var& other, bool checkTypes, bool compareValues) const;

    void ReplaceWith(const KTE_VarRef& src);
    void ReplaceWith(const KTE_Var& src);

    // Whether Assign (src) would succeed; nothing is changed.
    bool CanAssign(const KTE_VarRef& src) const;
    bool CanAssign(const KTE_Var& src) const;

    std::uint32_t shift = 0;           // bit position of a bit-field
    std::uint32_t mask = 0xFFFFFFFFu;  // mask before shifting; all ones is the whole value
    std::uint32_t nextDim = 0;         // dimension the next subscript applies to
    std::uint32_t offset = 0;          // first designated element
    KTE_Var* var = nullptr;            // not owned
};
