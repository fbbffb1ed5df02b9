// Literals and names: the leaves of every expression.
#include <charconv>
#include <cmath>
#include <string>

#include "engine/KTE_Compile.h"
#include "engine/KTE_CompileInternal.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Instr.h"
#include "model/BVFlowline.h"
#include "model/CNames.h"
#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"

using namespace kte_compile;

namespace {

// Definitions expanded inside each other; deeper chains are refused like a circular one.
constexpr std::uint32_t kMaxDefinitionDepth = 16;

// Doubles each percent sign and copies the rest unchanged, so L"5%" becomes L"5%%". The literal
// handlers use it for the passThrough text only; the ordinary C text keeps the token as written.
std::wstring DoublePercent(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        out += c;
        if (c == L'%') out += L'%';
    }
    return out;
}

// The C run-time's text-to-double conversion of a float token (digits, ".", digits).
float ParseFloatToken(const std::wstring& token) {
    std::string narrow;
    narrow.reserve(token.size());
    // Narrowing is enough because a number holds only ASCII. Anything else becomes '?', at which
    // the conversion below stops.
    for (wchar_t c : token) narrow += static_cast<char>(c < 0x80 ? c : '?');
    double value = 0.0;
    // from_chars ignores the locale, so "." is the decimal point whatever the host settings are.
    // It leaves value untouched on failure, which is why value starts at 0.0 and the out-of-range
    // case is filled in by hand.
    const auto [ptr, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) value = HUGE_VAL;
    return static_cast<float>(value);
}

}  // namespace

// --- Literals ---------------------------------------------------------------------------

bool KTE_Compile::On_exp_string(GS_PARSE_LINE* node, int phase) {
    // The handlers in this file do their work only in the call with phase -1 and answer the others
    // with true, so an operand is pushed once per node.
    if (phase != -1) return true;
    const std::wstring token = TokenText(node);
    std::wstring decoded;
    // Two forms of the literal are kept from here on: the decoded text becomes the value and the
    // instruction, while the quoted token with its escapes goes to the C text.
    UnquoteCLiteral(token, decoded);
    KTE_Var var(0, decoded);
    var.SetFlags(KTE_FLAG_CONSTANT);
    KTE_CText ctext(token);
    if (m_ctextMode) ctext.passThrough = DoublePercent(token);
    if (m_instrMode) AppendInstr(KTE_Instr_Cell::Text(decoded));
    Push(var, ctext);
    return true;
}

bool KTE_Compile::On_exp_char(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    const std::wstring token = TokenText(node);
    std::wstring decoded;
    UnquoteCLiteral(token, decoded);
    // An empty literal gives code 0 instead of reading past the end. When more than one character
    // is decoded, the first one alone counts.
    const char16_t code = decoded.empty() ? 0 : static_cast<char16_t>(decoded[0]);
    KTE_Var var = KTE_Var::FromChar(0, code);
    var.SetFlags(KTE_FLAG_CONSTANT);
    KTE_CText ctext(token);
    if (m_ctextMode) ctext.passThrough = DoublePercent(token);
    if (m_instrMode) AppendInstr(KTE_Instr_Cell::Char(code));
    Push(var, ctext);
    return true;
}

bool KTE_Compile::On_exp_integer(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    const std::wstring token = TokenText(node);
    std::uint32_t raw = 0;
    ParseCInteger(token, raw);
    // The number as written: 4294967295 is not -1, as in C.
    const std::int64_t value = raw;
    KTE_Var var(0, KTE_TYPE_LITERAL, KTE_Value(value));
    var.SetFlags(KTE_FLAG_CONSTANT);
    // C has no binary literals.
    const bool binary = token.size() > 1 && (token[1] == L'b' || token[1] == L'B');
    KTE_CText ctext(binary ? std::to_wstring(value) : token);
    if (m_instrMode) AppendInstr(KTE_Instr_Cell::Integer(value));
    Push(var, ctext);
    return true;
}

bool KTE_Compile::On_exp_float(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    const std::wstring token = TokenText(node);
    // The value is rounded to float here, but the C text below carries the token unrounded.
    const float value = ParseFloatToken(token);
    KTE_Var var = KTE_Var::FromFloat(0, value);
    var.SetFlags(KTE_FLAG_CONSTANT);
    if (m_instrMode) AppendInstr(KTE_Instr_Cell::Float(value));
    Push(var, KTE_CText(token));
    return true;
}

// --- Names -------------------------------------------------------------------------------

KTE_CText KTE_Compile::NameCText(const KTE_Var& var, const std::wstring& qualified, std::uint32_t mask, bool global) {
    // The plain C name is both the fallback result and the text handed to the rule. The mask
    // selects bits of the variable: all ones for a whole variable, a single bit for a port pin.
    KTE_CText ctext(GetCVariableName(qualified, false, var.GetWidth(), mask));
    // Builds one of four rule names: "glhs", "grhs", "llhs" or "lrhs". The first letter tells
    // globals from macro variables, and m_lvalue decides whether the name is being assigned to or
    // read.
    std::wstring rule = global ? L"g" : L"l";
    rule += m_lvalue ? L"lhs" : L"rhs";
    const KTE_Operand op(var, ctext);
    const std::wstring prefix = KTE_CodeRules::OperandCode(op);
    const int r = m_rules.MatchRuleWithPrefix(rule, prefix, 1, &op);
    // A negative result means that no rule fits this operand code, and the plain name is then used
    // as it is.
    if (r >= 0) return m_rules.ApplyRule(r, prefix, 1, &op);
    return ctext;
}

// Compiles the text stored in the definition in place of its name. Callers return this result
// directly and neither emit an instruction nor push an operand for the name, so both come from
// compiling the text.
bool KTE_Compile::ExpandDefinition(KTE_Var* var) {
    // The flag catches a definition that reaches itself through its own text, and the depth
    // catches long chains: sixteen may be open at once and the seventeenth is refused. The check
    // comes before the mark is set, so a refusal here does not clear the flag that an outer
    // expansion still holds.
    if ((var->GetFlags() & KTE_FLAG_COMPILING) || m_definitionDepth >= kMaxDefinitionDepth)
        KTE_RaiseErrorText(8, 33318, var->GetName());
    // The mark and the depth are undone also when the text fails to compile.
    struct Mark {
        KTE_Var* var;
        std::uint32_t& depth;
        ~Mark() {
            var->SetFlags(0, KTE_FLAG_COMPILING);
            --depth;
        }
    };
    var->SetFlags(KTE_FLAG_COMPILING, KTE_FLAG_COMPILING);
    ++m_definitionDepth;
    // Created only after the flag is set and the depth raised, so its destructor undoes exactly
    // these two steps.
    Mark mark{var, m_definitionDepth};
    CompileText(var->GetString(0));
    return true;
}

bool KTE_Compile::On_exp_var(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    const std::wstring token = TokenText(node);
    // With no core the position is -1 as well, so the error below covers both cases and m_core is
    // not dereferenced when null. The code after the error relies on the raise not returning.
    const std::int32_t position = m_core ? m_core->GetGlobals().IndexOf(token) : -1;
    if (position < 0) KTE_RaiseErrorText(8, 33324, token);
    KTE_Var* var = m_core->GetGlobals().At(static_cast<std::uint32_t>(position));
    // Tested before any C text or instruction is made, since a definition has neither of its own.
    if (var->GetFlags() & KTE_FLAG_DEFINITION) return ExpandDefinition(var);
    KTE_CText ctext;
    if (m_ctextMode) ctext = NameCText(*var, token, 0xFFFFFFFFu, true);
    // The instruction refers to the variable by its position, with the table marked in the same
    // number. On_exp_struct uses the same scheme with the locals and parameters tables.
    if (m_instrMode) AppendVar(static_cast<std::uint32_t>(position) | KTE_TABLE_GLOBALS);
    Push(*var, ctext);
    return true;
}

bool KTE_Compile::On_exp_struct(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    const std::wstring varName = LastTokenText(node);
    if (!m_core || !m_macro) KTE_RaiseErrorText(10, 33319, varName);
    // With three or more entries the first token is the macro name and the last one the variable.
    // A shorter form means the macro being compiled.
    const std::wstring macroName = node->count >= 3 ? TokenText(node) : m_macro->GetName();
    // Variables can be reached only in the macro being compiled. Naming another macro is an error
    // even if it exists; letter case is ignored.
    if (!plat::EqualsNoCase(macroName, m_macro->GetName())) KTE_RaiseErrorText(10, 33319, varName);
    const KTE_MacroEntry* entry = m_core->GetMacros().Find(macroName);
    if (!entry) KTE_RaiseError(2, 33320);
    std::uint32_t bits = KTE_TABLE_LOCALS;
    std::int32_t position = entry->locals.IndexOf(varName);
    KTE_Var* var = position >= 0 ? entry->locals.At(static_cast<std::uint32_t>(position)) : nullptr;
    // Parameters are searched only when no local matches, so a local hides a parameter of the same
    // name. The table bits must change together with the position, or the instruction would
    // address the wrong table.
    if (!var) {
        bits = KTE_TABLE_PARAMS;
        position = entry->parameters.IndexOf(varName);
        var = position >= 0 ? entry->parameters.At(static_cast<std::uint32_t>(position)) : nullptr;
    }
    if (!var) KTE_RaiseErrorText(8, 33321, varName);
    if (var->GetFlags() & KTE_FLAG_DEFINITION) return ExpandDefinition(var);
    KTE_CText ctext;
    if (m_ctextMode) ctext = NameCText(*var, macroName + L"." + varName, 0xFFFFFFFFu, false);
    if (m_instrMode) AppendVar(static_cast<std::uint32_t>(position) | bits);
    Push(*var, ctext);
    return true;
}

bool KTE_Compile::On_exp_port(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    const std::wstring token = TokenText(node);
    const std::int32_t position = m_core ? m_core->GetGlobals().IndexOf(token) : -1;
    if (position < 0) KTE_RaiseErrorText(8, 33322, token);
    const KTE_Var* var = m_core->GetGlobals().At(static_cast<std::uint32_t>(position));
    KTE_CText ctext;
    if (m_ctextMode) ctext = NameCText(*var, token, 0xFFFFFFFFu, true);
    // Ports are looked up among the globals like variables, but get an instruction class of their
    // own instead of going through AppendVar. Definitions are not expanded here.
    if (m_instrMode)
        AppendInstr(std::make_unique<KTE_Instr_Port>(static_cast<std::uint32_t>(position) | KTE_TABLE_GLOBALS));
    Push(*var, ctext);
    return true;
}

bool KTE_Compile::On_exp_portpin(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    const std::wstring token = TokenText(node);
    const size_t dot = token.find(L'.');
    // A token "P1.3" splits into port "P1" and bit text "3". Without a dot, substr takes the whole
    // token as the port and the bit text is empty.
    const std::wstring port = token.substr(0, dot);
    const std::wstring bitText = dot == std::wstring::npos ? std::wstring() : token.substr(dot + 1);
    const std::int32_t position = m_core ? m_core->GetGlobals().IndexOf(port) : -1;
    if (position < 0) KTE_RaiseErrorText(8, 33322, port);
    const KTE_Var* var = m_core->GetGlobals().At(static_cast<std::uint32_t>(position));
    std::uint32_t bit = 0;
    ParseCInteger(bitText, bit);
    // Bits count from 0, so a port of width 8 accepts 0 to 7.
    if (bit >= var->GetWidth()) KTE_RaiseErrorText(15, 33323, port);
    KTE_CText ctext;
    // Bit 3 gives mask 0x8. Shifting a 32-bit value by 32 or more is undefined in C++, so higher
    // bits get mask 0 instead.
    if (m_ctextMode) ctext = NameCText(*var, port, bit < 32 ? 1u << bit : 0u, true);
    if (m_instrMode)
        AppendInstr(std::make_unique<KTE_Instr_Portpin>(static_cast<std::uint32_t>(position) | KTE_TABLE_GLOBALS,
                                                        static_cast<std::int32_t>(bit)));
    // The operand pushed is the whole port variable; the chosen bit lives only in the C text and
    // the instruction.
    Push(*var, ctext);
    return true;
}
