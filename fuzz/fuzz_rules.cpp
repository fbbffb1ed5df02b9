// Loads arbitrary bytes as a chip's code-generator rule file and, when its rules load,
// translates expressions of every kind to C text with them: each rule's formats are
// expanded against real operands, codes, delayed codes and re-expansions included.
#include <cstdint>
#include <string>

#include "FuzzBound.h"
#include "FuzzCore.h"
#include "FuzzFiles.h"
#include "engine/KTE_CodeRules.h"
#include "engine/KTE_Exception.h"

namespace {

const wchar_t* const kTexts[] = {
    L"@set a = a + 1",
    L"@set s = s + \"x\" + s",
    L"@set i = i * 3 - l / 2 % u",
    L"@set f = f / 2.5 + fsin(f)",
    L"@set arr[i] = m[1][2] << 3",
    L"@exp a > 3 && i <= 2 || !(f == 1.5)",
    L"@set s = Left$(s, 2)",
    L"@call Foo(a, \"text\")",
    L"@call LCD1.Print(\"ab\")",
    L"@set $PORTB = ~a ^ 0x0F",
    L"@set a = Foo(i, s)",
    L"@set s = LCD1.Show(s, f)",
    L"@set i = -i >> 1",
    L"@int D + 2",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    fuzzfiles::Put("FUZZ.xml", data, size);
    KTE_CodeRules::FreeTable();
    KTE_CodeRules::SetRuleFolder(fuzzfiles::Folder().wstring());
    KTE_CodeRules::SetRuleFileName(std::wstring(L"FUZZ.xml"));
    KTE_CodeRules rules;
    if (!rules.LoadReformerRules() || KTE_CodeRules::LoadedSource() == L"builtin") return 0;
    fuzzcore::FuzzCore& core = fuzzcore::Core();
    static fuzzcore::FuzzMacro macro;
    for (const wchar_t* text : kTexts) {
        KTE_Compile compiler;
        try {
            compiler.TranslateWithCore(text, 0, &macro, &core);
        } catch (const KTE_Exception&) {
        }
    }
    return 0;
}
