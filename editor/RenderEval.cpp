// Skin expressions: the split-at-the-loosest-operator evaluator, variable resolution,
// attribute reads and the folding of constant attributes. Nothing here depends on the
// process locale.
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "editor/Render.h"
#include "support/XMLTag.h"

namespace skin {

std::int64_t Trunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int64_t>(v);
}

int TruncInt(double v) {
    return static_cast<int>(Trunc(v));
}

// The integer part for the bitwise and remainder operators, held to 64 bits.
std::int64_t IntPart(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

std::int32_t ColourArg(double v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(IntPart(v))));
}

std::wstring FormatFixed3(double v) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    if (result.ec != std::errc()) return L"0.000";
    return std::wstring(buffer, result.ptr);
}

double ReadDecimal(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t' || text[i] == L'\r' || text[i] == L'\n')) ++i;
    std::string narrow;
    if (i < text.size() && text[i] == L'+') ++i;
    for (; i < text.size() && narrow.size() < 400; ++i) {
        const wchar_t c = text[i];
        if (c > 0x7F) break;
        narrow += static_cast<char>(c);
    }
    double value = 0;
    const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Past the range of a double: a large exponent overflows, a negative one underflows.
        const std::string used(narrow.data(), static_cast<std::size_t>(result.ptr - narrow.data()));
        const std::size_t e = used.find_first_of("eE");
        if (e != std::string::npos && e + 1 < used.size() && used[e + 1] == '-') return 0;
        return (!used.empty() && used[0] == '-') ? -HUGE_VAL : HUGE_VAL;
    }
    if (result.ec != std::errc()) return 0;
    return value;
}

bool IsPlainDecimal(std::wstring_view text) {
    if (text.empty() || text[0] < L'0' || text[0] > L'9') return false;
    for (wchar_t c : text)
        if ((c < L'0' || c > L'9') && c != L'.') return false;
    return true;
}

}  // namespace skin

namespace {

enum class Kind {
    kNone,
    kReserved,
    kOr,
    kAnd,
    kPlus,
    kMinus,
    kTimes,
    kDivide,
    kModulo,
    kMax,
    kMin,
    kNot,
    kNumber,
    kHex,
    kString,
    kFunction,
    kVariable
};

struct Token {
    Kind kind = Kind::kNone;
    std::size_t start = 0;  // where the token's characters begin
    std::size_t end = 0;    // one past them (a string's closing quote is skipped separately)
    std::size_t next = 0;   // where the text after the token begins
};

bool IsLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
bool IsHexLetter(wchar_t c) {
    return (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}
bool IsNameChar(wchar_t c) {
    return IsLetter(c) || IsDigit(c) || c == L'_';
}

// The token with the lowest (nesting - priority); among equal scores the last.
Token SplitToken(std::wstring_view text) {
    Token best;
    int bestScore = INT_MAX;
    int nesting = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const wchar_t c = text[i];
        Token t;
        t.start = i;
        int priority = 0;
        if (c == L'(') {
            nesting += 100;
            ++i;
            continue;
        }
        if (c == L')') {
            nesting -= 100;
            ++i;
            continue;
        }
        switch (c) {
            case L'=':
                t.kind = Kind::kReserved;
                priority = 90;
                t.end = i + 1;
                break;
            case L'|':
                t.kind = Kind::kOr;
                priority = 87;
                t.end = i + 1;
                break;
            case L'&':
                t.kind = Kind::kAnd;
                priority = 85;
                t.end = i + 1;
                break;
            case L'+':
                t.kind = Kind::kPlus;
                priority = 80;
                t.end = i + 1;
                break;
            case L'-':
                if (i + 1 < n && text[i + 1] == L'>') {
                    t.kind = Kind::kMax;
                    priority = 50;
                    t.end = i + 2;
                } else {
                    t.kind = Kind::kMinus;
                    priority = 80;
                    t.end = i + 1;
                }
                break;
            case L'*':
                t.kind = Kind::kTimes;
                priority = 70;
                t.end = i + 1;
                break;
            case L'/':
                t.kind = Kind::kDivide;
                priority = 70;
                t.end = i + 1;
                break;
            case L'%':
                t.kind = Kind::kModulo;
                priority = 70;
                t.end = i + 1;
                break;
            case L'<':
                if (i + 1 < n && text[i + 1] == L'-') {
                    t.kind = Kind::kMin;
                    priority = 50;
                    t.end = i + 2;
                }
                break;
            case L'!':
                t.kind = Kind::kNot;
                priority = 25;
                t.end = i + 1;
                break;
            case L'\'': {
                t.kind = Kind::kString;
                priority = 1;
                t.start = i + 1;
                const std::size_t close = text.find(L'\'', i + 1);
                t.end = close == std::wstring_view::npos ? n : close;
                t.next = close == std::wstring_view::npos ? n : close + 1;
                break;
            }
            case L':': {
                t.kind = Kind::kFunction;
                priority = 1;
                std::size_t j = i + 1;
                while (j < n && IsNameChar(text[j])) ++j;
                t.end = j;
                break;
            }
            default:
                if (IsDigit(c)) {
                    priority = 1;
                    std::size_t j = i + 1;
                    t.kind = Kind::kNumber;
                    if (j < n && text[j] == L'x') {
                        t.kind = Kind::kHex;
                        ++j;
                    }
                    while (j < n && (IsDigit(text[j]) || IsHexLetter(text[j]) || text[j] == L'.')) ++j;
                    t.end = j;
                } else if (IsLetter(c)) {
                    priority = 1;
                    t.kind = Kind::kVariable;
                    std::size_t j = i + 1;
                    while (j < n && IsNameChar(text[j])) ++j;
                    t.end = j;
                }
                break;
        }
        if (t.kind == Kind::kNone) {
            ++i;
            continue;
        }
        if (t.next == 0) t.next = t.end;
        const int score = nesting - priority;
        if (score <= bestScore) {
            bestScore = score;
            best = t;
        }
        i = t.next;
    }
    return best;
}

double ReadHex(std::wstring_view digits) {
    std::uint64_t v = 0;
    for (wchar_t c : digits) {
        int d;
        if (IsDigit(c))
            d = c - L'0';
        else if (c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else
            break;
        v = v * 16 + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFull) return 4294967295.0;  // an unsigned 32-bit read saturates
    }
    return static_cast<double>(v);
}

// Texts joined by "+" are held to this many characters.
constexpr std::size_t kMaxJoinedText = 65536;

}  // namespace

Render::Value Render::Evaluate(std::wstring_view text, int depth, int& flags, const XMLTag* scope) {
    if (depth > kMaxDepth) return {};
    Pass pass(*this);
    if (!Spend(kEvaluateCost + static_cast<std::int64_t>(text.size()))) return {};
    const Token t = SplitToken(text);
    const std::wstring_view left = text.substr(0, t.start);
    const std::wstring_view right = t.next <= text.size() ? text.substr(t.next) : std::wstring_view();
    auto operand = [&](std::wstring_view part) -> Value {
        if (part.empty()) return {};
        return Evaluate(part, depth + 1, flags, scope);
    };
    switch (t.kind) {
        case Kind::kNone:
        case Kind::kReserved:
            return {};
        case Kind::kNot: {
            const Value r = operand(right);
            flags |= kOperator;
            return Value(r.number == 0 ? 1 : 0);
        }
        case Kind::kNumber:
            return Value(skin::ReadDecimal(text.substr(t.start, t.end - t.start)),
                         std::wstring(text.substr(t.start, t.end - t.start)));
        case Kind::kHex: {
            const std::wstring_view token = text.substr(t.start, t.end - t.start);
            return Value(ReadHex(token.substr(2)), std::wstring(token));
        }
        case Kind::kString:
            return Value(0, std::wstring(text.substr(t.start, t.end - t.start)));
        case Kind::kFunction: {
            flags |= kFunction;
            return CallFunction(text.substr(t.start + 1, t.end - t.start - 1));
        }
        case Kind::kVariable: {
            Value value;
            if (!LookupVariable(text.substr(t.start, t.end - t.start), scope, depth + 1, flags, value)) return {};
            return value;
        }
        default:
            break;
    }
    const Value l = operand(left);
    const Value r = operand(right);
    if (t.kind != Kind::kMinus || t.start > 0) flags |= kOperator;
    switch (t.kind) {
        case Kind::kOr:
            return Value(static_cast<double>(skin::IntPart(l.number) | skin::IntPart(r.number)));
        case Kind::kAnd:
            return Value(static_cast<double>(skin::IntPart(l.number) & skin::IntPart(r.number)));
        case Kind::kPlus: {
            std::wstring joined = l.text + r.text;
            Spend(static_cast<std::int64_t>(joined.size()));
            if (joined.size() > kMaxJoinedText) joined.resize(kMaxJoinedText);
            return Value(l.number + r.number, std::move(joined));
        }
        case Kind::kMinus:
            return Value(l.number - r.number);
        case Kind::kTimes:
            return Value(l.number * r.number);
        case Kind::kDivide:
            return Value(l.number / r.number);
        case Kind::kModulo: {
            // A zero divisor gives 0 (left open); -1 would overflow the smallest integer.
            const std::int64_t a = skin::IntPart(l.number), b = skin::IntPart(r.number);
            return Value(b == 0 || b == -1 ? 0.0 : static_cast<double>(a % b));
        }
        case Kind::kMax:
            return l.number > r.number ? Value(l.number) : Value(r.number);
        case Kind::kMin:
            return l.number < r.number ? Value(l.number) : Value(r.number);
        default:
            return {};
    }
}

Render::Value Render::EvaluateText(std::wstring_view text, const XMLTag* scope) {
    if (text.empty()) return {};
    int flags = 0;
    return Evaluate(text, 0, flags, scope);
}

bool Render::LookupVariable(std::wstring_view name, const XMLTag* scope, int depth, int& flags, Value& value) {
    if (name.empty()) throw std::invalid_argument("Render::LookupVariable needs a name");
    value = Value();
    bool constant = false;
    if (GetVariable(name, value, constant)) {
        flags |= constant ? kFromConstantLevel : kFromLevel;
        return true;
    }
    for (const XMLTag* holder = scope; holder; holder = holder->parent) {
        const XMLTag* macro = nullptr;
        if (!Spend(kScopeCost)) return false;
        for (const XMLTag* c : Definitions(holder)) {
            if (!Spend(1)) return false;
            const bool isVar = Classify(c) == SkinElement::kVar;
            const XMLAttribute* n = c->FindAttribute(L"name");
            if (!n || n->value != name) continue;
            if (isVar) {
                if (const XMLAttribute* v = c->FindAttribute(L"value"))
                    value = Value(skin::ReadDecimal(v->value), v->value);
                flags |= kFromVar;
                return true;
            }
            if (!macro) macro = c;
        }
        if (macro) {
            if (!Spend(kMacroCost)) return false;
            if (const XMLAttribute* v = macro->FindAttribute(L"value")) value = Evaluate(v->value, depth, flags, macro);
            flags |= kFromMacro;
            return true;
        }
    }
    return false;
}

Render::Value Render::CallFunction(std::wstring_view) {
    return {};
}

Render::Value Render::GetAttributeValue(const XMLTag* element, std::wstring_view attribute, const Value& def) {
    if (!element) {
        Value value;
        bool constant = false;
        return GetVariable(attribute, value, constant) ? value : Value();
    }
    if (const XMLAttribute* a = element->FindAttribute(attribute)) return EvaluateText(a->value, element);
    return def;
}

double Render::GetAttributeNumber(XMLTag* element, std::wstring_view attribute) {
    Pass pass(*this);
    int flags = 0;
    if (XMLAttribute* a = element->FindAttribute(attribute)) {
        if (a->value.empty()) return 0;
        if (skin::IsPlainDecimal(a->value)) {
            // One number token and nothing else (a folded attribute): what Evaluate gives
            // for it, without making its text.
            Pass inner(*this);
            if (!Spend(1 + static_cast<std::int64_t>(a->value.size()))) return 0;
            return skin::ReadDecimal(a->value);
        }
        const double number = Evaluate(a->value, 0, flags, element).number;
        // Only literals, operators and constant levels: the result is written back.
        if ((flags & (kFromConstantLevel | kOperator)) && !(flags & (kFromLevel | kFromVar | kFromMacro | kFunction)) &&
            std::isfinite(number)) {
            std::wstring folded = skin::FormatFixed3(number);
            if (folded != a->value) {
                a->value = std::move(folded);
                DropCaches();
            }
        }
        return number;
    }
    Value value;
    return LookupVariable(attribute, element, 0, flags, value) ? value.number : 0;
}

double Render::GetAttributeNumberOr(XMLTag* element, std::wstring_view attribute, double def) {
    return element->FindAttribute(attribute) ? GetAttributeNumber(element, attribute) : def;
}
