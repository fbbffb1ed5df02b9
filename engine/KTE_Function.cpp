/*
 * Keeps one constant row per built-in function and answers questions about names, types,
 * descriptions and C templates from it. The class list KTE_BUILTIN_CLASSES is expanded three
 * times: into table positions, into the code that creates one instance per class at start-up, and
 * into the constructors that tie each class to the row at its position. Row order and class order
 * must therefore agree, because nothing else links the two. Searches walk the created instances up
 * to the first null entry.
 */
#include "engine/KTE_Function.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "engine/KTE_Exception.h"
#include "engine/KTE_Functions.h"
#include "platform/text/Text.h"

namespace {

// Strings and single characters share this type code, so a row needs stringArgs and stringResult
// to tell them apart: Left$ returns a string, while Char$ has the same result type with
// stringResult false and returns one character.
constexpr std::uint32_t STR = KTE_TYPE_CHAR;  // with its string bit set
constexpr std::uint32_t S32 = KTE_TYPE_S32;
constexpr std::uint32_t F = KTE_TYPE_FLOAT;
constexpr std::uint32_t LIT = KTE_TYPE_LITERAL;
constexpr std::uint32_t U8 = KTE_TYPE_U8;
constexpr std::uint32_t U32 = KTE_TYPE_U32;

// clang-format off
const KTE_FunctionInfo kInfo[KTE_BUILTIN_COUNT] = {
    {L"Left$", L"Left$(txt,si)", 2, {STR, S32}, 1, STR, true, 33412, nullptr, L"QVI_LEFTSTRING(%opn1, %[opn0%tmp%],%[len0%tsz%])", 1},
    {L"Right$", L"Right$(txt,si)", 2, {STR, S32}, 1, STR, true, 33413, nullptr, L"QVI_RIGHTSTRING(%opn1, %[opn0%tmp%],%[len0%tsz%])", 1},
    {L"Mid$", L"Mid$(txt,si,si)", 3, {STR, S32, S32}, 1, STR, true, 33414, nullptr, L"QVI_MIDSTRING(%opn1, %[opn0%tmp%],%[len0%tsz%])", 1},
    {L"Length$", L"Length$(txt)", 1, {STR}, 1, S32, false, 33415, nullptr, L"QVI_GETLENGTH(%opn1)", 1},
    {L"Char$", L"Char$(txt,index)", 2, {STR, S32}, 1, STR, false, 33416, nullptr, L"QVI_GETCHAR(%opn1)", 1},
    {L"ToString$", L"ToString$(si)", 1, {S32}, 0, STR, true, 33417, nullptr, L"QVI_TOSTRING(%opn1, %[opn0%tmp%],%[len0%tsz%])", 0},
    {L"ToUpper$", L"ToUpper$(txt)", 1, {STR}, 1, STR, true, 33418, nullptr, L"QVI_TOUPPER(%opn1, %[opn0%tmp%],%[len0%tsz%])", 1},
    {L"ToLower$", L"ToLower$(txt)", 1, {STR}, 1, STR, true, 33419, nullptr, L"QVI_TOLOWER(%opn1, %[opn0%tmp%],%[len0%tsz%])", 1},
    {L"Compare$", L"Compare$(t0, t1, case)", 3, {STR, STR, LIT}, 3, S32, false, 33420, nullptr, L"QVI_COMPARE(%opn1)", 3},
    {L"FloatToString$", L"FloatToString$(float)", 1, {F}, 0, STR, true, 33421, nullptr, L"QVI_FLOAT_TO_STRING(%opn1, 6, %[opn0%tmp%],%[len0%tsz%])", 0},
    {L"NumberToHex$", L"NumberToHex$(si)", 1, {S32}, 0, STR, true, 33422, nullptr, L"QVI_NUMBER_TO_HEX(%opn1, %[opn0%tmp%],%[len0%tsz%])", 0},
    {L"StringToInt$", L"StringToInt$(txt)", 1, {STR}, 1, S32, false, 33423, nullptr, L"QVI_STRING_TO_INT(%opn1)", 1},
    {L"StringToFloat$", L"StringToFloat$(txt)", 1, {STR}, 1, F, false, 33424, nullptr, L"QVI_STRING_TO_FLOAT(%opn1)", 1},
    {L"cos", L"cos(x)", 1, {F}, 0, F, false, 0, L"Cosine", nullptr, 0},
    {L"sin", L"sin(x)", 1, {F}, 0, F, false, 0, L"Sine", nullptr, 0},
    {L"tan", L"tan(x)", 1, {F}, 0, F, false, 0, L"Tangent", nullptr, 0},
    {L"acos", L"acos(x)", 1, {F}, 0, F, false, 0, L"Arc-cosine", nullptr, 0},
    {L"asin", L"asin(x)", 1, {F}, 0, F, false, 0, L"Arc-sine", nullptr, 0},
    {L"atan", L"atan(x)", 1, {F}, 0, F, false, 0, L"Inverse tangent", nullptr, 0},
    {L"atan2", L"atan2(y,x)", 2, {F, F}, 0, F, false, 33393, nullptr, nullptr, 0},
    {L"acosh", L"acosh(x)", 1, {F}, 0, F, false, 33394, nullptr, nullptr, 0},
    {L"asinh", L"asinh(x)", 1, {F}, 0, F, false, 33395, nullptr, nullptr, 0},
    {L"atanh", L"atanh(x)", 1, {F}, 0, F, false, 33396, nullptr, nullptr, 0},
    {L"fact", L"fact(x)", 1, {F}, 0, F, false, 0, L"Factorial function", nullptr, 0},
    {L"log", L"log(x)", 1, {F}, 0, F, false, 0, L"Logarithm, base e", nullptr, 0},
    {L"log10", L"log10(x)", 1, {F}, 0, F, false, 0, L"Logarithm, base 10", nullptr, 0},
    {L"sqrt", L"sqrt(x)", 1, {F}, 0, F, false, 33397, nullptr, L"float32_sqrt(%opn1)", 0},
    {L"cbrt", L"cbrt(x)", 1, {F}, 0, F, false, 33398, nullptr, nullptr, 0},
    {L"exp", L"exp(x)", 1, {F}, 0, F, false, 33399, nullptr, nullptr, 0},
    {L"fmod", L"fmod(x,y)", 2, {F, F}, 0, F, false, 33400, nullptr, L"flt_rem(%opn1)", 0},
    {L"fabs", L"fabs(x)", 1, {F}, 0, F, false, 33401, nullptr, nullptr, 0},
    // Any NaN, as in simulation (the signalling-only test would miss every computed NaN).
    {L"isnan", L"isnan(value)", 1, {F}, 0, U8, false, 33402, nullptr, L"float32_is_nan(%opn1)", 0},
    {L"isinf", L"isinf(value)", 1, {F}, 0, U8, false, 33403, nullptr, nullptr, 0},
    {L"random", L"random()", 0, {}, 0, U32, false, 33404, nullptr, L"rand(%opn1)", 0},
    {L"fround", L"fround(x,y)", 2, {F, LIT}, 0, F, false, 33405, nullptr, nullptr, 0},
    {L"pow", L"pow(x,y)", 2, {F, F}, 0, F, false, 33406, nullptr, nullptr, 0},
    {L"fadd", L"fadd(x,y)", 2, {F, F}, 0, F, false, 0, L"x + y", L"flt_add(%opn1)", 0},
    {L"fsub", L"fsub(x,y)", 2, {F, F}, 0, F, false, 0, L"x - y", L"flt_sub(%opn1)", 0},
    {L"fmul", L"fmul(x,y)", 2, {F, F}, 0, F, false, 0, L"x * y", L"flt_mul(%opn1)", 0},
    {L"fdiv", L"fdiv(x,y)", 2, {F, F}, 0, F, false, 0, L"x / y", L"flt_div(%opn1)", 0},
    {L"float_le", L"float_le(x,y)", 2, {F, F}, 0, U8, false, 0, L"x <= y", L"flt_le(%opn1)", 0},
    {L"float_lt", L"float_lt(x,y)", 2, {F, F}, 0, U8, false, 0, L"x < y", L"flt_lt(%opn1)", 0},
    {L"float_eq", L"float_eq(x,y)", 2, {F, F}, 0, U8, false, 0, L"x == y", L"flt_eq(%opn1)", 0},
    {L"float_gt", L"float_gt(x,y)", 2, {F, F}, 0, U8, false, 0, L"x > y", L"flt_gt(%opn1)", 0},
    {L"float_ge", L"float_ge(x,y)", 2, {F, F}, 0, U8, false, 0, L"x >= y", L"flt_ge(%opn1)", 0},
    {L"float2int", L"float2int(x)", 1, {F}, 0, S32, false, 33410, nullptr, L"flt_toi(%opn1)", 0},
    {L"int2float", L"int2float(x)", 1, {S32}, 0, F, false, 33411, nullptr, L"flt_fromi(%opn1)", 0},
};
// clang-format on

// Table positions of the classes, in the order of KTE_BUILTIN_CLASSES.
enum : std::uint32_t {
#define KTE_POSITION(Name) Name##_Position,
    KTE_BUILTIN_CLASSES(KTE_POSITION)
#undef KTE_POSITION
};
// The last of 47 classes sits at position 46, so adding or removing a class without changing
// KTE_BUILTIN_COUNT stops the build. Two swapped rows pass this check, and so does a row missing
// from kInfo, which would leave null names at its end.
static_assert(KTEFn_Int2Float_Position + 1 == KTE_BUILTIN_COUNT);

}  // namespace

// Zero-initialised before any constructor runs, so a search before start-up finds nothing.
KTE_Function* KTE_BuiltinFunctions[KTE_BUILTIN_COUNT + 1] = {};

KTE_BuildFunctionTable::KTE_BuildFunctionTable() {
// With nothrow, a failed allocation stores null instead of throwing during start-up, where no
// handler could catch it. Later classes are still created, but searches stop at that null.
#define KTE_BUILD(Name) KTE_BuiltinFunctions[Name##_Position] = new (std::nothrow) Name();
    KTE_BUILTIN_CLASSES(KTE_BUILD)
#undef KTE_BUILD
    KTE_BuiltinFunctions[KTE_BUILTIN_COUNT] = nullptr;
}

namespace {
// Defined below kInfo and KTE_BuiltinFunctions, since objects in one source file are initialised
// in order of definition.
const KTE_BuildFunctionTable kBuildFunctionTable;
}

// The result doubles as a table position: "SIN" matches the name sin and gives 14, which is
// KTEFn_Sin_Position.
std::int32_t KTE_FindFunction(const std::wstring& name) {
    for (std::uint32_t i = 0; KTE_BuiltinFunctions[i]; ++i)
        if (plat::EqualsNoCase(KTE_BuiltinFunctions[i]->GetName(), name)) return static_cast<std::int32_t>(i);
    return -1;
}

// --- Table-described functions -----------------------------------------------------

#define KTE_DEFINE_CLASS(Name)                                  \
    Name::Name() : KTE_TableFunction(kInfo[Name##_Position]) {} \
    std::unique_ptr<KTE_Function> Name::Clone() const {         \
        return std::make_unique<Name>();                        \
    }
// Each class holds nothing but the reference to its static row, so Clone can make a new object
// instead of copying this one.
KTE_BUILTIN_CLASSES(KTE_DEFINE_CLASS)
#undef KTE_DEFINE_CLASS

std::wstring KTE_TableFunction::GetName() const {
    return m_info.name;
}

std::wstring KTE_TableFunction::GetSignature() const {
    return m_info.signature;
}

std::wstring KTE_TableFunction::GetDescription() const {
    // A fixed text wins over the number. Rows with number 0, such as cos and fadd, have a fixed
    // text, so 0 is never looked up.
    return m_info.description ? std::wstring(m_info.description) : KTE_LoadText(m_info.descriptionNumber);
}

bool KTE_TableFunction::GetCTemplate(KTE_CText& ctext) const {
    if (!m_info.cTemplate) return false;
    ctext.text = m_info.cTemplate;
    ctext.ruleIndex = -1;
    ctext.group = -1;
    return true;
}

std::uint32_t KTE_TableFunction::GetArgCount() const {
    return m_info.argCount;
}

std::uint32_t KTE_TableFunction::GetArgType(std::uint32_t index, bool& isString) const {
    // Compare$ has stringArgs 3, binary 11, so arguments 0 and 1 are strings and argument 2 is
    // not. The range test comes first, which keeps the shift below the width of the mask.
    isString = index < m_info.argCount && (m_info.stringArgs >> index) & 1;
    return index < m_info.argCount ? m_info.argTypes[index] : KTE_TYPE_NONE;
}

// Left$ has plainArgs 1, so only its argument 0 is tested, while ToString$ has 0 and accepts any
// operand. An index past the argument count passes without error.
void KTE_TableFunction::CheckArgument(std::uint32_t index, const KTE_Operand&, const KTE_Operand& actual) const {
    // Only a variable or a literal may stand there, not the result of another operation.
    if (index < m_info.argCount && ((m_info.plainArgs >> index) & 1) && (actual.var.GetFlags() & KTE_FLAG_TEMPORARY))
        KTE_RaiseErrorText(12, 33316, GetName());
}

std::uint32_t KTE_TableFunction::GetResultType(bool& isString) const {
    isString = m_info.stringResult;
    return m_info.resultType;
}

const KTE_VarRef& KTE_TableFunction::Arg(std::uint32_t count, const KTE_VarRef* args, std::uint32_t i) {
    // Static because the method returns by reference; a local object would be gone by the time the
    // caller reads it.
    static const KTE_VarRef none;
    return i < count && args ? args[i] : none;
}

// C++ leaves the conversion of a double outside the float range undefined, so such values are
// rounded by hand. NaN and infinities fail the isfinite test and take the plain cast, which keeps
// them as they are.
float KTE_RoundToFloat(double d) {
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
        // Half a unit above the largest float rounds to infinity (ties go to the even
        // infinity, the largest float's last bit being odd).
        const double halfway = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
        // The step between floats near the top is 2^104, so half a step is 2^103 and the limit is
        // about 3.40282357e38. A value of 3.4028235e38 lies just below it and becomes FLT_MAX;
        // 1e39 becomes infinity.
        float big = std::fabs(d) >= halfway ? HUGE_VALF : FLT_MAX;
        return std::copysign(big, static_cast<float>(d > 0 ? 1 : -1));
    }
    return static_cast<float>(d);
}
