#pragma once
// The two-way branch: a condition chooses the if-side or the else-side branch (the swap
// flag exchanges which side runs when the condition is true).
#include "engine/KTE_Code.h"
#include "model/BVCommand.h"
#include "model/Calculation.h"

class BVDecisionCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVDecisionCmd)
public:
    // For reading: both branches empty.
    BVDecisionCmd();
    // A new icon: each branch gets its hidden start and end icons, named after the macro.
    explicit BVDecisionCmd(const std::wstring& macroName);

    Calculation& GetCondition() { return m_condition; }
    bool IsSwapped() const { return m_swapped; }
    void SetSwapped(bool on) { m_swapped = on; }
    BVFlowline* GetIfBranch() const { return m_ifBranch; }
    BVFlowline* GetElseBranch() const { return m_elseBranch; }
    BVFlowline* GetTrueBranch() const { return m_swapped ? m_elseBranch : m_ifBranch; }
    BVFlowline* GetFalseBranch() const { return m_swapped ? m_ifBranch : m_elseBranch; }

    void Serialize(plat::Archive& ar) override;
    void SetSkinTexts(BVSkinTexts& texts, int part) override;
    std::wstring GetIconText() const override;
    void ListBranches(std::vector<BVCommand*>* list, std::wstring* text, int indent, int part) override;
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    bool GetSearchTexts(ValidatorList& list) override;
    bool SetSearchTexts(ValidatorList& list) override;
    bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) override;
    // The code a run of the icon performs.
    const KTE_Code& GetProgram() const { return m_program; }
    bool Compile(BVExecContext& context, BVPICDevice* chip, BVProject* document, std::wstring& error) override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    int FindExpressionError(BVCommand*& icon, std::wstring& text) override;
    void RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) override;
    void CollectVarUsage(VarUsageSet& set) override;
    int GetBranchCount() const override { return 2; }
    BVFlowline* GetBranch(int index) const override;
    std::wstring GetTypeName() const override { return L"BVDecisionCmd"; }
    int GetKind() const override { return kKindDecision; }

    // 0 not a constant, 1 a named constant, 2 a computed constant (with its value).
    int GetConstancy(std::uint32_t& value) const;
    // The "if" head (or custom code) at the indent.
    std::wstring GetHeaderText(int indent, int constancy, std::uint32_t value) const;

private:
    BVDecisionCmd(const std::wstring& macroName, bool withHiddenIcons);

    BVFlowline* m_ifBranch;    // branch index 1; owned through the tree link
    BVFlowline* m_elseBranch;  // branch index 0
    Calculation m_condition;
    bool m_swapped = false;
    KTE_Code m_program;
};
