#pragma once
// The settings of the outside tools as one option-set text: the value of a named set in the
// profile section "iCompilerSaves" and the whole content of a ".qvs" file. One line of
// comma-separated fields; text fields escape "%" as "%%" and "," as "%c".
#include <string>
#include <string_view>

struct CompilerOptionValues {
    std::wstring compiler, compilerSwitches;
    std::wstring linker, linkerSwitches;
    std::wstring programmer, programmerSwitches;
    int configAllowed = 0;
    std::wstring configSwitches, configProgram;
    int viewerAllowed = 0;
    std::wstring viewer, viewerSwitches;
    friend bool operator==(const CompilerOptionValues&, const CompilerOptionValues&) = default;
};

inline constexpr const wchar_t* kCompilerOptionSetSection = L"iCompilerSaves";

std::wstring EscapeOptionField(std::wstring_view text);
std::wstring UnescapeOptionField(std::wstring_view text);

std::wstring BuildOptionText(const CompilerOptionValues& values);
// False, with values untouched, when the text is no option-set text.
bool ApplyOptionText(std::wstring_view text, CompilerOptionValues& values);

// The first line of a ".qvs" file (without its line end), read as UTF-8; false when the file
// cannot be read.
bool ReadOptionSetFile(const std::wstring& path, std::wstring& line);
// Writes the text as the whole file (no line end); false when it cannot be written.
bool WriteOptionSetFile(const std::wstring& path, std::wstring_view text);
