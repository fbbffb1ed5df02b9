#include "platform/profile/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/file/ReplaceLock.h"
#include "platform/text/NoCaseIndex.h"
#include "platform/text/Text.h"

namespace plat {

namespace {

// --- The file as lines ----------------------------------------------------------------------

enum class Encoding { Cp1252, Utf8, Utf16LE };

struct Line {
    std::string body;   // bytes without the line end
    std::string end;    // the line end's bytes ("" on a last line without one)
    std::wstring text;  // body decoded
};

struct Document {
    Encoding encoding = Encoding::Utf8;
    std::string bom;
    std::string eol = "\n";  // for new lines
    std::vector<Line> lines;
    std::string stray;  // a UTF-16 file's odd last byte: kept at the end, part of no line
};

std::wstring Decode(Encoding e, std::string_view bytes) {
    switch (e) {
        case Encoding::Cp1252:
            return FromCp1252(bytes);
        case Encoding::Utf8:
            return FromUtf8(bytes);
        case Encoding::Utf16LE:
            return FromUtf16LEBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    return {};
}

std::string Encode(Encoding e, std::wstring_view text) {
    switch (e) {
        case Encoding::Cp1252:
            return ToCp1252(text, '?');
        case Encoding::Utf8:
            return ToUtf8(text);
        case Encoding::Utf16LE: {
            const std::vector<std::uint8_t> b = ToUtf16LEBytes(text);
            return std::string(b.begin(), b.end());
        }
    }
    return {};
}

// The encoding a file's bytes are in and the length of the byte order mark they begin with.
std::pair<Encoding, size_t> ReadOpening(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return {Encoding::Utf16LE, 2};
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return {Encoding::Utf8, 3};
    return {IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Cp1252, 0};
}

// Cuts bytes (past the mark) at their line ends: line(start, length, endLength) for each line,
// endLength 0 for a last line without an end. Line ends are in code units: 1 byte, or 2 for
// UTF-16LE. Returns where the whole code units end.
template <typename Fn>
size_t SplitLines(std::string_view bytes, Encoding encoding, Fn line) {
    const size_t unit = encoding == Encoding::Utf16LE ? 2 : 1;
    auto unitAt = [&](size_t i) -> char {
        if (unit == 1) return bytes[i];
        return bytes[i + 1] == '\0' ? bytes[i] : 'x';
    };
    size_t start = 0, i = 0;
    const size_t n = bytes.size() - bytes.size() % unit;
    while (i < n) {
        const char c = unitAt(i);
        if (c != '\n' && c != '\r') {
            i += unit;
            continue;
        }
        size_t endLen = unit;
        if (c == '\r' && i + unit < n && unitAt(i + unit) == '\n') endLen = 2 * unit;
        line(start, i - start, endLen);
        i += endLen;
        start = i;
    }
    if (start < n) line(start, n - start, 0);
    return n;
}

Document Parse(std::string_view bytes) {
    Document doc;
    const auto [encoding, bom] = ReadOpening(bytes);
    doc.encoding = encoding;
    doc.bom = bytes.substr(0, bom);
    bytes.remove_prefix(bom);

    bool eolSeen = false;
    const size_t n = SplitLines(bytes, doc.encoding, [&](size_t start, size_t length, size_t endLen) {
        Line line;
        line.body = bytes.substr(start, length);
        line.end = bytes.substr(start + length, endLen);
        if (!eolSeen && endLen > 0) {
            doc.eol = line.end;
            eolSeen = true;
        }
        doc.lines.push_back(std::move(line));
    });
    doc.stray = bytes.substr(n);
    for (Line& l : doc.lines) l.text = Decode(doc.encoding, l.body);
    if (!eolSeen && doc.encoding == Encoding::Utf16LE) doc.eol = std::string("\n\0", 2);
    return doc;
}

std::string Serialize(const Document& doc) {
    std::string out = doc.bom;
    for (const Line& l : doc.lines) out += l.body + l.end;
    return out + doc.stray;
}

// The file's bytes; nullopt when it is missing or cannot be read.
std::optional<std::string> ReadBytes(const std::wstring& file) {
    if (file.empty()) return std::nullopt;
    const int fd = ::open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    // Room for the whole file at once; a file still growing is read to its end all the same.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char buf[65536];
    bool ok = true;
    while (true) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        bytes.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

// Reads the file; nullopt when it is missing or cannot be read (both read as empty).
std::optional<Document> Load(const std::wstring& file) {
    const std::optional<std::string> bytes = ReadBytes(file);
    if (!bytes) return std::nullopt;
    return Parse(*bytes);
}

// Writes the document beside the file and renames it over the file; the caller holds the
// file's replace lock.
bool Save(const std::wstring& file, const Document& doc) {
    const std::filesystem::path path = ToPath(file);
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && ::access(path.c_str(), W_OK) != 0) return false;
    std::filesystem::path tmp;
    const int fd = CreateTempBeside(path, tmp);
    if (fd < 0) return false;
    if (exists) ::fchmod(fd, old.st_mode & 07777);
    const std::string bytes = Serialize(doc);
    std::string_view rest = bytes;
    bool ok = true;
    while (ok && !rest.empty()) {
        const ssize_t put = ::write(fd, rest.data(), rest.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
            ok = false;
        else
            rest.remove_prefix(static_cast<size_t>(put));
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// --- What a line is -----------------------------------------------------------------------

enum class Kind { Other, Comment, Section, Entry };

// What a line is, as views of its text.
struct ParsedView {
    Kind kind = Kind::Other;
    std::wstring_view name;   // section or key, trimmed
    std::wstring_view value;  // entry value, trimmed
    size_t valueAt = 0;       // where the value starts in the line's text
};

std::wstring_view TrimRightView(std::wstring_view text) {
    size_t n = text.size();
    while (n > 0 && IsSpace(text[n - 1])) --n;
    return text.substr(0, n);
}

std::wstring_view TrimView(std::wstring_view text) {
    text = TrimRightView(text);
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    return text.substr(i);
}

ParsedView ClassifyView(std::wstring_view text) {
    ParsedView p;
    size_t first = 0;
    while (first < text.size() && IsSpace(text[first])) ++first;
    if (first == text.size()) return p;
    if (text[first] == L';') {
        p.kind = Kind::Comment;
        return p;
    }
    if (text[first] == L'[') {
        const size_t close = text.rfind(L']');
        if (close != std::wstring_view::npos && close > first) {
            p.kind = Kind::Section;
            p.name = TrimView(text.substr(first + 1, close - first - 1));
            return p;
        }
    }
    const size_t eq = text.find(L'=', first);
    if (eq == std::wstring_view::npos) return p;
    p.kind = Kind::Entry;
    p.name = TrimRightView(text.substr(first, eq - first));
    size_t v = eq + 1;
    while (v < text.size() && IsSpace(text[v])) ++v;
    p.valueAt = v;
    p.value = TrimRightView(text.substr(v));
    return p;
}

struct Parsed {
    Kind kind = Kind::Other;
    std::wstring name;   // section or key, trimmed
    std::wstring value;  // entry value, trimmed
    size_t valueAt = 0;  // where the value starts in the line's text
};

Parsed Classify(const std::wstring& text) {
    const ParsedView v = ClassifyView(text);
    return Parsed{v.kind, std::wstring(v.name), std::wstring(v.value), v.valueAt};
}

struct Range {
    size_t header;  // the section's line
    size_t end;     // one past its last line
};

std::optional<Range> FindSection(const Document& doc, std::wstring_view section) {
    const std::wstring want = Trim(section);
    if (want.empty()) return std::nullopt;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const Parsed p = Classify(doc.lines[i].text);
        if (p.kind != Kind::Section || !EqualsNoCase(p.name, want)) continue;
        size_t end = i + 1;
        while (end < doc.lines.size() && Classify(doc.lines[end].text).kind != Kind::Section) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

// The first entry of that key in the range.
std::optional<size_t> FindKey(const Document& doc, Range r, std::wstring_view key) {
    const std::wstring want = Trim(key);
    for (size_t i = r.header + 1; i < r.end; ++i) {
        const Parsed p = Classify(doc.lines[i].text);
        if (p.kind == Kind::Entry && EqualsNoCase(p.name, want)) return i;
    }
    return std::nullopt;
}

std::wstring Unquote(std::wstring value) {
    if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

std::wstring_view UnquoteView(std::wstring_view value) {
    if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// The value of a key, or nullopt.
std::optional<std::wstring> LookUp(const std::optional<Document>& doc, std::wstring_view section,
                                   std::wstring_view key) {
    if (!doc || Trim(key).empty()) return std::nullopt;
    const auto range = FindSection(*doc, section);
    if (!range) return std::nullopt;
    const auto line = FindKey(*doc, *range, key);
    if (!line) return std::nullopt;
    return Unquote(Classify(doc->lines[*line].text).value);
}

std::vector<std::wstring> SectionNames(const std::optional<Document>& doc) {
    std::vector<std::wstring> names;
    if (!doc) return names;
    for (const Line& l : doc->lines) {
        Parsed p = Classify(l.text);
        if (p.kind == Kind::Section && !p.name.empty()) names.push_back(std::move(p.name));
    }
    return names;
}

std::vector<std::wstring> KeyNames(const std::optional<Document>& doc, std::wstring_view section) {
    std::vector<std::wstring> names;
    if (!doc) return names;
    const auto range = FindSection(*doc, section);
    if (!range) return names;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        Parsed p = Classify(doc->lines[i].text);
        if (p.kind == Kind::Entry && !p.name.empty()) names.push_back(std::move(p.name));
    }
    return names;
}

// The platform drops trailing blanks of a default (but keeps its first character).
std::wstring DefaultText(const wchar_t* def) {
    if (!def) return {};
    std::wstring d = def;
    while (d.size() > 1 && d.back() == L' ') d.pop_back();
    return d;
}

// Copies a text into a caller's buffer of size characters.
DWORD CopyOut(std::wstring_view text, wchar_t* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = L'\0';
    return static_cast<DWORD>(n);
}

// Copies names as a double-terminated list; a list that does not fit is cut and gives size - 2.
DWORD CopyList(const std::vector<std::wstring>& names, wchar_t* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = L'\0';
        return 0;
    }
    size_t room = size - 1;  // characters before the final terminator
    wchar_t* p = buffer;
    for (const auto& name : names) {
        const size_t need = name.size() + 1;
        if (need >= room) {
            std::copy_n(name.data(), room - 1, p);
            p += room - 1;
            *p++ = L'\0';
            *p = L'\0';
            return size - 2;
        }
        std::copy_n(name.data(), name.size(), p);
        p += name.size();
        *p++ = L'\0';
        room -= need;
    }
    *p = L'\0';
    return static_cast<DWORD>(p - buffer);
}

// Signed decimal from the leading characters; wraps like the platform's 32-bit conversion.
INT LeadingInt(std::wstring_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
    std::uint32_t v = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) v = v * 10 + static_cast<std::uint32_t>(s[i] - L'0');
    if (negative) v = 0u - v;
    return static_cast<INT>(v);
}

bool HasLineBreak(std::wstring_view s) {
    return s.find_first_of(L"\r\n") != std::wstring_view::npos;
}

bool ValidSection(std::wstring_view s) {
    return !HasLineBreak(s) && !Trim(s).empty();
}

bool ValidKey(std::wstring_view k) {
    const std::wstring t = Trim(k);
    return !HasLineBreak(k) && !t.empty() && t.find(L'=') == std::wstring::npos && t[0] != L';' && t[0] != L'[';
}

// Where an entry line's value begins in its bytes: after the first "=" and the blanks that
// follow it, as Classify finds it in the text ("=" and blanks are single units in every
// encoding, and no other unit stands for them).
size_t ValueOffset(const Document& doc, const std::string& body) {
    const size_t unit = doc.encoding == Encoding::Utf16LE ? 2 : 1;
    auto at = [&](size_t i) -> wchar_t {
        if (unit == 1) return static_cast<unsigned char>(body[i]);
        return static_cast<wchar_t>(static_cast<unsigned char>(body[i]) |
                                    (static_cast<unsigned char>(body[i + 1]) << 8));
    };
    size_t i = 0;
    while (i + unit <= body.size() && at(i) != L'=') i += unit;
    if (i + unit <= body.size()) i += unit;
    while (i + unit <= body.size() && IsSpace(at(i))) i += unit;
    return i;
}

Line NewLine(const Document& doc, std::wstring text) {
    Line l;
    l.body = Encode(doc.encoding, text);
    l.end = doc.eol;
    l.text = std::move(text);
    return l;
}

// The last line gets a line end before anything is added after it.
void EndLastLine(Document& doc, size_t index) {
    if (index < doc.lines.size() && doc.lines[index].end.empty()) doc.lines[index].end = doc.eol;
}

enum class Change { Set, DeleteKey, DeleteSection };

bool Modify(const std::wstring& file, std::wstring_view section, std::wstring_view key, std::wstring_view value,
            Change change) {
    if (file.empty() || !ValidSection(section)) return false;
    if (change != Change::DeleteSection && !ValidKey(key)) return false;
    if (change == Change::Set && HasLineBreak(value)) return false;

    // Read, change and replace under the file's lock, so that writers in other processes
    // neither lose each other's changes nor leave their temporary files behind.
    // (A folder where no lock can be made cannot take the new file either.)
    ReplaceLock lock;
    const bool locked = lock.Acquire(ToPath(file), true) == 0;
    std::optional<Document> loaded = Load(file);
    if (!loaded) {
        // A file that is there but cannot be read is never replaced.
        if (::access(ToUtf8(file).c_str(), F_OK) == 0) return false;
        if (change != Change::Set) return true;  // nothing to delete
        loaded = Document{};
    }
    Document& doc = *loaded;
    const std::string before = Serialize(doc);
    const auto range = FindSection(doc, section);

    switch (change) {
        case Change::DeleteSection:
            if (!range) return true;
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                            doc.lines.begin() + static_cast<std::ptrdiff_t>(range->end));
            break;
        case Change::DeleteKey: {
            const auto at = range ? FindKey(doc, *range, key) : std::nullopt;
            if (!at) return true;
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(*at));
            break;
        }
        case Change::Set: {
            if (!range) {
                if (!doc.lines.empty()) EndLastLine(doc, doc.lines.size() - 1);
                doc.lines.push_back(NewLine(doc, L"[" + std::wstring(section) + L"]"));
                doc.lines.push_back(NewLine(doc, std::wstring(key) + L"=" + std::wstring(value)));
                break;
            }
            if (const auto at = FindKey(doc, *range, key)) {
                // Keep the bytes up to the value (the key as spelt, the blanks around "=").
                Line& line = doc.lines[*at];
                const size_t keep = ValueOffset(doc, line.body);
                line.body = line.body.substr(0, keep) + Encode(doc.encoding, value);
                line.text = Decode(doc.encoding, line.body);
                break;
            }
            size_t after = range->header;
            for (size_t i = range->header + 1; i < range->end; ++i)
                if (Classify(doc.lines[i].text).kind == Kind::Entry) after = i;
            EndLastLine(doc, after);
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                             NewLine(doc, std::wstring(key) + L"=" + std::wstring(value)));
            break;
        }
    }
    if (Serialize(doc) == before && ::access(ToUtf8(file).c_str(), F_OK) == 0) return true;
    return locked && Save(file, doc);
}

}  // namespace

// --- Buffer forms ---------------------------------------------------------------------------

DWORD GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                              DWORD size, const wchar_t* file) {
    const std::optional<Document> doc = Load(file ? file : L"");
    if (!section) return CopyList(SectionNames(doc), buffer, size);
    if (!key) return CopyList(KeyNames(doc, section), buffer, size);
    const std::optional<std::wstring> value = LookUp(doc, section, key);
    return CopyOut(value ? *value : DefaultText(defaultValue), buffer, size);
}

INT GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, INT defaultValue, const wchar_t* file) {
    if (!section || !key) return defaultValue;
    return ReadProfileInt(file ? file : L"", section, key, defaultValue);
}

BOOL WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file) {
    if (!file) return FALSE;
    if (!section) return key || value ? FALSE : TRUE;  // all null: the platform's cache flush
    if (!key) return Modify(file, section, {}, {}, Change::DeleteSection) ? TRUE : FALSE;
    if (!value) return Modify(file, section, key, {}, Change::DeleteKey) ? TRUE : FALSE;
    return Modify(file, section, key, value, Change::Set) ? TRUE : FALSE;
}

// --- Text forms -----------------------------------------------------------------------------

namespace {

// A looked-up value as the string reads give it: the default when missing, cut at the buffer.
std::wstring StringResult(std::optional<std::wstring> value, std::wstring_view defaultValue, size_t bufferChars) {
    std::wstring text = value ? std::move(*value) : DefaultText(std::wstring(defaultValue).c_str());
    if (bufferChars == 0) return {};
    if (text.size() > bufferChars - 1) text.resize(bufferChars - 1);
    return text;
}

INT IntResult(const std::optional<std::wstring>& value, INT defaultValue) {
    if (!value || value->empty()) return defaultValue;
    return LeadingInt(*value);
}

}  // namespace

std::wstring ReadProfileString(const std::wstring& file, std::wstring_view section, std::wstring_view key,
                               std::wstring_view defaultValue, size_t bufferChars) {
    return StringResult(LookUp(Load(file), section, key), defaultValue, bufferChars);
}

INT ReadProfileInt(const std::wstring& file, std::wstring_view section, std::wstring_view key, INT defaultValue) {
    return IntResult(LookUp(Load(file), section, key), defaultValue);
}

// --- ProfileSnapshot ------------------------------------------------------------------------------

// Sections and entries classified once into one text of names and values, with one flat
// index of the entries by section and name, so that a file read key by key (a chip's many
// defines) costs no more than reading it, and little memory for each entry. Only the first
// section of each name is kept: a look-up never reaches the others.
struct ProfileSnapshot::Impl {
    struct Text {
        std::uint32_t at = 0, length = 0;  // in pool
    };
    struct Entry {
        Text name, value;
    };
    struct Section {
        Text name;
        std::uint32_t begin = 0, end = 0;  // its entries
    };
    std::wstring pool;              // the names and values
    std::vector<Section> sections;  // the first of each name, in file order
    std::vector<Entry> entries;     // the first of each key in each section, unquoted, section by section
    NoCaseIndex sectionIndex;       // of sections
    NoCaseIndex entryIndex;         // of entries, by EntryHash

    std::wstring_view View(Text t) const { return {pool.data() + t.at, t.length}; }
    Text Add(std::wstring_view text) {
        const Text t{static_cast<std::uint32_t>(pool.size()), static_cast<std::uint32_t>(text.size())};
        pool.append(text);
        return t;
    }
    static std::uint32_t EntryHash(std::wstring_view name, size_t section) {
        return NoCaseIndex::Hash(name) ^ (static_cast<std::uint32_t>(section + 1) * 0x9E3779B9u);
    }
    // The entry of that key in the section, or kNone.
    size_t FindEntry(size_t section, std::wstring_view key, std::uint32_t hash) const {
        const Section& s = sections[section];
        return entryIndex.FindIf(
            hash, [&](size_t k) { return k >= s.begin && k < s.end && EqualsNoCase(View(entries[k].name), key); });
    }
};

namespace {

// Each line of the file's bytes as Parse splits them, decoded: first size(characters, lines),
// at most the characters past the mark and about their count of lines, then fn(text) for
// every line.
template <typename Size, typename Fn>
void ForEachLineOf(std::string_view bytes, Size size, Fn fn) {
    const auto opening = ReadOpening(bytes);
    const Encoding encoding = opening.first;
    bytes.remove_prefix(opening.second);
    size(encoding == Encoding::Utf16LE ? bytes.size() / 2 : bytes.size(),
         static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    SplitLines(bytes, encoding,
               [&](size_t start, size_t length, size_t) { fn(Decode(encoding, bytes.substr(start, length))); });
}

}  // namespace

ProfileSnapshot::ProfileSnapshot(const std::wstring& file) : m_impl(std::make_unique<Impl>()) {
    const std::optional<std::string> bytes = ReadBytes(file);
    if (bytes) Fill(*bytes);
}

ProfileSnapshot::ProfileSnapshot(std::string_view bytes, FromBytes) : m_impl(std::make_unique<Impl>()) {
    Fill(bytes);
}

void ProfileSnapshot::Fill(std::string_view bytes) {
    Impl& impl = *m_impl;
    // The names and values are at most the file's characters, the entries its lines.
    const auto size = [&impl](size_t characters, size_t lines) {
        impl.pool.reserve(characters);
        impl.entries.reserve(lines);
        impl.entryIndex.Reserve(lines);
    };
    // Entries above the first section, or in a later section of a name already seen, belong
    // to no section kept.
    bool inKept = false;
    ForEachLineOf(bytes, size, [&impl, &inKept](const std::wstring& text) {
        const ParsedView p = ClassifyView(text);
        if (p.kind == Kind::Section) {
            const std::uint32_t hash = NoCaseIndex::Hash(p.name);
            const auto nameAt = [&impl](size_t k) { return impl.View(impl.sections[k].name); };
            inKept = impl.sectionIndex.FindHashed(p.name, hash, nameAt) == NoCaseIndex::kNone;
            if (!inKept) return;
            impl.sectionIndex.Insert(hash, impl.sections.size());
            Impl::Section section;
            section.name = impl.Add(p.name);
            section.begin = section.end = static_cast<std::uint32_t>(impl.entries.size());
            impl.sections.push_back(section);
        } else if (p.kind == Kind::Entry && inKept) {
            const size_t s = impl.sections.size() - 1;
            const std::uint32_t hash = Impl::EntryHash(p.name, s);
            if (impl.FindEntry(s, p.name, hash) != NoCaseIndex::kNone) return;
            Impl::Entry entry;
            entry.name = impl.Add(p.name);
            entry.value = impl.Add(UnquoteView(p.value));
            impl.entryIndex.Insert(hash, impl.entries.size());
            impl.entries.push_back(entry);
            impl.sections.back().end = static_cast<std::uint32_t>(impl.entries.size());
        }
    });
}

ProfileSnapshot::~ProfileSnapshot() = default;

// As LookUp: the first section of that name, and in it the first entry of that key.
std::optional<std::wstring> ProfileSnapshot::LookUp(std::wstring_view section, std::wstring_view key) const {
    const Impl& impl = *m_impl;
    const std::wstring_view wantSection = TrimView(section), wantKey = TrimView(key);
    if (wantSection.empty() || wantKey.empty()) return std::nullopt;
    const size_t s =
        impl.sectionIndex.Find(wantSection, [&impl](size_t k) { return impl.View(impl.sections[k].name); });
    if (s == NoCaseIndex::kNone) return std::nullopt;
    const size_t e = impl.FindEntry(s, wantKey, Impl::EntryHash(wantKey, s));
    if (e == NoCaseIndex::kNone) return std::nullopt;
    return std::wstring(impl.View(impl.entries[e].value));
}

std::wstring ProfileSnapshot::ReadString(std::wstring_view section, std::wstring_view key,
                                         std::wstring_view defaultValue, size_t bufferChars) const {
    return StringResult(LookUp(section, key), defaultValue, bufferChars);
}

INT ProfileSnapshot::ReadInt(std::wstring_view section, std::wstring_view key, INT defaultValue) const {
    return IntResult(LookUp(section, key), defaultValue);
}

std::vector<std::wstring> ReadProfileSectionNames(const std::wstring& file) {
    return SectionNames(Load(file));
}

std::vector<std::wstring> ReadProfileKeyNames(const std::wstring& file, std::wstring_view section) {
    return KeyNames(Load(file), section);
}

bool WriteProfileString(const std::wstring& file, std::wstring_view section, std::wstring_view key,
                        std::wstring_view value) {
    return Modify(file, section, key, value, Change::Set);
}

bool DeleteProfileKey(const std::wstring& file, std::wstring_view section, std::wstring_view key) {
    return Modify(file, section, key, {}, Change::DeleteKey);
}

bool DeleteProfileSection(const std::wstring& file, std::wstring_view section) {
    return Modify(file, section, {}, {}, Change::DeleteSection);
}

}  // namespace plat
