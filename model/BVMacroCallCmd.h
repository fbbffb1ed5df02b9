#pragma once
// The call of a macro: one of the program's own (kind 9) or one offered by a placed
// component (kind 10), with argument expressions and an optional return target, turned
// into one call expression that simulation compiles and code generation translates.
#include <memory>
#include <vector>

#include "engine/KTE_ComponentMacros.h"
#include "model/BVCommand.h"
#include "model/BVOperand.h"
#include "model/Calculation.h"

// The text without "(" and ")" (LCD(0) becomes LCD0).
std::wstring StripParentheses(const std::wstring& text);
// The characters before the first "(" or ")".
std::wstring TextBeforeParenthesis(const std::wstring& text);

class BVMacroCallCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVMacroCallCmd)
public:
    BVMacroCallCmd();
    explicit BVMacroCallCmd(bool isComponentCall);
    ~BVMacroCallCmd() override;

    bool IsComponentCall() const { return m_isComponentCall; }
    const std::wstring& GetMacroName() const { return m_macroName; }
    // Calls macro with the argument texts, its result into target ("" for none).
    void SetCall(const std::wstring& macro, const std::vector<std::wstring>& arguments, const std::wstring& target);
    void SetComponentName(const std::wstring& name) { m_componentName = name; }
    const std::wstring& GetComponentName() const { return m_componentName; }
    const std::wstring& GetDisplayName() const { return m_displayName; }
    void SetDisplayName(const std::wstring& name) { m_displayName = name; }
    // What the component dialog found for the chosen macro.
    void SetComponentCallTypes(const std::vector<BYTE>& parameterTypes, std::int32_t returnType) {
        m_parameterTypes = parameterTypes;
        m_returnType = returnType;
    }
    std::vector<std::wstring> GetArgumentTexts() const;
    const std::wstring& GetReturnTarget() const { return m_returnTarget.GetText(); }
    const Calculation& GetCall() const { return m_call; }

    std::wstring BuildCallText(bool withComponent, bool useDisplayName) const;
    void UpdateCall();
    std::wstring GetSummaryText() const override { return BuildCallText(false, true); }

    void Serialize(plat::Archive& ar) override;
    void FixupAfterLoad() override;
    std::wstring GetIconText() const override;
    bool HasSummaryText() const override { return true; }
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    bool GetSearchTexts(ValidatorList& list) override;
    bool SetSearchTexts(ValidatorList& list) override;
    bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) override;
    bool Compile(BVExecContext& context, BVPICDevice* chip, BVProject* document, std::wstring& error) override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    int FindExpressionError(BVCommand*& icon, std::wstring& text) override;
    void RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) override;
    std::wstring GetTypeName() const override { return m_isComponentCall ? L"BVComponentCmd" : L"BVMacroCmd"; }
    int GetKind() const override { return m_isComponentCall ? kKindComponentMacroCall : kKindMacroCall; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;

    // --- The component side of the call (model/BVMacroCallComponent.cpp)
    // Row row of the table of old macro names: true when name is that row's old name (the
    // last row takes any name as it is).
    static bool MapLegacyMacroName(int row, const std::wstring& name, std::wstring& newName);
    static constexpr int kLegacyMacroRows = 30;
    // The named component's control for one use; null when the document has no component of
    // that "%s(%d)" name.
    std::unique_ptr<KTE_ComponentMacros> FindComponent() const;
    // The display name of the component's macro of that name or display name; "?????" when
    // the control lists no macros, empty when there is no such component or macro.
    std::wstring GetComponentMacroDisplayName(const std::wstring& name) const;
    void ResolveComponentMacro(bool renaming, bool wantReturnType);
    // Brings a component call read from an older file up to date (names, PWM channel).
    void ConvertComponentCall();
    // Calls the generator no longer supports (the ADC's SampleADC, the thermometer).
    bool IsUnsupportedComponentCall() const;
    std::int32_t GetReturnType() const { return m_returnType; }
    // The component and its macro, or the macro called, then the names of the return target
    // and of the arguments.
    void CollectVarUsage(VarUsageSet& set) override;

private:
    bool HasReturnTarget() const;

    bool m_isComponentCall = false;
    std::wstring m_componentName;
    std::vector<std::unique_ptr<BVOperand>> m_arguments;
    BVOperand m_returnTarget;
    std::vector<BYTE> m_parameterTypes;
    std::int32_t m_returnType = -1;
    Calculation m_call;
    std::wstring m_displayName;
    std::wstring m_macroName;
};
