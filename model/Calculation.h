#pragma once
// One expression of the flowchart: its text and grammar kind, the last error, and what the
// engine derives from it (the compiled program, the type and shape of its value).
#include <memory>
#include <string>

#include "engine/KTE_Code.h"
#include "engine/KTE_Var.h"
#include "model/CompactText.h"
#include "platform/archive/Object.h"

class BVCommand;
class BVFlowline;
class BVProject;
class CodeBuffer;
class KTE_Core;
class VarUsageSet;
struct UsageFilter;

class Calculation : public plat::Object {
    QV_DECLARE_SERIAL(Calculation)
public:
    Calculation();
    Calculation(const Calculation& other);
    Calculation& operator=(const Calculation& other);
    ~Calculation() override;
    void CopyFrom(const Calculation& other);

    void GetText(std::wstring& out) const { out = m_text; }
    const std::wstring& GetText() const { return m_text; }
    const std::wstring& GetGrammar() const { return m_grammar; }
    const std::wstring& GetErrorText() const { return m_error; }
    bool IsCompiled() const { return m_compiled; }

    // Stores a text after a parse check, without compiling; returns 0.
    int SetText(const std::wstring& text, const std::wstring& grammar);
    // Parses and compiles for simulation in the scope of macro; returns an error code. Names
    // are resolved in document, or in the macro's document when none is given.
    int Parse(const std::wstring& text, const std::wstring& grammar, BVFlowline* macro, bool force,
              BVProject* document = nullptr);
    int ParseForCommand(const std::wstring& text, const std::wstring& grammar, BVCommand* command, bool force);
    // Compiles the stored text under the stored grammar kind. Inside a parse scope, a program
    // compiled in the same macro under the same declarations is kept as it is (see
    // BeginParseScope).
    int Compile(BVFlowline* macro, BVProject* document = nullptr);
    int CompileForCommand(BVCommand* command);
    // The compiled program, compiling on demand; null when that fails.
    KTE_Code* GetProgram(BVCommand* command);
    // Changes with every change to the compiled program.
    std::uint64_t GetProgramVersion() const { return m_program.GetVersion(); }

    // The C text of the expression for a macro; an error becomes a C comment.
    void TranslateToC(std::wstring& out, BVFlowline* macro, BVProject* document = nullptr) const;
    void GetCCode(std::wstring& out, BVCommand* command) const;
    virtual std::wstring GetCCode(BVFlowline* macro) const;
    // The type and shape of the value; KTE_FLAG_CONSTANT in its flags for a constant.
    virtual KTE_Var GetResult() const { return m_result ? *m_result : KTE_Var(); }

    // Compiles and runs an expression once in a private core holding the whole program.
    static int Execute(const std::wstring& text, const std::wstring& grammar, BVFlowline* macro, KTE_Var& result,
                       std::wstring& error, BVProject* document = nullptr);

    void Serialize(plat::Archive& ar) override;

    // --- Names the expression uses (VarUsage.cpp)
    // Adds the usages to set; true only when the text does not parse.
    bool CollectUsage(BVFlowline* macro, BVCommand* command, bool assigned, VarUsageSet& set) const;
    bool CollectUsageForCommand(BVCommand* command, bool assigned, VarUsageSet& set) const;
    bool FindUsage(const std::wstring& name, BVCommand* command, bool assigned, const UsageFilter& filter) const;
    // Rewrites references (kinds: 1 global, 2 macro-qualified, 4 port, 8 macro; 16, 32 and
    // 64 whole call names); true when a token was replaced.
    bool ChangeVarNames(const std::wstring& oldName, const std::wstring& newName, int kinds);

    // Error code of an engine error category.
    static int ErrorCodeOf(std::int32_t category);

private:
    void SetEngineError(const class KTE_Exception& e);
    // Compiles a tagged statement into the program; the error code, 0 on success.
    int CompileStatement(const std::wstring& statement, BVFlowline* macro, BVProject* document,
                         std::wstring* normalised);
    void ClearProgram();

    // The text or grammar changed: no compiled program is kept for it.
    void Touched() { m_declarations = 0; }

    // The grammar kind (one of the few shared kinds, or a text of its own), the text, the
    // last error (most expressions have none).
    void SetGrammar(const std::wstring& grammar);
    CompactText m_grammar;
    std::wstring m_text;
    CompactText m_error;
    KTE_Code m_program;
    // The value's type and shape once compiled (null: the default value's).
    KTE_Var& Result() {
        if (!m_result) m_result = std::make_unique<KTE_Var>();
        return *m_result;
    }
    std::unique_ptr<KTE_Var> m_result;
    // What the program was compiled against in a parse scope: the scope's declarations (0:
    // none) and the macro.
    std::uint64_t m_declarations = 0;
    const BVFlowline* m_compiledIn = nullptr;
    bool m_compiled = false;
};

// The same as Calculation::Execute against a core the caller supplies, with no macro.
int EvaluateConstExpression(const std::wstring& text, const std::wstring& grammar, KTE_Core& core, KTE_Var& result,
                            std::wstring& error);
// The text trimmed at both ends; with dropComment a text starting with "//" becomes empty.
std::wstring TrimExpressionText(const std::wstring& text, bool dropComment);
// Whether TrimExpressionText(text, true) is empty, without making it.
bool IsEmptyExpressionText(const std::wstring& text);

// While a parse scope is open, expressions resolve names against one core loaded once
// with the document's variables, macros and components. Each scope's declarations get a
// number, the same as the last scope's when they are the same in every part, so that an
// expression compiled in an earlier scope is not compiled again.
void BeginParseScope(BVProject* document);
// The same; translation errors are also added to buffer.
void BeginCodeScope(BVProject* document, CodeBuffer* buffer);
void EndParseScope();
// A number of the open parse scope, never the same for two scopes, while it is not a code
// scope; 0 otherwise.
std::uint64_t OpenParseScopeNumber();
