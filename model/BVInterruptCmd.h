#pragma once
// The interrupt icon: enables or disables one interrupt source of the chip (or a custom
// interrupt the user writes), names the macro that handles it, and contributes the
// handler's C text to the program's interrupt routine.
#include "model/BVCommand.h"
#include "targets/InterruptDef.h"

class BVInterruptCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVInterruptCmd)
public:
    BVInterruptCmd();

    bool IsEnabling() const { return m_enable; }
    void SetEnabling(bool on) { m_enable = on; }
    InterruptSettings& GetSettings() { return m_settings; }
    std::wstring GetSummaryText() const override;

    void Serialize(plat::Archive& ar) override;
    std::wstring GetIconText() const override;
    bool HasSummaryText() const override { return true; }
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    void WriteInterruptHandler(std::wstring& text) override;
    bool CheckTarget(BVPICDevice* chip, BVCommand*& icon) override;
    void AdaptToTarget(BVPICDevice* chip) override;
    void RenameReference(const std::wstring& oldName, const std::wstring& newName, int kinds) override;
    void CollectVarUsage(VarUsageSet& set) override;
    // The custom interrupt names of enabling icons (into names, once each), or the texts
    // of the custom interrupt called name (into settings).
    void ListCustomInterrupts(std::vector<std::wstring>* names, const std::wstring& name, InterruptSettings* settings);
    std::wstring GetTypeName() const override { return L"BVInterruptCmd"; }
    int GetKind() const override { return kKindInterrupt; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;

private:
    BVPICDevice* Chip() const;
    const std::wstring& SourceText() const;

    bool m_enable = true;
    InterruptSettings m_settings;
};
