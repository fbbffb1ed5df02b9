#include "support/XMLReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/file/File.h"
#include "platform/text/Text.h"
#include "support/TextResources.h"

namespace {

struct Marker {
    std::uint32_t kind;
    std::string_view text;
};

constexpr Marker kMarkers[] = {
    {XMLReader::kStartTagOpener, "<"},
    {XMLReader::kTagCloser, ">"},
    {XMLReader::kEmptyTagCloser, "/>"},
    {XMLReader::kEndTagOpener, "</"},
    {XMLReader::kInstructionOpener, "<?"},
    {XMLReader::kInstructionCloser, "?>"},
    {XMLReader::kCommentOpener, "<!--"},
    {XMLReader::kCommentCloser, "-->"},
    {XMLReader::kCDataOpener, "<![CDATA["},
    {XMLReader::kCDataCloser, "]]>"},
    {XMLReader::kEquals, "="},
};
constexpr size_t kLongestMarker = 9;

// What the parser asks for inside tags (white space is skipped there).
constexpr std::uint32_t kTagSet = XMLReader::kStartTagOpener | XMLReader::kTagCloser | XMLReader::kEmptyTagCloser |
                                  XMLReader::kEndTagOpener | XMLReader::kInstructionOpener |
                                  XMLReader::kInstructionCloser | XMLReader::kEquals | XMLReader::kName |
                                  XMLReader::kNumber | XMLReader::kQuoted | XMLReader::kOther;

bool IsBlank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsLetter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDecimal(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

constexpr size_t kFileChunk = 4096;

}  // namespace

// --- Loading -----------------------------------------------------------------------

XMLTag* XMLReader::LoadText(std::wstring_view text, XMLTag* parent) {
    const std::string bytes = Utf8FromWide(text);
    return LoadBytes(std::string_view(bytes), parent);
}

XMLTag* XMLReader::LoadFile(const std::wstring& path, XMLTag* parent) {
    plat::DiskFile file;
    if (!file.Open(path, plat::DiskFile::modeRead | plat::DiskFile::typeBinary)) return nullptr;
    m_file = &file;
    m_readFailed = false;
    XMLTag* result = Load(parent);
    try {
        file.Close();
    } catch (const plat::FileException&) {
        // Closing a file that was only read cannot lose anything.
    }
    // A file that could not be read to its end is not a (shorter) document.
    if (m_readFailed) {
        if (!parent) delete result;
        return nullptr;
    }
    return result;
}

XMLTag* XMLReader::LoadResource(std::uint32_t id, std::wstring_view type, XMLTag* parent) {
    if (!plat::EqualsNoCase(type, L"TEXT")) return nullptr;
    const auto bytes = FindTextResource(id);
    if (!bytes) return nullptr;
    return LoadBytes(*bytes, parent);
}

XMLTag* XMLReader::LoadBytes(std::span<const std::uint8_t> bytes, XMLTag* parent) {
    m_data = bytes.data();
    m_size = bytes.size();
    return Load(parent);
}

XMLTag* XMLReader::LoadBytes(std::string_view bytes, XMLTag* parent) {
    return LoadBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), parent);
}

XMLTag* XMLReader::Load(XMLTag* parent) {
    // The source is set only while the load runs, whatever way it ends.
    struct Reset {
        XMLReader& reader;
        ~Reset() {
            reader.m_data = nullptr;
            reader.m_size = 0;
            reader.m_pos = 0;
            reader.m_file = nullptr;
            reader.m_fileBuffer.clear();
            reader.m_fileBuffer.shrink_to_fit();
            reader.m_ended = false;
            reader.m_queueCount = 0;
            reader.m_token.clear();
        }
    } reset{*this};
    m_pos = 0;
    m_ended = false;
    m_queueCount = 0;

    // A UTF-8 byte-order mark at the very start is not content.
    std::uint8_t head[3];
    size_t count = 0;
    while (count < 3 && (head[count] = ReadSource()) != 0) ++count;
    if (!(count == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)) GiveBack(head, count);

    m_refused = false;
    m_nodes = 0;
    XMLTag* result = Parse(parent);
    // A document beyond the reader's bounds is refused whole, not read in part.
    if (m_refused) {
        delete result;
        return nullptr;
    }
    return result;
}

void XMLReader::Refuse() {
    m_refused = true;
    m_ended = true;
    m_queueCount = 0;
}

void XMLReader::AppendToken(std::uint8_t c) {
    if (m_token.size() >= kMaxTokenBytes) {
        Refuse();
        return;
    }
    m_token += static_cast<char>(c);
}

bool XMLReader::CountNode() {
    if (++m_nodes <= kMaxNodes) return true;
    Refuse();
    return false;
}

// --- Characters --------------------------------------------------------------------

std::uint8_t XMLReader::ReadSource() {
    if (m_ended) return 0;
    if (m_pos >= m_size && m_file) {
        m_fileBuffer.resize(kFileChunk);
        size_t got = 0;
        try {
            got = m_file->Read(m_fileBuffer.data(), kFileChunk);
        } catch (const plat::FileException&) {
            got = 0;  // a failed read ends the input, and the load fails
            m_readFailed = true;
        }
        m_data = m_fileBuffer.data();
        m_size = got;
        m_pos = 0;
    }
    const std::uint8_t byte = m_pos < m_size ? m_data[m_pos++] : 0;
    // Once the end (or a NUL byte) is seen, nothing further is read.
    if (byte == 0) m_ended = true;
    return byte;
}

std::uint8_t XMLReader::ReadChar() {
    if (m_queueCount == 0) return ReadSource();
    const std::uint8_t byte = m_queue[0];
    --m_queueCount;
    std::memmove(m_queue, m_queue + 1, m_queueCount);
    return byte;
}

void XMLReader::GiveBack(const std::uint8_t* bytes, size_t count) {
    if (count == 0) return;
    // Given-back bytes are always the latest lookahead (at most nine bytes) followed by
    // what remains of earlier lookahead, so the queue cannot overflow; should it ever,
    // the input simply ends there.
    if (m_queueCount + count > kQueueSize) {
        m_ended = true;
        m_queueCount = 0;
        return;
    }
    std::memmove(m_queue + count, m_queue, m_queueCount);
    std::memcpy(m_queue, bytes, count);
    m_queueCount += count;
}

// --- Tokenizer -----------------------------------------------------------------------

std::uint32_t XMLReader::MatchMarker(std::uint8_t first, std::uint32_t accepted) {
    std::uint8_t lookahead[kLongestMarker + 1];
    lookahead[0] = first;
    size_t length = 1;
    std::uint32_t best = 0;
    size_t bestLength = 0;
    for (;;) {
        bool longer = false;
        for (const Marker& marker : kMarkers) {
            if (!(accepted & marker.kind) || marker.text.size() < length ||
                std::memcmp(marker.text.data(), lookahead, length) != 0)
                continue;
            if (marker.text.size() == length && length > bestLength) {
                best = marker.kind;
                bestLength = length;
            }
            if (marker.text.size() > length) longer = true;
        }
        if (!longer) break;
        const std::uint8_t next = ReadChar();
        if (next == 0) break;
        lookahead[length++] = next;
    }
    if (best) {
        GiveBack(lookahead + bestLength, length - bestLength);
        return best;
    }
    GiveBack(lookahead + 1, length - 1);
    return 0;
}

void XMLReader::ScanCDataText() {
    // The first byte is already in the token; stop before the first "]]>".
    for (;;) {
        const std::uint8_t c = ReadChar();
        if (c == 0) return;
        if (c != ']') {
            AppendToken(c);
            continue;
        }
        const std::uint8_t c2 = ReadChar();
        if (c2 != ']') {
            AppendToken(']');
            if (c2) GiveBack(c2);
            continue;
        }
        const std::uint8_t c3 = ReadChar();
        if (c3 == '>') {
            static constexpr std::uint8_t kCloser[] = {']', ']', '>'};
            GiveBack(kCloser, 3);
            return;
        }
        // "]]x": the first "]" is text; the second may still open the closer.
        AppendToken(']');
        const std::uint8_t rest[] = {']', c3};
        GiveBack(rest, c3 ? 2 : 1);
    }
}

std::uint32_t XMLReader::NextToken(std::uint32_t skip, std::uint32_t accept) {
    const std::uint32_t accepted = skip | accept;
    for (;;) {
        m_token.clear();
        const std::uint8_t c = ReadChar();
        if (c == 0) return kEnd;
        std::uint32_t kind;
        if ((accepted & kWhiteSpace) && IsBlank(c)) {
            AppendToken(c);
            for (;;) {
                const std::uint8_t next = ReadChar();
                if (next == 0) break;
                if (!IsBlank(next)) {
                    GiveBack(next);
                    break;
                }
                AppendToken(next);
            }
            kind = kWhiteSpace;
        } else if ((kind = MatchMarker(c, accepted)) != 0) {
            // Markers carry no token text.
        } else if ((accepted & kName) && (IsLetter(c) || c == '_')) {
            AppendToken(c);
            bool colon = false;
            for (;;) {
                const std::uint8_t next = ReadChar();
                if (next == 0) break;
                if (IsLetter(next) || IsDecimal(next) || next == '-' || next == '_') {
                    AppendToken(next);
                } else if (next == ':' && !colon) {
                    colon = true;
                    AppendToken(':');
                } else {
                    GiveBack(next);
                    break;
                }
            }
            kind = kName;
        } else if ((accepted & kNumber) && IsDecimal(c)) {
            AppendToken(c);
            bool point = false;
            for (;;) {
                const std::uint8_t next = ReadChar();
                if (next == 0) break;
                if (IsDecimal(next) || (next == '.' && !point)) {
                    point = point || next == '.';
                    AppendToken(next);
                } else {
                    GiveBack(next);
                    break;
                }
            }
            kind = kNumber;
        } else if ((accepted & kQuoted) && (c == '"' || c == '\'')) {
            AppendToken(c);
            for (;;) {
                const std::uint8_t next = ReadChar();
                if (next == 0) break;
                AppendToken(next);
                if (next == c) break;
            }
            kind = kQuoted;
        } else if ((accepted & kText) && c != '<') {
            AppendToken(c);
            for (;;) {
                const std::uint8_t next = ReadChar();
                if (next == 0) break;
                if (next == '<') {
                    GiveBack(next);
                    break;
                }
                AppendToken(next);
            }
            kind = kText;
        } else if (accepted & kCDataText) {
            AppendToken(c);
            ScanCDataText();
            kind = kText;
        } else if (accepted & kOther) {
            kind = kOther;
        } else {
            GiveBack(c);
            return 0;
        }
        if (!(kind & skip)) return kind;
    }
}

std::uint32_t XMLReader::NextMarkup() {
    for (;;) {
        const std::uint32_t token = NextToken(
            kWhiteSpace, kStartTagOpener | kEndTagOpener | kInstructionOpener | kCommentOpener | kCDataOpener | kText);
        if (token != kCommentOpener) return token;
        // Comments are dropped: step over one byte at a time until "-->" or the end.
        for (;;) {
            const std::uint32_t closer = NextToken(0, kCommentCloser);
            if (closer == kCommentCloser || closer == kEnd) break;
            ReadChar();
        }
    }
}

std::uint32_t XMLReader::NextContent() {
    for (;;) {
        const std::uint32_t token = NextMarkup();
        if (token != kInstructionOpener) return token;
        // A processing instruction: a name, then names each optionally with = "value", then "?>".
        std::uint32_t next = NextToken(kWhiteSpace, kTagSet);
        if (next == kEnd) return kEnd;
        if (next != kName) return 0;
        bool afterName = false;
        for (;;) {
            next = NextToken(kWhiteSpace, kTagSet);
            if (next == kName) {
                afterName = true;
            } else if (next == kEquals && afterName) {
                next = NextToken(kWhiteSpace, kTagSet);
                if (next == kEnd) return kEnd;
                if (next != kQuoted) return 0;
                afterName = false;
            } else if (next == kInstructionCloser) {
                break;
            } else if (next == kEnd) {
                return kEnd;
            } else {
                return 0;
            }
        }
    }
}

// --- Parser --------------------------------------------------------------------------

XMLTag* XMLReader::Parse(XMLTag* parent) {
    XMLTag* current = parent;
    XMLTag* result = nullptr;
    XMLAttribute* attribute = nullptr;
    int state = 0;
    // Elements open below the parent, and attributes of the open start tag.
    int depth = 0;
    int attributes = 0;
    try {
        for (;;) {
            std::uint32_t token;
            switch (state) {
                case 0:  // before the root
                    token = NextContent();
                    if (token == kEnd) return result;
                    if (token != kStartTagOpener) break;
                    state = 1;
                    continue;
                case 1:  // after "<"
                    token = NextToken(kWhiteSpace, kTagSet);
                    if (token == kEnd) return result;
                    if (token != kName) break;
                    if (++depth > kMaxDepth || !CountNode()) {
                        Refuse();
                        return result;
                    }
                    current = new XMLTag(current, TokenWide());
                    if (!result) result = current;
                    attributes = 0;
                    state = 2;
                    continue;
                case 2:  // in a start tag
                case 4:  // after an attribute name
                    token = NextToken(kWhiteSpace, kTagSet);
                    if (token == kEnd) return result;
                    if (token == kName) {
                        if (++attributes > kMaxAttributes || !CountNode()) {
                            Refuse();
                            return result;
                        }
                        attribute = new XMLAttribute(current, TokenWide());
                        state = 4;
                        continue;
                    }
                    if (token == kEquals && state == 4) {
                        state = 6;
                        continue;
                    }
                    if (token == kTagCloser) {
                        state = 3;
                        continue;
                    }
                    if (token == kEmptyTagCloser) {
                        state = 5;
                        continue;
                    }
                    break;
                case 3:  // content
                    token = NextContent();
                    if (token == kEnd) return result;
                    if (token == kStartTagOpener) {
                        state = 1;
                        continue;
                    }
                    if (token == kEndTagOpener) {
                        state = 8;
                        continue;
                    }
                    if (token == kText) {
                        const std::wstring text = TokenWide();
                        if (!XmlTrim(text).empty()) {
                            if (!CountNode()) return result;
                            XMLTag* node = new XMLTag(current, std::wstring());
                            (new XMLAttribute(node, std::wstring()))->AppendValue(text, true);
                        }
                        continue;
                    }
                    if (token == kCDataOpener) {
                        std::string collected;
                        for (;;) {
                            token = NextToken(0, kWhiteSpace | kCDataText | kCDataCloser);
                            if (token != kWhiteSpace && token != kText) break;
                            if (collected.size() + m_token.size() > kMaxTokenBytes) {
                                Refuse();
                                return result;
                            }
                            collected += m_token;
                        }
                        // A section cut off by the end of input keeps what was read.
                        if (!collected.empty()) {
                            if (!CountNode()) return result;
                            XMLTag* node = new XMLTag(current, std::wstring());
                            (new XMLAttribute(node, std::wstring()))->AppendRawValue(WideFromUtf8(collected));
                        }
                        if (token == kEnd) return result;
                        if (token != kCDataCloser) break;
                        continue;
                    }
                    break;
                case 5:  // element ended
                    if (!current || !current->parent) return result;
                    current = current->parent;
                    --depth;
                    state = 3;
                    continue;
                case 6:  // after "="
                    token = NextToken(kWhiteSpace, kTagSet);
                    if (token == kEnd) return result;
                    if (token != kQuoted) break;
                    attribute->AppendQuotedValue(TokenWide(), false);
                    state = 2;
                    continue;
                case 8:  // after "</"; the name is not compared with the open element
                    token = NextToken(kWhiteSpace, kTagSet);
                    if (token == kEnd) return result;
                    if (token != kName) break;
                    state = 9;
                    continue;
                case 9:  // end tag
                    token = NextToken(kWhiteSpace, kTagSet);
                    if (token == kEnd) return result;
                    if (token != kTagCloser) break;
                    state = 5;
                    continue;
            }
            // Any token the state does not list is a syntax error.
            delete result;
            return nullptr;
        }
    } catch (...) {
        delete result;
        throw;
    }
}

// --- Style lists ---------------------------------------------------------------------

int FindXmlStyles(const std::wstring& folder, std::wstring_view tagName, std::vector<std::wstring>& files,
                  std::vector<std::wstring>& styles, std::vector<std::wstring>& names) {
    files.clear();
    styles.clear();
    names.clear();
    std::wstring dir = folder;
    plat::Replace(dir, L'\\', L'/');
    if (dir.empty() || dir.back() != L'/') dir += L'/';

    // Directory order is arbitrary on Linux; sort as the platform's listing would.
    std::vector<std::wstring> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(plat::ToPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::wstring leaf = plat::FromPath(it->path().filename());
        if (plat::EndsWithNoCase(leaf, L".xml")) entries.push_back(leaf);
    }
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const int order = plat::CompareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });

    const std::wstring_view child = tagName.empty() ? std::wstring_view(L"info") : tagName;
    for (const std::wstring& leaf : entries) {
        XMLReader reader;
        XMLTagPtr root(reader.LoadFile(dir + leaf));
        if (!root) continue;
        const XMLTag* info = root->FindChild(child);
        if (!info) continue;
        std::wstring name = info->GetAttribute(L"name", L"");
        std::erase_if(name, [](wchar_t ch) { return ch == L'<' || ch == L'>'; });
        styles.push_back(info->GetAttribute(L"style", L""));
        names.push_back(std::move(name));
        files.push_back(leaf);
    }
    return static_cast<int>(files.size());
}
