#pragma once
// The C side of an engine statement for the avr harness: the project's global declarations,
// and a row that evaluates the statement into the harness's out variable.
#include <string>

#include "cgen/AvrRun.h"
#include "engine/CompileFixture.h"
#include "model/CNames.h"

namespace cgentest {

inline std::string Declarations(const VarManager& globals) {
    std::wstring text;
    for (size_t i = 0; i < globals.GetCount(); ++i)
        text += globals.GetAt(i)->GetSizeDefine() + globals.GetAt(i)->GetCDeclaration();
    return compiletest::Narrow(text);
}

// An assignment prints its target; a value lands in a variable of its own type first.
inline std::string Row(KTE_Compile& compiler, KTE_Core& core, const std::wstring& text, const KTE_Var& result,
                       avrrun::Kind kind) {
    using compiletest::Narrow;
    const std::wstring ctext = compiler.TranslateWithCore(text, 0, nullptr, &core);
    if (text.rfind(L"@set", 0) == 0) {
        const std::wstring target = plat::Trim(text.substr(5, text.find(L'=') - 5));
        const std::wstring read = compiler.TranslateWithCore(L"@exp " + target, 0, nullptr, &core);
        const std::string cast = kind == avrrun::Kind::Text ? "(const KT_CHAR*)" : "";
        return "{ " + Narrow(ctext) + "; out = " + cast + Narrow(read) + "; }";
    }
    const std::wstring type = GetCTypeNameFromCode(result.GetType(), 0, false);
    return "{ " + Narrow(type) + " v = " + Narrow(ctext) + "; out = v; }";
}

}  // namespace cgentest
