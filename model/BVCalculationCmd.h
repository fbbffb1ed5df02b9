#pragma once
// The calculation icon: an ordered list of expressions ("@set"), run as one block of
// stack-machine code in simulation and written as one C statement each.
#include <vector>

#include "engine/KTE_Code.h"
#include "model/BVCommand.h"

class Calculation;

// The C line of one expression's translation: ";" after its code and before a trailing
// comment; a comment-only translation as it is; nothing for an empty one.
std::wstring CalculationStatementLine(const std::wstring& translation);

class BVCalculationCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVCalculationCmd)
public:
    BVCalculationCmd();
    ~BVCalculationCmd() override;

    std::vector<Calculation*>& GetCalculations() { return m_calculations; }
    // Appends an expression (text stored through Calculation::SetText with "@set").
    Calculation& AddCalculation(const std::wstring& text);
    void ClearCalculations();
    const KTE_Code& GetProgram() const { return m_program; }

    void Serialize(plat::Archive& ar) override;
    std::wstring GetIconText() const override;
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    void OnChanged(BVProject* document) override {}
    bool GetSearchTexts(ValidatorList& list) override;
    bool SetSearchTexts(ValidatorList& list) override;
    bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) override;
    bool Compile(BVExecContext& context, BVPICDevice* chip, BVProject* document, std::wstring& error) override;
    void ResetSimulation(BVExecContext& context, BVPICDevice* chip, BVProject* document) override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    int FindExpressionError(BVCommand*& icon, std::wstring& text) override;
    void RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) override;
    void CollectVarUsage(VarUsageSet& set) override;
    std::wstring GetTypeName() const override { return L"BVCalculationCmd"; }
    int GetKind() const override { return kKindCalculation; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;

protected:
    void SerializeCalculations(plat::Archive& ar);

private:
    std::vector<Calculation*> m_calculations;
    KTE_Code m_program;
    // The calculations and the versions of their programs that m_program was joined from: an
    // icon compiled again with nothing changed keeps its program.
    std::vector<std::pair<const Calculation*, std::uint64_t>> m_joined;
    // The parse scope in which the expression check compiled and joined the program: the
    // start's compile in that scope has nothing left to do.
    std::uint64_t m_joinedIn = 0;
    bool Join();
};

// The string calculation of files before version 36: read into an ordinary calculation.
class BVStringCalcCmd : public BVCalculationCmd {
    QV_DECLARE_SERIAL(BVStringCalcCmd)
public:
    void Serialize(plat::Archive& ar) override;
};
