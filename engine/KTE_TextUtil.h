#pragma once
// Small services around the expression engine: trimming an expression text and measuring the
// name at the start of a text.
#include <cstdint>
#include <string>
#include <string_view>

// The text without white space at both ends; with commentIsEmpty a text that then begins with
// "//" becomes empty.
std::wstring KTE_TrimExpression(std::wstring_view text, bool commentIsEmpty);

// Length of the name that starts the text: a name, a name "." name, "$" name, or "$" name "."
// digits; with plainOnly only a plain name. 0 when the text does not start with one.
std::int32_t KTE_ScanName(std::wstring_view text, bool plainOnly);

// ListContains with the list given as the number of a language text.
bool ListContains(std::wstring_view item, std::uint32_t listTextNumber);
