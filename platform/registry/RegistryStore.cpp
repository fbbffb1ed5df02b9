/*
 * Keeps a registry root as a tree of keys in memory and as a text file on disk. Load gives readers
 * a shared constant tree from a cache that it checks against the file. Update locks a side file,
 * parses a private tree, lets a callback change it and, if something changed, writes the whole
 * text anew and renames it into place. ParseText and FormatText translate between the two forms,
 * one line by line with a cursor, the other by recursion. Name lookups ignore case and use a hash
 * index when a valid one exists, a plain scan otherwise.
 */
#include "platform/registry/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace plat::reg {

// --- Tree -------------------------------------------------------------------------------

namespace {

// Below this many entries a scan is as quick as the index.
constexpr size_t kIndexFrom = 8;

}  // namespace

// Rebuilds the index from the whole list unless it is still valid. Of names that differ only in
// case, the first alone goes in, so the index and the plain scan in FindSubkey give the same
// answer.
void Key::IndexSubkeys() {
    if (SubkeysIndexed()) return;
    if (!m_index) m_index = std::make_unique<Index>();
    NoCaseIndex& index = m_index->subkeys;
    index.Clear();
    const auto nameAt = [this](size_t i) -> std::wstring_view { return subkeys[i]->name; };
    for (size_t i = 0; i < subkeys.size(); ++i) {
        const std::uint32_t hash = NoCaseIndex::Hash(subkeys[i]->name);
        if (index.FindHashed(subkeys[i]->name, hash, nameAt) == NoCaseIndex::kNone) index.Insert(hash, i);
    }
    m_index->subkeysValid = true;
}

// Works like IndexSubkeys but with a validity flag of its own, so removing a value does not cost
// the subkeys their index.
void Key::IndexValues() {
    if (ValuesIndexed()) return;
    if (!m_index) m_index = std::make_unique<Index>();
    NoCaseIndex& index = m_index->values;
    index.Clear();
    const auto nameAt = [this](size_t i) -> std::wstring_view { return values[i].name; };
    for (size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t hash = NoCaseIndex::Hash(values[i].name);
        if (index.FindHashed(values[i].name, hash, nameAt) == NoCaseIndex::kNone) index.Insert(hash, i);
    }
    m_index->valuesValid = true;
}

// Uses the index when it is valid but does not build one; the adding methods do that. The first
// match is returned, or null.
Key* Key::FindSubkey(std::wstring_view n) const {
    if (SubkeysIndexed()) {
        const size_t i = m_index->subkeys.Find(n, [this](size_t k) -> std::wstring_view { return subkeys[k]->name; });
        return i == NoCaseIndex::kNone ? nullptr : subkeys[i].get();
    }
    for (const auto& k : subkeys)
        if (EqualsNoCase(k->name, n)) return k.get();
    return nullptr;
}

// The result points into the values vector, so adding or removing a value can make it invalid.
Value* Key::FindValue(std::wstring_view n) {
    return const_cast<Value*>(static_cast<const Key*>(this)->FindValue(n));
}

const Value* Key::FindValue(std::wstring_view n) const {
    if (ValuesIndexed()) {
        const size_t i = m_index->values.Find(n, [this](size_t k) -> std::wstring_view { return values[k].name; });
        return i == NoCaseIndex::kNone ? nullptr : &values[i];
    }
    for (const auto& v : values)
        if (EqualsNoCase(v.name, n)) return &v;
    return nullptr;
}

// The index is built before the lookup to keep filling a large key cheap: from 8 entries on, that
// is at the ninth, a name is looked up by hash instead of a scan.
Key* Key::AddSubkey(std::wstring_view n, bool* created) {
    if (subkeys.size() >= kIndexFrom) IndexSubkeys();
    if (Key* k = FindSubkey(n)) {
        if (created) *created = false;
        return k;
    }
    if (created) *created = true;
    return AppendSubkey(std::wstring(n));
}

// Used by the parser: the name is moved into a new key instead of copied, and n is left alone when
// the key exists already.
Key* Key::TakeSubkey(std::wstring&& n) {
    if (subkeys.size() >= kIndexFrom) IndexSubkeys();
    if (Key* k = FindSubkey(n)) return k;
    return AppendSubkey(std::move(n));
}

// The caller must have checked that the name is not there yet. Children are held by pointer, so a
// returned Key* stays valid when the list grows.
Key* Key::AppendSubkey(std::wstring&& n) {
    auto k = std::make_unique<Key>();
    k->name = std::move(n);
    // size() is the position the key is about to get, so this has to come before push_back.
    if (SubkeysIndexed()) m_index->subkeys.Insert(NoCaseIndex::Hash(k->name), subkeys.size());
    subkeys.push_back(std::move(k));
    return subkeys.back().get();
}

// Returns false and keeps the old value when the name exists. The parser relies on this to let the
// first of two equal names count.
bool Key::AddValue(Value value) {
    if (values.size() >= kIndexFrom) IndexValues();
    if (FindValue(value.name)) return false;
    // The hash and the position are taken before push_back, which moves the name away and
    // lengthens the list.
    if (ValuesIndexed()) m_index->values.Insert(NoCaseIndex::Hash(value.name), values.size());
    values.push_back(std::move(value));
    return true;
}

// An existing value keeps its spelling and its place in the order; only type and data are
// replaced.
void Key::SetValue(std::wstring_view n, DWORD type, std::vector<BYTE> data) {
    if (Value* v = FindValue(n)) {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    AddValue(Value{std::wstring(n), type, std::move(data)});
}

// Frees the key with everything below it, so pointers into that subtree end here. The erase moves
// later entries down and makes the stored positions wrong, so the index is marked invalid and
// lookups scan until an adding call rebuilds it.
bool Key::RemoveSubkey(std::wstring_view n) {
    auto it = std::find_if(subkeys.begin(), subkeys.end(), [&](const auto& k) { return EqualsNoCase(k->name, n); });
    if (it == subkeys.end()) return false;
    subkeys.erase(it);
    if (m_index) m_index->subkeysValid = false;
    return true;
}

// Values after the erased one change position too, hence the same invalidation as in RemoveSubkey.
bool Key::RemoveValue(std::wstring_view n) {
    auto it = std::find_if(values.begin(), values.end(), [&](const Value& v) { return EqualsNoCase(v.name, n); });
    if (it == values.end()) return false;
    values.erase(it);
    if (m_index) m_index->valuesValid = false;
    return true;
}

// Empty parts are dropped, so "\A\\B\" gives {"A", "B"} and an empty path gives no names.
std::vector<std::wstring> SplitPath(std::wstring_view path) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

Key* Resolve(Key& root, const std::vector<std::wstring>& path) {
    return const_cast<Key*>(Resolve(static_cast<const Key&>(root), path));
}

// An empty path gives the root itself; null means that some name on the way is missing. The result
// points into the tree and lives no longer than it.
const Key* Resolve(const Key& root, const std::vector<std::wstring>& path) {
    const Key* k = &root;
    for (const auto& name : path) {
        k = k->FindSubkey(name);
        if (!k) return nullptr;
    }
    return k;
}

// --- Text form --------------------------------------------------------------------------

namespace {

// Leaves out the surrogates D800 to DFFF and values past 10FFFF, which UTF-8 cannot encode; the
// writers turn those into hex escapes.
bool IsValidScalar(std::uint32_t cp) {
    return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

const char kHex[] = "0123456789abcdef";

// Writes exactly the given number of digits, highest first, and drops bits above them: 30 with 8
// digits gives 0000001e.
void AppendHex(std::string& out, std::uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) out.push_back(kHex[(v >> (4 * i)) & 0xF]);
}

// Escapes for names in key lines: %HH, %uHHHH, %UHHHHHHHH. A name cannot hold "\\" through
// the API, but one read from "%5c" can; it stays one name.
std::string EscapeKeyName(std::wstring_view name) {
    std::string out;
    for (wchar_t wc : name) {
        const auto cp = static_cast<std::uint32_t>(wc);
        // "%" must be escaped itself or the reader would take it for an escape: "a%b" is written
        // as "a%25b".
        if (cp == '%' || cp == '[' || cp == ']' || cp == '\\' || cp < 0x20 || cp == 0x7F) {
            out.push_back('%');
            AppendHex(out, cp, 2);
        } else if (!IsValidScalar(cp)) {
            // Up to FFFF only surrogates get here, so D800 becomes %ud800; values past 10FFFF need
            // the 8-digit form.
            out += cp <= 0xFFFF ? "%u" : "%U";
            AppendHex(out, cp, cp <= 0xFFFF ? 4 : 8);
        } else {
            out += ToUtf8(std::wstring_view(&wc, 1));
        }
    }
    return out;
}

// Quoted text with backslash escapes.
std::string Quote(std::wstring_view text) {
    std::string out = "\"";
    for (wchar_t wc : text) {
        const auto cp = static_cast<std::uint32_t>(wc);
        // Each continue goes on with the next character of the for loop, so only characters
        // without a short escape reach the code below the switch.
        switch (cp) {
            case '\\':
                out += "\\\\";
                continue;
            case '"':
                out += "\\\"";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        // Control characters, a zero included, are written as \xHH, for instance \x01, and read
        // back the same.
        if (cp < 0x20 || cp == 0x7F) {
            out += "\\x";
            AppendHex(out, cp, 2);
        } else if (!IsValidScalar(cp)) {
            out += cp <= 0xFFFF ? "\\u" : "\\U";
            AppendHex(out, cp, cp <= 0xFFFF ? 4 : 8);
        } else {
            out += ToUtf8(std::wstring_view(&wc, 1));
        }
    }
    out.push_back('"');
    return out;
}

// Below D800 each code point is one unit, so the bytes can be made directly, low byte first: "A"
// gives 41 00 and then the zero unit.
std::vector<BYTE> StringBytes(std::wstring_view text) {
    std::vector<BYTE> bytes;
    bytes.reserve(2 * text.size() + 2);
    for (const wchar_t wc : text) {
        const auto cp = static_cast<std::uint32_t>(wc);
        if (cp >= 0xD800) {  // surrogates and characters beyond one unit: the converter's way
            // The converter encodes the text from its start, so its result replaces what was built
            // so far. The terminator below is added either way.
            bytes = ToUtf16LEBytes(text);
            break;
        }
        bytes.push_back(static_cast<BYTE>(cp & 0xFF));
        bytes.push_back(static_cast<BYTE>(cp >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// {"a", "b"} gives 61 00 00 00 62 00 00 00 00 00, and an empty list just the two closing zero
// bytes.
std::vector<BYTE> MultiBytes(const std::vector<std::wstring>& list) {
    std::vector<BYTE> bytes;
    for (const auto& s : list) {
        std::vector<BYTE> one = StringBytes(s);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The strings of a zero-separated UTF-16LE block, up to the first empty one.
std::vector<std::wstring> SplitUnits(const std::vector<BYTE>& data, bool multi) {
    // Without multi the result has exactly one string, even for no bytes at all, so FormatData may
    // call front() on it.
    std::vector<std::wstring> out;
    std::u16string cur;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u != 0) {
            cur.push_back(u);
            continue;
        }
        // Bytes after the empty string are left out here; FormatData notices that when it builds
        // the bytes again and compares.
        if (multi && cur.empty()) return out;
        out.push_back(FromUtf16(cur));
        cur.clear();
        if (!multi) return out;
    }
    if (!cur.empty() || !multi) out.push_back(FromUtf16(cur));
    return out;
}

// Chooses a readable string form by a round trip: the bytes are decoded, encoded again and
// compared. A REG_SZ of 41 00 without terminator would come back as 4 bytes, so it is written as
// hex(1):41,00.
std::string FormatData(const Value& v) {
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        const std::wstring text = SplitUnits(v.data, false).front();
        if (StringBytes(text) == v.data) return (v.type == REG_EXPAND_SZ ? "expand:" : "") + Quote(text);
    } else if (v.type == REG_MULTI_SZ) {
        const auto list = SplitUnits(v.data, true);
        if (MultiBytes(list) == v.data) {
            std::string out = "multi:";
            for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + Quote(list[i]);
            return out;
        }
    } else if ((v.type == REG_DWORD && v.data.size() == 4) || (v.type == REG_QWORD && v.data.size() == 8)) {
        std::uint64_t n = 0;
        // Takes the last byte first because the data is little-endian: 1e 00 00 00 becomes
        // dword:0000001e.
        for (size_t i = v.data.size(); i-- > 0;) n = (n << 8) | v.data[i];
        std::string out = v.type == REG_DWORD ? "dword:" : "qword:";
        AppendHex(out, n, static_cast<int>(v.data.size() * 2));
        return out;
    }
    std::string out;
    if (v.type == REG_BINARY) {
        out = "hex:";
    } else {
        out = "hex(";
        std::string t;
        std::uint32_t type = v.type;
        // The test comes at the end so that type 0 still gets a digit, "hex(0):"; type 11 becomes
        // "hex(b):".
        do {
            t.insert(t.begin(), kHex[type & 0xF]);
            type >>= 4;
        } while (type);
        out += t + "):";
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
        if (i) out.push_back(',');
        AppendHex(out, v.data[i], 2);
    }
    return out;
}

// path is already escaped. Keys below the root get a line even without values, since nothing else
// would keep an empty key; the root gets "[]" only when it has values.
void FormatKey(const Key& key, const std::string& path, std::string& out) {
    if (!path.empty() || !key.values.empty()) out += "[" + path + "]\n";
    // Values have to come before the subkeys, because the reader gives a value line to the last
    // key line above it.
    for (const Value& v : key.values) {
        out += v.name.empty() ? "@" : Quote(v.name);
        out += "=" + FormatData(v) + "\n";
    }
    for (const auto& sub : key.subkeys) {
        const std::string name = EscapeKeyName(sub->name);
        FormatKey(*sub, path.empty() ? name : path + "\\" + name, out);
    }
}

// A cursor over one line of the file.
struct Cursor {
    // Only a view, so the text must outlive the cursor. i must not pass s.size(), or the
    // subtraction in EatWord wraps round.
    std::string_view s;
    size_t i = 0;

    bool AtEnd() const { return i >= s.size(); }
    // The zero stands for the end of the line and matches none of the characters the parser asks
    // for, so Eat and the digit readers need no end test of their own.
    char Peek() const { return AtEnd() ? '\0' : s[i]; }
    void SkipBlanks() {
        while (!AtEnd() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++i;
        return true;
    }
    // w must be in lower case, since only the text is lowered: "DWORD:" matches "dword:". On a
    // mismatch the cursor stays put, so the next word can be tried.
    bool EatWord(std::string_view w) {
        if (s.size() - i < w.size()) return false;
        for (size_t k = 0; k < w.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(s[i + k])) != w[k]) return false;
        i += w.size();
        return true;
    }
};

// Going through unsigned char keeps bytes from 0x80 up from turning negative where char is signed.
int HexDigit(char c) {
    return HexDigitValue(static_cast<wchar_t>(static_cast<unsigned char>(c)));
}

// Exactly n hex digits.
bool ReadHexN(Cursor& c, int n, std::uint32_t& out) {
    // On failure the cursor is left at the wrong character; the callers then give up the whole
    // line.
    out = 0;
    for (int k = 0; k < n; ++k) {
        const int d = HexDigit(c.Peek());
        if (d < 0) return false;
        out = (out << 4) | static_cast<std::uint32_t>(d);
        ++c.i;
    }
    return true;
}

// 1 to maxDigits hex digits.
bool ReadHexUpTo(Cursor& c, int maxDigits, std::uint64_t& out) {
    out = 0;
    int count = 0;
    for (int d; (d = HexDigit(c.Peek())) >= 0; ++c.i) {
        // A digit too many fails instead of being shifted out, so "dword:" with 9 digits is
        // unreadable.
        if (++count > maxDigits) return false;
        out = (out << 4) | static_cast<std::uint64_t>(d);
    }
    return count > 0;
}

// Appends the UTF-8 sequence at the cursor as one code point (invalid bytes: replacement).
void TakeUtf8(Cursor& c, std::wstring& out) {
    // The cursor must not be at the end. The first byte gives the length of the sequence, for
    // instance 2 for c3; a stray continuation byte counts as 1.
    size_t len = 1;
    const auto b = static_cast<unsigned char>(c.s[c.i]);
    if (b < 0x80) {
        out.push_back(static_cast<wchar_t>(b));
        ++c.i;
        return;
    }
    if (b >= 0xF0)
        len = 4;
    else if (b >= 0xE0)
        len = 3;
    else if (b >= 0xC0)
        len = 2;
    // A sequence cut off by the end of the text is shortened to the bytes that are there.
    len = std::min(len, c.s.size() - c.i);
    const std::wstring w = FromUtf8(c.s.substr(c.i, len));
    if (w.size() == 1) {
        out += w;
        c.i += len;
    } else {
        // When the bytes do not decode to a single character, only one byte is skipped, so a good
        // character right behind a stray byte is not lost.
        out.push_back(kReplacementChar);
        ++c.i;
    }
}

// On success the cursor stands behind the closing quote. A missing quote, an unknown escape or too
// few hex digits fail, and out may then hold part of the text.
bool ReadQuoted(Cursor& c, std::wstring& out) {
    out.clear();
    if (!c.Eat('"')) return false;
    // At most one character for each byte up to the closing quote.
    size_t end = c.i;
    while (end < c.s.size() && c.s[end] != '"') end += c.s[end] == '\\' ? 2 : 1;
    // A backslash as the last byte takes end one past the text, hence the min.
    out.reserve(std::min(end, c.s.size()) - c.i);
    while (!c.AtEnd()) {
        const char ch = c.Peek();
        if (ch == '"') {
            ++c.i;
            return true;
        }
        if (ch != '\\') {
            TakeUtf8(c, out);
            continue;
        }
        ++c.i;
        std::uint32_t cp = 0;
        switch (c.Peek()) {
            case '\\':
                cp = '\\';
                ++c.i;
                break;
            case '"':
                cp = '"';
                ++c.i;
                break;
            case 'n':
                cp = '\n';
                ++c.i;
                break;
            case 'r':
                cp = '\r';
                ++c.i;
                break;
            case 't':
                cp = '\t';
                ++c.i;
                break;
            case 'x':
                ++c.i;
                // Takes exactly two digits, so "\x41B" is "A" followed by "B".
                if (!ReadHexN(c, 2, cp)) return false;
                break;
            case 'u':
                ++c.i;
                if (!ReadHexN(c, 4, cp)) return false;
                break;
            case 'U':
                ++c.i;
                if (!ReadHexN(c, 8, cp)) return false;
                break;
            default:
                return false;
        }
        out.push_back(static_cast<wchar_t>(cp));
    }
    return false;  // no closing quote
}

// Gets one name already cut out at the separators, so a backslash decoded from %5c becomes part of
// the name and does not split it.
bool ReadKeyName(std::string_view text, std::wstring& out) {
    Cursor c{text};
    out.clear();
    out.reserve(text.size());
    while (!c.AtEnd()) {
        if (c.Peek() != '%') {
            TakeUtf8(c, out);
            continue;
        }
        ++c.i;
        std::uint32_t cp = 0;
        if (c.Eat('u')) {
            if (!ReadHexN(c, 4, cp)) return false;
        } else if (c.Eat('U')) {
            if (!ReadHexN(c, 8, cp)) return false;
        } else if (!ReadHexN(c, 2, cp)) {
            return false;
        }
        out.push_back(static_cast<wchar_t>(cp));
    }
    return true;
}

// The parent key of the last key line read, by the bytes of its path: the lines of a file
// name their keys in full, and siblings follow each other.
struct LastParent {
    // Views the text being parsed and is compared byte by byte. Another spelling of the same
    // parent only misses the shortcut and reaches the same key the long way.
    std::string_view path;  // the line's path up to its last separator
    // Stays valid during the parse, because keys are held by pointer and the parser removes none.
    Key* key = nullptr;
};

// "[a\b\c]" → the key, or null when the line cannot be read.
Key* ReadKeyLine(std::string_view line, Key& root, LastParent& last) {
    if (line.size() < 2 || line.back() != ']') return nullptr;
    const std::string_view inner = line.substr(1, line.size() - 2);
    if (inner.empty()) return &root;
    const size_t lastSeparator = inner.rfind('\\');
    // This way needs no depth test: the line that set last passed it, and a sibling has the same
    // number of names.
    if (last.key && lastSeparator != std::string_view::npos && inner.substr(0, lastSeparator) == last.path) {
        // The same parent as the line before: only the last name is new.
        const std::string_view tail = inner.substr(lastSeparator + 1);
        std::wstring name;
        if (tail.empty() || !ReadKeyName(tail, name)) return nullptr;
        return last.key->TakeSubkey(std::move(name));
    }
    // All names are read before a key is added, so an unreadable line leaves no half-made path
    // behind.
    std::vector<std::wstring> names;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(inner.find('\\', start), inner.size());
        std::wstring name;
        // end == start is an empty name, as in "[a\\b]" or "[a\]", and makes the line unreadable.
        if (end == start || !ReadKeyName(inner.substr(start, end - start), name)) return nullptr;
        names.push_back(std::move(name));
        if (names.size() > kMaxDepth) return nullptr;
        if (end == inner.size()) break;
        start = end + 1;
    }
    Key* k = &root;
    for (size_t i = 0; i + 1 < names.size(); ++i) k = k->TakeSubkey(std::move(names[i]));
    // A top-level key has no separator to cut at, so it leaves the remembered parent as it was.
    if (names.size() > 1) last = LastParent{inner.substr(0, lastSeparator), k};
    return k->TakeSubkey(std::move(names.back()));
}

// An empty list is valid, but a byte must follow each comma: "01, 02" is read and "01," fails.
bool ReadHexList(Cursor& c, std::vector<BYTE>& out) {
    c.SkipBlanks();
    if (c.AtEnd()) return true;
    while (true) {
        c.SkipBlanks();
        std::uint32_t b;
        if (!ReadHexN(c, 2, b)) return false;
        out.push_back(static_cast<BYTE>(b));
        c.SkipBlanks();
        if (c.AtEnd()) return true;
        if (!c.Eat(',')) return false;
    }
}

// Picks the form by its prefix; false makes the caller skip the line. data must come in empty,
// because the hex forms append to it.
bool ReadData(Cursor& c, DWORD& type, std::vector<BYTE>& data) {
    std::wstring text;
    if (c.Peek() == '"') {
        if (!ReadQuoted(c, text)) return false;
        type = REG_SZ;
        data = StringBytes(text);
    } else if (c.EatWord("expand:")) {
        c.SkipBlanks();
        if (!ReadQuoted(c, text)) return false;
        type = REG_EXPAND_SZ;
        data = StringBytes(text);
    } else if (c.EatWord("multi:")) {
        std::vector<std::wstring> list;
        c.SkipBlanks();
        if (!c.AtEnd()) {
            while (true) {
                c.SkipBlanks();
                if (!ReadQuoted(c, text)) return false;
                list.push_back(text);
                c.SkipBlanks();
                if (c.AtEnd()) break;
                if (!c.Eat(',')) return false;
            }
        }
        type = REG_MULTI_SZ;
        data = list.empty() ? std::vector<BYTE>{0, 0} : MultiBytes(list);
    } else if (const bool dword = c.EatWord("dword:"); dword || c.EatWord("qword:")) {
        std::uint64_t n;
        // Fewer digits than the writer uses are accepted: "dword:1e" gives 30 and the bytes 1e 00
        // 00 00.
        if (!ReadHexUpTo(c, dword ? 8 : 16, n)) return false;
        type = dword ? REG_DWORD : REG_QWORD;
        data.clear();
        for (size_t k = 0; k < (dword ? 4u : 8u); ++k) data.push_back(static_cast<BYTE>(n >> (8 * k)));
    } else if (c.EatWord("hex:")) {
        type = REG_BINARY;
        if (!ReadHexList(c, data)) return false;
    } else if (c.EatWord("hex(")) {
        std::uint64_t t;
        if (!ReadHexUpTo(c, 8, t) || !c.Eat(')') || !c.Eat(':')) return false;
        type = static_cast<DWORD>(t);
        if (!ReadHexList(c, data)) return false;
    } else {
        return false;
    }
    // Only blanks may follow the value; other text behind it makes the whole line unreadable.
    c.SkipBlanks();
    return c.AtEnd();
}

// The value is added only after the whole line was read, so a failure at any step leaves the key
// unchanged.
void ReadValueLine(std::string_view line, Key& key) {
    Cursor c{line};
    std::wstring name;
    if (c.Eat('@')) {
        name.clear();
    } else if (!ReadQuoted(c, name)) {
        return;
    }
    c.SkipBlanks();
    if (!c.Eat('=')) return;
    c.SkipBlanks();
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadData(c, type, data)) return;
    key.AddValue(Value{std::move(name), type, std::move(data)});  // the first one counts
}

}  // namespace

// There is no error result: unreadable lines are skipped, and text without a readable line gives
// an empty root.
std::unique_ptr<Key> ParseText(std::string_view text) {
    auto root = std::make_unique<Key>();
    Key* current = root.get();
    LastParent last;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line needs no newline; pos then ends up past the size and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // Becomes null for an unreadable key line, so the value lines below it are not given
            // to the key before.
            current = ReadKeyLine(line, *root, last);
        } else if (current) {
            ReadValueLine(line, *current);
        }
    }
    return root;
}

// The output comes from the tree alone, so comments and lines the parser skipped are gone once a
// file has been rewritten.
std::string FormatText(const Key& root) {
    std::string out;
    FormatKey(root, "", out);
    return out;
}

// --- Files ------------------------------------------------------------------------------

std::wstring RootFile(RootId root) {
    switch (root) {
        case RootId::User:
            return SettingsFolder() + L"/user.reg";
        case RootId::Classes:
            return SettingsFolder() + L"/classes.reg";
        case RootId::Machine:
            // Only the machine file can be redirected. The variable is looked up at each call, and
            // an unset or empty one falls back to the program folder.
            if (auto file = GetEnv(L"QV_MACHINE_REGISTRY"); file && !file->empty()) return *file;
            return ProgramFolder() + L"/machine.reg";
    }
    return {};
}

namespace {

class Fd {
public:
    // Owns the descriptor and closes it on destruction, so early returns release files and the
    // lock as well. Copying is off because two owners would close the same number twice.
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor over without closing it; from here on the caller has to.
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Reads the whole file (a missing one reads as empty); keep, when given, receives the
// open descriptor of the file read.
LONG ReadFile(const std::string& path, std::string& text, Fd* keep = nullptr) {
    text.clear();
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // For a missing file keep is not touched, so it still holds no descriptor; Load uses that to
    // notice the case.
    if (fd.get() < 0) return errno == ENOENT ? ERROR_SUCCESS : ERROR_CANTREAD;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ERROR_CANTREAD;
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    if (keep) keep->reset(fd.release());
    return ERROR_SUCCESS;
}

// write may take fewer bytes than asked, so the loop goes on with the rest. A result of 0 counts
// as a failure, or the loop might not end.
bool WriteAllBytes(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Must run under Update's lock, since the writers of a path share one ".new" name. That file lies
// in the same folder, which lets rename replace the old one in a single step.
LONG WriteFileReplacing(const std::string& path, std::string_view text) {
    const std::string tmp = path + ".new";
    ::unlink(tmp.c_str());  // a leftover of an interrupted write, or a planted link
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return ERROR_CANTWRITE;
    struct stat old {};
    // The old file's mode is taken over before any content is written; a first file keeps the 0600
    // it was created with.
    if (::stat(path.c_str(), &old) == 0) ::fchmod(fd.get(), old.st_mode & 07777);
    // No fsync: a save of many values writes the file once for each; Flush makes it durable.
    const bool ok = WriteAllBytes(fd.get(), text) && ::close(fd.release()) == 0;
    // The result of close counts because a late write error can show up there, and release keeps
    // the destructor from closing the number again. Until rename succeeds the old file is
    // untouched.
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

}  // namespace

namespace {

// The tree last read from each root file and the bytes it was read from. Trusted while the file
// it came from, held open, is as it was then; else the file is read again and the tree serves
// as long as the bytes are the same.
struct CachedRoot {
    // Kept open so that the system cannot give its inode number to a new file, which SameFile
    // could then take for this one.
    Fd file;
    struct stat seen {};
    std::string text;
    std::shared_ptr<const Key> tree;
    bool trusted = false;
};

// The change time is compared too: a program can set the modification time back to an old value,
// but doing so updates the change time.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

// The tree handed out is shared and constant, so a caller can keep reading it after the mutex is
// released and after the cache has moved to a newer one. One mutex covers all roots, so a slow
// read of one file holds up the others.
LONG Load(RootId root, std::shared_ptr<const Key>& out) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CachedRoot>> cache;
    const std::string path = ToUtf8(RootFile(root));
    const std::lock_guard<std::mutex> guard(mutex);
    // Keyed by path and not by root, so a root that comes to name another file gets an entry of
    // its own.
    std::unique_ptr<CachedRoot>& cached = cache[path];
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) {
        cached.reset();
        if (errno != ENOENT) return ERROR_CANTREAD;
        // The empty tree still has its root key, so opening the root works and a subkey is not
        // found.
        out = std::make_shared<const Key>();
        return ERROR_SUCCESS;
    }
    if (cached && cached->trusted && SameFile(cached->seen, now)) {
        out = cached->tree;
        return ERROR_SUCCESS;
    }
    auto fresh = std::make_unique<CachedRoot>();
    std::string text;
    if (const LONG rc = ReadFile(path, text, &fresh->file); rc != ERROR_SUCCESS) {
        cached.reset();
        return rc;
    }
    // The same bytes give the same tree, so the parse is saved when only the time stamps differ or
    // the entry was not trusted.
    fresh->tree = cached && cached->text == text ? cached->tree : ParseText(text);
    out = fresh->tree;
    if (fresh->file.get() < 0 || ::fstat(fresh->file.get(), &fresh->seen) != 0) {
        cached.reset();  // gone meanwhile: read as it was
        return ERROR_SUCCESS;
    }
    fresh->text = std::move(text);
    // Trusted only when the file did not change while we read it and is old enough that a
    // change written over it in place must show in its time stamps (which have coarse steps).
    struct stat after {};
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    // The later stamp counts: if it is 100 s, a read at 101 s is not trusted and one at 102 s is.
    // An untrusted entry is still cached, and the next Load reads the file and compares the bytes.
    const auto latest = std::max(fresh->seen.st_mtim.tv_sec, fresh->seen.st_ctim.tv_sec);
    fresh->trusted =
        ::fstat(fresh->file.get(), &after) == 0 && SameFile(after, fresh->seen) && clock.tv_sec > latest + 1;
    cached = std::move(fresh);
    return ERROR_SUCCESS;
}

// The lock is on a file of its own because rename replaces the data file, and a lock held on that
// would stay with the old one. change must not call Update for the same root, as it would wait for
// its own lock for ever.
LONG Update(RootId root, const std::function<LONG(Key& root, bool& changed)>& change) {
    if (root == RootId::Machine) return ERROR_ACCESS_DENIED;
    const std::string path = ToUtf8(RootFile(root));
    Fd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.get() < 0) return ERROR_CANTWRITE;
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return ERROR_CANTWRITE;
    }
    // Closing the descriptor releases the lock.
    std::string text;
    // Read under the lock and past the cache, so that changes other processes have made are kept
    // and change works on a tree no reader shares.
    if (const LONG rc = ReadFile(path, text); rc != ERROR_SUCCESS) return rc;
    std::unique_ptr<Key> tree = ParseText(text);
    bool changed = false;
    const LONG rc = change(*tree, changed);
    // On an error, or with changed still false, the tree is simply dropped and the file is not
    // touched.
    if (rc != ERROR_SUCCESS || !changed) return rc;
    return WriteFileReplacing(path, FormatText(*tree));
}

// Syncs the file and then its folder, because the rename altered the folder's entry and that has
// to reach the disk too. No lock is taken: the file flushed is the one the path names when it is
// opened. Without a file there is nothing to do.
LONG Flush(RootId root) {
    const std::string path = ToUtf8(RootFile(root));
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return errno == ENOENT ? ERROR_SUCCESS : ERROR_CANTWRITE;
    if (::fsync(file.get()) != 0) return ERROR_CANTWRITE;
    const size_t slash = path.rfind('/');
    // A path without a slash lies in the current folder, and one whose only slash comes first,
    // such as "/user.reg", in "/".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) return ERROR_CANTWRITE;
    return ERROR_SUCCESS;
}

}  // namespace plat::reg
