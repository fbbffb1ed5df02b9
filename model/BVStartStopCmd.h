#pragma once
// The start and end icons of a macro, and the hidden start and end icons of a branch.
#include "model/BVCommand.h"

class BVStartStopCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVStartStopCmd)
public:
    BVStartStopCmd() = default;

    bool IsStart() const { return m_isStart; }
    void SetStart(bool on) { m_isStart = on; }
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool on) { m_hidden = on; }
    bool HasAlternateEndText() const { return m_alternateEndText; }

    void Serialize(plat::Archive& ar) override;
    void SetSkinTexts(BVSkinTexts& texts, int part) override;
    bool GetFlag(int number, int part) const override;
    void SetFlag(int number, bool value, int part) override;
    bool IsSelectable() const override { return false; }
    bool IsFocusable() const override { return m_isStart; }
    bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) override;
    bool IsActive(int part) const override { return !m_hidden && !BVCommand::GetFlag(kFlagDisabled, 0); }
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    int CountIcons() const override { return 0; }
    std::wstring GetTypeName() const override;

private:
    bool m_isStart = false;
    bool m_alternateEndText = false;
    bool m_hidden = false;
};
