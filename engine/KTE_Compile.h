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
class CBrevantoDoc;

class KTE_Compile : public GS_ParseTree /* , its node handlers */ {
public:
    KTE_Compile();
    ~KTE_Compile() override;

    // Appends the text's instructions to code; declarations from the document, or from
    // the open project when document is null.
    void Compile(KTE_Code& code, const std::wstring& text, std::int32_t grammar, BVFlowline* macro,
                 CBrevantoDoc* document);
    // Empties code, then compiles into it resolving names with core.
    void CompileWithCore(KTE_Code& code, const std::wstring& text, std::int32_t grammar, BVFlowline* macro,
                         KTE_Core* core);
    // The C text of the statement by the code-generator rules.
    std::wstring Translate(const std::wstring& text, std::int32_t grammar, BVFlowline* macro,
                           CBrevantoDoc* document);
    std::wstring TranslateWithCore(const std::wstring& text, std::int32_t grammar, BVFlowline* macro,
                                   KTE_Core* core);
    // A copy of the compiled statement's result variable (type and shape of its value).
    void GetResult(KTE_Var& out) const;
    // The parsed line re-printed from its tree, with its comment.
    std::wstring Beautify() const;
};
