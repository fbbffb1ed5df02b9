#pragma once
// The XML tree: elements (`XMLTag`) with attributes (`XMLAttribute`) in doubly linked
// lists in document order, plus the text helpers the reader and the writers share.
// A text node or CDATA section is a child with an empty name and one unnamed attribute
// holding its text.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

class XMLTag;

class XMLAttribute {
public:
    // A new attribute with an empty value, appended as the tag's last attribute; an
    // attribute of the tag whose name matches ignoring case is deleted first.
    XMLAttribute(XMLTag* tag, std::wstring name);
    // Unlinks the attribute from its tag.
    ~XMLAttribute();
    XMLAttribute(const XMLAttribute&) = delete;
    XMLAttribute& operator=(const XMLAttribute&) = delete;

    // Appends text decoded with XmlUnescape (trimmed first when trim is set).
    void AppendValue(std::wstring_view text, bool trim);
    // A text opened by a double, single or back quote is decoded up to the same quote;
    // any other text goes to AppendValue.
    void AppendQuotedValue(std::wstring_view text, bool trim);
    void AppendRawValue(std::wstring_view text);

    std::wstring name;
    std::wstring value;
    XMLTag* owner = nullptr;
    XMLAttribute* prevAttribute = nullptr;
    XMLAttribute* nextAttribute = nullptr;
};

class XMLTag {
public:
    // A new tag appended as the parent's last child (parent may be null).
    XMLTag(XMLTag* parent, std::wstring name);
    // Detaches the tag, then deletes its descendants (without recursion) and attributes.
    ~XMLTag();
    XMLTag(const XMLTag&) = delete;
    XMLTag& operator=(const XMLTag&) = delete;

    // Unlinks the tag; returns its previous sibling, else its former parent, else null.
    XMLTag* Detach();
    // Moves the tag just before the sibling; returns the sibling's parent.
    XMLTag* InsertBefore(XMLTag* sibling);
    // Moves the tag just after the sibling; returns the sibling.
    XMLTag* InsertAfter(XMLTag* sibling);

    // Whole-name comparison ignoring case; a null name throws std::invalid_argument.
    bool NameIs(const wchar_t* name) const;
    bool NameIs(std::wstring_view name) const;

    XMLTag* FindChild(std::wstring_view name) const;
    XMLTag* FindNextSibling(std::wstring_view name) const;
    XMLTag* NextSameName() const;
    XMLAttribute* FindAttribute(std::wstring_view name) const;
    // Dotted path of child names; an empty step selects the first text node, a trailing
    // dot is ignored, the empty path is the tag itself.
    XMLTag* FindPath(std::wstring_view path) const;
    XMLAttribute* FindPathAttribute(std::wstring_view path, std::wstring_view name) const;
    std::wstring GetAttribute(std::wstring_view name, std::wstring_view defaultValue) const;
    // Base-10 value (leading blanks and a sign allowed, stops at the first non-digit).
    int GetAttributeInt(std::wstring_view name, int defaultValue) const;

    std::wstring name;
    XMLTag* parent = nullptr;
    XMLTag* firstChild = nullptr;
    XMLTag* lastChild = nullptr;
    XMLTag* prevSibling = nullptr;
    XMLTag* nextSibling = nullptr;
    XMLAttribute* firstAttribute = nullptr;
    XMLAttribute* lastAttribute = nullptr;

private:
    void Unlink();
    bool IsInSubtreeOf(const XMLTag* tag) const;
};

// Owns a loaded tree: setting another tree or destroying the pointer deletes the old one.
class XMLTagPtr {
public:
    XMLTagPtr() = default;
    explicit XMLTagPtr(XMLTag* tag) : m_tag(tag) {}
    ~XMLTagPtr() { delete m_tag; }
    XMLTagPtr(XMLTagPtr&& other) noexcept : m_tag(other.Release()) {}
    XMLTagPtr& operator=(XMLTagPtr&& other) noexcept {
        if (this != &other) *this = other.Release();
        return *this;
    }
    XMLTagPtr(const XMLTagPtr&) = delete;
    XMLTagPtr& operator=(const XMLTagPtr&) = delete;

    XMLTagPtr& operator=(XMLTag* tag) {
        if (tag != m_tag) {
            XMLTag* old = m_tag;
            m_tag = tag;
            delete old;
        }
        return *this;
    }

    XMLTag* Get() const { return m_tag; }
    XMLTag* Release() {
        XMLTag* tag = m_tag;
        m_tag = nullptr;
        return tag;
    }
    XMLTag* operator->() const { return m_tag; }
    XMLTag& operator*() const { return *m_tag; }
    explicit operator bool() const { return m_tag != nullptr; }

private:
    XMLTag* m_tag = nullptr;
};

// "&" first, then the double quote, "'", "<" and ">" as references.
std::wstring XmlEscape(std::wstring_view text);
// Decodes the five named references and 4-digit "#x"/"#" references (ignoring case);
// a character equal to stop (0 for none) ends the text.
std::wstring XmlUnescape(std::wstring_view text, wchar_t stop = 0);
// Strips space, tab, CR and LF at both ends.
std::wstring XmlTrim(std::wstring_view text);
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view bytes);

QV_SUPPORT_API_END
