#pragma once
// A place on a simulated network: net.instance or net.instance.node.
#include <string>

class VName {
public:
    VName() = default;
    VName(const std::wstring& net, const std::wstring& instance, const std::wstring& node = std::wstring());
    // Parses the text; a text that does not parse leaves all three parts empty.
    explicit VName(const std::wstring& text);
    VName(const VName&) = default;
    VName& operator=(const VName&) = default;
    virtual ~VName() = default;

    virtual VName& Assign(const VName& other);
    virtual bool Equals(const VName& other) const;
    virtual bool NotEquals(const VName& other) const;
    virtual std::wstring GetNode() const { return m_node; }
    virtual std::wstring GetInstance() const { return m_instance; }
    virtual std::wstring GetNet() const { return m_net; }
    virtual void SetNode(const std::wstring& text) { m_node = text; }
    virtual void SetInstance(const std::wstring& text) { m_instance = text; }
    virtual void SetNet(const std::wstring& text) { m_net = text; }
    // Net and instance are both non-empty.
    virtual bool IsValid() const;
    virtual bool HasNode() const;
    virtual size_t GetTextLength() const;
    // Tokens between runs of dots; needs a net and an instance token. A failed parse
    // leaves the parts unchanged.
    virtual bool Parse(const std::wstring& text);
    virtual std::wstring ToString() const;

private:
    std::wstring m_net;
    std::wstring m_instance;
    std::wstring m_node;
};

// The tokens of a text between runs of a separator (no empty tokens), at most maxTokens.
std::wstring NextToken(const std::wstring& text, size_t& pos, wchar_t separator);
