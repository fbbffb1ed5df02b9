#pragma once
// An icon's expression as the chip's code generators use it: its C text within a macro
// and its evaluated value.
#include <string>

#include "engine/KTE_Var.h"

class BVFlowline;

class Calculation {
public:
    virtual ~Calculation() = default;

    // The C text of the expression within the macro.
    virtual std::wstring GetCCode(BVFlowline* macro) const = 0;
    // A copy of the evaluated result; its flags carry KTE_FLAG_CONSTANT for a constant.
    virtual KTE_Var GetResult() const = 0;
};
