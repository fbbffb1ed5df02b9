#pragma once
// A user's command script as the inside of a C string literal, and the placeholder pass of the
// controls that put scripts into their C: what the user typed stays inside the literal it
// forms and never changes the C around it.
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

// One scan of the text: at each place the first placeholder of the table that begins there is
// replaced by its value, and the scan goes on behind the placeholder, so a value put in is
// never searched again (a script holding "%n" or "%x" keeps it as typed).
std::wstring ReplaceOnce(const std::wstring& text, const PlaceholderTable& table);

}  // namespace scripts
