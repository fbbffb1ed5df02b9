#pragma once
// The delay: waits for a length in microseconds, milliseconds or seconds. In simulation
// the wait is a suspended frame tested again at each step (never a blocking sleep); a
// paused run counts the delay's instruction steps instead of waiting.
#include <cstdint>
#include <memory>

#include "engine/KTE_Code.h"
#include "model/BVCommand.h"
#include "model/Calculation.h"

class BVDelayWindow;

struct DelayState {
    std::int32_t state = 0;  // 0 idle, 1 waiting, 2 cancelled
    std::uint32_t startTick = 0;
    std::int32_t msPerUnit = 1;
    std::uint32_t duration = 0;
    std::uint32_t clockHz = 0;  // the target's clock, for the steps of a paused delay
};

// The system tick count in milliseconds (32 bits, so it wraps); tests install their own.
std::uint32_t DelayTickCount();
void SetDelayTickSource(std::uint32_t (*source)());

class KTE_Instr_Delay_Start final : public KTE_Instr {
public:
    KTE_Instr_Delay_Start(DelayState* state, BVDelayWindow* window) : m_state(state), m_window(window) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;

private:
    DelayState* m_state;
    BVDelayWindow* m_window;
};

class KTE_Instr_Delay_End final : public KTE_Instr {
public:
    // Frame state of a wait still running: the run stops without finishing the frame.
    static constexpr std::int32_t kWaiting = 4;
    KTE_Instr_Delay_End(DelayState* state, BVDelayWindow* window) : m_state(state), m_window(window) {}
    std::int32_t Execute(std::uint32_t index, KTE_Core& core) override;
    std::unique_ptr<KTE_Instr> Clone() const override;

private:
    DelayState* m_state;
    BVDelayWindow* m_window;
    std::uint32_t m_lastElapsed = 0;
};

class BVDelayCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVDelayCmd)
public:
    enum Unit { kMicroseconds = 0, kMilliseconds = 1, kSeconds = 2 };

    BVDelayCmd();
    ~BVDelayCmd() override;

    Calculation& GetLength() { return m_length; }
    int GetUnit() const { return m_unit; }
    void SetUnit(int unit) { m_unit = unit; }
    const DelayState& GetState() const { return m_waitState; }
    std::wstring GetUnitName() const;

    void Serialize(plat::Archive& ar) override;
    std::wstring GetIconText() const override;
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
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
    std::wstring GetTypeName() const override { return L"BVDelayCmd"; }
    int GetKind() const override { return kKindDelay; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;

private:
    std::int32_t m_unit = kMilliseconds;
    Calculation m_length;
    DelayState m_waitState;
    std::unique_ptr<BVDelayWindow> m_window;
    KTE_Code m_program;
};
