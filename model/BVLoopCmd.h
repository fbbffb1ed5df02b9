#pragma once
// The loop: a while, until or count loop around one body branch, with the condition
// tested at the head (start part) or at the foot (end part). Both parts run, break and
// carry markers of their own.
#include "engine/KTE_Code.h"
#include "model/BVCommand.h"
#include "model/Calculation.h"

class BVLoopCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVLoopCmd)
public:
    enum Kind { kWhile = 0, kUntil = 1, kCount = 2 };

    BVLoopCmd();
    // A new icon: the body gets its hidden start and end icons, named after the macro.
    explicit BVLoopCmd(const std::wstring& macroName);

    BVFlowline* GetBody() const { return m_body; }
    Calculation& GetCondition() { return m_condition; }
    bool IsTestAtStart() const { return m_testAtStart; }
    void SetTestAtStart(bool on) { m_testAtStart = on; }
    int GetLoopKind() const { return m_loopKind; }
    void SetLoopKind(int kind) { m_loopKind = kind; }
    int GetCount() const { return m_count; }
    void SetCount(int count) { m_count = count; }
    int GetCounterNumber() const { return m_counterNumber; }
    // The C type of the count loop's counter: the narrowest that holds the count.
    std::wstring GetCounterType() const;

    void Serialize(plat::Archive& ar) override;
    std::wstring GetIconText() const override;
    bool HasSummaryText() const override { return true; }
    bool GetFlag(int number, int part) const override;
    void SetFlag(int number, bool value, int part) override;
    void ListBranches(std::vector<BVCommand*>* list, std::wstring* text, int indent, int part) override;
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    bool GetSearchTexts(ValidatorList& list) override;
    bool SetSearchTexts(ValidatorList& list) override;
    void SetHighlighted(bool value, int part) override;
    bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) override;
    // The code a run of the part performs; null for a count loop, which keeps its count itself.
    const KTE_Code* GetSimulationCode(int part) const;
    bool Compile(BVExecContext& context, BVPICDevice* chip, BVProject* document, std::wstring& error) override;
    bool IsActive(int part) const override { return (part == 0 || part == 1) && !GetFlag(kFlagDisabled, 0); }
    bool HasBreakpoint(int part, const BVHitInfo* hit) const override;
    void SetBreakpoint(bool value, int part) override;
    void ClearBreakpoints() override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    void NumberLoopCounters(int& next) override;
    void DeclareLoopCounters(std::wstring& text) override;
    int FindExpressionError(BVCommand*& icon, std::wstring& text) override;
    void RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) override;
    void CollectVarUsage(VarUsageSet& set) override;
    int GetBranchCount() const override { return 1; }
    BVFlowline* GetBranch(int index) const override { return index == 0 ? m_body : nullptr; }
    int GetMarker(int part) const override { return part != 0 ? m_startMarker : m_endMarker; }
    void SetMarker(int number) override;
    void CollectBreakpoints(std::vector<int>& markers) override;
    BVCommand* FindByMarker(int number) override;
    std::wstring GetTypeName() const override { return L"BVLoopCmd"; }
    int GetKind() const override { return kKindLoop; }
    std::wstring GetSummaryText() const override;

    std::wstring GetOpeningCode(int indent) const;
    std::wstring GetClosingCode(int indent) const;
    std::wstring GetBreakTest(int indent) const;

private:
    BVLoopCmd(const std::wstring& macroName, bool withHiddenIcons);
    std::wstring ConditionC() const;
    bool InCircuitDebugging() const;

    BVFlowline* m_body;  // owned through the tree link
    Calculation m_condition;
    bool m_testAtStart = true;
    std::int32_t m_loopKind = kWhile;
    bool m_currentPartIsStart = true;
    std::int32_t m_count = 1;
    KTE_Code m_startCode;
    KTE_Code m_endCode;
    std::int32_t m_counterNumber = -1;
    std::int32_t m_remaining = 2;
    // Set when the end part hands back to the start part: a start part reached any other
    // way enters the loop afresh and restarts its count.
    bool m_fromEnd = false;
    std::int32_t m_endMarker = -1;
    std::int32_t m_startMarker = -1;
    bool m_startBreakpoint = false;
    bool m_endBreakpoint = false;
    bool m_endBookmark = false;
};
