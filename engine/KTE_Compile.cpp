// The compiler frame: entry points, the walk protocol, the operand stack and temporary slots.
#include "engine/KTE_Compile.h"

#include <algorithm>
#include <string_view>

#include "engine/KTE_CompileInternal.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Instr.h"
#include "engine/KTE_Parser.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CNames.h"
#include "platform/text/Text.h"

// --- KTE_ParseTree -------------------------------------------------------------

namespace {

using Handler = bool (KTE_ParseTree::*)(GS_PARSE_LINE*, int);

struct HandlerEntry {
    std::wstring_view name;
    Handler handler;
};

// Each name in KTE_NODE_HANDLERS becomes one row: exp_add gives {L"exp_add",
// &KTE_ParseTree::On_exp_add}. The handlers are virtual, so a call through the base-class pointer
// still reaches the override in KTE_Compile.
#define KTE_HANDLER_ENTRY(name) {L## #name, &KTE_ParseTree::On_##name},
const HandlerEntry kHandlers[] = {KTE_NODE_HANDLERS(KTE_HANDLER_ENTRY)};
#undef KTE_HANDLER_ENTRY

}  // namespace

KTE_ParseTree::~KTE_ParseTree() = default;

// The result matters in phase -1, where OnEnterNode turns true into skipping the node's entries. A
// name outside the table gives false, so the walker goes on into the entries itself.
bool KTE_ParseTree::OnNode(GS_PARSE_LINE* node, int phase) {
    if (!node) return false;
    for (const HandlerEntry& h : kHandlers)
        if (h.name == node->name) return (this->*h.handler)(node, phase);
    return false;
}

// Makes a node transparent: its children are walked and whatever operands they push stay on the
// stack unchanged for the enclosing node.
bool KTE_ParseTree::OnDefault(GS_PARSE_LINE* node, int phase) {
    if (phase != -1) return true;
    return WalkChildren(node, false, 0);
}

// A name added to KTE_NODE_HANDLERS gets its declaration, its table row and this pass-through body
// together, so a subclass overrides just the nodes it treats specially.
#define KTE_DEFAULT_HANDLER(name)                                   \
    bool KTE_ParseTree::On_##name(GS_PARSE_LINE* node, int phase) { \
        return OnDefault(node, phase);                              \
    }
KTE_NODE_HANDLERS(KTE_DEFAULT_HANDLER)
#undef KTE_DEFAULT_HANDLER

// --- KTE_Compile: construction and entry points ---------------------------------

namespace {

// The rules are the project's (its chip's rule file); without a project the default set.
void PrepareRules(KTE_CodeRules& rules, BVProject* project) {
    rules.UseRuleSet(project ? &project->GetCodeRules() : nullptr);
    KTE_RuleSet& set = rules.Rules();
    // The set can belong to the project and be prepared before, so a provider that is already
    // there is kept.
    if (!set.SizeNameProvider()) set.SetSizeNameProvider(&GetCStringSizeName);
    set.Load();
}

}  // namespace

KTE_Compile::KTE_Compile() = default;
KTE_Compile::~KTE_Compile() = default;

// The code pointer alone selects the mode: with one the handlers append instructions, without one
// they build C text. The two flags are thus always opposite after this call.
void KTE_Compile::BeginEntry(KTE_Code* code, std::int32_t grammar) {
    m_code = code;
    m_instrMode = code != nullptr;
    m_ctextMode = code == nullptr;
    m_rules.parentOperation.clear();
    m_grammar = grammar;
}

std::wstring KTE_Compile::FinalCText() {
    // A statement that pushed no operand has no text. Otherwise only the top operand is rendered.
    if (m_stack.empty()) return std::wstring();
    KTE_Operand top = Pop();
    return m_rules.ExpandFormat(L"%rec0", L"{}", KTE_CodeRules::OperandCode(top), 1, &top, 0).text;
}

void KTE_Compile::Compile(KTE_Code& code, const std::wstring& text, std::int32_t grammar, BVFlowline* macro,
                          BVProject* project) {
    // The code is not cleared here, unlike in CompileWithCore, so several texts can be compiled
    // one after another into the same code.
    BeginEntry(&code, grammar);
    CompileInProject(text, macro, project);
}

void KTE_Compile::CompileWithCore(KTE_Code& code, const std::wstring& text, std::int32_t grammar, BVFlowline* macro,
                                  KTE_Core* core) {
    code.Clear();
    BeginEntry(&code, grammar);
    m_project = core ? core->GetProject() : nullptr;
    ParseAndCompile(text, macro, core);
}

std::wstring KTE_Compile::Translate(const std::wstring& text, std::int32_t grammar, BVFlowline* macro,
                                    BVProject* project) {
    BeginEntry(nullptr, grammar);
    PrepareRules(m_rules, project);
    CompileInProject(text, macro, project);
    // Delayed codes of the whole statement are resolved as against a core, so that no
    // format codes are left in the C text.
    return FinalCText();
}

std::wstring KTE_Compile::TranslateWithCore(const std::wstring& text, std::int32_t grammar, BVFlowline* macro,
                                            KTE_Core* core) {
    BeginEntry(nullptr, grammar);
    m_project = core ? core->GetProject() : nullptr;
    PrepareRules(m_rules, m_project);
    const bool done = ParseAndCompile(text, macro, core);
    if (!done) {
        // After an unfinished walk the operand on top may stand for part of the statement, so it
        // is dropped and not rendered.
        if (!m_stack.empty()) Pop();
        return std::wstring();
    }
    return FinalCText();
}

void KTE_Compile::GetResult(KTE_Var& out) const {
    out = m_result;
}

std::wstring KTE_Compile::Beautify() const {
    return RebuildText();
}

// The compiler takes ownership; a null function is ignored.
void KTE_Compile::AddExtraFunction(std::unique_ptr<KTE_Function> function) {
    if (function) m_extraFunctions.push_back(std::move(function));
}

const KTE_Function* KTE_Compile::FindExtraFunction(const std::wstring& name) const {
    // Searching backwards lets a later function hide an earlier one whose name differs at most in
    // case. The returned pointer stays owned by m_extraFunctions.
    for (auto it = m_extraFunctions.rbegin(); it != m_extraFunctions.rend(); ++it)
        if (plat::EqualsNoCase((*it)->GetName(), name)) return it->get();
    return nullptr;
}

// --- The frame ---------------------------------------------------------------------

void KTE_Compile::CompileInProject(const std::wstring& text, BVFlowline* macro, BVProject* project) {
    // Declared before the reset guard, so on return or exception the guard runs first and clears
    // m_core while the core still exists. With neither project nor macro the core stays without
    // declarations.
    KTE_Core core;
    m_stack.clear();
    m_project = project;
    if (project) {
        project->DeclareProject(core);
    } else if (macro) {
        core.DeclareMacro(macro);
    }
    // The temporary core must not outlive this call in the compiler's fields.
    struct CoreReset {
        KTE_Core*& core;
        ~CoreReset() { core = nullptr; }
    } reset{m_core};
    ParseAndCompile(text, macro, &core);
}

bool KTE_Compile::ParseAndCompile(const std::wstring& text, BVFlowline* macro, KTE_Core* core) {
    m_stack.clear();
    m_rules.sourceLength = text.size();
    KTE_CheckGrammar(m_grammar);
    // Parsing fills this object's own tree, which CompileTree then walks from GetRoot().
    KTE_Parse(text, *this, m_grammar);
    return CompileTree(macro, core);
}

bool KTE_Compile::CompileTree(BVFlowline* macro, KTE_Core* core) {
    m_stack.clear();
    m_macro = macro;
    m_core = core;
    m_rules.hasMacro = macro != nullptr;
    m_rules.macroName = macro ? macro->GetName() : std::wstring();
    // m_nextTemp is the next free slot and m_tempsUsed the highest count reached, which becomes
    // the code's local count.
    m_nextTemp = 0;
    m_tempsUsed = 0;
    // An error raised while an assignment target was being compiled leaves this flag set, so each
    // statement has to start by clearing it.
    m_lvalue = false;
    m_definitionDepth = 0;
    const bool done = WalkNode(GetRoot(), false, 0);
    // Instructions already in the code may use more slots than this text.
    if (m_code) m_code->SetLocalCount(std::max(m_code->GetLocalCount(), m_tempsUsed));
    // Copied before FinalCText pops the operand, so GetResult also works after a translation. An
    // empty stack gives a default variable.
    m_result = m_stack.empty() ? KTE_Var() : m_stack.back().var;
    return done;
}

// The text is parsed into a separate tree because this object's own tree is still being walked.
// The walk runs on this object, so its handlers, stack and temporary slots are used. The nodes die
// with the holder and must not be kept.
void KTE_Compile::CompileText(const std::wstring& text) {
    KTE_Compile holder;
    KTE_CheckGrammar(m_grammar);
    KTE_Parse(text, holder, m_grammar);
    WalkNode(holder.GetRoot(), false, 0);
}

std::uint32_t KTE_Compile::AppendInstr(std::unique_ptr<KTE_Instr> instr) {
    // In C text mode there is no code: the instruction is destroyed and 0 returned, which is then
    // not a position.
    if (!m_code) return 0;
    return m_code->Append(std::move(instr));
}

void KTE_Compile::AppendVar(std::uint32_t id) {
    AppendInstr(std::make_unique<KTE_Instr_Var>(id));
}

std::uint32_t KTE_Compile::AllocTemp() {
    const std::uint32_t slot = m_nextTemp++;
    m_tempsUsed = std::max(m_tempsUsed, m_nextTemp);
    return slot;
}

// Frees every slot above the given one, and the slot itself unless keep is set. Example: a call
// takes slot 2 and its arguments 3 and 4; releasing 2 with keep makes 3 the next free slot, while
// m_tempsUsed stays 5.
void KTE_Compile::ReleaseTemps(std::uint32_t slot, bool keep) {
    m_nextTemp = keep ? slot + 1 : slot;
    m_tempsUsed = std::max(m_tempsUsed, m_nextTemp);
}

KTE_CText KTE_Compile::ReformWithResult(const std::wstring& name, const KTE_Operand& result, std::uint32_t count,
                                        const KTE_Operand* ops) {
    return m_rules.ReformOperation(name, KTE_CodeRules::OperandCode(result), count, ops);
}

// --- Walk protocol -------------------------------------------------------------------

int KTE_Compile::OnEnterNode(GS_PARSE_LINE* node, int, int code) {
    // Nameless nodes, such as the holder of a call's arguments, have no handler, so the walker
    // passes through them to their children.
    if (node && !node->name.empty() && OnNode(node, -1)) return GS_WALK_LEAVE;
    return code;
}

int KTE_Compile::OnToken(GS_PARSE_LINE* node, GS_PARSE_ENTRY*, int, int code) {
    if (node && !node->name.empty() && code == GS_WALK_TOKEN) OnNode(node, 0);
    return code;
}

int KTE_Compile::OnLeaveNode(GS_PARSE_LINE* node, int, int code) {
    if (node && !node->name.empty()) OnNode(node, 1);
    return code;
}

// --- Operand stack -------------------------------------------------------------------

void KTE_Compile::PushTemp(std::uint32_t slot, std::uint32_t type, std::uint32_t size, std::uint32_t flags,
                           KTE_CText ctext) {
    // The slot number serves as the variable's id. A size of 0 makes a scalar, another size one
    // dimension. The temporary flag is what keeps the value from being assigned to or indexed.
    KTE_Var var(static_cast<std::int32_t>(slot), type);
    if (size != 0) var.AddDimension(size);
    var.SetFlags(flags | KTE_FLAG_TEMPORARY);
    Push(var, std::move(ctext));
}

// Depth 0 is the top: with three operands, depth 2 is the first one pushed. The pointer goes stale
// at the next push or pop.
const KTE_Operand* KTE_Compile::Peek(std::uint32_t depth) const {
    if (depth >= m_stack.size()) return nullptr;
    return &m_stack[m_stack.size() - 1 - depth];
}

KTE_Operand KTE_Compile::Pop() {
    if (m_stack.empty()) return KTE_Operand();
    KTE_Operand top = std::move(m_stack.back());
    m_stack.pop_back();
    return top;
}

void KTE_Compile::PopN(std::uint32_t n) {
    while (n-- > 0 && !m_stack.empty()) m_stack.pop_back();
}

KTE_Operand KTE_Compile::CompileChild(GS_PARSE_LINE* child) {
    // The height is remembered so that a child that pushes nothing cannot make this call take an
    // operand belonging to an enclosing node.
    const size_t before = m_stack.size();
    if (child) WalkNode(child, false, 0);
    // A subtree that pushed nothing gives an operand without a type, which no operation takes.
    if (m_stack.size() <= before) return KTE_Operand();
    return Pop();
}

// --- Teardown at exit ------------------------------------------------------------------

class KTE_Compile_Unwinder : public KTE_Compile {
public:
    // Static objects are destroyed in the reverse order of their completed construction, so
    // storage set up during this constructor is still there when the destructor runs.
    KTE_Compile_Unwinder() {
        // The rule table's storage must outlive this object.
        KTE_CodeRules::Table();
    }
    ~KTE_Compile_Unwinder() override {
        for (std::uint32_t i = 0; i <= KTE_BUILTIN_COUNT; ++i) {
            delete KTE_BuiltinFunctions[i];
            KTE_BuiltinFunctions[i] = nullptr;
        }
        KTE_CodeRules::FreeTable();
    }
};

namespace {
// Exists for its destructor, which frees the built-in functions and the rule table at program
// exit.
KTE_Compile_Unwinder s_unwinder;
}
