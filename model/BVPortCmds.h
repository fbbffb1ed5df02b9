#pragma once
// The port icons: the input icon reads a port, a pin or masked pins into a variable; the
// output icon writes a value to them.
#include "model/BVCommand.h"
#include "model/BVPortSelection.h"
#include "model/Calculation.h"

class BVInputCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVInputCmd)
public:
    BVInputCmd();

    BVPortSelection& GetSelection() { return m_selection; }
    Calculation& GetVariable() { return m_variable; }
    const Calculation& GetAssignment() const { return m_assignment; }
    std::wstring GetSummaryText(bool multiline) const;
    std::wstring GetSummaryText() const override { return GetSummaryText(false); }

    void Serialize(plat::Archive& ar) override;
    std::wstring GetIconText() const override { return GetSummaryText(true); }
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
    void CollectVarUsage(VarUsageSet& set) override;
    bool CheckTarget(BVPICDevice* chip, BVCommand*& icon) override;
    std::wstring GetTypeName() const override { return L"BVInputCmd"; }
    int GetKind() const override { return kKindInput; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;

private:
    BVPortSelection m_selection;
    Calculation m_variable;
    Calculation m_assignment;
};

class BVOutputCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVOutputCmd)
public:
    BVOutputCmd();

    BVPortSelection& GetSelection() { return m_selection; }
    Calculation& GetValue() { return m_value; }
    const Calculation& GetAssignment() const { return m_assignment; }
    std::wstring GetSummaryText(bool multiline) const;
    std::wstring GetSummaryText() const override { return GetSummaryText(false); }

    void Serialize(plat::Archive& ar) override;
    std::wstring GetIconText() const override { return GetSummaryText(true); }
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
    void CollectVarUsage(VarUsageSet& set) override;
    bool CheckTarget(BVPICDevice* chip, BVCommand*& icon) override;
    std::wstring GetTypeName() const override { return L"BVOutputCmd"; }
    int GetKind() const override { return kKindOutput; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;

private:
    BVPortSelection m_selection;
    Calculation m_value;
    Calculation m_assignment;
};
