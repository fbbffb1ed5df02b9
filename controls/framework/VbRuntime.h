#pragma once
// The run-time rules the controls are written against: Integer is signed 16-bit, Long
// signed 32-bit; conversions to them round half to even and fail with an overflow
// (ComError CTL_E_OVERFLOW) outside their range; text that is no number fails with a type
// mismatch (CTL_E_TYPEMISMATCH). Val, Str$ and Format$ read and write numbers as the
// controls' language does.
#include <cstdint>
#include <string>
#include <string_view>

#include "controls/framework/FrameworkApi.h"
#include "platform/com/Com.h"

namespace vb {

// N(x): the integer nearest to x, a tie going to the even one.
QV_FRAMEWORK_API double RoundHalfEven(double x);
// Int(x): the largest integer not above x. Fix(x): x truncated toward zero.
QV_FRAMEWORK_API double Int(double x);
QV_FRAMEWORK_API double Fix(double x);

// CInt / CLng of a number.
QV_FRAMEWORK_API std::int16_t CInt(double x);
QV_FRAMEWORK_API std::int32_t CLng(double x);
// CInt / CLng / CDbl of a text: surrounding blanks are ignored; "True" and "False" are -1
// and 0; anything else that is not a whole number text is a type mismatch.
QV_FRAMEWORK_API std::int16_t CInt(std::wstring_view text);
QV_FRAMEWORK_API std::int32_t CLng(std::wstring_view text);
QV_FRAMEWORK_API double CDbl(std::wstring_view text);
// CBool of a text: "True" / "False" (any case) or a number, non-zero true.
QV_FRAMEWORK_API bool CBool(std::wstring_view text);
// The text is a number as CDbl reads it.
QV_FRAMEWORK_API bool IsNumeric(std::wstring_view text);

// a \ b and a Mod b on Long operands (rounded first); b = 0 is a division by zero.
QV_FRAMEWORK_API std::int32_t IntDivide(double a, double b);
QV_FRAMEWORK_API std::int32_t Mod(double a, double b);

// Val: the number at the start of the text. Blanks, tabs and line feeds are skipped
// wherever they stand; a sign, digits, one decimal point and an exponent (E or D) are read,
// or "&H" / "&O" and hexadecimal / octal digits (a 16-bit value when it fits in 16 bits);
// reading stops at the first other character, and no number gives 0.
QV_FRAMEWORK_API double Val(std::wstring_view text);

// CStr of a number: up to 15 significant digits (7 for a Single), no leading blank,
// "1E+15" beyond.
QV_FRAMEWORK_API std::wstring CStr(double x);
QV_FRAMEWORK_API std::wstring CStrSingle(float x);
// Str$: as CStr with a leading blank for a number that is not negative and no "0" before
// the decimal point ("Str$(0.5)" is " .5").
QV_FRAMEWORK_API std::wstring Str(double x);

// Format$ of a number: the named formats "General Number", "Fixed", "Standard",
// "Percent", "Scientific", and user formats of "0", "#", ".", ",", "%" and literal
// characters (a "\" quotes the next one, double quotes a run); up to three sections
// separated by ";" for positive, negative and zero values. Rounding goes half away from
// zero at the digits shown. An empty format is CStr.
QV_FRAMEWORK_API std::wstring Format(double x, std::wstring_view format = {});

// Coercions of a property value arriving by name (a VARIANT of any type the platform
// converts): the run-time errors above instead of the platform's failures.
QV_FRAMEWORK_API std::int16_t IntegerOf(const VARIANT& value);
QV_FRAMEWORK_API std::int32_t LongOf(const VARIANT& value);
QV_FRAMEWORK_API double DoubleOf(const VARIANT& value);
QV_FRAMEWORK_API bool BooleanOf(const VARIANT& value);
QV_FRAMEWORK_API std::wstring StringOf(const VARIANT& value);

}  // namespace vb
