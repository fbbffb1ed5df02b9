#pragma once
// How the program's names and types are written in the generated C: names of variable
// references, type names, string size constants.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The C text standing for a variable reference as written in an expression ("name",
// "macro.name", "$PORTB"); read wraps a chip register as QVP_GET(...).
std::wstring GetCVariableName(const std::wstring& name, bool read, std::uint32_t bits, std::uint32_t mask);
// The variable name behind a C symbol of the built program.
std::wstring CSymbolToVariableName(const std::wstring& symbol);

std::wstring GetCTypeNameFromCode(std::uint32_t code, int size, bool pointer);
std::wstring GetCTypeName(int type, bool pointer);
// A type number from a type name ("int", "KT_UINT8", "char*"...); -2 when unknown.
int ParseVarTypeName(const std::wstring& text);

// Size constant of the string a name refers to.
std::wstring GetCStringSizeName(const std::wstring& name);
std::wstring MakeSizeDefineName(const std::wstring& qualifiedName);

// The longest name the dialogs give a variable or a macro.
inline constexpr size_t kMaxProgramName = 32;
// A name as the dialogs accept it, and so one that stands in the generated C as it is: an
// ASCII letter or "_", then letters, digits and "_", at most maxLength characters.
bool IsProgramName(std::wstring_view name, size_t maxLength = kMaxProgramName);
// A name for a message: every character outside printable ASCII (control characters, line
// separators) as a backslash, "u" and four hexadecimal digits; cut after the first "shown" characters.
std::wstring PrintableName(std::wstring_view name, size_t shown = 40);
