#pragma once
// One entry of the compiler's operand stack: a variable carrying the operand's type,
// shape, flags and (for constants) value, a reference to that whole variable, and the
// operand's C text.
#include "engine/KTE_CText.h"
#include "engine/KTE_Var.h"
#include "engine/KTE_VarRef.h"

struct KTE_Operand {
    KTE_Operand() : ref(&var) {}
    explicit KTE_Operand(const KTE_Var& v, KTE_CText c = {}) : ref(&var), var(v), ctext(std::move(c)) {}
    KTE_Operand(const KTE_Operand& other) : ref(&var), var(other.var), ctext(other.ctext) {}
    // Moving takes the C text over without copying it.
    KTE_Operand(KTE_Operand&& other) noexcept : ref(&var), var(other.var), ctext(std::move(other.ctext)) {}
    KTE_Operand& operator=(const KTE_Operand& other) {
        var = other.var;
        ctext = other.ctext;
        ref = KTE_VarRef(&var);
        return *this;
    }
    KTE_Operand& operator=(KTE_Operand&& other) noexcept {
        var = other.var;
        ctext = std::move(other.ctext);
        ref = KTE_VarRef(&var);
        return *this;
    }

    KTE_VarRef ref;  // always the whole of `var`
    KTE_Var var;
    KTE_CText ctext;
};
