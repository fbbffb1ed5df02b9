// Operators: the typing rule, the typed instruction of each operator and its C text.
#include <algorithm>
#include <vector>

#include "engine/KTE_Compile.h"
#include "engine/KTE_CompileInternal.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Instr.h"
#include "engine/KTE_InstrOps.h"

using namespace kte_compile;

namespace {

using Factory = std::unique_ptr<KTE_Instr> (*)(std::uint32_t slot);

// Wraps the constructor of an instruction class in a plain function, because the tables below need
// an address to store and a constructor has none.
template <class T>
std::unique_ptr<KTE_Instr> Make(std::uint32_t slot) {
    return std::make_unique<T>(slot);
}

// The typed instructions of one operator by operand column; null where it has none.
struct OperatorForms {
    // Serves three purposes: the operation name the code rules are looked up by, the parent
    // operation seen by the operands, and the text shown in type errors.
    const wchar_t* text;
    bool compare;
    // Columns for signed, unsigned and float operands; NumericColumn picks one from the type kind.
    Factory s, u, f;
};

// The first template argument is the result type, the other two are the operands. Arithmetic keeps
// the operand type, while comparisons yield KTE_U64 from any column.
#define KTE_BIN3(Op, T) &Make<Op<T, T, T>>
#define KTE_CMP(Op, T) &Make<Op<KTE_U64, T, T>>

const OperatorForms kAdd = {L"+", false, KTE_BIN3(KTE_Instr_Add, KTE_S64), KTE_BIN3(KTE_Instr_Add, KTE_U64),
                            KTE_BIN3(KTE_Instr_Add, KTE_F32)};
const OperatorForms kSub = {L"-", false, KTE_BIN3(KTE_Instr_Sub, KTE_S64), KTE_BIN3(KTE_Instr_Sub, KTE_U64),
                            KTE_BIN3(KTE_Instr_Sub, KTE_F32)};
const OperatorForms kMul = {L"*", false, KTE_BIN3(KTE_Instr_Mul, KTE_S64), KTE_BIN3(KTE_Instr_Mul, KTE_U64),
                            KTE_BIN3(KTE_Instr_Mul, KTE_F32)};
const OperatorForms kDiv = {L"/", false, KTE_BIN3(KTE_Instr_Div, KTE_S64), KTE_BIN3(KTE_Instr_Div, KTE_U64),
                            KTE_BIN3(KTE_Instr_Div, KTE_F32)};
// The float remainder computes in floats, as the generated C does.
const OperatorForms kMod = {L"%", false, KTE_BIN3(KTE_Instr_Mod, KTE_S64), KTE_BIN3(KTE_Instr_Mod, KTE_U64),
                            KTE_BIN3(KTE_Instr_Mod, KTE_F32)};
// The float forms of |, ^ and & take floats but give an unsigned integer, so they cannot use the
// macro that repeats one type.
const OperatorForms kOrr = {L"|", false, KTE_BIN3(KTE_Instr_Orr, KTE_S64), KTE_BIN3(KTE_Instr_Orr, KTE_U64),
                            &Make<KTE_Instr_Orr<KTE_U64, KTE_F32, KTE_F32>>};
const OperatorForms kXor = {L"^", false, KTE_BIN3(KTE_Instr_Xor, KTE_S64), KTE_BIN3(KTE_Instr_Xor, KTE_U64),
                            &Make<KTE_Instr_Xor<KTE_U64, KTE_F32, KTE_F32>>};
const OperatorForms kAnd = {L"&", false, KTE_BIN3(KTE_Instr_And, KTE_S64), KTE_BIN3(KTE_Instr_And, KTE_U64),
                            &Make<KTE_Instr_And<KTE_U64, KTE_F32, KTE_F32>>};
// Shifts have no float form. The null makes MakeForm return a failing instruction instead.
const OperatorForms kLsl = {L"<<", false, KTE_BIN3(KTE_Instr_Lsl, KTE_S64), KTE_BIN3(KTE_Instr_Lsl, KTE_U64), nullptr};
// The one entry that names two instruction classes: signed operands use KTE_Instr_Asr and unsigned
// ones KTE_Instr_Lsr, so the operand type decides how the upper bits are filled.
const OperatorForms kLsr = {L">>", false, KTE_BIN3(KTE_Instr_Asr, KTE_S64), KTE_BIN3(KTE_Instr_Lsr, KTE_U64), nullptr};
const OperatorForms kEq = {L"==", true, KTE_CMP(KTE_Instr_Eq, KTE_S64), KTE_CMP(KTE_Instr_Eq, KTE_U64),
                           KTE_CMP(KTE_Instr_Eq, KTE_F32)};
const OperatorForms kNe = {L"!=", true, KTE_CMP(KTE_Instr_Ne, KTE_S64), KTE_CMP(KTE_Instr_Ne, KTE_U64),
                           KTE_CMP(KTE_Instr_Ne, KTE_F32)};
const OperatorForms kGt = {L">", true, KTE_CMP(KTE_Instr_Gt, KTE_S64), KTE_CMP(KTE_Instr_Gt, KTE_U64),
                           KTE_CMP(KTE_Instr_Gt, KTE_F32)};
const OperatorForms kLt = {L"<", true, KTE_CMP(KTE_Instr_Lt, KTE_S64), KTE_CMP(KTE_Instr_Lt, KTE_U64),
                           KTE_CMP(KTE_Instr_Lt, KTE_F32)};
const OperatorForms kGe = {L">=", true, KTE_CMP(KTE_Instr_Ge, KTE_S64), KTE_CMP(KTE_Instr_Ge, KTE_U64),
                           KTE_CMP(KTE_Instr_Ge, KTE_F32)};
const OperatorForms kLe = {L"<=", true, KTE_CMP(KTE_Instr_Le, KTE_S64), KTE_CMP(KTE_Instr_Le, KTE_U64),
                           KTE_CMP(KTE_Instr_Le, KTE_F32)};

const OperatorForms kBnot = {L"!", false, &Make<KTE_Instr_Bnot<KTE_U64, KTE_S64>>,
                             &Make<KTE_Instr_Bnot<KTE_U64, KTE_U64>>, &Make<KTE_Instr_Bnot<KTE_U64, KTE_F32>>};
const OperatorForms kNot = {L"~", false, &Make<KTE_Instr_Not<KTE_S64, KTE_S64>>, &Make<KTE_Instr_Not<KTE_U64, KTE_U64>>,
                            &Make<KTE_Instr_Not<KTE_U64, KTE_F32>>};
// Negating an unsigned operand gives a signed result, unlike ~ and +, which keep unsigned operands
// unsigned.
const OperatorForms kNeg = {L"-", false, &Make<KTE_Instr_Neg<KTE_S64, KTE_S64>>, &Make<KTE_Instr_Neg<KTE_S64, KTE_U64>>,
                            &Make<KTE_Instr_Neg<KTE_F32, KTE_F32>>};
const OperatorForms kPos = {L"+", false, &Make<KTE_Instr_Pos<KTE_S64, KTE_S64>>, &Make<KTE_Instr_Pos<KTE_U64, KTE_U64>>,
                            &Make<KTE_Instr_Pos<KTE_F32, KTE_F32>>};
// Has no operator text because no node maps to it. Logical uses it to turn each side of && and ||
// into a truth value.
const OperatorForms kBool = {L"", false, &Make<KTE_Instr_Bool<KTE_U64, KTE_S64>>,
                             &Make<KTE_Instr_Bool<KTE_U64, KTE_U64>>, &Make<KTE_Instr_Bool<KTE_U64, KTE_F32>>};

#undef KTE_BIN3
#undef KTE_CMP

// The operators' operands are discarded once their C text is made: the rules may take it over.
struct ConsumeScope {
    // Remembers the previous setting instead of assuming false, so nested scopes and exits through
    // an error leave the rules as they were.
    explicit ConsumeScope(KTE_CodeRules& rules) : rules(rules), saved(rules.consumeOperands) {
        rules.consumeOperands = true;
    }
    ~ConsumeScope() { rules.consumeOperands = saved; }
    KTE_CodeRules& rules;
    bool saved;
};

bool IsConstant(const KTE_Operand& op) {
    return (op.ref.GetFlags() & KTE_FLAG_CONSTANT) != 0;
}

// The factory of the numeric column of a type kind: signed, unsigned (with characters) or
// float; null for the strings column and types without a kind.
Factory NumericColumn(const OperatorForms& forms, std::uint32_t type) {
    // Plain integers share the signed column, so they use signed division and signed right shift.
    switch (type & KTE_KIND_MASK) {
        case KTE_KIND_INTEGER:
        case KTE_KIND_SIGNED:
            return forms.s;
        case KTE_KIND_UNSIGNED:
        case KTE_KIND_CHAR:
            return forms.u;
        case KTE_KIND_FLOAT:
            return forms.f;
        default:
            return nullptr;
    }
}

// The instruction of an operator over the operand type; a missing form raises 17 / 33284
// through the failing instruction.
std::unique_ptr<KTE_Instr> MakeForm(Factory factory, std::uint32_t slot) {
    if (!factory) return std::make_unique<KTE_Instr_Fail>();
    return factory(slot);
}

}  // namespace

// Returns the common type of two operands, or -1 when they cannot be combined; oneDim tells
// whether either still has a dimension. Unary and Logical pass the same operand twice to check a
// single one.
std::int32_t KTE_Compile::ResultType(const KTE_Operand& left, const KTE_Operand& right, bool& oneDim) {
    const std::uint32_t a = left.ref.GetRemainingDims();
    const std::uint32_t b = right.ref.GetRemainingDims();
    std::uint32_t ta = left.ref.GetType();
    std::uint32_t tb = right.ref.GetType();
    oneDim = a != 0 || b != 0;
    // Next to an operand with one dimension, bytes count as characters on both sides, so byte
    // arrays can be joined as text. Two scalar bytes stay numbers.
    if (a == 1 || b == 1) {
        if (ta == KTE_TYPE_U8) ta = KTE_TYPE_CHAR;
        if (tb == KTE_TYPE_U8) tb = KTE_TYPE_CHAR;
    }
    constexpr std::uint32_t kValueFlags = KTE_FLAG_CONSTANT | KTE_FLAG_TEMPORARY;
    if (ta == KTE_TYPE_CHAR && tb == KTE_TYPE_CHAR) {
        if (a == 1 && b == 1) return KTE_TYPE_CHAR;
        // An array may be combined with a single character only if that character is a variable; a
        // constant or temporary one is refused. The next line applies the same rule with the sides
        // swapped.
        if (a == 1 && b == 0) return (right.ref.GetFlags() & kValueFlags) ? -1 : KTE_TYPE_CHAR;
        if (a == 0 && b == 1) return (left.ref.GetFlags() & kValueFlags) ? -1 : KTE_TYPE_CHAR;
    }
    constexpr std::uint32_t kAnyKind = 0x1F00;
    // Two scalars take the larger type code, so the result depends on the numeric order of the
    // KTE_TYPE values. A type without a kind falls through to -1, as do operands with two or more
    // dimensions.
    if (a == 0 && b == 0 && (ta & kAnyKind) && (tb & kAnyKind)) return static_cast<std::int32_t>(std::max(ta, tb));
    return -1;
}

KTE_CText KTE_Compile::BinaryCText(const std::wstring& text, std::uint32_t type, bool oneDim, std::uint32_t flags,
                                   KTE_Operand* ops) {
    // The rules are selected by the type code passed in, the dimension and the flags. Casts are
    // applied to the operands before the operation text is built from them, and both steps run
    // with operand consumption switched on.
    const std::wstring prefix = KTE_CodeRules::OperandCode(type, oneDim ? 1 : 0, flags);
    ConsumeScope consume(m_rules);
    m_rules.CastOperands(text, prefix, 2, ops);
    return m_rules.ReformOperation(text, prefix, 2, ops);
}

KTE_CText KTE_Compile::UnaryCText(const std::wstring& text, std::uint32_t type, bool oneDim, std::uint32_t flags,
                                  KTE_Operand* op) {
    const std::wstring prefix = KTE_CodeRules::OperandCode(type, oneDim ? 1 : 0, flags);
    ConsumeScope consume(m_rules);
    m_rules.CastOperands(text, prefix, 1, op);
    return m_rules.ReformOperation(text, prefix, 1, op);
}

namespace {

// The instruction of a binary operator: the numeric columns, or for characters and
// strings with a dimension the text forms of "+".
std::unique_ptr<KTE_Instr> BinaryInstr(const OperatorForms& forms, std::uint32_t type, const KTE_Operand& left,
                                       const KTE_Operand& right, std::uint32_t slot) {
    // Scalar characters skip this block and compute as unsigned numbers. With a dimension on
    // either side, only "+" exists, and the form chosen tells which side is text and which a
    // single character.
    if ((type & KTE_KIND_MASK) == KTE_KIND_CHAR) {
        const bool l = left.ref.GetRemainingDims() != 0;
        const bool r = right.ref.GetRemainingDims() != 0;
        if (l || r) {
            if (&forms != &kAdd) return std::make_unique<KTE_Instr_Fail>();
            if (l && r) return std::make_unique<KTE_Instr_Add<KTE_Str, KTE_Str, KTE_Str>>(slot);
            if (l) return std::make_unique<KTE_Instr_Add<KTE_Str, KTE_Str, KTE_Chr>>(slot);
            return std::make_unique<KTE_Instr_Add<KTE_Str, KTE_Chr, KTE_Str>>(slot);
        }
    }
    return MakeForm(NumericColumn(forms, type), slot);
}

// The conversion of one operand to a truth value; strings have none.
std::unique_ptr<KTE_Instr> UnaryInstr(const OperatorForms& forms, std::uint32_t type, const KTE_Operand& op,
                                      std::uint32_t slot) {
    if ((type & KTE_KIND_MASK) == KTE_KIND_CHAR && op.ref.GetRemainingDims() != 0)
        return std::make_unique<KTE_Instr_Fail>();
    return MakeForm(NumericColumn(forms, type), slot);
}

}  // namespace

namespace {

// The position in this table is the kind number. It must stay in step with the names in BinaryKind
// and the numbers given to the handlers: shift right is 9 in all three.
const OperatorForms* const kBinaryForms[] = {&kAdd, &kSub, &kMul, &kDiv, &kMod, &kOrr, &kXor, &kAnd,
                                             &kLsl, &kLsr, &kEq,  &kNe,  &kGt,  &kLt,  &kGe,  &kLe};

// The handler position of a binary operator node, or -1.
int BinaryKind(const GS_PARSE_LINE* node) {
    static const wchar_t* const kNames[] = {L"exp_add", L"exp_sub", L"exp_mul", L"exp_div", L"exp_mod", L"exp_orr",
                                            L"exp_xor", L"exp_and", L"exp_lsl", L"exp_lsr", L"exp_eq",  L"exp_ne",
                                            L"exp_gt",  L"exp_lt",  L"exp_ge",  L"exp_le"};
    // Null is a normal input: it ends the walk in Binary when an operator has no child node on its
    // left.
    if (!node) return -1;
    for (int k = 0; k < 16; ++k)
        if (node->name == kNames[k]) return k;
    return -1;
}

}  // namespace

bool KTE_Compile::Binary(GS_PARSE_LINE* node, int kind) {
    // A chain of operators leaning left (a + b - c ...) is compiled without recursing into
    // the left operands: the operators take their slots and parent operations from the top
    // down, then finish from the bottom up, in the order nested calls would.
    struct Level {
        GS_PARSE_LINE* node;
        int kind;
        std::uint32_t slot;
        const wchar_t* saved;  // parent operation around this operator; null: the chain's own
    };
    std::vector<Level> spine;
    struct Restore {
        KTE_CodeRules& rules;
        std::wstring saved;
        // Runs on errors too, so a failed operand does not leave the parent operation of an inner
        // operator behind.
        ~Restore() { rules.parentOperation = saved; }
    } restore{m_rules, m_rules.parentOperation};
    // For a + b - c the node is the "-" with the "+" as its first child, so spine becomes {"-",
    // "+"}. The "-" takes its slot first and records no parent text, and the "+" records "-" as
    // its parent.
    for (GS_PARSE_LINE* n = node; kind >= 0; n = FirstChild(n), kind = BinaryKind(n)) {
        spine.push_back({n, kind, AllocTemp(), spine.empty() ? nullptr : kBinaryForms[spine.back().kind]->text});
        m_rules.parentOperation = kBinaryForms[kind]->text;
    }
    // The leftmost operand, a in a + b - c, is compiled while the parent operation is still the
    // deepest operator.
    KTE_Operand left = CompileChild(FirstChild(spine.back().node));
    // Continuing a + b - c: b is compiled under "+", the "+" is finished under "-" and popped as
    // the new left operand. Then c is compiled under "-", and the "-" is finished under the
    // operation that surrounded the whole chain.
    for (size_t j = spine.size(); j-- > 0;) {
        const Level& level = spine[j];
        KTE_Operand ops[2];
        ops[0] = std::move(left);
        ops[1] = CompileChild(LastChild(level.node));
        // The right operand must see this operator as its parent, but the operator's own C text is
        // formed under the one around it. The switch therefore belongs exactly between the two
        // steps.
        if (level.saved)
            m_rules.parentOperation = level.saved;
        else
            m_rules.parentOperation = restore.saved;
        FinishBinary(level.kind, level.slot, ops);
        // The outermost result stays on the stack for the caller.
        if (j > 0) left = Pop();
    }
    return true;
}

void KTE_Compile::FinishBinary(int kind, std::uint32_t slot, KTE_Operand* ops) {
    const OperatorForms& forms = *kBinaryForms[kind];
    const std::wstring text = forms.text;
    bool oneDim = false;
    const std::int32_t operandType = ResultType(ops[0], ops[1], oneDim);
    if (operandType == -1) KTE_RaiseErrorText(17, 33284, text);
    std::uint32_t type = static_cast<std::uint32_t>(operandType);
    // Uses the operand type, so it has to come before a comparison replaces type with its 32-bit
    // result type.
    if (m_instrMode) AppendInstr(BinaryInstr(forms, type, ops[0], ops[1], slot));
    // The result is constant only when both operands are. This is read before the C text is made,
    // because the rules may take over the operands there.
    const std::uint32_t flags = ((IsConstant(ops[0]) && IsConstant(ops[1])) ? KTE_FLAG_CONSTANT : 0) + 2;
    // A comparison's rules are chosen by the type compared (floats compare through their
    // own functions); its value is an unsigned 32-bit truth.
    KTE_CText ctext;
    if (m_ctextMode) ctext = BinaryCText(text, type, oneDim, flags, ops);
    if (forms.compare) {
        type = KTE_TYPE_U32;
        oneDim = false;
    }
    PushTemp(slot, type, oneDim ? 20 : 0, flags, std::move(ctext));
    ReleaseTemps(slot, true);
}

bool KTE_Compile::Unary(GS_PARSE_LINE* node, int kind) {
    // The order must match the kind numbers given to the unary handlers at the end.
    static const OperatorForms* const kForms[] = {&kBnot, &kNot, &kNeg, &kPos};
    const OperatorForms& forms = *kForms[kind];
    const std::wstring text = forms.text;
    // The result slot is taken before the operand is compiled, hence ahead of the temporaries the
    // operand needs.
    const std::uint32_t slot = AllocTemp();
    KTE_Operand op;
    {
        // The scope covers the operand alone. It closes before the C text is made, so that text is
        // formed under the surrounding operation, as in Binary.
        ParentScope scope(*this, text);
        op = CompileChild(LastChild(node));
    }
    bool oneDim = false;
    const std::int32_t operandType = ResultType(op, op, oneDim);
    if (operandType == -1) KTE_RaiseErrorText(17, 33284, text);
    const std::uint32_t type = static_cast<std::uint32_t>(operandType);
    // A one-dimensional character operand passes the type check above but has no unary form, so in
    // instruction mode it receives the failing instruction from UnaryInstr.
    if (m_instrMode) AppendInstr(UnaryInstr(forms, type, op, slot));
    const std::uint32_t flags = (IsConstant(op) ? KTE_FLAG_CONSTANT : 0) + 2;
    KTE_CText ctext;
    if (m_ctextMode) ctext = UnaryCText(text, type, oneDim, flags, &op);
    PushTemp(slot, type, oneDim ? 20 : 0, flags, std::move(ctext));
    ReleaseTemps(slot, true);
    return true;
}

// In instruction mode the sequence is: left operand, conversion to truth, conditional branch, pop,
// right operand, conversion to truth. When the left value decides the result, the instructions of
// the right operand are skipped.
bool KTE_Compile::Logical(GS_PARSE_LINE* node, bool orElse) {
    const std::wstring text = orElse ? L"||" : L"&&";
    const std::uint32_t slot = AllocTemp();
    KTE_Operand ops[2];
    std::int32_t types[2] = {-1, -1};
    bool marks[2] = {false, false};
    KTE_Instr_BranchCond* branch = nullptr;
    {
        ParentScope scope(*this, text);
        GS_PARSE_LINE* children[2] = {FirstChild(node), LastChild(node)};
        for (int i = 0; i < 2; ++i) {
            ops[i] = CompileChild(children[i]);
            types[i] = ResultType(ops[i], ops[i], marks[i]);
            if (types[i] == -1) KTE_RaiseErrorText(17, 33284, text);
            if (!m_instrMode) continue;
            // The index is kept because the second conversion is the branch target. Both
            // conversions use the same slot, so the result ends up in one place whichever way was
            // taken.
            const std::uint32_t at = AppendInstr(UnaryInstr(kBool, static_cast<std::uint32_t>(types[i]), ops[i], slot));
            if (i == 0) {
                // A decisive left value jumps to the second conversion with its truth still on the stack.
                auto cond = std::make_unique<KTE_Instr_BranchCond>(0, 0, !orElse);
                // Moving the unique_ptr hands over ownership but leaves the instruction at its
                // address, so this pointer can still be used to set the target on the second pass.
                branch = cond.get();
                AppendInstr(std::move(cond));
                // Reached only when the branch is not taken: the left truth is dropped, since the
                // right operand alone now gives the result.
                AppendInstr(std::make_unique<KTE_Instr_Pop>());
            } else if (branch) {
                // The target is known only now, after the right operand has added its
                // instructions.
                branch->SetTarget(at);
            }
        }
    }
    const std::uint32_t flags = ((IsConstant(ops[0]) && IsConstant(ops[1])) ? KTE_FLAG_CONSTANT : 0) + 2;
    const std::uint32_t type = static_cast<std::uint32_t>(types[1]);
    KTE_CText ctext;
    if (m_ctextMode) ctext = BinaryCText(text, type, marks[1], flags, ops);
    PushTemp(slot, type, marks[1] ? 20 : 0, flags, std::move(ctext));
    ReleaseTemps(slot, true);
    return true;
}

// Generates one handler per operator; the number is the index into kBinaryForms. Operators nested
// on the left are usually reached by the loop in Binary and not through their own handler.
#define KTE_BINARY_HANDLER(name, kind)                            \
    bool KTE_Compile::On_##name(GS_PARSE_LINE* node, int phase) { \
        return phase != -1 ? true : Binary(node, kind);           \
    }
KTE_BINARY_HANDLER(exp_add, 0)
KTE_BINARY_HANDLER(exp_sub, 1)
KTE_BINARY_HANDLER(exp_mul, 2)
KTE_BINARY_HANDLER(exp_div, 3)
KTE_BINARY_HANDLER(exp_mod, 4)
KTE_BINARY_HANDLER(exp_orr, 5)
KTE_BINARY_HANDLER(exp_xor, 6)
KTE_BINARY_HANDLER(exp_and, 7)
KTE_BINARY_HANDLER(exp_lsl, 8)
KTE_BINARY_HANDLER(exp_lsr, 9)
KTE_BINARY_HANDLER(exp_eq, 10)
KTE_BINARY_HANDLER(exp_ne, 11)
KTE_BINARY_HANDLER(exp_gt, 12)
KTE_BINARY_HANDLER(exp_lt, 13)
KTE_BINARY_HANDLER(exp_ge, 14)
KTE_BINARY_HANDLER(exp_le, 15)
#undef KTE_BINARY_HANDLER

#define KTE_UNARY_HANDLER(name, kind)                             \
    bool KTE_Compile::On_##name(GS_PARSE_LINE* node, int phase) { \
        return phase != -1 ? true : Unary(node, kind);            \
    }
KTE_UNARY_HANDLER(exp_bnot, 0)
KTE_UNARY_HANDLER(exp_not, 1)
KTE_UNARY_HANDLER(exp_neg, 2)
KTE_UNARY_HANDLER(exp_pos, 3)
#undef KTE_UNARY_HANDLER

bool KTE_Compile::On_exp_borr(GS_PARSE_LINE* node, int phase) {
    return phase != -1 ? true : Logical(node, true);
}

bool KTE_Compile::On_exp_band(GS_PARSE_LINE* node, int phase) {
    return phase != -1 ? true : Logical(node, false);
}

bool KTE_Compile::On_exp_bracket(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    KTE_Operand op;
    {
        // Lets the operand's rules see the brackets as their surrounding operation instead of the
        // operator outside them.
        ParentScope scope(*this, L"()");
        op = CompileChild(FirstChild(node));
    }
    const std::wstring code = KTE_CodeRules::OperandCode(op);
    // An operand whose code begins with "$" cannot stand in brackets. The empty check keeps the
    // first character from being read when there is no code.
    if (!code.empty() && code[0] == L'$') KTE_RaiseErrorText(16, 33317, std::wstring());
    if (m_ctextMode) op.ctext = m_rules.ReformOperation(L"()", code, 1, &op);
    // Brackets add no instruction and no temporary. The same operand goes back on the stack, with
    // only its C text rewritten.
    Push(op);
    return true;
}
