/*
 * Converts the LIN slave's message table to and from one comma-separated text, and writes a
 * message's C defines. The text holds the count and then ID, TxRx and ByteCount for each of eight
 * records, 25 fields in all. SplitLinMessage refuses text that does not fit, ReadLinMessage fills
 * gaps with zeros, and BuildLinMessage writes a form that both can read.
 */
#include "controls/linslave/LinMessageTable.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"

namespace linslave {

namespace {

std::vector<std::wstring> LinFields(const std::wstring& text) {
    // Starting with one field makes empty text give one empty field. A comma at the end adds an
    // empty last field, so BuildLinMessage's text splits into 26, which is why callers test for at
    // least 25.
    std::vector<std::wstring> fields(1);
    for (const wchar_t ch : text) {
        if (ch == L',')
            fields.emplace_back();
        else
            fields.back() += ch;
    }
    return fields;
}

}  // namespace

std::optional<LinMessageTable> SplitLinMessage(const std::wstring& text) {
    const std::vector<std::wstring> fields = LinFields(text);
    if (fields.size() < 25) return std::nullopt;
    LinMessageTable table;
    try {
        const double count = vb::CDbl(fields[0]);
        // Only a whole count from 0 to 8 passes, so "2.5" and "9" are both refused.
        if (count != static_cast<int>(count) || count < 0 || count > 8) return std::nullopt;
        table.TotalMsg = fields[0];
        for (size_t k = 0; k < 8; ++k) {
            LinMsgRecord& m = table.LinMsg[k];
            // Record k owns fields 3k+1 to 3k+3: record 2 takes fields 7, 8 and 9. A field that
            // fails to convert ends in the catch below, and no partly filled table is returned.
            m.ID = vb::CInt(vb::CDbl(fields[3 * k + 1]));
            m.TxRx = vb::CInt(vb::CDbl(fields[3 * k + 2]));
            m.ByteCount = vb::CInt(vb::CDbl(fields[3 * k + 3]));
        }
    } catch (const plat::ComError&) {
        return std::nullopt;
    }
    return table;
}

LinMessageTable ReadLinMessage(const std::wstring& text) {
    std::vector<std::wstring> fields = LinFields(text);
    // Padding keeps the indexes below in range, and empty fields read as 0: "1,16" gives the first
    // record ID 16 and leaves every other number 0.
    fields.resize(std::max<size_t>(fields.size(), 25));
    LinMessageTable table;
    table.TotalMsg = fields[0];
    for (size_t k = 0; k < 8; ++k) {
        LinMsgRecord& m = table.LinMsg[k];
        m.ID = vb::CInt(vb::Val(fields[3 * k + 1]));
        m.TxRx = vb::CInt(vb::Val(fields[3 * k + 2]));
        m.ByteCount = vb::CInt(vb::Val(fields[3 * k + 3]));
    }
    return table;
}

// The count written is the argument, not table.TotalMsg, and all eight records are written however
// small it is.
std::wstring BuildLinMessage(int count, const LinMessageTable& table) {
    std::wstring text = std::to_wstring(count) + L",";
    for (const LinMsgRecord& m : table.LinMsg)
        text += std::to_wstring(m.ID) + L"," + std::to_wstring(m.TxRx) + L"," + std::to_wstring(m.ByteCount) + L",";
    return text;
}

ProtectedId CalcProtectedId(int id) {
    const auto bit = [id](int n) { return (id >> n) & 1; };
    ProtectedId p;
    // For ID 16 only bit 4 is set, so p0 is 1, p1 (the inverted parity) is 0 and pid is 16 + 64 =
    // 80.
    p.p0 = bit(0) ^ bit(1) ^ bit(2) ^ bit(4);
    p.p1 = (bit(1) ^ bit(3) ^ bit(4) ^ bit(5)) ? 0 : 1;
    p.pid = (id & 63) + 64 * p.p0 + 128 * p.p1;
    return p;
}

std::wstring Hex2(int value) {
    wchar_t digits[16];
    // The mask keeps the low 16 bits, so -1 prints as 0xFFFF, while 5 is padded to 0x05.
    std::swprintf(digits, 16, L"%02X", static_cast<unsigned>(value) & 0xFFFFu);
    return std::wstring(L"0x") + digits;
}

std::wstring MessageBlock(int n, const LinMsgRecord& m) {
    const ProtectedId p = CalcProtectedId(m.ID);
    const std::wstring name = L"#define LINS_MSG" + std::to_wstring(n);
    const bool reads = m.TxRx != 0;
    // The heading shows the plain ID, but the _ID define carries the protected one: ID 16 is
    // listed as 0x10 and defined as 0x50.
    return L"//MSG" + std::to_wstring(n) + L" = " + Hex2(m.ID) + L" (" + std::to_wstring(m.ID) + L"); P0 = " +
           std::to_wstring(p.p0) + L"; P1 = " + std::to_wstring(p.p1) + L"; " + (reads ? L"read; " : L"write; ") +
           std::to_wstring(m.ByteCount) + L" bytes\n" + name + L"_ID    " + Hex2(p.pid) + L"\n" + name +
           (reads ? L"_RX\n" : L"_TX\n") + name + L"_CNT    " + std::to_wstring(m.ByteCount) + L"\n";
}

}  // namespace linslave
