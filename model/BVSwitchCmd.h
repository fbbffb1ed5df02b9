#pragma once
// The switch: an integer expression chooses one of up to ten case branches, or the
// default branch (index 0) when no case value matches.
#include <array>

#include "engine/KTE_Code.h"
#include "model/BVCommand.h"
#include "model/Calculation.h"

class BVSwitchCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVSwitchCmd)
public:
    static constexpr int kMaxCases = 10;

    // For reading: empty branches, no macro name.
    BVSwitchCmd();
    // A new icon: one case ("1"), every branch with its hidden start and end icons.
    explicit BVSwitchCmd(const std::wstring& macroName);
    ~BVSwitchCmd() override;

    Calculation& GetExpression() { return m_expression; }
    Calculation& GetCaseValue(int i) { return m_values[static_cast<size_t>(i - 1)]; }
    int GetCaseCount() const { return m_caseCount; }
    // Sets the cases in use from rows 1 to 10: a used row keeps its branch (moved up
    // behind the rows kept before it) and takes its value; an unused row's branch goes.
    void SetCases(const std::array<bool, kMaxCases>& used, const std::array<std::wstring, kMaxCases>& values);

    void Serialize(plat::Archive& ar) override;
    void SetSkinTexts(BVSkinTexts& texts, int part) override;
    std::wstring GetIconText() const override;
    void ListBranches(std::vector<BVCommand*>* list, std::wstring* text, int indent, int part) override;
    bool ContainsCommand(const BVCommand* icon) const override;
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    bool GetSearchTexts(ValidatorList& list) override;
    bool SetSearchTexts(ValidatorList& list) override;
    bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) override;
    bool Compile(BVExecContext& context, BVPICDevice* chip, BVProject* document, std::wstring& error) override;
    void ClearBreakpoints() override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    int FindExpressionError(BVCommand*& icon, std::wstring& text) override;
    void RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) override;
    void CollectVarUsage(VarUsageSet& set) override;
    int GetBranchCount() const override { return m_caseCount + 1; }
    BVFlowline* GetBranch(int index) const override;
    void SetMacroName(const std::wstring& name) override;
    std::wstring GetTypeName() const override { return L"BVSwitchCmd"; }
    int GetKind() const override { return kKindSwitch; }

    std::wstring GetHeadText(int indent) const;

private:
    BVSwitchCmd(const std::wstring& macroName, bool withHiddenIcons);
    void AttachBranches();

    std::wstring m_macroName;
    std::array<BVFlowline*, kMaxCases + 1> m_branches{};  // attached ones owned through the tree link
    std::array<Calculation, kMaxCases> m_values;
    Calculation m_expression;
    std::int32_t m_caseCount = 1;
    KTE_Code m_program;
};
