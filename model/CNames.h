#pragma once
// How the program's names and types are written in the generated C: names of variable
// references, type names, string size constants.
#include <cstdint>
#include <string>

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
