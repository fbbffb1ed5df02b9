#pragma once
// The programming engine: the options of a programming run, the choice of the transport that
// talks to the board, and the chip operations the forms ask for (send a HEX image, erase,
// read back, identify, keep the calibration words, write configuration words alone). The
// chip-specific steps come from the chip definition and its scripts; every word goes through
// the transport's SendCommand and comes back through ReadCommand and its block variants.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "programmer/transports/KtPipeTransport.h"
#include "programmer/transports/TKtQLPCommsBase.h"

class QLPState;
class KtHexFile;
class KtPicChip;
class SelectPicPresenter;

// Time, the message pump and the process priority as the engine sees them. The defaults
// sleep, read the steady clock, pump nothing and raise the priority where the system allows.
class KtEngineRuntime {
public:
    virtual ~KtEngineRuntime() = default;
    virtual void DelayMs(int milliseconds);
    virtual std::int64_t TickMs();
    virtual void ProcessMessages() {}
    // Best effort: without the right to raise it the priority stays as it is.
    virtual void SetHighPriority(bool on);

private:
    bool m_raised = false;
    int m_oldNice = 0;
};

// The three transports the engine owns: newer USB (pipe), older USB (HID), parallel port.
struct KtTransportSet {
    std::unique_ptr<KtPipeTransport> usb2;
    std::unique_ptr<TKtQLPCommsBase> usb;
    std::unique_ptr<TKtQLPCommsBase> lpt;
};

class KtQLPComms {
public:
    // runtime: not owned; nullptr uses the engine's own default runtime.
    KtQLPComms(QLPState& state, KtTransportSet transports, KtEngineRuntime* runtime = nullptr);
    ~KtQLPComms();
    KtQLPComms(const KtQLPComms&) = delete;
    KtQLPComms& operator=(const KtQLPComms&) = delete;

    // --- Members, as the options store and the forms see them ---
    TKtQLPCommsBase* Transport = nullptr;
    KtHexFile* HexImage = nullptr;
    KtPicChip* Chip = nullptr;
    bool CancelRequested = false;
    bool Failed = false;
    bool UseUSBProgrammer = true;
    int BoardType = 3;
    bool UseIncXCmd = true;
    bool UseRead48Cmds = true;
    bool VddOverride = false;
    int nVddSwitching = 2;
    bool Verify = true;
    bool FullVerify = true;
    bool IgnoreHexFuse = false;
    bool ErasePicFirst = true;
    bool CheckErase = true;
    bool CheckCable = true;
    bool RetainOscCal = true;
    bool RetainBandGap = true;
    bool bCanReadBack = true;
    bool RetainEEPROM = true;
    int RetryCount = 5;
    bool Is18F = false;
    int FirmwareVersion = -1;
    bool ManualVdd = false;
    bool VddOrderFound = false;

    // --- Operations of the forms ---
    void SendToPIC();
    bool ErasePIC();
    bool ErasePICWithVdd();
    void ConfigurePIC();
    bool ReadHexFileFromPic(KtHexFile& image, KtPicChip& chip, int lastEEPROMIndex, int lastProgramWord);
    // askOnBoardFailure: a board that fails its check asks whether to go on (false: the
    // caller has asked already).
    bool AutodetectPIC(std::string& message, int& deviceId, bool askOnBoardFailure = true);
    int GetPicID();
    bool SetBoardVersion(int version, bool ask);
    void SelectTransport(bool useUsb);
    bool CheckBoardWithRedetect(std::string& reason);
    TKtQLPCommsBase* GetTransport() const { return Transport; }
    void LeaveProgramMode();
    void ShowV1Message(int v1MsgType, const std::string& prefix);
    void ShowAssumedChipMessage(const std::string& chipName);
    bool AskContinue(const std::string& text);
    static int ParseLeadingInt(const std::string& text);
    void DelayMs(int milliseconds);

    // --- Command primitives ---
    void SetTablePointer(int address);
    void ReadTableRange(int start, int end, int* values);
    bool ProgramPIC(int word, bool useConfigScript, int unusedBits);
    bool ProgramData(int value);
    void RunProgScript(int word, int delay);
    void RunConfigScript(int word, int delay);
    void RunDataScript(int word, int delay);
    void BulkErase();
    void SetHighPriority(bool on);
    bool HighPriority() const { return m_highPriority; }

    // --- Script interpreter ---
    void InterpretScript(const std::vector<std::string>& script, int word, KtHexFile* image, int* dataCount,
                         int* progCount, int delay);

    // --- Steps shared by the operations ---
    bool IsPicErased();
    int SaveOscCal();
    bool RestoreOscCal(int word);
    int SaveBandGap();
    int ReadDeviceIdWord();
    int ReadDeviceId18F();
    void ReadProgMemFromPic(KtHexFile& image, KtPicChip& chip, int lastProgramWord);
    void ReadIdAndConfigMemFromPic(KtHexFile& image, KtPicChip& chip);
    void ReadDataMemFromPic(KtHexFile& image, KtPicChip& chip, int lastEEPROMIndex);
    bool WriteConfigWords16F(int savedBandGap, std::string& failure, int word1, int word0);
    bool WriteConfigBytes18F(std::string& failure, const std::array<int, 18>& values);
    bool WriteIdWords16F(std::string& failure, const std::array<int, 4>& ids);
    bool WriteIdBytes18F(std::string& failure, const std::array<int, 8>& ids);
    bool CheckMclrConfig(const std::string& chipName, int& word0);

    // The transports of the engine (the forms reach them directly).
    KtPipeTransport* PipeTransport() const { return m_transports.usb2.get(); }
    TKtQLPCommsBase* HidTransport() const { return m_transports.usb.get(); }
    TKtQLPCommsBase* LptTransport() const { return m_transports.lpt.get(); }

    // The chip-choice dialog (none: the dialog counts as cancelled).
    void SetSelectPicPresenter(SelectPicPresenter* presenter) { m_selectPic = presenter; }
    KtEngineRuntime& Runtime() { return *m_runtime; }
    QLPState& State() { return m_state; }

private:
    struct OperationChip;
    bool BoardCheckOfOperation(bool sendToPic);
    void ChooseChipOfOperation(OperationChip& op, bool goOn, bool sendToPic);
    void ChooseChipOfErase(OperationChip& op, bool goOn);
    bool EraseRetries(bool& goOn);
    KtPicChip& ConfiguredChip();
    void StepToLastProgramAddress();
    void PumpMessages();
    bool OnParallelPort() const { return Transport == m_transports.lpt.get(); }
    bool OnPipe() const { return Transport != nullptr && Transport == m_transports.usb2.get(); }
    void SendToPICSteps(OperationChip& op);
    void ConfigurePICSteps(OperationChip& op);

    QLPState& m_state;
    KtTransportSet m_transports;
    std::unique_ptr<KtEngineRuntime> m_ownRuntime;
    KtEngineRuntime* m_runtime;
    SelectPicPresenter* m_selectPic = nullptr;
    bool m_highPriority = false;
};
