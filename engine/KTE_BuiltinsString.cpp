// Simulation of the string built-ins (the names ending in "$"). Texts are counted and
// cut in UTF-16 units, as the target's strings and the engine's string elements hold them.
#include <string>

#include "engine/KTE_Functions.h"
#include "platform/text/Text.h"

namespace {

std::u16string Units(const KTE_VarRef& ref) {
    return plat::ToUtf16(ref.GetString());
}

// Only the low 32 bits of an integer argument count, as a signed number.
std::int64_t Int32Of(const KTE_VarRef& ref) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ref.GetInt64()));
}

// A string variable exactly as long as the text needs, with its terminating zero.
KTE_Var TextResult(const std::u16string& units) {
    return KTE_Var(0, plat::FromUtf16(units));
}

KTE_Var TextResult(const std::wstring& text) {
    return KTE_Var(0, text);
}

// At most count units from start; start and count below 0 count as 0, and the end is
// clipped to the text (so no sum of the two can overflow).
std::u16string Cut(const std::u16string& text, std::int64_t start, std::int64_t count) {
    auto length = static_cast<std::int64_t>(text.size());
    if (start < 0) start = 0;
    if (count < 0) count = 0;
    if (start >= length) return {};
    if (count > length - start) count = length - start;
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

KTE_Var KTEFn_StrLeft::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    std::u16string text = Units(Arg(count, args, 0));
    return TextResult(Cut(text, 0, Int32Of(Arg(count, args, 1))));
}

KTE_Var KTEFn_StrRight::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    std::u16string text = Units(Arg(count, args, 0));
    std::int64_t n = Int32Of(Arg(count, args, 1));
    if (n <= 0) return TextResult(std::u16string());
    auto length = static_cast<std::int64_t>(text.size());
    return TextResult(Cut(text, n >= length ? 0 : length - n, n));
}

KTE_Var KTEFn_StrMid::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    std::u16string text = Units(Arg(count, args, 0));
    std::int64_t start = Int32Of(Arg(count, args, 1));
    return TextResult(Cut(text, start, Int32Of(Arg(count, args, 2))));
}

KTE_Var KTEFn_StrLength::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return KTE_Var::FromInt32(0, static_cast<std::int32_t>(Units(Arg(count, args, 0)).size()));
}

KTE_Var KTEFn_StrChar::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    std::u16string text = Units(Arg(count, args, 0));
    std::int64_t i = Int32Of(Arg(count, args, 1));
    char16_t c = i >= 0 && i < static_cast<std::int64_t>(text.size()) ? text[static_cast<std::size_t>(i)] : 0;
    return KTE_Var::FromChar(0, c);
}

KTE_Var KTEFn_StrToString::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return TextResult(plat::Format(L"%d", static_cast<std::int32_t>(Int32Of(Arg(count, args, 0)))));
}

KTE_Var KTEFn_StrToUpper::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return TextResult(plat::MakeUpper(Arg(count, args, 0).GetString()));
}

KTE_Var KTEFn_StrToLower::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return TextResult(plat::MakeLower(Arg(count, args, 0).GetString()));
}

// A non-zero third argument ignores case.
KTE_Var KTEFn_StrCompare::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    std::wstring a = Arg(count, args, 0).GetString();
    std::wstring b = Arg(count, args, 1).GetString();
    bool ignoreCase = Arg(count, args, 2).GetUInt64() != 0;
    int result = ignoreCase ? plat::CompareNoCase(a, b) : plat::ToUtf16(a).compare(plat::ToUtf16(b));
    return KTE_Var::FromInt32(0, Sign(result));
}

KTE_Var KTEFn_StrFloatToString::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return TextResult(plat::Format(L"%.6f", static_cast<double>(Arg(count, args, 0).GetFloat())));
}

KTE_Var KTEFn_StrNumberToHex::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    auto n = static_cast<std::uint32_t>(Arg(count, args, 0).GetUInt64());
    int digits = n < 0x100 ? 2 : n < 0x10000 ? 4 : 8;
    return TextResult(plat::Format(L"0x%.*x", digits, n));
}

KTE_Var KTEFn_StrStringToInt::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return KTE_Var::FromInt32(0, plat::ToInt(Arg(count, args, 0).GetString()));
}

KTE_Var KTEFn_StrStringToFloat::Evaluate(std::uint32_t count, const KTE_VarRef* args) const {
    return KTE_Var::FromFloat(0, KTE_RoundToFloat(plat::ToDouble(Arg(count, args, 0).GetString())));
}
