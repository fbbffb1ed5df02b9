/*
 * Turns typed macro arguments into one flat byte block and reads such a block back.
 * PackMacroArguments writes the fields in parameter order and MacroArgumentReader takes them off
 * from the front, so both sides must walk the same list of types: the block carries neither types
 * nor lengths. MacroArgumentSize gives the writer its widths, while the reader has them written
 * out in its own switch, so a new type code needs a change in both.
 */
#include "controls/framework/MacroArguments.h"

#include <cstring>

#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

// The variable type codes of the shared variable type.
enum : int { kByte = 0, kInt16 = 1, kString = 2, kFloat = 3, kInt32 = 5, kBool = 6, kUInt16 = 7, kUInt32 = 8 };

// Only the low bytes of v count, highest first: 0x1234 in 2 bytes gives 12 34, and 0 bytes writes
// nothing.
void PutBigEndian(std::vector<BYTE>& out, std::uint64_t v, size_t bytes) {
    for (size_t i = bytes; i > 0; --i) out.push_back(static_cast<BYTE>(v >> (8 * (i - 1))));
}

}  // namespace

size_t MacroArgumentSize(int type) {
    switch (type) {
        case kByte:
        case kBool:
            return 1;
        case kInt16:
        case kUInt16:
            return 2;
        case kString:
            return kMacroStringField;
        case kFloat:
        case kInt32:
        case kUInt32:
            return 4;
        default:
            return 0;
    }
}

std::vector<BYTE> PackMacroArguments(const std::vector<int>& types, const std::vector<MacroArgument>& arguments) {
    std::vector<BYTE> block;
    for (size_t i = 0; i < types.size(); ++i) {
        const int type = types[i];
        const size_t size = MacroArgumentSize(type);
        // The field is still written, as zeros, because the parameters behind it are found only by
        // their offset.
        if (i >= arguments.size()) {
            block.insert(block.end(), size, 0);
            continue;
        }
        const MacroArgument& a = arguments[i];
        if (type == kString) {
            const std::u16string units = plat::ToUtf16(a.text);
            // One byte is held back so that a zero always ends the text: 200 units give 127 bytes
            // and 1 zero.
            const size_t n = std::min(units.size(), kMacroStringField - 1);
            for (size_t k = 0; k < n; ++k) block.push_back(static_cast<BYTE>(units[k] & 0xFF));
            block.insert(block.end(), kMacroStringField - n, 0);
        } else if (type == kFloat) {
            const float f = static_cast<float>(a.real);
            std::uint32_t bits;
            // Copies the bit pattern without converting the number, so 1.0 goes out as 3F 80 00
            // 00.
            std::memcpy(&bits, &f, 4);
            PutBigEndian(block, bits, 4);
        } else {
            // Negative values keep their two's complement low bytes: -2 as a signed 16-bit value
            // becomes FF FE.
            PutBigEndian(block, static_cast<std::uint64_t>(a.integer), size);
        }
    }
    return block;
}

std::uint64_t MacroArgumentReader::Take(size_t bytes) {
    // Compared with what is left, since m_pos never passes the end; a failed read leaves the
    // position where it was.
    if (bytes > m_block.size() - m_pos) plat::ComIssueError(E_INVALIDARG);
    std::uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = (v << 8) | m_block[m_pos++];
    return v;
}

MacroArgument MacroArgumentReader::Read(int type) {
    MacroArgument a;
    switch (type) {
        case kByte:
        case kBool:
            a.integer = static_cast<std::int64_t>(Take(1));
            break;
        case kInt16:
            // Narrowing to 16 bits first brings the sign back: FF FE is taken as 65534 and becomes
            // -2, where kUInt16 keeps 65534.
            a.integer = static_cast<std::int16_t>(Take(2));
            break;
        case kUInt16:
            a.integer = static_cast<std::int64_t>(Take(2));
            break;
        case kInt32:
            a.integer = static_cast<std::int32_t>(Take(4));
            break;
        case kUInt32:
            a.integer = static_cast<std::int64_t>(Take(4));
            break;
        case kFloat: {
            const std::uint32_t bits = static_cast<std::uint32_t>(Take(4));
            float f;
            std::memcpy(&f, &bits, 4);
            a.real = f;
            break;
        }
        case kString: {
            if (kMacroStringField > m_block.size() - m_pos) plat::ComIssueError(E_INVALIDARG);
            // The text runs to its terminator; the field's last byte is always one.
            std::string bytes;
            for (size_t i = 0; i < kMacroStringField - 1 && m_block[m_pos + i]; ++i)
                bytes += static_cast<char>(m_block[m_pos + i]);
            // The whole field is passed however short the text, so the next read starts at the
            // next parameter.
            m_pos += kMacroStringField;
            a.text = plat::FromCp1252(bytes);
            break;
        }
        default:
            break;
    }
    return a;
}

std::vector<BYTE> MacroArgumentBlock(const VARIANT& v) {
    std::vector<BYTE> block;
    if (v.vt == (VT_ARRAY | VT_UI1)) plat::ReadByteArray(v.parray, block);
    // The by-reference form holds a pointer to the array pointer, hence the extra step and the
    // null test.
    if (v.vt == (VT_ARRAY | VT_UI1 | VT_BYREF) && v.pparray) plat::ReadByteArray(*v.pparray, block);
    return block;
}
