#pragma once
// The typed initial value of a variable or constant, its text forms by variable type,
// the evaluation of a value text, and the display names of the type numbers.
#include <cstdint>
#include <functional>
#include <string>

class BVFlowline;
class KTE_Var;
class Variable;

struct VarValue {
    std::int32_t integer = 0;  // integer and bool types; unsigned types keep their bit pattern
    double real = 0.0;         // the float type
    std::wstring text;         // the string type, unquoted, escapes decoded

    // Sets the field of the type from text; the other fields keep their values.
    void Parse(int type, const std::wstring& text);
    std::wstring Format(int type, bool isArray) const;

    bool operator==(const VarValue&) const = default;
};

// Evaluates text as an expression and converts the outcome; returns the smallest fitting
// type number (1, 5, 8, 3 or 2), or -2 when text is empty or cannot be evaluated (result
// is then unchanged).
int EvaluateValueText(BVFlowline* macro, const std::wstring& text, const VarValue& value, VarValue& result);
// Re-evaluates an initialised variable's entered value text and stores the result.
int RefreshInitialValue(BVFlowline* macro, Variable* variable);

// The one-off evaluation of an expression (text, grammar keyword, macro, result, error
// text) -> error code, 0 on success; Calculation::Execute unless another is installed.
using VarExpressionEvaluator = std::function<int(const std::wstring& text, const std::wstring& grammar,
                                                 BVFlowline* macro, KTE_Var& result, std::wstring& error)>;
void SetVarExpressionEvaluator(VarExpressionEvaluator evaluator);

// Display name of a type, followed by "[size]" when size is not 0.
std::wstring GetVarTypeText(int type, int size);
// The type whose display name equals the text before its first "["; -1 for none.
int ParseVarTypeText(const std::wstring& text);
// The type class of a macro signature.
std::wstring GetTypeClassText(int type);
