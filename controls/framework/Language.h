#pragma once
// The language of a translated control: the host's profile and language code from the
// registry, the block of the control's own string table for that language (its string
// base), the Windows locale of the language, its help file and its label font.
#include <functional>
#include <string>

#include "controls/framework/FrameworkApi.h"
#include "platform/types.h"

// What GetComboText reads of a window (the page widgets implement it).
class ComboTextSource {
public:
    virtual ~ComboTextSource() = default;
    virtual int GetWindowTextLength() = 0;
    // The text, at most maxChars - 1 characters of it.
    virtual std::wstring GetWindowText(int maxChars) = 0;
};

// The label font of a locale from "Translations/langFonts.txt".
struct LanguageFont {
    std::wstring name;
    std::wstring size;
    std::wstring charSet;
};

class QV_FRAMEWORK_API Language {
public:
    // The control's string table: the text of a string number ("" when there is none).
    using StringTable = std::function<std::wstring(int id)>;

    // libraryPath: the full path of the control's library; help and font files are found
    // beside it.
    Language(std::wstring libraryPath, StringTable table);

    // Reads the profile (HKCU "Software\Vantrelco\QuorvaneV5\Info" CurrentProfile, else
    // "QuorvaneV5") and the language code ("Software\Vantrelco\<profile>\Info"
    // CurrentLanguage; "engb" when the key is missing, with a message, "<Error>" when the
    // value cannot be read).
    void LoadResources(const std::wstring& libraryStubName);
    const std::wstring& GetLang() const { return m_language; }
    const std::wstring& GetProfile() const { return m_profile; }
    // Sets string base and locale from the code (upper case). A code outside the table is
    // cut to its first two letters, which the argument then holds.
    void SetLanguageId(std::wstring& langId);
    std::wstring GetLangID() const;
    SHORT GetStringBase() const { return m_stringBase; }
    SHORT GetLocale() const { return m_locale; }
    // The string at string base + resId; with doConversion through the language's code page
    // and back from the system's (as UnicodeConvert).
    std::wstring GetInternalResource(SHORT resId, bool doConversion) const;
    std::wstring UnicodeConvert(const std::wstring& text) const;
    // "help/<library><form>.hlp" for the whole code, its first two letters and nothing,
    // each else "help/<library>.chm"; the first that exists, or "".
    std::wstring FindHelpFile() const;
    std::wstring GetComboText(ComboTextSource* window) const;
    // The locale's section of the font file: "Font" (default "tahoma"), "FontSize" ("10"),
    // "CharSet" ("0").
    LanguageFont GetFont() const;

private:
    std::wstring LibraryFolder() const;
    std::wstring LibraryName() const;

    std::wstring m_libraryPath;
    StringTable m_table;
    std::wstring m_profile = L"QuorvaneV5";
    std::wstring m_language = L"engb";
    SHORT m_stringBase = 200;
    SHORT m_locale = 2057;
};

// The Windows code page of a locale's 8-bit texts (1252 for the Western ones).
QV_FRAMEWORK_API int CodePageOfLocale(int locale);
// Text to a code page's bytes; a character the page lacks becomes "?".
QV_FRAMEWORK_API std::string ToCodePage(const std::wstring& text, int codePage);
