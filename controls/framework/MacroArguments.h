#pragma once
// The argument block of a component macro call (SimMacroCall, SimMacroCall2): the arguments
// one after the other in parameter order, each in the form of its parameter's variable type,
// multi-byte values most significant byte first:
//   0 unsigned 8-bit 1 byte; 1 signed 16-bit 2; 2 string 128 (the low byte of each of the
//   first 127 UTF-16 units, then zero bytes to the end of the field); 3 float 4 (IEEE
//   single); 5 signed 32-bit 4; 6 bool 1; 7 unsigned 16-bit 2; 8 unsigned 32-bit 4; any
//   other type nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/framework/FrameworkApi.h"
#include "platform/com/Com.h"
#include "platform/types.h"

// One argument's value; the parameter's type says which part counts.
struct MacroArgument {
    std::int64_t integer = 0;
    double real = 0;
    std::wstring text;

    static MacroArgument Integer(std::int64_t v) {
        MacroArgument a;
        a.integer = v;
        return a;
    }
    static MacroArgument Real(double v) {
        MacroArgument a;
        a.real = v;
        return a;
    }
    static MacroArgument Text(std::wstring v) {
        MacroArgument a;
        a.text = std::move(v);
        return a;
    }
};

inline constexpr size_t kMacroStringField = 128;

// Bytes a parameter of that variable type takes in the block.
QV_FRAMEWORK_API size_t MacroArgumentSize(int type);
// The block for parameters of these types; arguments beyond the parameters are left out,
// parameters without an argument stay zero.
QV_FRAMEWORK_API std::vector<BYTE> PackMacroArguments(const std::vector<int>& types,
                                                      const std::vector<MacroArgument>& arguments);

// The block a simulated macro call was sent, as a byte array by value or by reference; empty
// for anything else.
QV_FRAMEWORK_API std::vector<BYTE> MacroArgumentBlock(const VARIANT& v);

// A control's reading of a block, parameter by parameter. Reading past the end of the block
// fails the call (ComError E_INVALIDARG).
class QV_FRAMEWORK_API MacroArgumentReader {
public:
    explicit MacroArgumentReader(std::vector<BYTE> block) : m_block(std::move(block)) {}
    // The next argument as a parameter of that type (integers sign- or zero-extended by
    // type, floats in real, strings in text).
    MacroArgument Read(int type);
    size_t Position() const { return m_pos; }

private:
    std::uint64_t Take(size_t bytes);
    std::vector<BYTE> m_block;
    size_t m_pos = 0;
};
