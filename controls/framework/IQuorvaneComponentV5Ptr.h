#pragma once
// The host's side of the component interface: one reference of a control's
// IQuorvaneComponentV5 with one thin operation per interface operation, converting the
// platform's values to ours (BSTR to std::wstring, arrays to vectors, Long flags to bool)
// and raising the COM error (plat::ComError with the interface's identifier) when a call
// fails. The host makes one for a use and lets it go: the pointer is never kept.
#include <string>
#include <vector>

#include "controls/framework/FrameworkApi.h"
#include "controls/framework/IQuorvaneComponentV5.h"
#include "platform/com/ComHolders.h"

class QV_FRAMEWORK_API IQuorvaneComponentV5Ptr {
public:
    IQuorvaneComponentV5Ptr() = default;
    // Asks the object for the interface: E_NOINTERFACE leaves the pointer null, any other
    // failure raises the COM error.
    explicit IQuorvaneComponentV5Ptr(IUnknown* object);

    explicit operator bool() const { return static_cast<bool>(m_p); }
    IQuorvaneComponentV5* Get() const { return m_p.Get(); }

    // The results of a macro call: pRetVal, pvAffected and pCycles as the control left them.
    struct MacroCallResult {
        LONG result = 0;
        plat::ComVariant value;  // SimMacroCall2's result
        plat::ComVariant affected;
        LONG cycles = 0;
        // The pins listed in affected when it holds an array of Long (empty otherwise).
        std::vector<LONG> AffectedPins() const;
    };

    bool MultipleAllowed();
    // One signature per macro; a String "" (no macros) and Empty give none.
    std::vector<std::wstring> MacroNames();
    bool MacroIsFunction(LONG macro);
    std::vector<std::wstring> MacroParameters(LONG macro);
    std::wstring MacroCode(LONG macro);
    bool IsSimulating();
    LONG PinCount();
    bool HasInitialisation();
    bool HasInterrupts();
    bool HasExclusiveInts();
    std::wstring InitialisationCode();
    std::wstring InterruptCode();
    std::vector<LONG> ExclusiveInterrupts();
    std::wstring PinName(LONG pin);
    LONG DesiredPort(LONG pin);
    LONG Direction(LONG pin);
    bool PortMandatory(LONG pin);
    LONG SamePortAsID(LONG pin);
    std::wstring Description();
    LONG DesiredBit(LONG pin);
    bool BitMandatory(LONG pin);
    LONG GetPort(LONG pin);
    void PutPort(LONG pin, LONG port);
    LONG GetBit(LONG pin);
    void PutBit(LONG pin, LONG bit);
    bool ConnectedOK();
    void StartSimulation();
    void StopSimulation();
    LONG SimIODirection(LONG pin);
    plat::ComVariant SimReadPins();
    void SimWritePins(const std::vector<bool>& pins);
    MacroCallResult SimMacroCall(LONG macro, const std::vector<BYTE>& arguments);
    MacroCallResult SimMacroCall2(LONG macro, const std::vector<BYTE>& arguments);
    void KeyDown(LONG element);
    void KeyUp(LONG element);
    LONG SupportsKeys();
    bool IsAnalogue();
    bool MacroIsPrivate(LONG macro);
    void PutClockSpeed(LONG speed);
    void PutPICAnalogueBits(LONG bits);
    void PutADCCaptureCode(const std::wstring& code);
    void PutADCReadHighCode(const std::wstring& code);
    void PutADCReadLowCode(const std::wstring& code);
    void PutTargetController(const std::wstring& chip);
    void PutADCReadIntCode(const std::wstring& code);
    void PutQuorVaneVersion(LONG version);
    LONG ComponentVersion();
    plat::ComVariant GeneralMethod(LONG id, const VARIANT& in);
    void GeneralPut(LONG id, VARIANT& value);
    plat::ComVariant GeneralGet(LONG id);
    void PutQvdFilename(const std::wstring& path);
    LONG VNodeCount();
    LONG VNodeProtocol(LONG node);
    std::wstring VNodeName(LONG node);
    // The message bytes; size gets the length the control reports.
    std::vector<BYTE> VNodeMsgRead(LONG node, LONG& size);
    void VNodeMsgWrite(LONG node, const std::vector<BYTE>& message);
    std::wstring MacroCodeOverride(const std::wstring& code);
    std::wstring CodeFilename();
    std::wstring DefinesCode();
    std::wstring ReadCustomImages(LONG index);
    void WriteCustomImages(LONG index, const std::wstring& entry);
    void Refresh();

private:
    IQuorvaneComponentV5* Call() const;
    plat::ComPtr<IQuorvaneComponentV5> m_p;
};

// The texts of a Variant that holds an array of String (or of Variant), a single String
// (one text, none when ""), or Empty (none); anything else is a type mismatch.
QV_FRAMEWORK_API std::vector<std::wstring> VariantToTexts(const VARIANT& value);
