// Compiles arbitrary bytes, read as UTF-8, behind every statement tag, to instructions and
// to C text, against a core holding globals, a macro with locals and component macros. Only
// engine errors may leave the compiler; the instructions of a successful compile must run
// to an end or stop with an engine error.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/KTE_Compile.h"
#include "engine/KTE_Exception.h"
#include "model/BVFlowline.h"
#include "model/PortVariable.h"
#include "model/Variable.h"
#include "platform/text/Text.h"

namespace {

// A tolerant core: every run-time fault lets the run go on.
class FuzzCore : public KTE_Core {
public:
    bool OnRuntimeError(std::int32_t, std::uint32_t, const KTE_VarRef&) override { return true; }
};

void AddGlobal(KTE_Core& core, const std::wstring& text, int type) {
    auto var = std::make_unique<KTE_Var>();
    MakeValueFromText(*var, KTE_TABLE_GLOBALS | core.GetGlobals().GetSize(), text, type, false);
    var->SetFlags(KTE_FLAG_HAS_VALUE);
    core.GetGlobals().Append(std::move(var));
}

void AddDefinition(KTE_Core& core, const std::wstring& name, const std::wstring& text) {
    KTE_Var* d = core.GetGlobals().AddPortVariable(KTE_TABLE_GLOBALS, name, VAR_BYTE);
    d->InitString(d->GetId(), text);
    d->SetName(name);
    d->SetFlags(KTE_FLAG_DEFINITION);
}

KTE_MacroEntry Entry(const std::wstring& name, std::initializer_list<int> params, int result) {
    KTE_MacroEntry e;
    e.name = name;
    int n = 0;
    for (int type : params) e.parameters.AddPortVariable(KTE_TABLE_PARAMS, L"p" + std::to_wstring(n++), type);
    e.locals.AddPortVariable(KTE_TABLE_LOCALS, L"x", VAR_INT);
    if (result != VAR_NONE) e.locals.AddPortVariable(KTE_TABLE_LOCALS, L"Return", result);
    return e;
}

FuzzCore& Core() {
    static FuzzCore core;
    static bool ready = false;
    if (!ready) {
        ready = true;
        AddGlobal(core, L"a", VAR_BYTE);
        AddGlobal(core, L"i", VAR_INT);
        AddGlobal(core, L"l", VAR_LONG);
        AddGlobal(core, L"u", VAR_UINT32);
        AddGlobal(core, L"f", VAR_FLOAT);
        AddGlobal(core, L"s", VAR_STRING);
        AddGlobal(core, L"arr[4]", VAR_BYTE);
        AddGlobal(core, L"m[3][4]", VAR_INT);
        AddGlobal(core, L"$PORTB", VAR_BYTE);
        AddDefinition(core, L"D", L"@exp a * 2");
        AddDefinition(core, L"LOOP", L"@exp LOOP + 1");
        core.GetMacros().Append(Entry(L"Main", {}, VAR_NONE));
        core.GetMacros().Append(Entry(L"Foo", {VAR_BYTE, VAR_STRING}, VAR_BYTE));
        core.GetComponents().Append(Entry(L"LCD1.Print", {VAR_BYTE}, VAR_NONE));
        core.GetComponents().Append(Entry(L"LCD1.Show", {VAR_STRING, VAR_FLOAT}, VAR_STRING));
    }
    return core;
}

// The macro Foo as the compiler sees it: a real flowline with no parameters or locals.
class FuzzMacro : public BVFlowline {
public:
    FuzzMacro() { SetMacroName(L"Foo"); }
};

const wchar_t* const kTags[] = {L"@exp ", L"@set ", L"@lval ", L"@call ", L"@int ", L"@imm ", L"@vdef "};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::wstring body = plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzCore& core = Core();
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
