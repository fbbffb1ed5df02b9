#pragma once
// A user's command script as the text of a C string literal: what the user typed stays inside
// the literal it forms and never changes the C around it (the controls fill their placeholders
// with placeholders::ReplaceOnce, which writes a value standing in a literal as the literal's
// text and never searches a script put in).
#include <string>

#include "controls/framework/ComponentControl.h"

namespace scripts {

// The most characters a script may have (positions are 16-bit counts).
inline constexpr size_t kMaxScriptLength = 32766;

// The characters the script's literal holds: line feeds dropped, everything else as typed, and
// always one carriage return at the end (a final typed line end gives that one). A longer
// script than kMaxScriptLength fails (ComError CTL_E_OVERFLOW).
std::wstring ScriptLiteralText(const std::wstring& script);

}  // namespace scripts
