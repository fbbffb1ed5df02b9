#pragma once
// Text helpers: lists, wildcards, hexadecimal input, code text layout.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// True when one piece of list, split at every ",", equals item exactly (pieces are not trimmed).
bool ListContains(std::wstring_view item, std::wstring_view list);

// Empties array, then adds every token of text separated by any of the delimiters; runs of
// delimiters give no empty tokens.
void SplitString(std::wstring_view text, std::wstring_view delimiters, std::vector<std::wstring>& array);

// The whole text matches pattern: "*" any run of characters, "?" exactly one; case-sensitive.
bool WildcardMatch(std::wstring_view pattern, std::wstring_view text);
// True when one of the "|"-separated patterns matches.
bool MatchWildcardList(std::wstring_view patterns, std::wstring_view text);

// Reads the last 8 characters at most as hexadecimal digits; false when one is not a digit
// (value then unchanged). An empty text gives true and 0.
bool ParseHexText(std::wstring_view text, std::uint32_t& value);

// Line feeds at positions from `from` up to, not including, `to` (clamped to the text).
std::int32_t CountLineBreaks(std::wstring_view text, std::int32_t from, std::int32_t to);

// In every line, up to maxTabs leading tabs each become replacement; a line ends after its run
// of line feeds and carriage returns.
std::wstring ExpandLeadingTabs(std::wstring_view text, std::int32_t maxTabs, std::wstring_view replacement);

// A language text used as a format-message template: "%1", "%2"... take the values in order.
std::wstring FormatMessageText(std::wstring_view text, const std::vector<std::wstring>& values);

QV_SUPPORT_API_END
