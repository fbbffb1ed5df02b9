#include "model/Calculation.h"

#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/KTE_Compile.h"
#include "engine/KTE_Core.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Parser.h"
#include "engine/KTE_TextUtil.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/CNames.h"
#include "model/CodeBuffer.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"

QV_IMPLEMENT_SERIAL(Calculation, plat::Object, 1)

namespace {

constexpr std::int32_t kGrammarTable = 0;
constexpr std::uint32_t kTextRunUnfinished = 33488;

// What a generation's check made of one statement in one macro: the same text in the same
// macro is parsed and compiled once a generation, and translated from here.
struct CompiledStatement {
    KTE_Code program;
    KTE_Var result;
    std::wstring ctext;
};

struct StatementKey {
    const BVFlowline* macro = nullptr;
    std::wstring statement;
    bool operator==(const StatementKey&) const = default;
};

struct StatementKeyHash {
    size_t operator()(const StatementKey& key) const {
        return std::hash<std::wstring>()(key.statement) ^ (std::hash<const void*>()(key.macro) * 31);
    }
};

// The parse scope: one core declared once with a project's names. In a code scope the check
// of an expression also makes its C text, kept here with its compiled form until the scope
// ends, so that no edit after the generation meets a kept form.
struct ParseScope {
    int count = 0;
    std::uint64_t number = 0;            // of the scope opened last
    std::uint64_t declarations = 0;      // the number of the core's declarations
    std::vector<std::uint8_t> declared;  // their bytes, for the next scope to compare
    KTE_Core core;
    CodeBuffer* buffer = nullptr;
    std::unordered_map<StatementKey, CompiledStatement, StatementKeyHash> compiled;
};

ParseScope& Scope() {
    static ParseScope scope;
    return scope;
}

// A core on which run-time errors never stop an evaluation.
class ExeCore : public KTE_Core {
public:
    bool OnRuntimeError(std::int32_t, std::uint32_t, const KTE_VarRef&) override { return true; }
};

void DeclareDocument(KTE_Core& core, BVProject* document) {
    if (document) document->DeclareProject(core);
}

// The bytes of everything a core's declarations give an expression to compile against.
class DeclarationBytes {
public:
    explicit DeclarationBytes(std::vector<std::uint8_t>& out) : m_out(out) { m_out.clear(); }

    void Core(KTE_Core& core, const BVProject* document) {
        Put(document);
        Put(core.GetProject());
        Put(document ? const_cast<BVProject*>(document)->GetDevice() : nullptr);
        Table(core.GetGlobals());
        for (KTE_MacroTable* macros : {&core.GetMacros(), &core.GetComponents()}) {
            Put(macros->GetSize());
            for (std::uint32_t i = 0; i < macros->GetSize(); ++i) {
                const KTE_MacroEntry& m = *macros->At(static_cast<std::int32_t>(i));
                Text(m.name);
                Put(m.kind);
                Put(m.macro);
                Table(m.parameters);
                Table(m.locals);
            }
        }
    }

private:
    template <class T>
    void Put(const T& value) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        m_out.insert(m_out.end(), p, p + sizeof value);
    }
    void Text(const std::wstring& text) {
        Put(text.size());
        const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
        m_out.insert(m_out.end(), p, p + text.size() * sizeof(wchar_t));
    }
    void Table(const KTE_VarTable& table) {
        Put(table.GetSize());
        for (std::uint32_t i = 0; i < table.GetSize(); ++i) {
            const KTE_Var& v = *table.At(i);
            Put(typeid(v).hash_code());
            Text(v.GetName());
            Put(v.GetId());
            Put(v.GetType());
            Put(v.GetFlags());
            Put(v.GetDimCount());
            for (std::uint32_t d : v.GetDims()) Put(d);
            Put(v.GetElements().size());
            for (const KTE_Value& e : v.GetElements()) {
                Put(e.u);
                Put(e.s);
                Put(e.f);
            }
        }
    }

    std::vector<std::uint8_t>& m_out;
};

BVFlowline* MacroOf(const BVCommand* command) {
    return command ? command->GetTopFlowline() : nullptr;
}

// The project an expression is compiled against: the one given, else its macro's.
BVProject* ProjectOf(const BVFlowline* macro, BVProject* document) {
    if (document) return document;
    return macro ? macro->GetDocument() : nullptr;
}

std::wstring ErrorText(const KTE_Exception& e) {
    std::wstring text = KTE_LoadText(static_cast<std::uint32_t>(e.GetTextNumber()));
    if (!e.GetText().empty()) text += L" : " + e.GetText();
    return text;
}

std::wstring Statement(const std::wstring& grammar, const std::wstring& text) {
    return grammar + L" " + text;
}

// One walk of the parse tree that both appends the instructions and makes the C text, the
// way CompileWithCore and TranslateWithCore each do one of them.
class CompileAndTranslate : public KTE_Compile {
public:
    // Compiles text into code resolving names with core; the C text, empty when the walk
    // did not finish.
    std::wstring Run(KTE_Code& code, const std::wstring& text, BVFlowline* macro, KTE_Core& core) {
        code.Clear();
        BeginEntry(&code, kGrammarTable);
        m_ctextMode = true;
        m_project = core.GetProject();
        m_rules.UseRuleSet(m_project ? &m_project->GetCodeRules() : nullptr);
        KTE_RuleSet& set = m_rules.Rules();
        if (!set.SizeNameProvider()) set.SetSizeNameProvider(&GetCStringSizeName);
        set.Load();
        if (!ParseAndCompile(text, macro, &core)) {
            if (!m_stack.empty()) Pop();
            return std::wstring();
        }
        return FinalCText();
    }
};

}  // namespace

// --- Error codes and text helpers ------------------------------------------------------

int Calculation::ErrorCodeOf(std::int32_t category) {
    switch (category) {
        case 0:
            return 0;
        case 7:
            return 4;
        case 8:
        case 9:
        case 10:
            return 1;
        case 11:
        case 17:
            return 3;
        case 12:
        case 16:
            return 2;
        case 13:
        case 14:
        case 15:
            return 7;
        default:
            return 6;
    }
}

std::wstring TrimExpressionText(const std::wstring& text, bool dropComment) {
    return KTE_TrimExpression(text, dropComment);
}

bool IsEmptyExpressionText(const std::wstring& text) {
    // Most texts start with a visible ASCII character other than a slash.
    if (!text.empty() && text[0] > L' ' && text[0] < 0x7F && text[0] != L'/') return false;
    size_t i = 0;
    while (i < text.size() && plat::IsSpace(text[i])) ++i;
    return i == text.size() || (i + 1 < text.size() && text[i] == L'/' && text[i + 1] == L'/');
}

// --- Construction ------------------------------------------------------------------------

Calculation::Calculation() = default;
Calculation::~Calculation() = default;

Calculation::Calculation(const Calculation& other) : plat::Object() {
    CopyFrom(other);
}

Calculation& Calculation::operator=(const Calculation& other) {
    if (this != &other) {
        CopyFrom(other);
        m_error.clear();
    }
    return *this;
}

void Calculation::CopyFrom(const Calculation& other) {
    if (this == &other) return;
    m_grammar = other.m_grammar;
    m_text = other.m_text;
    m_program = other.m_program;
    m_result = other.m_result ? std::make_unique<KTE_Var>(*other.m_result) : nullptr;
    m_compiled = other.m_compiled;
    Touched();
}

void Calculation::ClearProgram() {
    m_program.Clear();
    m_program.SetLocalCount(0);
    Touched();
}

void Calculation::SetEngineError(const KTE_Exception& e) {
    m_error = ErrorText(e);
}

// --- Setting, parsing, compiling ------------------------------------------------------------

namespace {

// The text SetText keeps for a trimmed text, with the error of the parse check.
struct CheckedText {
    std::wstring text;
    std::wstring error;
};

CheckedText CheckText(const std::wstring& trimmed, const std::wstring& grammar) {
    CheckedText checked{trimmed, {}};
    try {
        KTE_Compile parser;
        KTE_Parse(Statement(grammar, trimmed), parser, kGrammarTable);
        checked.text = parser.Beautify();
    } catch (const KTE_Exception& e) {
        checked.error = ErrorText(e);
    }
    return checked;
}

// New decisions and loops start with the condition 0 or 1: checked once.
const CheckedText* KnownConstant(const std::wstring& trimmed, const std::wstring& grammar) {
    if (grammar != L"@exp" || trimmed.size() != 1 || (trimmed[0] != L'0' && trimmed[0] != L'1')) return nullptr;
    static const CheckedText zero = CheckText(L"0", L"@exp");
    static const CheckedText one = CheckText(L"1", L"@exp");
    return trimmed[0] == L'0' ? &zero : &one;
}

}  // namespace

int Calculation::SetText(const std::wstring& text, const std::wstring& grammar) {
    m_error.clear();
    std::wstring t = TrimExpressionText(text, true);
    if (!grammar.empty() && !t.empty()) {
        m_compiled = false;
        ClearProgram();
        const CheckedText* known = KnownConstant(t, grammar);
        const CheckedText checked = known ? CheckedText{} : CheckText(t, grammar);
        const CheckedText& result = known ? *known : checked;
        t = result.text;
        m_error = result.error;
    } else {
        t = plat::Trim(text);
    }
    if (t != m_text) {
        m_compiled = false;
        ClearProgram();
    }
    m_text = t;
    SetGrammar(grammar);
    Touched();
    return 0;
}

int Calculation::Parse(const std::wstring& text, const std::wstring& grammar, BVFlowline* macro, bool force,
                       BVProject* document) {
    m_error.clear();
    std::wstring t = TrimExpressionText(text, true);
    if (grammar.empty() || t.empty()) {
        ClearProgram();
        m_result.reset();
        m_compiled = true;
        m_text = plat::Trim(text);
        m_grammar.clear();
        return 0;
    }
    if (m_compiled && !force && text == m_text) {
        m_text = t;
        SetGrammar(grammar);
        Touched();
        return 0;
    }
    std::wstring normalised;
    if (const int code = CompileStatement(Statement(grammar, t), macro, document, &normalised); code != 0) return code;
    m_text = normalised;
    SetGrammar(grammar);
    Touched();
    return 0;
}

int Calculation::ParseForCommand(const std::wstring& text, const std::wstring& grammar, BVCommand* command,
                                 bool force) {
    return Parse(text, grammar, MacroOf(command), force);
}

int Calculation::Compile(BVFlowline* macro, BVProject* document) {
    const ParseScope& scope = Scope();
    if (m_compiled && scope.count > 0 && !scope.buffer && m_declarations == scope.declarations &&
        m_compiledIn == macro) {
        m_error.clear();
        return 0;
    }
    m_error.clear();
    const std::wstring t = TrimExpressionText(m_text, true);
    if (t.empty()) {
        ClearProgram();
        m_result.reset();
        m_compiled = true;
        return 0;
    }
    const int code = CompileStatement(Statement(m_grammar, t), macro, document, nullptr);
    if (code == 0 && scope.count > 0 && !scope.buffer) {
        m_declarations = scope.declarations;
        m_compiledIn = macro;
    }
    return code;
}

int Calculation::CompileStatement(const std::wstring& statement, BVFlowline* macro, BVProject* document,
                                  std::wstring* normalised) {
    m_compiled = false;
    ClearProgram();
    ParseScope& scope = Scope();
    if (scope.count > 0 && scope.buffer && !normalised) {
        // A generation's check: the C text comes from the same walk. An error falls back to
        // the plain compile, so that the check reports just what it always did.
        StatementKey key{macro, statement};
        if (const auto it = scope.compiled.find(key); it != scope.compiled.end()) {
            m_program = it->second.program;
            Result() = it->second.result;
            m_compiled = true;
            return 0;
        }
        try {
            CompileAndTranslate compiler;
            std::wstring ctext = compiler.Run(m_program, statement, macro, scope.core);
            compiler.GetResult(Result());
            m_compiled = true;
            // A form whose copy would lose instructions is made again each time.
            KTE_Code copy(m_program);
            if (copy.GetSize() == m_program.GetSize())
                scope.compiled.emplace(std::move(key), CompiledStatement{std::move(copy), *m_result, std::move(ctext)});
            return 0;
        } catch (const KTE_Exception&) {
            ClearProgram();
        }
    }
    try {
        KTE_Compile compiler;
        if (Scope().count > 0)
            compiler.CompileWithCore(m_program, statement, kGrammarTable, macro, &Scope().core);
        else
            compiler.Compile(m_program, statement, kGrammarTable, macro, ProjectOf(macro, document));
        compiler.GetResult(Result());
        if (normalised) *normalised = compiler.Beautify();
    } catch (const KTE_Exception& e) {
        ClearProgram();
        SetEngineError(e);
        return ErrorCodeOf(e.GetCategory());
    }
    m_compiled = true;
    return 0;
}

int Calculation::CompileForCommand(BVCommand* command) {
    return Compile(MacroOf(command));
}

KTE_Code* Calculation::GetProgram(BVCommand* command) {
    if (!m_compiled && CompileForCommand(command) != 0) return nullptr;
    return &m_program;
}

// --- Translation to C ------------------------------------------------------------------------

void Calculation::TranslateToC(std::wstring& out, BVFlowline* macro, BVProject* document) const {
    out.clear();
    const std::wstring t = TrimExpressionText(m_text, true);
    if (t.empty()) return;
    if (Scope().count > 0) {
        const auto& kept = Scope().compiled;
        if (const auto it = kept.find(StatementKey{macro, Statement(m_grammar, t)}); it != kept.end()) {
            out = it->second.ctext;
            return;
        }
    }
    try {
        KTE_Compile compiler;
        if (Scope().count > 0)
            out = compiler.TranslateWithCore(Statement(m_grammar, t), kGrammarTable, macro, &Scope().core);
        else
            out = compiler.Translate(Statement(m_grammar, t), kGrammarTable, macro, ProjectOf(macro, document));
    } catch (const KTE_Exception& e) {
        const std::wstring text = ErrorText(e);
        if (Scope().count > 0 && Scope().buffer)
            Scope().buffer->AddError(e.GetCategory(), KTE_LoadText(static_cast<std::uint32_t>(e.GetTextNumber())),
                                     e.GetText());
        out = L"/* Error: " + CommentLineText(text) + L" */";
    }
}

void Calculation::GetCCode(std::wstring& out, BVCommand* command) const {
    TranslateToC(out, MacroOf(command));
}

std::wstring Calculation::GetCCode(BVFlowline* macro) const {
    std::wstring out;
    TranslateToC(out, macro);
    return out;
}

// --- One-off evaluation ------------------------------------------------------------------------

namespace {

// Compiles a statement against core (after declaring the document's names in it, when one
// is given) and runs it once; with a macro a call of it is pushed first, so that its
// parameters and locals exist.
int RunOnce(KTE_Core& core, BVProject* document, const std::wstring& statement, BVFlowline* macro, KTE_Var& result,
            std::wstring& error) {
    try {
        DeclareDocument(core, document);
        KTE_Code code;
        KTE_Compile compiler;
        compiler.CompileWithCore(code, statement, kGrammarTable, macro, &core);
        if (macro) core.PushCall(macro, nullptr, 0, 0);
        if (core.Evaluate(code, result) == KTE_STATE_FINISHED) return 0;
        error = KTE_LoadText(kTextRunUnfinished);
        return 3;
    } catch (const KTE_Exception& e) {
        error = ErrorText(e);
        return Calculation::ErrorCodeOf(e.GetCategory());
    }
}

}  // namespace

int EvaluateConstExpression(const std::wstring& text, const std::wstring& grammar, KTE_Core& core, KTE_Var& result,
                            std::wstring& error) {
    result = KTE_Var();
    error.clear();
    const std::wstring t = TrimExpressionText(text, true);
    if (grammar.empty() || t.empty()) return 0;
    return RunOnce(core, nullptr, Statement(grammar, t), nullptr, result, error);
}

int Calculation::Execute(const std::wstring& text, const std::wstring& grammar, BVFlowline* macro, KTE_Var& result,
                         std::wstring& error, BVProject* document) {
    result = KTE_Var();
    error.clear();
    const std::wstring t = TrimExpressionText(text, true);
    if (grammar.empty() || t.empty()) return 0;
    ExeCore core;
    return RunOnce(core, ProjectOf(macro, document), Statement(grammar, t), macro, result, error);
}

// --- Parse scope -------------------------------------------------------------------------------

void BeginCodeScope(BVProject* document, CodeBuffer* buffer) {
    ParseScope& scope = Scope();
    if (scope.count == 0) {
        static std::uint64_t opened = 0;
        scope.number = ++opened;
        scope.compiled.clear();
        scope.core.Reset();
        DeclareDocument(scope.core, document);
        scope.buffer = buffer;
        static std::uint64_t numbers = 0;
        std::vector<std::uint8_t> declared;
        DeclarationBytes(declared).Core(scope.core, document);
        if (scope.declarations == 0 || declared != scope.declared) {
            scope.declarations = ++numbers;
            scope.declared = std::move(declared);
        }
    }
    ++scope.count;
}

void BeginParseScope(BVProject* document) {
    BeginCodeScope(document, nullptr);
}

std::uint64_t OpenParseScopeNumber() {
    const ParseScope& scope = Scope();
    return scope.count > 0 && !scope.buffer ? scope.number : 0;
}

void EndParseScope() {
    ParseScope& scope = Scope();
    if (scope.count == 0) return;
    if (--scope.count == 0) {
        scope.buffer = nullptr;
        scope.compiled.clear();
    }
}

// --- Persistence ---------------------------------------------------------------------------------

void Calculation::SetGrammar(const std::wstring& grammar) {
    static const std::wstring kinds[] = {L"@set", L"@exp", L"@lval", L"@call"};
    for (const std::wstring& kind : kinds) {
        if (grammar == kind) {
            m_grammar.Share(kind);
            return;
        }
    }
    m_grammar = grammar;
}

void Calculation::Serialize(plat::Archive& ar) {
    // Between the text and the grammar lies an old target operand's record (its text and
    // flag, as BVOperand writes them): an empty text and a set flag now.
    if (ar.IsStoring()) {
        ar << m_text;
        ar << std::wstring_view() << static_cast<DWORD>(1);
        ar << m_grammar;
        return;
    }
    ar >> m_text;
    std::wstring target;
    DWORD flag = 0;
    ar >> target >> flag;
    if (target.empty()) {
        SetGrammar(ar.ReadString());
    } else if (target == L"0") {
        // An old line without a target kept only its comments.
        m_text = plat::TrimLeft(m_text);
        if (m_text.compare(0, 2, L"//") != 0) m_text.clear();
        m_grammar.clear();
    } else {
        m_text = target + L" = " + m_text;
        SetGrammar(L"@set");
    }
    m_compiled = false;
    ClearProgram();
    Touched();
}
