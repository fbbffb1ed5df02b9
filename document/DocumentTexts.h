#pragma once
// The document's numbered message texts, filled as format-message templates.
#include <string>
#include <vector>

#include "platform/types.h"

// The language text with "%1", "%2"... taking the values; without a language library the
// text is "[number]" followed by the values, so a log still says which message it was.
std::wstring DocText(UINT number, const std::vector<std::wstring>& values = {});
// Shows the text in a message box (through the program's one wrapper) and returns the answer.
int DocMessage(UINT number, const std::vector<std::wstring>& values, UINT type);
