#pragma once
// A small project for compiler tests: globals, macros with parameters and locals, a chip
// with a running port state, and one component control, declared into a real core.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "controls/framework/IQuorvaneComponentV5.h"
#include "engine/KTE_CodeRules.h"
#include "engine/KTE_Compile.h"
#include "engine/KTE_Exception.h"
#include "model/BVExecContext.h"
#include "model/DocFixture.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"

namespace compiletest {

// A control offering the macros it is given ("display|name|return" and parameter texts).
class TestComponent : public BVComponent, public KTE_ComponentMacros {
public:
    TestComponent(std::wstring plain, std::wstring bracketed,
                  std::wstring classId = L"{00000000-0000-0000-0000-000000000001}")
        : plain(std::move(plain)), bracketed(std::move(bracketed)), classId(std::move(classId)) {}

    void AddMacro(const std::wstring& signature, std::vector<std::wstring> params, bool isPrivate = false) {
        macros.push_back(signature);
        parameters.push_back(std::move(params));
        privates.push_back(isPrivate);
    }

    std::wstring FormatName(int style) const override { return style == 0 ? plain : bracketed; }
    std::unique_ptr<KTE_ComponentMacros> QueryComponentInterface() override {
        return offersInterface ? std::make_unique<View>(*this) : nullptr;
    }
    int GetCustomFunctions(std::vector<Function>& list) override {
        list.insert(list.end(), functions.begin(), functions.end());
        return static_cast<int>(functions.size());
    }
    std::vector<std::wstring> MacroNames() override { return macros; }
    std::vector<std::wstring> MacroParameters(int m) override {
        return m >= 0 && static_cast<size_t>(m) < parameters.size() ? parameters[m] : std::vector<std::wstring>();
    }
    bool MacroIsPrivate(int m) override { return m >= 0 && static_cast<size_t>(m) < privates.size() && privates[m]; }
    std::wstring GetClassId() override { return classId; }

    // One use of the interface: forwards to the component's tables.
    class View : public KTE_ComponentMacros {
    public:
        explicit View(TestComponent& c) : c(c) {}
        std::vector<std::wstring> MacroNames() override { return c.MacroNames(); }
        std::vector<std::wstring> MacroParameters(int m) override { return c.MacroParameters(m); }
        bool MacroIsPrivate(int m) override { return c.MacroIsPrivate(m); }
        std::wstring GetClassId() override { return c.GetClassId(); }

    private:
        TestComponent& c;
    };

    std::wstring plain, bracketed, classId;
    std::vector<std::wstring> macros;
    std::vector<std::vector<std::wstring>> parameters;
    std::vector<bool> privates;
    std::vector<Function> functions;
    bool offersInterface = true;
};

// The real run context, made without compiling anything (as for the in-circuit debugger),
// for tests that need only its port image; the document's chip gives the ports.
class TestExecContext : public BVExecContext {
public:
    explicit TestExecContext(CBrevantoDoc* document) : BVExecContext(document, true), state(*GetPortState()) {}
    PortState& state;
};

// A chip "TEST" with ports A and B, loaded from a definition file in a temporary folder.
inline int LoadTestChip(BVPICDevice& chip, const qvtest::TempDir& dir, const std::string& deviceLines = "") {
    const std::string text =
        "[Device]\r\n" + deviceLines +
        "ChipName=TEST\r\nPins=4\r\nPorts=2\r\nConfigCount=2\r\nConfigAddress=0x2007\r\n"
        "MaxClock=20000000\r\nClockDivider=4\r\n"
        "[Pins]\r\nPin1=RA0\r\nPin2=RA1\r\nPin3=VDD\r\nPin4=RB0\r\n"
        "[Ports]\r\nPortPin1=0000\r\nPortPin2=0001\r\nPortPin3=FFFF\r\nPortPin4=0100\r\n"
        "[PortMasks]\r\nPortMask0=FF\r\nPortMask1=FF\r\n"
        "[Code]\r\nDirectives=d\r\nMainStart=m\r\nMainEnd=m\r\nIntStart=i\r\nIntEnd=i\r\nInitialise=i\r\n"
        "IntInit=i\r\nIntHandler=h\r\nInputCmdFull=in\r\nInputCmdOneBit=in\r\nInputCmdMask=in\r\n"
        "OutputCmdFull=out\r\nOutputCmdOneBit=out\r\nOutputCmdMask=out\r\nDelayCmdS=d\r\nDelayCmdMs=d\r\n"
        "DelayCmdUs=d\r\nWdtDelayCmdS=d\r\nWdtDelayCmdMs=d\r\nInitialPortLetter=A\r\nConfigData=c\r\n"
        "[Interrupts]\r\nGeneralInit=g\r\nCount=0\r\n";
    qvtest::WriteAll(dir / "TEST.qvd", text);
    return chip.LoadFromFolder(dir.path().wstring(), L"TEST");
}

// The project: globals a, b, c (bytes 3, 4, 5), i (signed 16, -7), l (signed 32), u
// (unsigned 32, all ones), w (unsigned 16), f (float 2.5), s, t (strings "ab", "cd"),
// arr[4] (bytes), K (constant 5), $PORTA and $PORTB; macros Main, Foo (byte parameter p,
// byte local x, returns a byte), Twice (byte and signed 16 parameters, returns signed 16),
// Void (no return), Text (string parameter, returns a string); component LCD1 with
// Print(char), Show(string), Clear(), a private Hidden() and GetValue(byte) -> byte.
class CompileEnv {
public:
    CompileEnv() {
        AddGlobal(L"a", VAR_BYTE, 3);
        AddGlobal(L"b", VAR_BYTE, 4);
        AddGlobal(L"c", VAR_BYTE, 5);
        AddGlobal(L"i", VAR_INT, -7);
        AddGlobal(L"l", VAR_LONG, 100000);
        AddGlobal(L"u", VAR_UINT32, -1);
        AddGlobal(L"w", VAR_UINT16, 1000);
        Variable* f = doc.globals.AddVariable(L"f", VAR_FLOAT, L"");
        VarValue fv;
        fv.real = 2.5;
        f->SetInitialValue(fv, L"2.5");
        AddText(L"s", L"ab");
        AddText(L"t", L"cd");
        Variable* arr = doc.globals.AddVariable(L"arr[4]", VAR_BYTE, L"");
        (void)arr;
        Variable* k = doc.globals.AddVariable(L"K", VAR_BYTE, L"");
        VarValue kv;
        kv.integer = 5;
        k->SetConstantValue(kv, L"5");
        doc.globals.AddVariable(L"$PORTA", VAR_BYTE, L"");
        doc.globals.AddVariable(L"$PORTB", VAR_BYTE, L"");

        foo.AddParam(L"p", VAR_BYTE);
        foo.AddLocal(L"x", VAR_BYTE);
        foo.SetReturnType(VAR_BYTE);
        twice.AddParam(L"first", VAR_BYTE);
        twice.AddParam(L"second", VAR_INT);
        twice.SetReturnType(VAR_INT);
        text.AddParam(L"msg", VAR_STRING);
        text.SetReturnType(VAR_STRING);
        doc.macros = {&mainMacro, &foo, &twice, &noReturn, &text};

        lcd.AddMacro(L"PrintChar|Print|void", {L"Character|c|char"});
        lcd.AddMacro(L"Show text|Show|void", {L"Text|txt|string"});
        lcd.AddMacro(L"Clear|Clear|void", {});
        lcd.AddMacro(L"Hidden|Hidden|void", {}, true);
        lcd.AddMacro(L"Get|GetValue|byte", {L"Index|n|byte"});
        doc.components = {&lcd};
        for (BVFlowline* m : doc.macros) m->SetDocument(&doc);
        Declare();
    }
    CompileEnv(const CompileEnv&) = delete;
    CompileEnv& operator=(const CompileEnv&) = delete;

    void Declare() {
        core.Reset();
        doc.DeclareProject(core);
    }

    // Compiles in instruction mode against the core into code; the compiled result variable.
    KTE_Var CompileInto(KTE_Code& code, const std::wstring& text, BVFlowline* macro = nullptr) {
        KTE_Compile compiler;
        compiler.CompileWithCore(code, text, 0, macro, &core);
        KTE_Var result;
        compiler.GetResult(result);
        return result;
    }

    // Compiles in instruction mode against the core and runs the code.
    KTE_Var Run(const std::wstring& text, BVFlowline* macro = nullptr) {
        KTE_Code code;
        CompileInto(code, text, macro);
        KTE_Var out;
        EXPECT_EQ(core.Evaluate(code, out), KTE_STATE_FINISHED) << std::string(text.begin(), text.end());
        return out;
    }

    qvfix::TestDoc doc;
    qvfix::TestMacro mainMacro{L"Main"}, foo{L"Foo"}, twice{L"Twice"}, noReturn{L"Void"}, text{L"Text"};
    TestComponent lcd{L"LCD1", L"LCD(1)"};
    KTE_Core core;

private:
    void AddGlobal(const std::wstring& name, int type, std::int32_t value) {
        Variable* v = doc.globals.AddVariable(name, type, L"");
        VarValue vv;
        vv.integer = value;
        v->SetInitialValue(vv, std::to_wstring(value));
    }
    void AddText(const std::wstring& name, const std::wstring& value) {
        Variable* v = doc.globals.AddVariable(name, VAR_STRING, L"");
        VarValue vv;
        vv.text = value;
        v->SetInitialValue(vv, value);
    }
};

// The built-in rule set, read afresh from an empty rule folder.
class BuiltinRules {
public:
    BuiltinRules() {
        KTE_CodeRules::FreeTable();
        KTE_CodeRules::SetRuleFolder(dir.path().wstring());
        KTE_CodeRules::SetRuleFileName(std::wstring());
    }
    ~BuiltinRules() {
        KTE_CodeRules::FreeTable();
        KTE_CodeRules::SetRuleFolder(L"");
        KTE_CodeRules::SetRuleFileName(std::nullopt);
    }
    qvtest::TempDir dir;
};

inline std::string Narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

}  // namespace compiletest
