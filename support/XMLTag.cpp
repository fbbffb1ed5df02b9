#include "support/XMLTag.h"

#include <stdexcept>

#include "platform/text/Text.h"

// --- XMLAttribute ----------------------------------------------------------------

XMLAttribute::XMLAttribute(XMLTag* tag, std::wstring attributeName) : owner(tag) {
    if (tag) {
        if (XMLAttribute* old = tag->FindAttribute(attributeName)) delete old;
        prevAttribute = tag->lastAttribute;
        if (prevAttribute)
            prevAttribute->nextAttribute = this;
        else
            tag->firstAttribute = this;
        tag->lastAttribute = this;
    }
    name = std::move(attributeName);
}

XMLAttribute::~XMLAttribute() {
    if (prevAttribute)
        prevAttribute->nextAttribute = nextAttribute;
    else if (owner && owner->firstAttribute == this)
        owner->firstAttribute = nextAttribute;
    if (nextAttribute)
        nextAttribute->prevAttribute = prevAttribute;
    else if (owner && owner->lastAttribute == this)
        owner->lastAttribute = prevAttribute;
}

void XMLAttribute::AppendValue(std::wstring_view text, bool trim) {
    value += trim ? XmlUnescape(XmlTrim(text)) : XmlUnescape(text);
}

void XMLAttribute::AppendQuotedValue(std::wstring_view text, bool trim) {
    const std::wstring trimmed = trim ? XmlTrim(text) : std::wstring(text);
    if (!trimmed.empty() && (trimmed[0] == L'"' || trimmed[0] == L'\'' || trimmed[0] == L'`')) {
        value += XmlUnescape(std::wstring_view(trimmed).substr(1), trimmed[0]);
        return;
    }
    AppendValue(text, trim);
}

void XMLAttribute::AppendRawValue(std::wstring_view text) {
    value += text;
}

// --- XMLTag ----------------------------------------------------------------------

XMLTag::XMLTag(XMLTag* parentTag, std::wstring tagName) : name(std::move(tagName)), parent(parentTag) {
    if (parent) {
        prevSibling = parent->lastChild;
        if (prevSibling)
            prevSibling->nextSibling = this;
        else
            parent->firstChild = this;
        parent->lastChild = this;
    }
}

XMLTag::~XMLTag() {
    Unlink();
    // Delete leaves one by one, moving on to the next sibling or back up to the parent,
    // so that trees of any depth are freed without recursion. Every leaf deleted here is
    // its parent's first child, so meeting this tag again means it has no children left.
    XMLTag* node = firstChild;
    while (node) {
        if (node->firstChild) {
            node = node->firstChild;
            continue;
        }
        XMLTag* next = node->nextSibling ? node->nextSibling : node->parent;
        delete node;
        node = next == this ? nullptr : next;
    }
    while (firstAttribute) delete firstAttribute;
}

void XMLTag::Unlink() {
    if (prevSibling)
        prevSibling->nextSibling = nextSibling;
    else if (parent && parent->firstChild == this)
        parent->firstChild = nextSibling;
    if (nextSibling)
        nextSibling->prevSibling = prevSibling;
    else if (parent && parent->lastChild == this)
        parent->lastChild = prevSibling;
    parent = nullptr;
    prevSibling = nullptr;
    nextSibling = nullptr;
}

bool XMLTag::IsInSubtreeOf(const XMLTag* tag) const {
    for (const XMLTag* p = this; p; p = p->parent)
        if (p == tag) return true;
    return false;
}

XMLTag* XMLTag::Detach() {
    XMLTag* result = prevSibling ? prevSibling : parent;
    Unlink();
    return result;
}

XMLTag* XMLTag::InsertBefore(XMLTag* sibling) {
    if (!sibling) return Detach();
    // A tag cannot go beside itself or into its own subtree: that would make a cycle.
    if (sibling == this) return parent;
    if (sibling->IsInSubtreeOf(this)) return nullptr;
    Unlink();
    XMLTag* p = sibling->parent;
    parent = p;
    nextSibling = sibling;
    prevSibling = sibling->prevSibling;
    if (prevSibling)
        prevSibling->nextSibling = this;
    else if (p)
        p->firstChild = this;
    sibling->prevSibling = this;
    return p;
}

XMLTag* XMLTag::InsertAfter(XMLTag* sibling) {
    if (!sibling) {
        Detach();
        return nullptr;
    }
    if (sibling == this) return sibling;
    if (sibling->IsInSubtreeOf(this)) return nullptr;
    Unlink();
    XMLTag* p = sibling->parent;
    parent = p;
    prevSibling = sibling;
    nextSibling = sibling->nextSibling;
    if (nextSibling)
        nextSibling->prevSibling = this;
    else if (p)
        p->lastChild = this;
    sibling->nextSibling = this;
    return sibling;
}

bool XMLTag::NameIs(const wchar_t* tagName) const {
    if (!tagName) throw std::invalid_argument("XMLTag::NameIs: null name");
    return plat::EqualsNoCase(name, tagName);
}

bool XMLTag::NameIs(std::wstring_view tagName) const {
    return plat::EqualsNoCase(name, tagName);
}

XMLTag* XMLTag::FindChild(std::wstring_view tagName) const {
    for (XMLTag* child = firstChild; child; child = child->nextSibling)
        if (child->NameIs(tagName)) return child;
    return nullptr;
}

XMLTag* XMLTag::FindNextSibling(std::wstring_view tagName) const {
    for (XMLTag* sibling = nextSibling; sibling; sibling = sibling->nextSibling)
        if (sibling->NameIs(tagName)) return sibling;
    return nullptr;
}

XMLTag* XMLTag::NextSameName() const {
    return FindNextSibling(name);
}

XMLAttribute* XMLTag::FindAttribute(std::wstring_view attributeName) const {
    for (XMLAttribute* attribute = firstAttribute; attribute; attribute = attribute->nextAttribute)
        if (plat::EqualsNoCase(attribute->name, attributeName)) return attribute;
    return nullptr;
}

XMLTag* XMLTag::FindPath(std::wstring_view path) const {
    const XMLTag* tag = this;
    if (path.empty()) return const_cast<XMLTag*>(tag);
    size_t start = 0;
    for (;;) {
        const size_t dot = path.find(L'.', start);
        const std::wstring_view piece = path.substr(start, dot == std::wstring_view::npos ? dot : dot - start);
        if (dot == std::wstring_view::npos && piece.empty()) break;  // trailing dot
        tag = tag->FindChild(piece);
        if (!tag) return nullptr;
        if (dot == std::wstring_view::npos) break;
        start = dot + 1;
    }
    return const_cast<XMLTag*>(tag);
}

XMLAttribute* XMLTag::FindPathAttribute(std::wstring_view path, std::wstring_view attributeName) const {
    const XMLTag* tag = FindPath(path);
    return tag ? tag->FindAttribute(attributeName) : nullptr;
}

std::wstring XMLTag::GetAttribute(std::wstring_view attributeName, std::wstring_view defaultValue) const {
    const XMLAttribute* attribute = FindAttribute(attributeName);
    return std::wstring(attribute ? std::wstring_view(attribute->value) : defaultValue);
}

int XMLTag::GetAttributeInt(std::wstring_view attributeName, int defaultValue) const {
    const XMLAttribute* attribute = FindAttribute(attributeName);
    return attribute ? plat::ToInt(attribute->value) : defaultValue;
}

// --- Text helpers ------------------------------------------------------------------

std::wstring XmlEscape(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        switch (ch) {
            case L'&':
                out += L"&amp;";
                break;
            case L'"':
                out += L"&quot;";
                break;
            case L'\'':
                out += L"&apos;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

namespace {

// Appends one 16-bit character; a low surrogate right after a high one joins it, so a
// pair of references decodes to the character the UTF-16 pair stands for.
void PutUnit(std::wstring& out, std::uint32_t unit) {
    if (unit >= 0xDC00 && unit <= 0xDFFF && !out.empty()) {
        const std::uint32_t high = static_cast<std::uint32_t>(out.back());
        if (high >= 0xD800 && high <= 0xDBFF) {
            out.back() = static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
    }
    out += static_cast<wchar_t>(unit);
}

}  // namespace

std::wstring XmlUnescape(std::wstring_view text, wchar_t stop) {
    // The seven reference forms after "&": five named ones, "#x" with four hexadecimal
    // digits and "#" with four decimal digits, each closed by ";".
    static constexpr std::wstring_view kNamed[5] = {L"quot;", L"amp;", L"apos;", L"lt;", L"gt;"};
    static constexpr wchar_t kNamedChar[5] = {L'"', L'&', L'\'', L'<', L'>'};
    constexpr unsigned kHex = 1u << 5, kDec = 1u << 6, kAll = 0x7F;

    std::wstring out;
    out.reserve(text.size());
    bool open = false;
    size_t pos = 0;
    std::uint32_t value = 0;
    unsigned live = 0;
    for (wchar_t ch : text) {
        if (stop != 0 && ch == stop) break;
        if (!open) {
            if (ch == L'&') {
                open = true;
                pos = 0;
                value = 0;
                live = kAll;
            } else {
                PutUnit(out, static_cast<std::uint32_t>(ch));
            }
            continue;
        }
        const wchar_t lc = (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + 32) : ch;
        unsigned next = 0;
        int completed = -1;
        for (int f = 0; f < 5; ++f) {
            if (!(live & (1u << f)) || pos >= kNamed[f].size() || kNamed[f][pos] != lc) continue;
            next |= 1u << f;
            if (pos + 1 == kNamed[f].size()) completed = f;
        }
        if (live & kHex) {
            const int digit = plat::HexDigitValue(lc);
            if ((pos == 0 && lc == L'#') || (pos == 1 && lc == L'x')) {
                next |= kHex;
            } else if (pos >= 2 && pos <= 5 && digit >= 0) {
                next |= kHex;
                value = value * 16 + static_cast<std::uint32_t>(digit);
            } else if (pos == 6 && lc == L';') {
                next |= kHex;
                completed = 5;
            }
        }
        if (live & kDec) {
            if (pos == 0 && lc == L'#') {
                next |= kDec;
            } else if (pos >= 1 && pos <= 4 && lc >= L'0' && lc <= L'9') {
                next |= kDec;
                value = value * 10 + static_cast<std::uint32_t>(lc - L'0');
            } else if (pos == 5 && lc == L';') {
                next |= kDec;
                completed = 6;
            }
        }
        if (completed >= 0) {
            PutUnit(out, completed < 5 ? static_cast<std::uint32_t>(kNamedChar[completed]) : value);
            open = false;
        } else if (!next) {
            // The reference ends at a character that fits no form; that character is dropped.
            if (value != 0) PutUnit(out, value);
            open = false;
        } else {
            live = next;
            ++pos;
        }
    }
    return out;
}

std::wstring XmlTrim(std::wstring_view text) {
    constexpr std::wstring_view kBlanks = L" \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return std::wstring(text.substr(first, last - first + 1));
}

std::string Utf8FromWide(std::wstring_view text) {
    return plat::ToUtf8(text);
}

std::wstring WideFromUtf8(std::string_view bytes) {
    return plat::FromUtf8(bytes);
}
