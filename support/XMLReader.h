#pragma once
// The program's own XML reader: a byte-level tokenizer and a state-machine parser that
// build an `XMLTag` tree. Input is always read as UTF-8 bytes; a NUL byte ends it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/SupportApi.h"
#include "support/XMLTag.h"

QV_SUPPORT_API_BEGIN

namespace plat {
class File;
}

class XMLReader {
public:
    // Token kinds, one bit each, so that a caller can name a set of kinds.
    enum TokenKind : std::uint32_t {
        kWhiteSpace = 1u << 0,
        kStartTagOpener = 1u << 1,     // "<"
        kTagCloser = 1u << 2,          // ">"
        kEmptyTagCloser = 1u << 3,     // "/>"
        kEndTagOpener = 1u << 4,       // "</"
        kInstructionOpener = 1u << 5,  // "<?"
        kInstructionCloser = 1u << 6,  // "?>"
        kCommentOpener = 1u << 7,      // "<!--"
        kCommentCloser = 1u << 8,      // "-->"
        kCDataOpener = 1u << 9,        // "<![CDATA["
        kCDataCloser = 1u << 10,       // "]]>"
        kEquals = 1u << 16,
        kName = 1u << 17,
        kNumber = 1u << 18,
        kQuoted = 1u << 19,
        kText = 1u << 20,
        kCDataText = 1u << 21,
        kOther = 1u << 28,
        kEnd = 1u << 31,
    };

    XMLReader() = default;
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    // Each load returns the root element, owned by the caller, or null when the input
    // cannot be read, holds no element or is malformed. With a parent, the elements are
    // attached under it and parsing goes on to the end of the input.
    XMLTag* LoadText(std::wstring_view text, XMLTag* parent = nullptr);
    XMLTag* LoadFile(const std::wstring& path, XMLTag* parent = nullptr);
    // A built-in resource by number and type name (only "TEXT" resources exist).
    XMLTag* LoadResource(std::uint32_t id, std::wstring_view type, XMLTag* parent = nullptr);
    XMLTag* LoadBytes(std::span<const std::uint8_t> bytes, XMLTag* parent = nullptr);
    XMLTag* LoadBytes(std::string_view bytes, XMLTag* parent = nullptr);

    // Bounds of what one document may hold; a document beyond them is refused (null). Outside
    // documents (a catalogue from a server, a style, a script) cannot so exhaust memory or
    // the stack of a recursive walk.
    static constexpr int kMaxDepth = 256;                // elements nested
    static constexpr size_t kMaxNodes = 1u << 20;        // elements, text nodes and attributes
    static constexpr int kMaxAttributes = 1024;          // attributes of one element
    static constexpr size_t kMaxTokenBytes = 16u << 20;  // one name, quoted value or text

private:
    // Bytes read ahead and given back; a marker needs at most nine bytes of lookahead.
    static constexpr size_t kQueueSize = 16;

    XMLTag* Load(XMLTag* parent);
    XMLTag* Parse(XMLTag* parent);
    std::uint8_t ReadChar();
    std::uint8_t ReadSource();
    // Puts bytes back so that the next reads return them in this order.
    void GiveBack(const std::uint8_t* bytes, size_t count);
    void GiveBack(std::uint8_t byte) { GiveBack(&byte, 1); }
    std::uint32_t NextToken(std::uint32_t skip, std::uint32_t accept);
    std::uint32_t MatchMarker(std::uint8_t first, std::uint32_t accepted);
    void ScanCDataText();
    std::uint32_t NextMarkup();
    std::uint32_t NextContent();
    std::wstring TokenWide() const { return WideFromUtf8(m_token); }
    // Ends the input and makes the load fail.
    void Refuse();
    void AppendToken(std::uint8_t c);
    // Counts one more node; false (and refused) past the bound.
    bool CountNode();

    // The source, set only while a load runs: a memory block or an open file.
    const std::uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    plat::File* m_file = nullptr;
    std::vector<std::uint8_t> m_fileBuffer;
    bool m_readFailed = false;  // a read of the file failed during the load
    bool m_ended = false;
    bool m_refused = false;  // the document is beyond a bound
    size_t m_nodes = 0;

    std::string m_token;
    std::uint8_t m_queue[kQueueSize] = {};
    size_t m_queueCount = 0;
};

// Loads every "*.xml" file of a folder and, for each whose root has a child named by
// tagName ("info" when empty), appends that child's "style" attribute, its "name"
// attribute without "<" and ">", and the file name, at one index of the three lists.
// Returns the number of entries.
int FindXmlStyles(const std::wstring& folder, std::wstring_view tagName, std::vector<std::wstring>& files,
                  std::vector<std::wstring>& styles, std::vector<std::wstring>& names);

QV_SUPPORT_API_END
