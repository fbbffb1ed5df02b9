#pragma once
// A user's command script as the inside of a C string literal: what the user typed stays inside
// the literal it forms and never changes the C around it (the controls fill their placeholders
// with placeholders::ReplaceOnce, which never searches a script put in).
#include <string>

#include "controls/framework/ComponentControl.h"

namespace scripts {

// The most characters a script may have (positions are 16-bit counts).
inline constexpr size_t kMaxScriptLength = 32766;

// The script's characters escaped for a C string literal (without the quotes): backslash,
// apostrophe, question mark and double quote behind a backslash, each carriage return as \r,
// line feeds dropped, everything else as typed; the literal always ends with one \r (a final
// typed line end gives that one). A longer script than kMaxScriptLength fails (ComError
// CTL_E_OVERFLOW).
std::wstring ScriptToCLiteral(const std::wstring& script);

}  // namespace scripts
