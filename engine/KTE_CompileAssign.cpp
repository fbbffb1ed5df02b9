// Indexing and assignment: the handlers that work on places.
#include "engine/KTE_Compile.h"
#include "engine/KTE_CompileInternal.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Instr.h"

using namespace kte_compile;

namespace {

// The child entry just before the node's last entry (the index of "a [ i ]").
GS_PARSE_LINE* ChildBeforeLast(const GS_PARSE_LINE* node) {
    // With the entries a, [, i and ], the last is the bracket and the one before it the index. A
    // missing entry or a token in that place gives null, which CompileChild turns into an operand
    // without a type.
    const GS_PARSE_ENTRY* last = node ? node->last : nullptr;
    const GS_PARSE_ENTRY* e = last ? last->prev : nullptr;
    return e && e->kind == GS_ENTRY_CHILD ? e->child : nullptr;
}

}  // namespace

bool KTE_Compile::On_exp_array(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    KTE_Operand array, index;
    {
        ParentScope scope(*this, L"[]");
        // The array is compiled with the caller's m_lvalue, so in "a[i] = x" the name a is still
        // seen as a target. The index is only read, hence the flag is cleared before it.
        array = CompileChild(FirstChild(node));
        m_lvalue = false;
        index = CompileChild(ChildBeforeLast(node));
    }
    if (index.ref.GetRemainingDims() != 0 || !(index.ref.GetType() & 0x1F00)) KTE_RaiseError(14, 33303);
    if (array.ref.GetRemainingDims() == 0) KTE_RaiseError(13, 33304);
    if (array.ref.GetFlags() & KTE_FLAG_TEMPORARY) KTE_RaiseErrorText(16, 33284, std::wstring());

    // Only a constant index can be checked while compiling. A float is converted to an integer
    // first, and a negative one wraps to a huge unsigned value: -1.0 becomes 2^64 - 1 and fails
    // the same single comparison.
    if (m_checkConstIndex && (index.ref.GetFlags() & KTE_FLAG_CONSTANT)) {
        const std::uint64_t value = (index.ref.GetType() & KTE_KIND_MASK) == KTE_KIND_FLOAT
                                        ? static_cast<std::uint64_t>(KTE_Var::FloatToInt64(index.ref.GetFloat()))
                                        : index.ref.GetUInt64();
        if (value >= array.ref.GetDimSize(array.ref.nextDim)) {
            // The core, if there is one, may accept the index by returning true; otherwise
            // compilation stops here.
            if (!m_core || !m_core->OnRuntimeError(14, 0xFFFFFFFFu, index.ref)) KTE_RaiseError(14, 33286);
        }
    }

    // The operand's own variable takes the shape that is left, keeping its name and id.
    KTE_VarRef narrowed(&array.var);
    // Any index leaves the same shape, so 0 stands in for the real one. Example: a 3 by 4 array
    // leaves a row of 4, which a further index can narrow to a scalar.
    narrowed.Subscript(0);
    KTE_Var element;
    element.InitFromRef(array.var.GetId(), narrowed);
    element.SetName(array.var.GetName());
    element.SetFlags(array.var.GetFlags() | 4);
    KTE_Operand result(element, array.ctext);

    if (m_ctextMode) {
        const std::wstring prefix = KTE_CodeRules::OperandCode(result);
        // The index is cast before the rule is expanded, so the text placed between the brackets
        // already has the type the rule expects.
        m_rules.CastOperands(L"[]", KTE_CodeRules::OperandCode(KTE_TYPE_S32, 0, 0), 1, &index);
        const KTE_Operand ops[2] = {result, index};
        result.ctext = m_rules.ReformOperation(L"[]", prefix, 2, ops);
    }
    if (m_instrMode) AppendInstr(std::make_unique<KTE_Instr_Array>());
    Push(result);
    return true;
}

bool KTE_Compile::On_exp_assign(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    KTE_Operand ops[2];
    {
        ParentScope scope(*this, L"=");
        // The flag covers the left side alone; it must be cleared before the right side, whose
        // names are read.
        m_lvalue = true;
        ops[0] = CompileChild(FirstChild(node));
        m_lvalue = false;
        // Checked before the right side is compiled: a constant or a temporary result is no place
        // to store into.
        if (ops[0].ref.GetFlags() & (KTE_FLAG_CONSTANT | KTE_FLAG_TEMPORARY)) KTE_RaiseError(17, 33301);
        ops[1] = CompileChild(LastChild(node));
    }
    bool oneDim = false;
    const std::int32_t type = ResultType(ops[0], ops[1], oneDim);
    KTE_Operand& target = ops[0];
    if (m_ctextMode) {
        const std::wstring prefix = KTE_CodeRules::OperandCode(target);
        // Only the right side is cast, towards the target's type; the target's text has to remain
        // a place.
        m_rules.CastOperands(L"=", prefix, 1, &ops[1]);
        target.ctext = m_rules.ReformOperation(L"=", prefix, 2, ops);
    }
    if (m_instrMode && type != -1) {
        const std::uint32_t kind = static_cast<std::uint32_t>(type) & KTE_KIND_MASK;
        // Character data must match in form: a string goes to an array and a single character to a
        // scalar, never one to the other.
        if (kind == KTE_KIND_CHAR && (ops[0].ref.GetRemainingDims() == 0) != (ops[1].ref.GetRemainingDims() == 0))
            KTE_RaiseError(17, 33284);
        if (kind == KTE_KIND_CHAR || kind == KTE_KIND_INTEGER || kind == KTE_KIND_UNSIGNED || kind == KTE_KIND_SIGNED ||
            kind == KTE_KIND_FLOAT)
            AppendInstr(std::make_unique<KTE_Instr_Assign>());
    }
    if (type == -1) KTE_RaiseError(17, 33302);
    // The target itself is the result, so an enclosing expression can go on using the assigned
    // variable.
    Push(target);
    return true;
}
