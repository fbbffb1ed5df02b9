#pragma once
// The 47 built-in functions: one class each, described by one row of a fixed table.
#include <cstdint>
#include <memory>

#include "engine/KTE_Function.h"

// One row of the built-in table.
struct KTE_FunctionInfo {
    const wchar_t* name;
    const wchar_t* signature;
    std::uint32_t argCount;
    std::uint32_t argTypes[3];
    std::uint32_t stringArgs;  // bit i: argument i is a string
    std::uint32_t resultType;
    bool stringResult;
    std::uint32_t descriptionNumber;  // a language text, when no fixed text is given
    const wchar_t* description;       // fixed English text, or null
    const wchar_t* cTemplate;         // null: the generic call rule makes the C text
    std::uint32_t plainArgs;          // bit i: argument i must not be a temporary result
};

// A built-in whose answers come from its table row; subclasses give Evaluate.
class KTE_TableFunction : public KTE_Function {
public:
    std::wstring GetName() const override;
    std::wstring GetSignature() const override;
    std::wstring GetDescription() const override;
    bool GetCTemplate(KTE_CText& ctext) const override;
    std::uint32_t GetArgCount() const override;
    std::uint32_t GetArgType(std::uint32_t index, bool& isString) const override;
    void CheckArgument(std::uint32_t index, const KTE_Operand& expected, const KTE_Operand& actual) const override;
    std::uint32_t GetResultType(bool& isString) const override;

protected:
    explicit KTE_TableFunction(const KTE_FunctionInfo& info) : m_info(info) {}
    // Argument i, or a reference to no variable (which reads as a shape error) when the
    // call passed fewer.
    static const KTE_VarRef& Arg(std::uint32_t count, const KTE_VarRef* args, std::uint32_t i);

private:
    const KTE_FunctionInfo& m_info;
};

#define KTE_DECLARE_FUNCTION(Name)                                                    \
    class Name final : public KTE_TableFunction {                                     \
    public:                                                                           \
        Name();                                                                       \
        std::unique_ptr<KTE_Function> Clone() const override;                         \
        KTE_Var Evaluate(std::uint32_t count, const KTE_VarRef* args) const override; \
    };

// In table order.
// clang-format off
#define KTE_BUILTIN_CLASSES(X) \
    X(KTEFn_StrLeft) \
    X(KTEFn_StrRight) \
    X(KTEFn_StrMid) \
    X(KTEFn_StrLength) \
    X(KTEFn_StrChar) \
    X(KTEFn_StrToString) \
    X(KTEFn_StrToUpper) \
    X(KTEFn_StrToLower) \
    X(KTEFn_StrCompare) \
    X(KTEFn_StrFloatToString) \
    X(KTEFn_StrNumberToHex) \
    X(KTEFn_StrStringToInt) \
    X(KTEFn_StrStringToFloat) \
    X(KTEFn_Cos) \
    X(KTEFn_Sin) \
    X(KTEFn_Tan) \
    X(KTEFn_Acos) \
    X(KTEFn_Asin) \
    X(KTEFn_Atan) \
    X(KTEFn_Atan2) \
    X(KTEFn_Acosh) \
    X(KTEFn_Asinh) \
    X(KTEFn_Atanh) \
    X(KTEFn_Fact) \
    X(KTEFn_Log) \
    X(KTEFn_Log10) \
    X(KTEFn_Sqrt) \
    X(KTEFn_Cbrt) \
    X(KTEFn_Exp) \
    X(KTEFn_Fmod) \
    X(KTEFn_Fabs) \
    X(KTEFn_Isnan) \
    X(KTEFn_Isinf) \
    X(KTEFn_Random) \
    X(KTEFn_Fround) \
    X(KTEFn_Power) \
    X(KTEFn_PicAdd) \
    X(KTEFn_PicSub) \
    X(KTEFn_PicMul) \
    X(KTEFn_PicDiv) \
    X(KTEFn_PicFloatLE) \
    X(KTEFn_PicFloatLT) \
    X(KTEFn_PicFloatEQ) \
    X(KTEFn_PicFloatGT) \
    X(KTEFn_PicFloatGE) \
    X(KTEFn_Float2Int) \
    X(KTEFn_Int2Float)
// clang-format on

KTE_BUILTIN_CLASSES(KTE_DECLARE_FUNCTION)
#undef KTE_DECLARE_FUNCTION

// A double rounded to the nearest float; beyond the float range it becomes the largest
// float or an infinity, as the hardware's rounding does.
float KTE_RoundToFloat(double d);
