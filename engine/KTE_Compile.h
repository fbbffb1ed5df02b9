#pragma once
// The expression compiler: one statement of the expression language becomes stack-machine
// instructions for simulation, or C text through the code-generator rules, in one
// bottom-up pass over its parse tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GS_ParseTree.h"
#include "engine/KTE_Code.h"
#include "engine/KTE_CodeRules.h"
#include "engine/KTE_Core.h"
#include "engine/KTE_Function.h"
#include "engine/KTE_Operand.h"
#include "engine/KTE_Var.h"

class BVFlowline;
class BVProject;

// The node names with a handler, in handler order.
// clang-format off
#define KTE_NODE_HANDLERS(X)                                                                                 \
    X(root) X(expression) X(exp_xor) X(exp_var) X(exp_sub) X(exp_struct) X(exp_string) X(exp_pos)            \
    X(exp_portpin) X(exp_port) X(exp_orr) X(exp_not) X(exp_neg) X(exp_ne) X(exp_mul) X(exp_mod) X(exp_macro) \
    X(exp_lt) X(exp_lsr) X(exp_lsl) X(exp_le) X(exp_integer) X(exp_gt) X(exp_ge) X(exp_float) X(exp_eq)      \
    X(exp_div) X(exp_component) X(exp_char) X(exp_call) X(exp_bracket) X(exp_borr) X(exp_bnot) X(exp_band)  \
    X(exp_assign) X(exp_array) X(exp_args) X(exp_and) X(exp_add) X(comment) X(command) X(cmd_vdef)           \
    X(cmd_set) X(cmd_lval) X(cmd_int) X(cmd_imm) X(cmd_exp) X(cmd_call)
// clang-format on

// A parse tree whose named nodes reach one handler each. Phases: -1 on entering the node
// (true: the handler has dealt with it and its entries are not walked), 0 at each of its
// tokens, 1 on leaving it.
class KTE_ParseTree : public GS_ParseTree {
public:
    // Calls the handler of the node's name; false for a name without one.
    virtual bool OnNode(GS_PARSE_LINE* node, int phase);
#define KTE_DECLARE_HANDLER(name) virtual bool On_##name(GS_PARSE_LINE* node, int phase);
    KTE_NODE_HANDLERS(KTE_DECLARE_HANDLER)
#undef KTE_DECLARE_HANDLER
    ~KTE_ParseTree() override;

protected:
    // Walks the node's children itself in phase -1; true in the other phases.
    bool OnDefault(GS_PARSE_LINE* node, int phase);
};

class KTE_Compile : public KTE_ParseTree {
public:
    KTE_Compile();
    ~KTE_Compile() override;

    // Appends the text's instructions to code; declarations from the project, or only the
    // macro's own when project is null.
    void Compile(KTE_Code& code, const std::wstring& text, std::int32_t grammar, BVFlowline* macro, BVProject* project);
    // Empties code, then compiles into it resolving names with core.
    void CompileWithCore(KTE_Code& code, const std::wstring& text, std::int32_t grammar, BVFlowline* macro,
                         KTE_Core* core);
    // The C text of the statement by the code-generator rules.
    std::wstring Translate(const std::wstring& text, std::int32_t grammar, BVFlowline* macro, BVProject* project);
    std::wstring TranslateWithCore(const std::wstring& text, std::int32_t grammar, BVFlowline* macro, KTE_Core* core);
    // A copy of the compiled statement's result variable (type and shape of its value).
    void GetResult(KTE_Var& out) const;
    // The parsed line re-printed from its tree, with its comment.
    std::wstring Beautify() const;

    // Functions looked up before the built-in table, the last added first.
    void AddExtraFunction(std::unique_ptr<KTE_Function> function);
    const KTE_Function* FindExtraFunction(const std::wstring& name) const;

    // The typing rule of operators, assignment and argument passing: the result type code
    // of combining two operands, or -1; oneDim tells that either side has a dimension.
    static std::int32_t ResultType(const KTE_Operand& left, const KTE_Operand& right, bool& oneDim);

    // Walk hooks.
    int OnEnterNode(GS_PARSE_LINE* node, int previous, int code) override;
    int OnToken(GS_PARSE_LINE* node, GS_PARSE_ENTRY* entry, int previous, int code) override;
    int OnLeaveNode(GS_PARSE_LINE* node, int previous, int code) override;

    // Node handlers.
    bool On_exp_string(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_char(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_integer(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_float(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_var(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_struct(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_port(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_portpin(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_add(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_sub(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_mul(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_div(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_mod(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_orr(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_xor(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_and(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_lsl(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_lsr(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_eq(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_ne(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_gt(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_lt(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_ge(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_le(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_bnot(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_not(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_neg(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_pos(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_borr(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_band(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_bracket(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_array(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_assign(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_args(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_call(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_macro(GS_PARSE_LINE* node, int phase) override;
    bool On_exp_component(GS_PARSE_LINE* node, int phase) override;

protected:
    // The frame.
    // Sets the output and the mode of an entry point: instructions into code, or C text without one.
    void BeginEntry(KTE_Code* code, std::int32_t grammar);
    // Pops the statement's operand and expands its C text once more, resolving delayed codes.
    std::wstring FinalCText();
    void CompileInProject(const std::wstring& text, BVFlowline* macro, BVProject* project);
    bool ParseAndCompile(const std::wstring& text, BVFlowline* macro, KTE_Core* core);
    bool CompileTree(BVFlowline* macro, KTE_Core* core);
    // Compiles the text of a definition in place: its operand lands on this stack.
    void CompileText(const std::wstring& text);
    std::uint32_t AppendInstr(std::unique_ptr<KTE_Instr> instr);
    void AppendVar(std::uint32_t id);
    std::uint32_t AllocTemp();
    void ReleaseTemps(std::uint32_t slot, bool keep);
    KTE_CText ReformWithResult(const std::wstring& name, const KTE_Operand& result, std::uint32_t count,
                               const KTE_Operand* ops);

    // Operand stack.
    void Push(const KTE_Operand& op) { m_stack.push_back(op); }
    void Push(const KTE_Var& var, KTE_CText ctext) { m_stack.emplace_back(var, std::move(ctext)); }
    void PushTemp(std::uint32_t slot, std::uint32_t type, std::uint32_t size, std::uint32_t flags, KTE_CText ctext);
    const KTE_Operand* Peek(std::uint32_t depth) const;
    KTE_Operand Pop();
    void PopN(std::uint32_t n);
    // Walks a child and takes the one operand it pushed.
    KTE_Operand CompileChild(GS_PARSE_LINE* child);

    // Operators.
    // kind: the position of the operator in the handler tables of the operators file.
    bool Binary(GS_PARSE_LINE* node, int kind);
    // Types, instruction and C text of one binary operator whose operands are compiled.
    void FinishBinary(int kind, std::uint32_t slot, KTE_Operand* ops);
    bool Unary(GS_PARSE_LINE* node, int kind);
    bool Logical(GS_PARSE_LINE* node, bool orElse);
    KTE_CText BinaryCText(const std::wstring& text, std::uint32_t type, bool oneDim, std::uint32_t flags,
                          KTE_Operand* ops);
    KTE_CText UnaryCText(const std::wstring& text, std::uint32_t type, bool oneDim, std::uint32_t flags,
                         KTE_Operand* op);

    // Names.
    KTE_CText NameCText(const KTE_Var& var, const std::wstring& qualified, std::uint32_t mask, bool global);
    bool ExpandDefinition(KTE_Var* var);

    // Calls.
    std::int32_t ConvertArgument(std::uint32_t i, KTE_Operand& list, const KTE_Operand& param, KTE_Operand& arg,
                                 const std::wstring& argRule, const std::wstring& listRule, bool& expand,
                                 std::uint32_t element, KTE_CText& listText);
    std::uint32_t CompileArguments(GS_PARSE_LINE* holder, const wchar_t* operation);
    bool CompileMacroCall(GS_PARSE_LINE* node);

    // The parent operation while a handler compiles its operands; restored on every exit.
    class ParentScope {
    public:
        ParentScope(KTE_Compile& compiler, const std::wstring& operation)
            : m_compiler(compiler), m_saved(compiler.m_rules.parentOperation) {
            compiler.m_rules.parentOperation = operation;
        }
        ~ParentScope() { m_compiler.m_rules.parentOperation = m_saved; }
        ParentScope(const ParentScope&) = delete;
        ParentScope& operator=(const ParentScope&) = delete;

    private:
        KTE_Compile& m_compiler;
        std::wstring m_saved;
    };

    std::int32_t m_grammar = 0;
    BVFlowline* m_macro = nullptr;
    KTE_Core* m_core = nullptr;
    KTE_Code* m_code = nullptr;
    std::vector<KTE_Operand> m_stack;
    KTE_Var m_result;
    std::uint32_t m_nextTemp = 0;
    std::uint32_t m_tempsUsed = 0;
    bool m_checkConstIndex = true;
    std::vector<std::unique_ptr<KTE_Function>> m_extraFunctions;
    bool m_lvalue = false;
    bool m_ctextMode = false;
    bool m_instrMode = false;
    // The rule operations; their parent-operation text is the compiler's.
    KTE_CodeRules m_rules;
    // The project whose components resolve component macro names; null: none.
    BVProject* m_project = nullptr;
    // Definitions being expanded inside each other.
    std::uint32_t m_definitionDepth = 0;
};
