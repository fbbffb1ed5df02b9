#pragma once
// A text that most of its holders leave empty or share with many others: one pointer, null
// for the empty text, else a text of its own or a lasting text it was told to share (one
// that lives as long as the program, never copied or freed through it).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class CompactText {
public:
    CompactText() = default;
    CompactText(const std::wstring& text) { Assign(text); }  // NOLINT(google-explicit-constructor)
    CompactText(const CompactText& other) { *this = other; }
    CompactText(CompactText&& other) noexcept : m_bits(std::exchange(other.m_bits, 0)) {}
    ~CompactText() { Free(); }

    CompactText& operator=(const CompactText& other) {
        if (this == &other) return *this;
        if (other.IsShared()) {
            Free();
            m_bits = other.m_bits;
        } else {
            Assign(other.str());
        }
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept {
        if (this != &other) {
            Free();
            m_bits = std::exchange(other.m_bits, 0);
        }
        return *this;
    }
    CompactText& operator=(const std::wstring& text) {
        Assign(text);
        return *this;
    }
    CompactText& operator=(std::wstring&& text) {
        if (text.empty()) {
            Free();
        } else if (std::wstring* own = Own()) {
            *own = std::move(text);
        } else {
            m_bits = reinterpret_cast<std::uintptr_t>(new std::wstring(std::move(text)));
        }
        return *this;
    }
    CompactText& operator=(const wchar_t* text) { return *this = std::wstring(text); }

    // Holds the lasting text itself rather than a copy of it.
    void Share(const std::wstring& lasting) {
        Free();
        m_bits = reinterpret_cast<std::uintptr_t>(&lasting) | kShared;
    }

    const std::wstring& str() const {
        static const std::wstring empty;
        if (!m_bits) return empty;
        return *reinterpret_cast<const std::wstring*>(m_bits & ~kShared);
    }
    operator const std::wstring&() const { return str(); }  // NOLINT(google-explicit-constructor)
    bool empty() const { return str().empty(); }
    size_t size() const { return str().size(); }
    void clear() { Free(); }

    friend bool operator==(const CompactText& a, const CompactText& b) { return a.str() == b.str(); }
    friend bool operator==(const CompactText& a, const std::wstring& b) { return a.str() == b; }
    friend bool operator==(const CompactText& a, const wchar_t* b) { return a.str() == b; }
    friend std::wstring operator+(const std::wstring& a, const CompactText& b) { return a + b.str(); }
    friend std::wstring operator+(const wchar_t* a, const CompactText& b) { return a + b.str(); }
    friend std::wstring operator+(const CompactText& a, const std::wstring& b) { return a.str() + b; }
    friend std::wstring operator+(const CompactText& a, const wchar_t* b) { return a.str() + b; }

private:
    static constexpr std::uintptr_t kShared = 1;  // texts are aligned: the low bit is free

    bool IsShared() const { return (m_bits & kShared) != 0; }
    std::wstring* Own() const { return m_bits && !IsShared() ? reinterpret_cast<std::wstring*>(m_bits) : nullptr; }
    void Assign(const std::wstring& text) {
        if (text.empty()) {
            Free();
        } else if (std::wstring* own = Own()) {
            *own = text;
        } else {
            m_bits = reinterpret_cast<std::uintptr_t>(new std::wstring(text));
        }
    }
    void Free() {
        delete Own();
        m_bits = 0;
    }

    std::uintptr_t m_bits = 0;
};

// The lasting copy of a short text that many holders are likely to share (names, default
// descriptions): kept for the rest of the program, a bounded number of them; null for an
// empty or long text or once the bound is reached.
const std::wstring* LastingText(const std::wstring& text);
