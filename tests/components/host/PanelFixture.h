#pragma once
// Shared pieces of the panel tests: the language texts, an owner window that counts its
// repaints and measures with the recording back end, and a hand encoder of archive bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/host/CPanelItem.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/sys/Sys.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace paneltest {

// For one scope: the numbered texts of the program folder's language archive, and a clean
// name registry.
class PanelTexts {
public:
    PanelTexts() {
        auto library = LanguageLibrary::Load(plat::ProgramPath(L"QuorENGB.zip"));
        EXPECT_TRUE(library) << "language archive missing";
        SetResourceLibrary(library);
        SetNumberedTextLoader(&LanguageText);
        CPanelItem::ClearNames();
    }
    ~PanelTexts() {
        CPanelItem::ClearNames();
        SetNumberedTextLoader(nullptr);
        SetResourceLibrary(nullptr);
    }
    PanelTexts(const PanelTexts&) = delete;
    PanelTexts& operator=(const PanelTexts&) = delete;
};

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_texts = std::make_unique<PanelTexts>();
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            m_messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxHook(nullptr);
        m_texts.reset();
    }
    std::unique_ptr<PanelTexts> m_texts;
    std::vector<std::wstring> m_messages;
};

class TestOwner : public CPanelOwnerWnd {
public:
    bool IsWindow() const override { return window; }
    void InvalidateAndUpdate() override { ++repaints; }
    void MarkForRepaint(const RECT& rect) override { marked.push_back(rect); }
    std::unique_ptr<plat::DC> GetMeasureDC() override { return std::make_unique<plat::RecordingDC>(); }
    SIZE GetGridSize() const override { return grid; }
    bool IsSnapToGrid() const override { return snap; }

    bool window = true;
    int repaints = 0;
    std::vector<RECT> marked;  // the rectangles marked for the next paint
    SIZE grid{8, 8};
    bool snap = true;
};

// Archive bytes spelled out field by field.
class Bytes {
public:
    Bytes& u8(std::uint8_t v) {
        m_b.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Bytes& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32)); }
    // The framework's string: FF, FFFE, the length (below 255 here), UTF-16 units.
    Bytes& str(const std::wstring& text) {
        u8(0xFF).u16(0xFFFE).u8(static_cast<std::uint8_t>(text.size()));
        for (wchar_t c : text) u16(static_cast<std::uint16_t>(c));
        return *this;
    }
    Bytes& ascii(const std::string& text) {
        for (char c : text) u8(static_cast<std::uint8_t>(c));
        return *this;
    }
    Bytes& rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return i32(l).i32(t).i32(r).i32(b); }
    Bytes& append(const std::vector<std::uint8_t>& more) {
        m_b.insert(m_b.end(), more.begin(), more.end());
        return *this;
    }
    // The base record of every item.
    Bytes& item(const std::wstring& id, const std::wstring& name, const std::wstring& text, bool sizable, RECT r) {
        return str(id).str(name).str(text).u8(sizable ? 1 : 0).rect(r.left, r.top, r.right, r.bottom);
    }
    Bytes& pen(std::uint32_t style, std::int32_t width, std::uint32_t colour) {
        return u32(style).i32(width).i32(0).u32(colour);
    }
    // A new class record.
    Bytes& newClass(const std::string& name) {
        return u16(0xFFFF).u16(1).u16(static_cast<std::uint16_t>(name.size())).ascii(name);
    }
    // An empty picture.
    Bytes& noPicture() { return u64(1).u8(0); }
    const std::vector<std::uint8_t>& data() const { return m_b; }

private:
    std::vector<std::uint8_t> m_b;
};

template <class Write>
std::vector<std::uint8_t> Store(Write write) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    write(ar);
    ar.Close();
    return file.Data();
}

// Hex dump for failure messages.
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
        out += (i % 32 == 31) ? '\n' : ' ';
    }
    return out;
}

}  // namespace paneltest
