#include "vnet/model/VName.h"

std::wstring NextToken(const std::wstring& text, size_t& pos, wchar_t separator) {
    while (pos < text.size() && text[pos] == separator) ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] != separator) ++pos;
    return text.substr(start, pos - start);
}

VName::VName(const std::wstring& net, const std::wstring& instance, const std::wstring& node)
    : m_net(net), m_instance(instance), m_node(node) {}

VName::VName(const std::wstring& text) {
    Parse(text);
}

VName& VName::Assign(const VName& other) {
    m_node = other.m_node;
    m_instance = other.m_instance;
    m_net = other.m_net;
    return *this;
}

bool VName::Equals(const VName& other) const {
    return m_node == other.m_node && m_instance == other.m_instance && m_net == other.m_net;
}

bool VName::NotEquals(const VName& other) const {
    return !Equals(other);
}

bool VName::IsValid() const {
    return !m_net.empty() && !m_instance.empty();
}

bool VName::HasNode() const {
    return !m_node.empty();
}

size_t VName::GetTextLength() const {
    return ToString().size();
}

bool VName::Parse(const std::wstring& text) {
    if (text.empty()) return false;
    size_t pos = 0;
    std::wstring net = NextToken(text, pos, L'.');
    std::wstring instance = NextToken(text, pos, L'.');
    std::wstring node = NextToken(text, pos, L'.');
    if (net.empty() || instance.empty()) return false;
    m_net = std::move(net);
    m_instance = std::move(instance);
    m_node = std::move(node);
    return true;
}

std::wstring VName::ToString() const {
    std::wstring text = m_net + L"." + m_instance;
    if (!m_node.empty()) text += L"." + m_node;
    return text;
}
