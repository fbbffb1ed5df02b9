#pragma once
// Bit positions for pin masks and conversions between C literal text and values.
// Pure functions over 16-bit character texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// Index of the lowest / highest set bit (0 = least significant); -1 for 0 and negatives.
int LowestSetBit(std::int32_t n);
int HighestSetBit(std::int32_t n);
// 1 shifted left by n modulo 32.
std::uint32_t BitMask(unsigned n);

// Decodes a C string literal ("...") or character literal ('...'). False when the text
// is not such a literal or holds a bad escape; out then keeps what was decoded before.
bool UnquoteCLiteral(std::wstring_view literal, std::wstring& out);
// The character as written inside a C literal.
std::wstring EscapeCChar(wchar_t c);
// The text as a C string literal; with skipEnds its first and last characters are left out.
std::wstring EscapeCString(std::wstring_view text, bool skipEnds);
// A text made safe inside a C comment, of either kind: line breaks (a lone carriage return
// included, which C compilers take as one) become blanks, trailing backslashes go and "*/"
// and "/*" are broken up, so the comment cannot end early or run into the next line of C.
std::wstring CommentLineText(std::wstring_view text);
// A C integer literal: "0x"/"0X" hexadecimal, "0b"/"0B" binary, leading "0" octal, else
// decimal; wraps modulo 2^32. False (value 0) at a character that is not a digit of the base.
bool ParseCInteger(std::wstring_view text, std::uint32_t& value);
// Hexadecimal digits with an optional "0x"/"0X"; false (value 0) at any other character.
bool ParseHexNumber(std::wstring_view text, std::uint32_t& value);

QV_SUPPORT_API_END
