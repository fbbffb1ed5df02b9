#pragma once
// The language libraries: one archive per language in the program folder, "Quor<CODE>.zip"
// (a zip archive, which wxWidgets' file system reads too). Besides the menus and dialog
// templates (XRC) that only windows read, it holds:
//
//   strings.txt        the numbered texts, one a line:   617 "The macro is locked."
//   accelerators.txt   the accelerator tables:           [128]
//                                                        "C", 57634, VIRTKEY, CONTROL
//
// Both files are UTF-8. Blank lines and lines beginning with "#" are comments.
//
// strings.txt: a number from 0 to 65535, blanks, the text in double quotes with the escapes
// \n \r \t \\ \" and \xHHHH (one to four hex digits, ended by the next non-hex character
// or a ";" that is dropped). Only blanks may follow the closing quote.
//
// accelerators.txt: "[number]" starts a table; each entry is key, command, flags as in a
// resource script. The key is a quoted character ("C", or "^C" for Ctrl+C as a character
// code), a virtual-key name (VK_DELETE, VK_F5...) or a number; the flags are VIRTKEY,
// ASCII, NOINVERT, SHIFT, CONTROL and ALT.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "support/ShortcutKeys.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

class LanguageLibrary {
public:
    // Opens a language archive; null when it is missing or has no readable string table.
    static std::shared_ptr<const LanguageLibrary> Load(const std::wstring& path);
    // A library made of the given tables (tests, tools).
    LanguageLibrary(std::wstring path, std::map<UINT, std::wstring> texts,
                    std::map<UINT, AcceleratorTable> accelerators);

    const std::wstring& GetPath() const { return m_path; }
    // The numbered text; empty when the library has none.
    std::wstring GetText(UINT number) const;
    bool HasText(UINT number) const;
    const std::map<UINT, std::wstring>& GetTexts() const { return m_texts; }
    // The accelerator table of that number, or null.
    const AcceleratorTable* GetAcceleratorTable(UINT id) const;

private:
    std::wstring m_path;
    std::map<UINT, std::wstring> m_texts;
    std::map<UINT, AcceleratorTable> m_accelerators;
};

// "Quor" + the code in capitals + ".zip": the archive's file name for a language code.
std::wstring LanguageLibraryFileName(std::wstring_view code);

// The library whose texts the program shows (the program's resource module). The
// application sets it at start-up and when the language is switched.
void SetResourceLibrary(std::shared_ptr<const LanguageLibrary> library);
std::shared_ptr<const LanguageLibrary> GetResourceLibrary();

// The numbered text of the resource library; empty when there is no library, no such text
// or the number is above 65535. Its signature fits the expression engine's text loader.
std::wstring LanguageText(std::uint32_t number);

// The numbered-text source of the layers below the windows (the engine, the chip code): the
// application installs LanguageText at start-up; until then a number yields an empty text.
using NumberedTextLoader = std::wstring (*)(std::uint32_t number);
QV_SUPPORT_API void SetNumberedTextLoader(NumberedTextLoader loader);
QV_SUPPORT_API bool HasNumberedTextLoader();
QV_SUPPORT_API std::wstring LoadNumberedText(std::uint32_t number);

// --- The source forms -------------------------------------------------------------------

struct LanguageFileError {
    int line;  // 1-based
    std::wstring message;
};

// Parses strings.txt. Lines that cannot be read are skipped and reported; a number given
// twice keeps its first text.
std::map<UINT, std::wstring> ParseStringTable(std::string_view utf8, std::vector<LanguageFileError>* errors = nullptr);
// Parses accelerators.txt the same way.
std::map<UINT, AcceleratorTable> ParseAcceleratorTables(std::string_view utf8,
                                                        std::vector<LanguageFileError>* errors = nullptr);

QV_SUPPORT_API_END
