#include "model/BVReservedWords.h"

#include "platform/text/Text.h"

BVReservedWords::BVReservedWords()
    : m_numeric{L"MOD",      L"AND",      L"XOR",      L"OR",        L"NOT",      L"SIN",   L"COS",      L"TAN",
                L"SINH",     L"COSH",     L"TANH",     L"ASIN",      L"ACOS",     L"ATAN",  L"ATAN2",    L"ASINH",
                L"ACOSH",    L"ATANH",    L"LOG",      L"LOG10",     L"SQRT",     L"CBRT",  L"EXP",      L"FMOD",
                L"CEIL",     L"FLOOR",    L"FABS",     L"FACT",      L"ISNAN",    L"ISINF", L"RANDOM",   L"ROUND",
                L"FROUND",   L"POW",      L"FADD",     L"FSUB",      L"FMUL",     L"FDIV",  L"FLOAT_LE", L"FLOAT_LT",
                L"FLOAT_EQ", L"FLOAT_GT", L"FLOAT_GE", L"FLOAT2INT", L"INT2FLOAT"},
      m_string{L"Left$",        L"Right$",       L"Mid$",          L"Length$",  L"Char$",
               L"ToString$",    L"ToUpper$",     L"ToLower$",      L"Compare$", L"FloatToString$",
               L"NumberToHex$", L"StringToInt$", L"StringToFloat$"} {}

const BVReservedWords& BVReservedWords::Get() {
    static const BVReservedWords words;
    return words;
}

bool BVReservedWords::IsReserved(const std::wstring& name) const {
    const std::wstring upper = plat::MakeUpper(name);
    for (const std::wstring& word : m_numeric)
        if (word == upper) return true;
    return false;
}

std::wstring BVReservedWords::Join(const std::wstring& separator) const {
    return plat::Join(m_numeric, separator);
}
