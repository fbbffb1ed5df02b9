#include "support/LanguageText.h"

#include <mutex>

#include "platform/text/Text.h"
#include "support/ZipReader.h"

namespace {

constexpr const char* kStringsFile = "strings.txt";
constexpr const char* kAcceleratorsFile = "accelerators.txt";

std::mutex g_libraryLock;
std::shared_ptr<const LanguageLibrary> g_library;

// The lines of a UTF-8 file without their line ends; a leading byte-order mark is dropped.
std::vector<std::wstring> SplitLines(std::string_view utf8) {
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(plat::FromUtf8(line));
        if (end == utf8.size()) break;
        start = end + 1;
    }
    return lines;
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

size_t SkipBlanks(const std::wstring& s, size_t at) {
    while (at < s.size() && IsBlank(s[at])) ++at;
    return at;
}

bool IsComment(const std::wstring& line) {
    const size_t at = SkipBlanks(line, 0);
    return at == line.size() || line[at] == L'#';
}

// Reads a decimal number of at most 65535 at `at`.
bool ReadNumber(const std::wstring& s, size_t& at, UINT& value) {
    const size_t start = at;
    std::uint64_t n = 0;
    while (at < s.size() && plat::IsDigit(s[at]) && at - start < 6) n = n * 10 + static_cast<unsigned>(s[at++] - L'0');
    if (at == start || n > 0xFFFF || (at < s.size() && plat::IsDigit(s[at]))) return false;
    value = static_cast<UINT>(n);
    return true;
}

// Reads a quoted text with its escapes; `at` is on the opening quote.
bool ReadQuoted(const std::wstring& s, size_t& at, std::wstring& text, std::wstring& error) {
    text.clear();
    ++at;
    while (at < s.size()) {
        const wchar_t c = s[at++];
        if (c == L'"') return true;
        if (c != L'\\') {
            text += c;
            continue;
        }
        if (at >= s.size()) break;
        const wchar_t e = s[at++];
        switch (e) {
            case L'n':
                text += L'\n';
                break;
            case L'r':
                text += L'\r';
                break;
            case L't':
                text += L'\t';
                break;
            case L'\\':
                text += L'\\';
                break;
            case L'"':
                text += L'"';
                break;
            case L'x': {
                unsigned value = 0;
                int digits = 0;
                while (at < s.size() && digits < 4 && plat::IsXDigit(s[at])) {
                    value = value * 16 + static_cast<unsigned>(plat::HexDigitValue(s[at++]));
                    ++digits;
                }
                if (digits == 0) {
                    error = L"\\x without hex digits";
                    return false;
                }
                if (at < s.size() && s[at] == L';') ++at;
                text += static_cast<wchar_t>(value);
                break;
            }
            default:
                error = std::wstring(L"unknown escape \\") + e;
                return false;
        }
    }
    error = L"text without its closing quote";
    return false;
}

void Report(std::vector<LanguageFileError>* errors, int line, std::wstring message) {
    if (errors) errors->push_back({line, std::move(message)});
}

// One field of an accelerator entry: up to the next "," outside quotes.
std::vector<std::wstring> SplitFields(const std::wstring& line) {
    std::vector<std::wstring> fields;
    std::wstring field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (c == L'"') quoted = !quoted;
        if (c == L'\\' && quoted && i + 1 < line.size()) {
            field += c;
            field += line[++i];
            continue;
        }
        if (c == L',' && !quoted) {
            fields.push_back(plat::Trim(field));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(plat::Trim(field));
    return fields;
}

bool ParseAcceleratorEntry(const std::wstring& line, ACCEL& entry, std::wstring& error) {
    const std::vector<std::wstring> fields = SplitFields(line);
    if (fields.size() < 2) {
        error = L"an entry needs a key and a command";
        return false;
    }
    bool virtKey = false;
    bool ascii = false;
    BYTE flags = 0;
    for (size_t i = 2; i < fields.size(); ++i) {
        const std::wstring& f = fields[i];
        if (plat::EqualsNoCase(f, L"VIRTKEY"))
            virtKey = true;
        else if (plat::EqualsNoCase(f, L"ASCII"))
            ascii = true;
        else if (plat::EqualsNoCase(f, L"NOINVERT"))
            flags |= FNOINVERT;
        else if (plat::EqualsNoCase(f, L"SHIFT"))
            flags |= FSHIFT;
        else if (plat::EqualsNoCase(f, L"CONTROL"))
            flags |= FCONTROL;
        else if (plat::EqualsNoCase(f, L"ALT"))
            flags |= FALT;
        else {
            error = L"unknown flag " + f;
            return false;
        }
    }
    if (virtKey && ascii) {
        error = L"VIRTKEY and ASCII together";
        return false;
    }
    if (virtKey) flags |= FVIRTKEY;

    const std::wstring& key = fields[0];
    UINT code = 0;
    if (!key.empty() && key[0] == L'"') {
        size_t at = 0;
        std::wstring text;
        if (!ReadQuoted(key, at, text, error)) return false;
        if (at != key.size()) {
            error = L"text after the key";
            return false;
        }
        if (text.size() == 2 && text[0] == L'^' && !virtKey) {
            const wchar_t c = plat::ToUpperChar(text[1]);
            if (c < L'@' || c > L'_') {
                error = L"^ takes a letter";
                return false;
            }
            code = static_cast<UINT>(c - L'@');
        } else if (text.size() == 1) {
            code = static_cast<UINT>(text[0]);
        } else {
            error = L"a quoted key is one character";
            return false;
        }
    } else if (!key.empty() && plat::IsDigit(key[0])) {
        size_t end = 0;
        const std::int64_t n = plat::ToInt64Base(key, 0, &end);
        if (end != key.size() || n < 0 || n > 0xFFFF) {
            error = L"bad key number " + key;
            return false;
        }
        code = static_cast<UINT>(n);
    } else {
        code = VirtualKeyFromName(key);
        if (code == 0) {
            error = L"unknown key " + key;
            return false;
        }
        if (!virtKey) {
            error = L"a key name needs VIRTKEY";
            return false;
        }
    }
    if (code > 0xFFFF) {
        error = L"key out of range";
        return false;
    }

    size_t end = 0;
    const std::int64_t command = plat::ToInt64Base(fields[1], 0, &end);
    if (fields[1].empty() || end != fields[1].size() || command < 0 || command > 0xFFFF) {
        error = L"bad command number " + fields[1];
        return false;
    }
    entry.fVirt = flags;
    entry.key = static_cast<WORD>(code);
    entry.cmd = static_cast<WORD>(command);
    return true;
}

}  // namespace

std::map<UINT, std::wstring> ParseStringTable(std::string_view utf8, std::vector<LanguageFileError>* errors) {
    std::map<UINT, std::wstring> texts;
    const std::vector<std::wstring> lines = SplitLines(utf8);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::wstring& line = lines[i];
        const int lineNumber = static_cast<int>(i + 1);
        if (IsComment(line)) continue;
        size_t at = SkipBlanks(line, 0);
        UINT number = 0;
        if (!ReadNumber(line, at, number)) {
            Report(errors, lineNumber, L"a text number from 0 to 65535 expected");
            continue;
        }
        const size_t quote = SkipBlanks(line, at);
        if (quote == at || quote >= line.size() || line[quote] != L'"') {
            Report(errors, lineNumber, L"blanks and a quoted text expected after the number");
            continue;
        }
        at = quote;
        std::wstring text, error;
        if (!ReadQuoted(line, at, text, error)) {
            Report(errors, lineNumber, error);
            continue;
        }
        if (SkipBlanks(line, at) != line.size()) {
            Report(errors, lineNumber, L"text after the closing quote");
            continue;
        }
        if (!texts.emplace(number, std::move(text)).second)
            Report(errors, lineNumber, L"text " + std::to_wstring(number) + L" given twice");
    }
    return texts;
}

std::map<UINT, AcceleratorTable> ParseAcceleratorTables(std::string_view utf8, std::vector<LanguageFileError>* errors) {
    std::map<UINT, AcceleratorTable> tables;
    AcceleratorTable* current = nullptr;
    const std::vector<std::wstring> lines = SplitLines(utf8);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::wstring line = plat::Trim(lines[i]);
        const int lineNumber = static_cast<int>(i + 1);
        if (IsComment(line)) continue;
        if (line.front() == L'[') {
            size_t at = 1;
            UINT id = 0;
            if (!ReadNumber(line, at, id) || at + 1 != line.size() || line[at] != L']' || id == 0) {
                Report(errors, lineNumber, L"a table header is [number] with a number from 1 to 65535");
                current = nullptr;
                continue;
            }
            const auto [it, added] = tables.try_emplace(id);
            if (!added) Report(errors, lineNumber, L"table " + std::to_wstring(id) + L" given twice");
            current = added ? &it->second : nullptr;
            continue;
        }
        if (!current) {
            Report(errors, lineNumber, L"an entry outside a table");
            continue;
        }
        ACCEL entry;
        std::wstring error;
        if (ParseAcceleratorEntry(line, entry, error))
            current->push_back(entry);
        else
            Report(errors, lineNumber, error);
    }
    return tables;
}

LanguageLibrary::LanguageLibrary(std::wstring path, std::map<UINT, std::wstring> texts,
                                 std::map<UINT, AcceleratorTable> accelerators)
    : m_path(std::move(path)), m_texts(std::move(texts)), m_accelerators(std::move(accelerators)) {}

std::shared_ptr<const LanguageLibrary> LanguageLibrary::Load(const std::wstring& path) {
    ZipReader zip;
    if (!zip.Open(path)) return nullptr;
    const std::optional<std::vector<std::uint8_t>> strings = zip.Read(kStringsFile);
    if (!strings) return nullptr;
    std::map<UINT, AcceleratorTable> accelerators;
    if (const auto bytes = zip.Read(kAcceleratorsFile))
        accelerators =
            ParseAcceleratorTables(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return std::make_shared<LanguageLibrary>(
        path, ParseStringTable(std::string_view(reinterpret_cast<const char*>(strings->data()), strings->size())),
        std::move(accelerators));
}

std::wstring LanguageLibrary::GetText(UINT number) const {
    const auto it = m_texts.find(number);
    return it == m_texts.end() ? std::wstring() : it->second;
}

bool LanguageLibrary::HasText(UINT number) const {
    return m_texts.count(number) != 0;
}

const AcceleratorTable* LanguageLibrary::GetAcceleratorTable(UINT id) const {
    const auto it = m_accelerators.find(id);
    return it == m_accelerators.end() ? nullptr : &it->second;
}

std::wstring LanguageLibraryFileName(std::wstring_view code) {
    return L"Quor" + plat::MakeUpper(code) + L".zip";
}

void SetResourceLibrary(std::shared_ptr<const LanguageLibrary> library) {
    std::lock_guard lock(g_libraryLock);
    g_library = std::move(library);
}

std::shared_ptr<const LanguageLibrary> GetResourceLibrary() {
    std::lock_guard lock(g_libraryLock);
    return g_library;
}

std::wstring LanguageText(std::uint32_t number) {
    if (number > 0xFFFF) return {};
    const std::shared_ptr<const LanguageLibrary> library = GetResourceLibrary();
    return library ? library->GetText(number) : std::wstring();
}

namespace {
NumberedTextLoader g_numberedTextLoader = nullptr;
}

void SetNumberedTextLoader(NumberedTextLoader loader) {
    g_numberedTextLoader = loader;
}

bool HasNumberedTextLoader() {
    return g_numberedTextLoader != nullptr;
}

std::wstring LoadNumberedText(std::uint32_t number) {
    return g_numberedTextLoader ? g_numberedTextLoader(number) : std::wstring();
}
