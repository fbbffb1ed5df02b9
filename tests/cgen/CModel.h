#pragma once
// A small model of integer C on the AVR chip (16-bit int, 32-bit long), for the checkers
// that compare the engine's values with the chip's.
#include <cstdint>
#include <optional>
#include <string>

// Integer arithmetic as C does it on the chip: int is 16 bits, long 32; operands narrower
// than int are promoted first, mixed operands meet in the usual conversions.
namespace cmodel {

enum class Type { Int, UInt, Long, ULong };

struct Value {
    std::int64_t v = 0;
    Type t = Type::Int;
    // A signed operation overflowed somewhere: C leaves the result undefined, and the
    // compiler's optimiser may assume it away, so no value can be predicted.
    bool undefined = false;
};
using Ref = std::optional<Value>;

inline int Width(Type t) {
    return t == Type::Int || t == Type::UInt ? 16 : 32;
}
inline bool IsUnsigned(Type t) {
    return t == Type::UInt || t == Type::ULong;
}

inline std::int64_t WrapTo(std::uint64_t x, int bits, bool isUnsigned) {
    const std::uint64_t mask = bits >= 64 ? ~0ull : (1ull << bits) - 1;
    x &= mask;
    if (!isUnsigned && bits < 64 && ((x >> (bits - 1)) & 1)) x |= ~mask;
    return static_cast<std::int64_t>(x);
}

inline Value Make(std::int64_t v, Type t) {
    return {WrapTo(static_cast<std::uint64_t>(v), Width(t), IsUnsigned(t)), t};
}

inline Type Common(Type a, Type b) {
    if (a == Type::ULong || b == Type::ULong) return Type::ULong;
    if (a == Type::Long || b == Type::Long) return Type::Long;
    if (a == Type::UInt || b == Type::UInt) return Type::UInt;
    return Type::Int;
}

// A decimal or hexadecimal literal without suffix, or a character literal.
inline Value Literal(const std::wstring& text) {
    if (text.size() == 3 && text[0] == L'\'') return {text[1], Type::Int};
    const bool negative = text[0] == L'-';
    const std::wstring digits = negative ? text.substr(1) : text;
    const bool hex = digits.rfind(L"0x", 0) == 0;
    const std::int64_t n = std::stoll(hex ? digits.substr(2) : digits, nullptr, hex ? 16 : 10);
    Type t = n <= 32767 ? Type::Int : (hex && n <= 65535) ? Type::UInt : Type::Long;
    return Make(negative ? -n : n, t);
}

// r with the operands' undefined marks, and its own when a signed result does not fit.
inline Value Checked(Value r, std::int64_t exact, const Value& a, const Value* b = nullptr) {
    r.undefined = a.undefined || (b && b->undefined) || (!IsUnsigned(r.t) && r.v != exact);
    return r;
}

inline Ref Unary(wchar_t op, const Ref& a) {
    if (!a) return std::nullopt;
    switch (op) {
        case L'-':
            return Checked(Make(-a->v, a->t), -a->v, *a);
        case L'~': {
            const Value r = Make(~a->v, a->t);
            return Checked(r, r.v, *a);
        }
        default:
            return Checked(Value{a->v == 0, Type::Int}, a->v == 0, *a);  // !
    }
}

inline Ref Exact(const std::wstring& op, const Value& a, const Value& b);

inline Ref Binary(const std::wstring& op, const Ref& a, const Ref& b) {
    if (!a || !b) return std::nullopt;
    Ref r = Exact(op, *a, *b);
    if (r) r->undefined = r->undefined || a->undefined || b->undefined;
    return r;
}

inline Ref Exact(const std::wstring& op, const Value& av, const Value& bv) {
    const Value* a = &av;
    const Value* b = &bv;
    if (op == L"&&") return Value{a->v != 0 && b->v != 0, Type::Int};
    if (op == L"||") return Value{a->v != 0 || b->v != 0, Type::Int};
    if (op == L"<<" || op == L">>") {
        const auto x = static_cast<std::uint64_t>(a->v);
        return op == L"<<" ? Make(static_cast<std::int64_t>(x << b->v), a->t) : Make(a->v >> b->v, a->t);
    }
    const Type c = Common(a->t, b->t);
    const std::int64_t x = Make(a->v, c).v, y = Make(b->v, c).v;
    const auto ux = static_cast<std::uint64_t>(x), uy = static_cast<std::uint64_t>(y);
    if (op == L"==") return Value{x == y, Type::Int};
    if (op == L"<>") return Value{x != y, Type::Int};
    if (op == L"<") return Value{x < y, Type::Int};
    if (op == L">") return Value{x > y, Type::Int};
    if (op == L"<=") return Value{x <= y, Type::Int};
    if (op == L">=") return Value{x >= y, Type::Int};
    if (op == L"/" || op == L"MOD") {
        if (y == 0 || (!IsUnsigned(c) && y == -1 && x == Make(std::int64_t{1} << (Width(c) - 1), c).v))
            return std::nullopt;  // left to the chip's library
        return Make(op == L"/" ? x / y : x % y, c);
    }
    // Operands are at most 32 bits wide, so the exact results fit in 64.
    if (op == L"+") return Checked(Make(x + y, c), x + y, Value{x, c});
    if (op == L"-") return Checked(Make(x - y, c), x - y, Value{x, c});
    if (op == L"*")
        return IsUnsigned(c) ? Make(static_cast<std::int64_t>(ux * uy), c)
                             : Checked(Make(x * y, c), x * y, Value{x, c});
    std::uint64_t r = 0;
    if (op == L"&")
        r = ux & uy;
    else if (op == L"|")
        r = ux | uy;
    else if (op == L"^")
        r = ux ^ uy;
    else
        return std::nullopt;
    return Make(static_cast<std::int64_t>(r), c);
}

// The runtime's float-to-integer conversion: truncated toward zero to 32 bits; outside that
// range, or NaN, the most negative value.
inline Value FloatToLong(double f) {
    if (!(f >= -2147483648.0 && f < 2147483648.0)) return {-2147483648LL, Type::Long};
    return {static_cast<std::int64_t>(f), Type::Long};
}

// The value a C variable of the engine type code holds after being given v.
inline std::int64_t Store(std::int64_t v, std::uint32_t engineType) {
    const int bits = static_cast<int>(engineType & 0xFF);
    return WrapTo(static_cast<std::uint64_t>(v), bits ? bits : 32, (engineType & 0xFF00) == 0x400);
}

}  // namespace cmodel
