// Compiles arbitrary bytes, read as UTF-8, behind every statement tag, to instructions and
// to C text, against a core holding globals, a macro with locals and component macros. Only
// engine errors may leave the compiler; the instructions of a successful compile must run
// to an end or stop with an engine error.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzBound.h"
#include "FuzzCore.h"
#include "engine/KTE_Exception.h"
#include "platform/text/Text.h"

namespace {

using fuzzcore::FuzzCore;
using fuzzcore::FuzzMacro;

const wchar_t* const kTags[] = {L"@exp ", L"@set ", L"@lval ", L"@call ", L"@int ", L"@imm ", L"@vdef "};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::wstring body = plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzBound bound;
    FuzzCore& core = fuzzcore::Core();
    static FuzzMacro macro;
    for (const wchar_t* tag : kTags) {
        const std::wstring text = tag + body;
        for (BVFlowline* m : {static_cast<BVFlowline*>(nullptr), static_cast<BVFlowline*>(&macro)}) {
            KTE_Compile compiler;
            KTE_Code code;
            bool compiled = false;
            try {
                compiler.CompileWithCore(code, text, 0, m, &core);
                compiled = true;
            } catch (const KTE_Exception&) {
            }
            if (compiled) {
                try {
                    core.PushCall(nullptr, nullptr, 0, 0);
                    KTE_Var out;
                    core.Evaluate(code, out);
                } catch (const KTE_Exception&) {
                }
                while (core.GetCallCount() > 0) core.PopCall();
            }
            try {
                compiler.TranslateWithCore(text, 0, m, &core);
            } catch (const KTE_Exception&) {
            }
        }
    }
    return 0;
}
