#pragma once
// What a board transport reads of the programming engine that owns it: the chip family, the
// Vdd switching order, manual Vdd, read-back and cancelling, and its delays. The engine is
// attached after it is built (it owns the transports); without one the engine's defaults hold.
class KtQLPComms;

class KtEngineLink {
public:
    virtual ~KtEngineLink() = default;
    void SetEngine(KtQLPComms* engine) { m_engine = engine; }
    KtQLPComms* Engine() const { return m_engine; }

protected:
    bool EngineIs18F() const;
    int EngineVddSwitching() const;
    bool EngineManualVdd() const;
    bool EngineCanReadBack() const;
    bool EngineCancelRequested() const;
    void EngineDelayMs(int milliseconds) const;

private:
    KtQLPComms* m_engine = nullptr;
};
