#pragma once
// The interface languages: the list of languages installed on the machine (the machine
// root's "<product key>\InstalledLang", value name = language code, data = the font
// character set), the program's language codes and their locale identifiers, language
// display names, and the user's own language from the locale environment.
#include <string>
#include <string_view>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// Refills the installed-language list from the registry; returns the count (0 when the key
// is missing).
int LoadInstalledLanguages();
// The code at the index; empty outside the list.
std::wstring GetInstalledLanguageName(int index);
// The character set at the index; 0 outside the list.
DWORD GetInstalledLanguageCharSet(int index);
// The index of the first installed code equal to the given one ignoring case; 0 when there
// is none (the same answer as for the first entry).
int FindInstalledLanguage(std::wstring_view code);

// From the language table, comparing codes ignoring case; 0 when the code is not in it.
LCID LcidFromLanguageCode(std::wstring_view code);
// From the language table; empty when the LCID is not in it.
std::wstring LanguageCodeFromLcid(LCID lcid);
// The language's native name, followed by " (" + its English name + ")" when the two
// differ; false (and an empty text) when the code names no language we know.
bool GetLanguageDisplayName(std::wstring_view code, std::wstring& text);

// A locale's language names: in English, in the language itself, and in the user's
// interface language (English here). Empty for a locale we do not know.
std::wstring GetLocaleEnglishLanguageName(LCID lcid);
std::wstring GetLocaleNativeLanguageName(LCID lcid);
std::wstring GetLocaleLanguageName(LCID lcid);

// The user's locale from LC_ALL, LC_MESSAGES or LANG (the first one set), such as
// "de_AT.UTF-8" -> 0x0C07. Unset, "C", "POSIX" or a language the table lacks give 0x0409
// (English, United States).
LCID GetUserDefaultLCID();
LANGID GetUserDefaultLangID();

QV_SUPPORT_API_END
