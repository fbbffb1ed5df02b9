/*
 * Exercises the tree of XMLTag and XMLAttribute objects: how tags are linked, moved, searched and
 * deleted, and how text is escaped and decoded. Tags and attributes attach themselves to the
 * parent given to their constructor, and the parent then owns them, which is why the tests create
 * them with new and rarely delete them. Two helpers turn the sibling and attribute lists into
 * strings and check the links in both directions as they walk. Most link checks depend on the
 * order left by the steps before them, so a changed step shifts the expectations that follow.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/XMLReader.h"
#include "support/XMLTag.h"

namespace {

// Names of the children in order, checking every link on the way.
std::wstring Children(const XMLTag& tag) {
    // Walking forward while comparing each back link with the tag just visited checks both
    // directions in one pass. For a tag without children, previous stays null, so lastChild must
    // be null as well.
    std::wstring out;
    const XMLTag* previous = nullptr;
    for (const XMLTag* c = tag.firstChild; c; c = c->nextSibling) {
        EXPECT_EQ(c->parent, &tag);
        EXPECT_EQ(c->prevSibling, previous);
        if (!out.empty()) out += L",";
        out += c->name;
        previous = c;
    }
    EXPECT_EQ(tag.lastChild, previous);
    return out;
}

// The same walk for attributes, written as name=value pairs, with the owner and both link
// directions checked.
std::wstring Attributes(const XMLTag& tag) {
    std::wstring out;
    const XMLAttribute* previous = nullptr;
    for (const XMLAttribute* a = tag.firstAttribute; a; a = a->nextAttribute) {
        EXPECT_EQ(a->owner, &tag);
        EXPECT_EQ(a->prevAttribute, previous);
        if (!out.empty()) out += L",";
        out += a->name + L"=" + a->value;
        previous = a;
    }
    EXPECT_EQ(tag.lastAttribute, previous);
    return out;
}

TEST(XMLTag, DetachAndInsertKeepTheLinksAndReturnWhatTheyDocument) {
    XMLTag root(nullptr, L"root");
    // Passing the parent appends the new tag as its last child. The root on the stack deletes
    // whatever is still linked to it when the test ends.
    XMLTag* a = new XMLTag(&root, L"a");
    XMLTag* b = new XMLTag(&root, L"b");
    XMLTag* c = new XMLTag(&root, L"c");
    EXPECT_EQ(Children(root), L"a,b,c");

    EXPECT_EQ(b->Detach(), a);  // previous sibling
    EXPECT_EQ(Children(root), L"a,c");
    EXPECT_EQ(b->InsertBefore(a), &root);  // becomes the first child
    EXPECT_EQ(Children(root), L"b,a,c");
    EXPECT_EQ(b->Detach(), &root);  // first child: the parent
    // The tag has no parent any more, so a second Detach changes nothing and returns null.
    EXPECT_EQ(b->Detach(), nullptr);
    EXPECT_EQ(b->InsertAfter(c), c);  // becomes the last child
    EXPECT_EQ(Children(root), L"a,c,b");
    EXPECT_EQ(b->InsertAfter(a), a);
    EXPECT_EQ(Children(root), L"a,b,c");
    // Inserting a tag that is already linked moves it. InsertBefore returns the parent even where
    // the tag does not become the first child: here b stands before a.
    EXPECT_EQ(a->InsertBefore(c), &root);
    EXPECT_EQ(Children(root), L"b,a,c");

    // Without a sibling the tag is only detached.
    EXPECT_EQ(c->InsertBefore(nullptr), a);
    EXPECT_EQ(Children(root), L"b,a");
    EXPECT_EQ(c->parent, nullptr);
    c->InsertAfter(a);
    // The two calls differ in their answer when no sibling is given: InsertBefore above returned
    // what Detach gives, the previous sibling a, while InsertAfter returns null although b stood
    // before a.
    EXPECT_EQ(a->InsertAfter(nullptr), nullptr);
    EXPECT_EQ(Children(root), L"b,c");
    a->InsertBefore(b);

    // A tag cannot be placed beside itself or into its own subtree.
    XMLTag* inner = new XMLTag(a, L"inner");
    EXPECT_EQ(a->InsertBefore(a), &root);
    EXPECT_EQ(a->InsertAfter(a), a);
    // inner is a child of a, so this move would make a its own descendant and cut the pair off
    // from the root. It is refused with null and the links stay untouched, as the two lists below
    // confirm.
    EXPECT_EQ(a->InsertBefore(inner), nullptr);
    EXPECT_EQ(a->InsertAfter(inner), nullptr);
    EXPECT_EQ(Children(root), L"a,b,c");
    EXPECT_EQ(Children(*a), L"inner");

    // Moving tags between trees, as the test engine does with included scripts.
    XMLReader reader;
    XMLTagPtr other(reader.LoadBytes(std::string_view("<x><p/><q/></x>")));
    ASSERT_TRUE(other);
    XMLTag* anchor = b;
    // InsertAfter takes the tag out of its old tree, so firstChild advances by itself and the loop
    // ends when the other tree is empty. Moving the anchor along keeps the order p, q; a fixed
    // anchor would give q, p.
    while (XMLTag* moving = other->firstChild) {
        moving->InsertAfter(anchor);
        anchor = moving;
    }
    EXPECT_EQ(Children(root), L"a,b,p,q,c");
    EXPECT_EQ(Children(*other), L"");

    // Deleting a linked tag also takes it out of its parent's list, so the neighbours a and p are
    // joined and the root does not delete it again.
    delete b;
    EXPECT_EQ(Children(root), L"a,p,q,c");
}

TEST(XMLTag, LookupsIgnoreCase) {
    XMLReader reader;
    XMLTagPtr root(reader.LoadBytes(std::string_view(
        "<Root n=\"12abc\" m=\"abc\" k=\"  -7\" p=\"+3\">"
        "<item id=\"1\"><Leaf v=\"x\">deep</Leaf></item>lead<Other/><ITEM id=\"2\"/><item id=\"3\"/>tail</Root>")));
    ASSERT_TRUE(root);

    EXPECT_TRUE(root->NameIs(L"rOOT"));
    EXPECT_FALSE(root->NameIs(L"Roo"));
    EXPECT_THROW(root->NameIs(static_cast<const wchar_t*>(nullptr)), std::invalid_argument);

    std::vector<std::wstring> ids;
    // NextSameName skips the text nodes and Other and matches ITEM in spite of its case, so one
    // loop visits all three items.
    for (const XMLTag* item = root->FindChild(L"Item"); item; item = item->NextSameName())
        ids.push_back(item->GetAttribute(L"ID", L"?"));
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"1", L"2", L"3"}));
    EXPECT_EQ(root->FindChild(L"item")->FindNextSibling(L"other")->name, L"Other");
    EXPECT_EQ(root->FindChild(L"missing"), nullptr);

    struct PathCase {
        const wchar_t* path;
        const wchar_t* expected;  // the name found, "#text" for a text node, null for none
    };
    // Each dot ends one name, and nothing after the last dot means no further step, so
    // "item.leaf." equals "item.leaf". An empty name matches a text node, which has no name: "."
    // finds "lead", and "item.leaf.." steps once more, to "deep". ".." fails because the text node
    // "lead" has no children.
    const PathCase paths[] = {
        {L"", L"Root"},      {L"item", L"item"}, {L"ITEM.leaf", L"Leaf"},    {L"item.leaf.", L"Leaf"},
        {L".", L"#lead"},    {L"..", nullptr},   {L"item.leaf..", L"#deep"}, {L"item.nothing", nullptr},
        {L".leaf", nullptr},
    };
    for (const PathCase& c : paths) {
        const XMLTag* found = root->FindPath(c.path);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.path;
        // A text node has an empty name and keeps its text as the value of its first attribute.
        const std::wstring got = found->name.empty() ? L"#" + found->firstAttribute->value : found->name;
        EXPECT_EQ(got, c.expected) << c.path;
    }
    EXPECT_EQ(root->FindPathAttribute(L"item.leaf", L"V")->value, L"x");
    EXPECT_EQ(root->FindPathAttribute(L"item.leaf", L"w"), nullptr);
    EXPECT_EQ(root->FindPathAttribute(L"none", L"v"), nullptr);
    // An empty path stands for the tag itself, so this reads the root's own attribute.
    EXPECT_EQ(root->FindPathAttribute(L"", L"N")->value, L"12abc");
    EXPECT_EQ(root->GetAttribute(L"absent", L"dflt"), L"dflt");

    // The default stands in only for an absent attribute. A present value is read as far as its
    // digits go, after blanks and a sign: "12abc" gives 12 and "abc" gives 0, not 99.
    EXPECT_EQ(root->GetAttributeInt(L"n", 99), 12);
    EXPECT_EQ(root->GetAttributeInt(L"m", 99), 0);
    EXPECT_EQ(root->GetAttributeInt(L"k", 99), -7);
    EXPECT_EQ(root->GetAttributeInt(L"p", 99), 3);
    EXPECT_EQ(root->GetAttributeInt(L"absent", 99), 99);
}

TEST(XMLTag, AttributesReplaceByNameAndDecodeAppendedText) {
    XMLTag tag(nullptr, L"t");
    new XMLAttribute(&tag, L"a");
    XMLAttribute* b = new XMLAttribute(&tag, L"b");
    new XMLAttribute(&tag, L"c");
    b->AppendRawValue(L"old");
    // An attribute whose name matches without case takes the place of the old one: b leaves the
    // list, and the new one goes to the end with its own spelling and an empty value. The pointer
    // b must not be used from here on.
    XMLAttribute* replacement = new XMLAttribute(&tag, L"B");
    EXPECT_EQ(Attributes(tag), L"a=,c=,B=");
    delete tag.firstAttribute;
    EXPECT_EQ(Attributes(tag), L"c=,B=");

    struct AppendCase {
        int how;  // 0 AppendValue, 1 AppendQuotedValue, 2 AppendRawValue
        bool trim;
        const wchar_t* text;
        const wchar_t* value;
    };
    // Quoted text starts with a double quote, a single quote or a backquote and runs to the same
    // character; the rest is dropped. Without a quote in front the whole text is decoded. Leading
    // blanks hide the quote unless trimming removes them first, which the two cases with "trimmed"
    // show.
    const AppendCase cases[] = {
        {0, false, L" a &amp; b ", L" a & b "},
        {0, true, L"\t a &amp; b \r\n", L"a & b"},
        {1, false, L"\"x&lt;y\" rest", L"x<y"},
        {1, false, L"'it&apos;s' rest", L"it's"},
        {1, false, L"`back` rest", L"back"},
        {1, true, L"  'trimmed first'  ", L"trimmed first"},
        {1, false, L"  'not trimmed'", L"  'not trimmed'"},
        {1, false, L"\"unterminated &amp", L"unterminated "},
        {1, true, L"  plain &lt; ", L"plain <"},
        {2, false, L" &amp; ", L" &amp; "},
    };
    for (const AppendCase& c : cases) {
        // The append calls add to the value, so it has to be emptied before each case.
        replacement->value.clear();
        if (c.how == 0) replacement->AppendValue(c.text, c.trim);
        if (c.how == 1) replacement->AppendQuotedValue(c.text, c.trim);
        if (c.how == 2) replacement->AppendRawValue(c.text);
        EXPECT_EQ(replacement->value, c.value) << c.text;
    }
    replacement->value = L"1";
    replacement->AppendValue(L"2", false);
    EXPECT_EQ(replacement->value, L"12");
}

TEST(XMLTag, TextHelpers) {
    // Escaping does not recognise existing references: the ampersand of "&amp;" is escaped again
    // to "&amp;amp;", so text must be escaped exactly once.
    EXPECT_EQ(XmlEscape(L"a&b\"c'd<e>f&amp;"), L"a&amp;b&quot;c&apos;d&lt;e&gt;f&amp;amp;");
    EXPECT_EQ(XmlUnescape(XmlEscape(L"<&'\">")), L"<&'\">");

    struct UnescapeCase {
        const wchar_t* text;
        wchar_t stop;
        const wchar_t* expected;
    };
    // Names of references match without case, and a stop of 0 means the text is read to its end.
    // With a stop character, decoding ends at its first appearance and drops what follows.
    const UnescapeCase cases[] = {
        {L"&amp;&AMP;&Apos;", 0, L"&&'"},
        {L"&#x41;&#X0042;", 0, L"AB"},
        {L"&#0067;&#9;x", 0, L"C\tx"},
        {L"&#x1234;", 0, L"\u1234"},
        {L"&#;x", 0, L"x"},          // value 0 gives nothing, ";" consumed
        {L"a & b", 0, L"a b"},       // the blank breaks the reference and is consumed
        {L"&ampxy", 0, L"y"},        // "x" breaks "amp;" and is consumed
        {L"tail &am", 0, L"tail "},  // a reference open at the end gives nothing
        {L"ab'cd", L'\'', L"ab"},
        {L"&#x41'x", L'\'', L""},  // an open reference at the stop gives nothing
        {L"&lt;'&gt;", L'\'', L"<"},
    };
    for (const UnescapeCase& c : cases) EXPECT_EQ(XmlUnescape(c.text, c.stop), c.expected) << c.text;

    EXPECT_EQ(XmlTrim(L" \t\r\n x y \n"), L"x y");
    // Only blank, tab, CR and LF are trimmed; a vertical tab or form feed stays and also shields
    // the blanks behind it.
    EXPECT_EQ(XmlTrim(L"\v x \f"), L"\v x \f");
    EXPECT_EQ(XmlTrim(L" \r\n"), L"");
    EXPECT_EQ(Utf8FromWide(L"\u00e9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(WideFromUtf8("\xC3\xA9\xF0\x9F\x98\x80"), L"\u00e9\U0001F600");
}

TEST(XMLTag, DeletingVeryDeepAndWideTreesCompletes) {
    XMLTag* root = new XMLTag(nullptr, L"root");
    XMLTag* tag = root;
    // Builds a chain 300000 tags deep with an attribute on each. Every thousandth level also gets
    // 50 siblings, 300 times 50 or 15000 in all, so deletion meets long sibling lists as well as
    // depth. One nested destructor call for each level could exhaust the stack.
    for (int i = 0; i < 300000; ++i) {
        tag = new XMLTag(tag, L"d");
        new XMLAttribute(tag, L"v");
        if (i % 1000 == 0)
            for (int k = 0; k < 50; ++k) new XMLTag(tag->parent, L"w");
    }
    delete root;  // a leak or a stack overflow would fail the sanitizer run

    XMLTagPtr owner(new XMLTag(nullptr, L"one"));
    new XMLTag(owner.Get(), L"child");
    owner = new XMLTag(nullptr, L"two");  // deletes the first tree
    EXPECT_EQ(owner->name, L"two");
    // Assigning the pointer already held must not delete it first, or the owner would be left with
    // a freed tree.
    owner = owner.Get();  // the same tree stays
    EXPECT_EQ(owner->name, L"two");
    // Moving hands over the tree and leaves the source empty, so only one of the two pointers
    // deletes it.
    XMLTagPtr moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_EQ(moved->name, L"two");
}

}  // namespace
