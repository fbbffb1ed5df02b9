/*
 * Checks how XML bytes, wide text and files become a tree of tags, and how a folder is searched
 * for style documents. Most parser cases go through Parse, which loads the input and turns the
 * tree into one line with Dump, so that a whole structure is compared as a string. Input that
 * merely stops early yields the tree read so far, while malformed input or input beyond the
 * reader's bounds yields null. A reader can be used again after a failure, because nothing of the
 * failed load may carry over.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TestSupport.h"
#include "platform/text/Text.h"
#include "support/XMLReader.h"

namespace {

// A compact picture of a tree: name[attr=value ...](children), text nodes as "text".
std::string Dump(const XMLTag* tag) {
    // A text node is a tag without a name whose single attribute also has no name and holds the
    // text. First and last attribute being the same pointer means there is exactly one.
    if (tag->name.empty() && tag->firstAttribute && tag->firstAttribute == tag->lastAttribute &&
        tag->firstAttribute->name.empty() && !tag->firstChild)
        return "\"" + plat::ToUtf8(tag->firstAttribute->value) + "\"";
    std::string out = plat::ToUtf8(tag->name);
    if (tag->firstAttribute) {
        out += "[";
        // Attributes are printed in list order, so the result also shows where a replaced
        // duplicate ends up.
        for (const XMLAttribute* a = tag->firstAttribute; a; a = a->nextAttribute) {
            if (a != tag->firstAttribute) out += " ";
            out += plat::ToUtf8(a->name) + "=" + plat::ToUtf8(a->value);
        }
        out += "]";
    }
    if (tag->firstChild) {
        out += "(";
        for (const XMLTag* c = tag->firstChild; c; c = c->nextSibling) {
            if (c != tag->firstChild) out += " ";
            // Calls itself for every level of the tree, so the test with the deepest nesting walks
            // its tree in a loop instead.
            out += Dump(c);
        }
        out += ")";
    }
    return out;
}

// A refused document becomes the word null, which lets failures sit in the same table as trees.
std::string Parse(std::string_view bytes) {
    XMLReader reader;
    XMLTagPtr root(reader.LoadBytes(bytes));
    return root ? Dump(root.Get()) : "null";
}

struct Case {
    const char* what;
    // A std::string and not a plain pointer, because one input contains a NUL byte in the middle
    // and needs its full length.
    std::string input;
    const char* expected;
};

// An end tag closes the innermost open element, whatever its name. In the second row the first end
// tag a closes b, the text then lands in a, and the end tag x closes a. The root is complete at
// that point, so the last end tag is not read.
TEST(XMLReader, ParsesTheDocumentedCases) {
    const Case cases[] = {
        {"one empty-element tag", "<a/>", "a"},
        {"an end tag closes whatever it names", "<a><b></a>text</x></a>", "a(b \"text\")"},
        {"both quote kinds and a bare name, cut off", "<a x='1' y=\"2\" z", "a[x=1 y=2 z=]"},
        {"later duplicate attribute wins and goes last", "<a Name=\"1\" k=\"3\" nAME=\"2\"/>", "a[k=3 nAME=2]"},
        {"text trimmed, then decoded", "<a>  \r\n x &amp; y \t </a>", "a(\"x & y\")"},
        {"CDATA kept raw", "<a><![CDATA[ <&amp;> ]]></a>", "a(\" <&amp;> \")"},
        {"CDATA with brackets before its end", "<a><![CDATA[x]]]></a>", "a(\"x]\")"},
        {"CDATA cut off keeps what was read", "<a><![CDATA[abc", "a(\"abc\")"},
        {"a single ] inside CDATA", "<a><![CDATA[a]b]]></a>", "a(\"a]b\")"},
        {"look-ahead given back in read order", "<a><![CDATA[x]]y]]></a>", "a(\"x]]y\")"},
        {"blank text between tags makes no node", "<a> \r\n <b/>\t\n</a>", "a(b)"},
        {"comments and instructions leave no trace",
         "<?xml version=\"1.0\" encoding='UTF-8'?><!-- c --><a><!-- in -- side --><?pi x=\"1\" y?><b/></a>", "a(b)"},
        {"mixed text and elements", "<a>one<b/>two</a>", "a(\"one\" b \"two\")"},
        {"attribute values keep line breaks and other quotes", "<a v='it&apos;s \"q\"\n  x'/>", "a[v=it's \"q\"\n  x]"},
        {"attributes need no blank between them", "<a x=\"1\"y=\"2\"/>", "a[x=1 y=2]"},
        {"names with one colon, a leading underscore, digits and dashes", "<ns:a _b-1=\"v\"/>", "ns:a[_b-1=v]"},
        {"UTF-8 text", "<a t=\"\xC3\xA9\">\xE2\x82\xAC</a>", "a[t=\xC3\xA9](\"\xE2\x82\xAC\")"},
        {"a UTF-8 byte-order mark is skipped", "\xEF\xBB\xBF<a/>", "a"},
        {"only the first top-level element is read", "<a/><b/>", "a"},
        {"bytes after the root are never read", "<a></a><<<!x\"", "a"},
        {"a NUL byte ends the input", std::string("<a><b/>\0<c/></a>", 16), "a(b)"},
        {"unclosed elements give the tree so far", "<a><b>text", "a(b(\"text\"))"},
        {"unterminated value keeps what was read", "<a x=\"abc", "a[x=abc]"},
        {"unterminated comment", "<a><!-- never closed", "a"},
        {"named references ignore case", "<a v=\"&LT;&Gt;&QUOT;\"/>", "a[v=<>\"]"},
        {"short decimal reference closed by ;", "<a v=\"&#65;&#0066;\"/>", "a[v=AB]"},
        {"five hex digits: first four count, fifth dropped", "<a v=\"&#x00411;\"/>", "a[v=A;]"},
        {"unknown named reference loses & and first letter", "<a v=\"&foo;x\"/>", "a[v=oo;x]"},
        {"a pair of surrogate references is one character", "<a v=\"&#xD83D;&#xde00;\"/>", "a[v=\xF0\x9F\x98\x80]"},
        {"empty input", "", "null"},
        {"blank input", " \r\n\t", "null"},
        {"only a comment", "<!-- nothing -->", "null"},
        {"a document type declaration", "<!DOCTYPE a><a/>", "null"},
        {"text before the root", "hello<a/>", "null"},
        {"an end tag before the root", "</a>", "null"},
        {"CDATA before the root", "<![CDATA[x]]><a/>", "null"},
        {"an unquoted attribute value", "<a x=y/>", "null"},
        {"a numeric attribute value", "<a x=12/>", "null"},
        {"an element name starting with a digit", "<1a/>", "null"},
        {"a name with two colons", "<a:b:c/>", "null"},
        {"an attribute without a name", "<a =\"1\"/>", "null"},
        {"= straight after the element name", "<a=\"1\"/>", "null"},
        {"an instruction without a name", "<? ?><a/>", "null"},
        {"an instruction with a bad value", "<?xml v=1?><a/>", "null"},
        {"an instruction with = and no name", "<?xml =\"1\"?><a/>", "null"},
        {"a number with several points", "<a x=1.2.3/>", "null"},
        {"a slash apart from its >", "<a / >", "null"},
        {"an error deep inside", "<a><b><c x=\"1\" 2/></b></a>", "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.input), c.expected) << c.what;
}

// Takes characters from one, two and three UTF-8 byte lengths upwards, in an attribute and in a
// text node, to show that wide input arrives unchanged.
TEST(XMLReader, LoadTextReadsWideText) {
    XMLReader reader;
    XMLTagPtr root(reader.LoadText(L"<root v=\"\u00e9\u20ac\"><x>\U0001F600</x></root>"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetAttribute(L"v", L""), L"\u00e9\u20ac");
    // The path leads to the text node under x; the empty second argument is the name under which a
    // text node keeps its value.
    EXPECT_EQ(root->FindPathAttribute(L"x..", L"")->value, L"\U0001F600");
}

// With a parent given, reading does not stop after the first element: both elements and the
// trailing text become children, and blank text in between makes no node.
TEST(XMLReader, AttachesUnderAGivenParentUntilTheInputEnds) {
    XMLTag parent(nullptr, L"top");
    XMLReader reader;
    // Kept as a raw pointer because the new tag is linked into the tree under parent; the other
    // tests hold a root of their own in an XMLTagPtr.
    XMLTag* first = reader.LoadBytes(std::string_view("<a/> <b><c/></b> tail"), &parent);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, parent.firstChild);
    EXPECT_EQ(Dump(&parent), "top(a b(c) \"tail\")");
}

// Opens exactly kMaxDepth elements and closes none. The text at the bottom does not count as a
// further level, so this is the deepest input that still parses.
TEST(XMLReader, NestingWithinTheBoundParsesWithoutRecursion) {
    std::string text;
    for (int i = 0; i < XMLReader::kMaxDepth; ++i) text += "<a>";
    text += "x";
    XMLReader reader;
    XMLTagPtr root(reader.LoadBytes(text));
    ASSERT_TRUE(root);
    int depth = 0;
    const XMLTag* tag = root.Get();
    // Stops at the text node, which has no name, so only steps between elements are counted.
    while (tag->firstChild && !tag->firstChild->name.empty()) {
        tag = tag->firstChild;
        ++depth;
    }
    // The root is where counting starts, so kMaxDepth elements take one step fewer.
    EXPECT_EQ(depth, XMLReader::kMaxDepth - 1);
    EXPECT_EQ(tag->FindPathAttribute(L".", L"")->value, L"x");
}

// Outside documents (a catalogue from a server, say) beyond the reader's bounds are refused
// whole, quickly and without holding what they ask for.
TEST(XMLReader, DocumentsBeyondTheBoundsAreRefused) {
    const auto repeat = [](const std::string& piece, size_t n) {
        std::string out;
        out.reserve(piece.size() * n);
        for (size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    const size_t depth = XMLReader::kMaxDepth;
    const size_t attributes = XMLReader::kMaxAttributes;
    // The loop runs one past the limit, giving kMaxAttributes + 1. The names must differ, since a
    // later duplicate replaces the earlier attribute and the count would not grow.
    const std::string manyAttributes = [&] {
        std::string out = "<a";
        for (size_t i = 0; i <= attributes; ++i) out += " n" + std::to_string(i) + "=\"1\"";
        return out + "/>";
    }();
    // Rows sit just past a bound where possible: the outer r makes kMaxNodes child elements one
    // too many. The row that closes one element and opens another parses, because depth counts the
    // elements open at a time, not those opened in total. The long section is split by a blank
    // into two halves within the limit, so it is their sum that is refused.
    struct Case {
        const char* what;
        std::string text;
        bool parses;
    } cases[] = {
        {"nested titles of the catalogue", "<catalogue>" + repeat("<title name=\"t\">", 100000), false},
        {"one level too deep", repeat("<a>", depth + 1), false},
        {"closed and open again", repeat("<a>", depth) + "</a>" + "<b/>", true},
        {"one attribute too many", manyAttributes, false},
        {"too many elements", "<r>" + repeat("<a/>", XMLReader::kMaxNodes) + "</r>", false},
        {"a value too long", "<a v=\"" + std::string(XMLReader::kMaxTokenBytes + 1, 'x') + "\"/>", false},
        {"a text too long", "<a>" + std::string(XMLReader::kMaxTokenBytes + 1, 'x') + "</a>", false},
        {"a section too long",
         "<a><![CDATA[" + std::string(XMLReader::kMaxTokenBytes / 2, 'x') + " " +
             std::string(XMLReader::kMaxTokenBytes / 2, 'x') + "]]></a>",
         false},
    };
    for (const Case& c : cases) {
        // Names the row in any failure below, which matters as several checks share the loop.
        SCOPED_TRACE(c.what);
        XMLReader reader;
        XMLTagPtr root(reader.LoadBytes(c.text));
        EXPECT_EQ(static_cast<bool>(root), c.parses);
        // The reader goes on reading what comes next.
        XMLTagPtr next(reader.LoadBytes(std::string_view("<b/>")));
        ASSERT_TRUE(next);
    }
}

TEST(XMLReader, ReaderIsReusableAfterAFailedLoad) {
    XMLReader reader;
    // The element a was already open when the bad markup came, yet null is returned and not the
    // part read so far.
    EXPECT_EQ(reader.LoadBytes(std::string_view("<a><!x")), nullptr);
    // Nothing read ahead by the failed load may leak into the next one.
    XMLTagPtr root(reader.LoadBytes(std::string_view("<b/>")));
    ASSERT_TRUE(root);
    // A leftover character from the first input would show up here as a different tree or a failed
    // load.
    EXPECT_EQ(Dump(root.Get()), "b");
}

TEST(XMLReader, LoadFileReadsAFileAndReportsAMissingOne) {
    // The file has a byte-order mark, an instruction, Windows line ends and indentation, none of
    // which may leave a node.
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "doc.xml",
                     std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<doc n=\"7\">\r\n  <item/>\r\n</doc>\r\n"));
    XMLReader reader;
    XMLTagPtr root(reader.LoadFile(plat::FromPath(dir / "doc.xml")));
    ASSERT_TRUE(root);
    EXPECT_EQ(Dump(root.Get()), "doc[n=7](item)");
    EXPECT_EQ(reader.LoadFile(plat::FromPath(dir / "missing.xml")), nullptr);
    // A folder can be named like a file but not read as one, and gives null just as a missing file
    // does.
    EXPECT_EQ(reader.LoadFile(plat::FromPath(dir.path())), nullptr);
}

TEST(XMLReader, LoadResourceGivesNullForMissingResourcesAndOtherTypes) {
    XMLReader reader;
    // Both calls ask for id 65535, and null is the answer whichever type name is given.
    EXPECT_EQ(reader.LoadResource(65535, L"TEXT"), nullptr);
    EXPECT_EQ(reader.LoadResource(65535, L"BITMAP"), nullptr);
}

// An empty element name searches for info, in either case of letters. File c has no such element,
// e is refused by the parser, f has another extension and g uses sheet. File d is cut off but
// still listed, with empty texts, since a tree is returned for input that stops early.
TEST(XMLReader, FindXmlStylesListsStyleDocumentsInNameOrder) {
    qvtest::TempDir dir;
    qvtest::WriteAll(dir / "b.xml", std::string("<skin><info style=\"flow\" name=\"&lt;Big&gt; icons\"/></skin>"));
    qvtest::WriteAll(dir / "A.XML", std::string("<skin><INFO name=\"Plain\"/></skin>"));
    qvtest::WriteAll(dir / "c.xml", std::string("<skin><other/></skin>"));
    qvtest::WriteAll(dir / "d.xml", std::string("<skin><info"));  // cut off before its child is complete
    qvtest::WriteAll(dir / "e.xml", std::string("<!DOCTYPE x>"));
    qvtest::WriteAll(dir / "f.txt", std::string("<skin><info style=\"no\"/></skin>"));
    qvtest::WriteAll(dir / "g.xml", std::string("<doc><sheet style=\"s\" name=\"n\"/></doc>"));
    // Names that differ only in case: the one that sorts first by code comes first.
    qvtest::WriteAll(dir / "h.xml", std::string("<skin><info name=\"lower\"/></skin>"));
    qvtest::WriteAll(dir / "H.xml", std::string("<skin><info name=\"upper\"/></skin>"));

    // The stale entry must be gone afterwards, which shows that the lists are replaced and not
    // extended.
    std::vector<std::wstring> files{L"stale"}, styles, names;
    // The folder may be given with backslashes and without a final separator.
    std::wstring folder = plat::FromPath(dir.path());
    plat::Replace(folder, L'/', L'\\');
    // The three lists run in parallel: entry i of each describes the same file, and the result is
    // their common length.
    EXPECT_EQ(FindXmlStyles(folder, L"", files, styles, names), 5);
    // Sorted without regard to case, so A.XML comes before b.xml. H.xml and h.xml are equal by
    // that rule, and the capital wins with its lower code, 0x48 against 0x68.
    EXPECT_EQ(files, (std::vector<std::wstring>{L"A.XML", L"b.xml", L"d.xml", L"H.xml", L"h.xml"}));
    EXPECT_EQ(styles, (std::vector<std::wstring>{L"", L"flow", L"", L"", L""}));
    // The second name was stored with escaped angle brackets around Big, and they do not appear in
    // the result.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Plain", L"Big icons", L"", L"upper", L"lower"}));

    // The same folder with a final separator, and a given element name, which now finds g.xml and
    // none of the info files.
    EXPECT_EQ(FindXmlStyles(folder + L"\\", L"sheet", files, styles, names), 1);
    EXPECT_EQ(files, (std::vector<std::wstring>{L"g.xml"}));
    EXPECT_EQ(FindXmlStyles(plat::FromPath(dir / "none"), L"", files, styles, names), 0);
    // A folder that does not exist gives 0 and still empties the lists, which held g.xml from the
    // call before.
    EXPECT_TRUE(files.empty() && styles.empty() && names.empty());
}

}  // namespace
