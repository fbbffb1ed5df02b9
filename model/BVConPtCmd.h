#pragma once
// The connection point: a label (kind 6) marks a place, a goto (kind 7) continues at the
// label of the same letter in the same macro.
#include "model/BVCommand.h"

class BVConPtCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVConPtCmd)
public:
    // A goto to label 0, as read from a file.
    BVConPtCmd();
    // A new icon of the form and number chosen for it in the macro.
    BVConPtCmd(bool isLabel, int number, BVFlowline* macro);

    bool IsLabel() const { return m_isLabel; }
    int GetNumber() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    const std::wstring& GetLabelText() const { return m_labelText; }
    void SetLabelText(const std::wstring& text) { m_labelText = text; }
    std::wstring GetLetter() const;
    std::wstring GetLabelName() const;

    void Serialize(plat::Archive& ar) override;
    std::wstring GetIconText() const override;
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) override;
    bool Compile(BVExecContext& context, BVPICDevice* chip, BVProject* document, std::wstring& error) override;
    BVCommand* FindLabel(int number) override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    void CountLabels(int (&counts)[26]) override;
    bool HasGotoTo(const std::wstring& label) override;
    std::wstring GetTypeName() const override { return m_isLabel ? L"BVLabelCmd" : L"BVGotoCmd"; }
    int GetKind() const override { return m_isLabel ? kKindLabel : kKindGoto; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;

private:
    // The enabled label this goto jumps to, or null.
    BVCommand* FindTarget() const;

    std::int32_t m_number = 0;
    bool m_isLabel = false;
    std::wstring m_labelText;
};

int GetMaxConnectionPoints();
// The text of the label of that number in the macro that holds icon; empty when none.
std::wstring GetConnectionPointName(int number, const BVCommand* icon);
