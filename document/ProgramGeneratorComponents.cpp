// The placed components' share of the C program: their defines and macro prototypes (the
// defines pass) and their macro functions (the functions pass). A component gets code when
// its macros are called somewhere in the program, or when it is a module of an industrial
// controller target.
#include <memory>
#include <vector>

#include "components/host/BVComponent.h"
#include "components/host/BVDeviceMacro.h"
#include "components/host/DornModuleTable.h"
#include "document/DocumentTexts.h"
#include "document/ProgramGenerator.h"
#include "model/BVCommand.h"
#include "model/CodeBuffer.h"
#include "platform/com/ComError.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"

namespace {

constexpr UINT kTextPrototypes = 151;
constexpr UINT kTextFunctions = 152;
constexpr UINT kTextParameterFailure = 615;

// Holds what one component contributes to either pass. For an industrial controller module that no
// icon calls, called stays false and the macro list stays empty, so the record carries its defines
// alone.
struct ComponentRecord {
    BVExtDevCode code;
    bool called = false;
};

// The record of one component: defines and, when it is called, its macros.
std::unique_ptr<ComponentRecord> CollectComponent(BVComponent& component, bool called, bool dornModule) {
    auto record = std::make_unique<ComponentRecord>();
    BVExtDevCode& code = record->code;
    record->called = called;
    code.instanceName = component.FormatName(0);
    code.displayName = component.FormatName(1);

    std::wstring defines = component.DefinesCode();
    // The two defines are in force only around this module's own text: the closing #undef lines
    // let the next module define the same names with its own values. Instance number 3, for
    // example, gives "#define KT_DORN_MODULE_ID   3". The line break ahead of the first #undef
    // keeps it off the last line of the component's text, which need not end in one.
    if (dornModule) {
        defines = plat::Format(L"#define KT_DORN_MODULE_ID   %d\n", static_cast<int>(component.GetInstanceNumber())) +
                  L"#define KT_DORN_MODULE_NAME " + code.instanceName + L"\n" + defines +
                  L"\n#undef KT_DORN_MODULE_ID\n#undef KT_DORN_MODULE_NAME\n";
    }
    code.defines = component.QualifyMacroNames(defines);
    // An uncalled module stops here, before its control is asked for any macros.
    if (!called) return record;

    IQuorvaneComponentV5Ptr control = component.GetInterface();
    CCustomCode& custom = component.GetCustomCode();
    bool parameterFailure = false;
    const std::vector<std::wstring> names = control.MacroNames();
    // The position in MacroNames is also the index by which the control is asked for the flags,
    // the code and the parameters, so the list must not be sorted or filtered before this loop.
    for (size_t i = 0; i < names.size(); ++i) {
        const LONG index = static_cast<LONG>(i);
        auto macro = std::make_unique<BVDeviceMacro>();
        macro->returnsValue = control.MacroIsFunction(index);
        macro->isPrivate = control.MacroIsPrivate(index);
        macro->ParseSignature(names[i]);
        // The override is looked up by the name that ParseSignature has just set, so the signature
        // must be parsed first. The control's own code is the fallback.
        const std::wstring body =
            custom.IsOverridden(macro->name) ? custom.GetCodeByName(macro->name) : control.MacroCode(index);
        macro->code = component.MacroCodeOverride(body);
        try {
            for (const std::wstring& p : control.MacroParameters(index)) macro->AddParameter(p);
        } catch (const plat::ComError&) {
            // A COM error does not end the generation: the macro still joins the list, and one
            // message after both loops reports the failure, however many macros had it.
            parameterFailure = true;
        }
        code.macros.push_back(std::move(macro));
    }
    // The user's added functions join the same list behind the control's macros, so both passes
    // treat the two kinds alike and write them in this order.
    std::vector<Function> functions;
    component.GetCustomFunctions(functions);
    for (const Function& f : functions) {
        auto macro = std::make_unique<BVDeviceMacro>();
        macro->returnsValue = f.HasReturnValue();
        macro->isPrivate = f.IsPrivate();
        macro->displayName = macro->name = f.GetName();
        macro->returnType = f.GetReturnType();
        macro->code = component.MacroCodeOverride(f.GetCode());
        for (int k = 0; k < f.GetParameterCount(); ++k) {
            const std::wstring n = f.GetParameterName(k);
            // AddParameter takes one string with fields parted by bars. These functions have a
            // single name, so it fills the first two fields: count of type T becomes
            // "count|count|T".
            macro->AddParameter(n + L"|" + n + L"|" + f.GetParameterType(k));
        }
        code.macros.push_back(std::move(macro));
    }
    if (parameterFailure)
        ShowMessageBox(DocText(kTextParameterFailure, {code.displayName}), MB_OK | MB_ICONEXCLAMATION);
    return record;
}

}  // namespace

void ProgramGenerator::WriteComponentCode(const Sources& sources, Host& host, CodeBuffer& out, bool definesPass) {
    const bool dornTarget = sources.chip && sources.chip->IsIndustrialController();
    std::vector<std::unique_ptr<ComponentRecord>> records;
    for (BVComponent* c : sources.components) {
        // Nothing is kept between the two passes: each call asks the host and the controls again,
        // so both must give the same answers for prototypes and functions to match.
        const bool called = host.IsComponentCalled(*c);
        // An index of 0 or below does not make a module; such a component gets code only when it
        // is called.
        const bool dornModule = dornTarget && FindDornComponentIndex(c->GetClassId()) > 0;
        if (!called && !dornModule) continue;
        records.push_back(CollectComponent(*c, called, dornModule));
    }

    if (definesPass) {
        for (const auto& r : records) {
            const BVExtDevCode& code = r->code;
            out.Append(L"\n\n//" + CommentLineText(code.displayName) + L": //Defines:\n" + code.defines + L"\n");
            // A module recorded without macros ends with its defines and gets no prototypes
            // heading.
            if (code.macros.empty()) continue;
            out.Append(L"\n\n//" + CommentLineText(code.displayName) + L": " + DocText(kTextPrototypes) + L"\n");
            // The same BuildPrototype call heads the function in the other pass, which keeps
            // declaration and definition alike.
            for (const auto& m : code.macros) out.Append(m->BuildPrototype(code.instanceName) + L";\n");
        }
        out.Append(L"\n");
        return;
    }
    for (const auto& r : records) {
        BVExtDevCode& code = r->code;
        out.Append(L"\n\n//" + CommentLineText(code.displayName) + L": " + DocText(kTextFunctions) + L"\n");
        for (const auto& m : code.macros) {
            std::wstring body = m->QualifyMacroCalls(code);
            IndentCodeLines(body, 1);
            // The closing brace is joined straight to the body, so it stands on a line of its own
            // only when the body ends in a line break.
            out.Append(m->BuildPrototype(code.instanceName) + L"\n{\n" + body + L"}\n\n");
        }
    }
    // This include closes the functions pass even when no component was recorded.
    out.Append(L"#include \"" + plat::ProgramPath(L"CAL/includes.c") + L"\"\n\n");
}
