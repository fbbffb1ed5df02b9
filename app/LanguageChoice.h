#pragma once
// The choice of the language archive and help pages at start-up and when the language is
// switched. Archives are taken from the program folder only, never from a search path.
#include <string>

class ApplicationOptions;

struct LanguageChoice {
    std::wstring code = L"ENGB";  // the language code in use
    std::wstring archivePath;     // the archive that loaded; empty when none did
    std::wstring helpPath;        // the help pages' start file (not tested for existence)
};

// programFolder ends with "/". The first archive that loads wins: the user's chosen code when
// "OverrideLang" is on; else the machine's "DefaultLanguage"; else the locale's code, or the
// first archive whose code starts with its two letters; else "QuorENGB.zip". Writes
// "Info" "CurrentLanguage".
LanguageChoice LoadLanguageLibrary(const ApplicationOptions& options, const std::wstring& programFolder);

// The help pages for a stem: help/Quor<stem>.html, else help/Quor<first two>.html, else
// help/QuorEN.html (taken without testing).
std::wstring ChooseHelpFile(const std::wstring& programFolder, const std::wstring& stem);

// True when the archive of that path is a language archive we can read.
bool LanguageArchiveLoads(const std::wstring& path);
