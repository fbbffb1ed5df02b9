#pragma once
// The component interface: the one contract between the host and every component control.
// A dual interface derived from IDispatch; its 62 operations follow the seven of IUnknown
// and IDispatch in this order (slots 7 to 68), and the host calls by slot. Every operation
// returns an HRESULT; results come through the last pointer argument. Flags are Long, -1
// true and 0 false; strings are BSTRs, arrays SAFEARRAYs inside VARIANTs. Out-values are
// allocated by the control and freed by the caller.
#include "platform/com/Com.h"

// {368309C5-C8AD-4919-8B63-3F14200350F3}, version 1.0: the type library QuorvaneCompV5Lib
// (QuorvaneV5.tlb) that declares the interface.
inline constexpr GUID LIBID_QuorvaneCompV5Lib{
    0x368309C5, 0xC8AD, 0x4919, {0x8B, 0x63, 0x3F, 0x14, 0x20, 0x03, 0x50, 0xF3}};

class IQuorvaneComponentV5 : public IDispatch {
public:
    // {EE2FF9B5-6794-45DA-9E9E-0304AFBC2B2C}
    static constexpr IID kIid{0xEE2FF9B5, 0x6794, 0x45DA, {0x9E, 0x9E, 0x03, 0x04, 0xAF, 0xBC, 0x2B, 0x2C}};

    virtual HRESULT get_MultipleAllowed(LONG* pVal) = 0;                    // 7
    virtual HRESULT get_MacroNames(VARIANT* pVal) = 0;                      // 8
    virtual HRESULT get_MacroIsFunction(LONG lMacroID, LONG* pVal) = 0;     // 9
    virtual HRESULT get_MacroParameters(LONG lMacroID, VARIANT* pVal) = 0;  // 10
    virtual HRESULT get_MacroCode(LONG lMacroID, BSTR* pVal) = 0;           // 11
    virtual HRESULT get_IsSimulating(LONG* pVal) = 0;                       // 12
    virtual HRESULT get_PinCount(LONG* pVal) = 0;                           // 13
    virtual HRESULT get_HasInitialisation(LONG* pVal) = 0;                  // 14
    virtual HRESULT get_HasInterrupts(LONG* pVal) = 0;                      // 15
    virtual HRESULT get_HasExclusiveInts(LONG* pVal) = 0;                   // 16
    virtual HRESULT get_InitialisationCode(BSTR* pVal) = 0;                 // 17
    virtual HRESULT get_InterruptCode(BSTR* pVal) = 0;                      // 18
    virtual HRESULT get_ExclusiveInterrupts(VARIANT* pVal) = 0;             // 19
    virtual HRESULT get_PinName(LONG PinID, BSTR* pVal) = 0;                // 20
    virtual HRESULT get_DesiredPort(LONG PinID, LONG* pVal) = 0;            // 21
    virtual HRESULT get_Direction(LONG PinID, LONG* pVal) = 0;              // 22
    virtual HRESULT get_PortMandatory(LONG PinID, LONG* pVal) = 0;          // 23
    virtual HRESULT get_SamePortAsID(LONG PinID, LONG* pVal) = 0;           // 24
    virtual HRESULT get_Description(BSTR* pVal) = 0;                        // 25
    virtual HRESULT get_DesiredBit(LONG PinID, LONG* pVal) = 0;             // 26
    virtual HRESULT get_BitMandatory(LONG PinID, LONG* pVal) = 0;           // 27
    virtual HRESULT get_Port(LONG PinID, LONG* pVal) = 0;                   // 28
    virtual HRESULT put_Port(LONG PinID, LONG newVal) = 0;                  // 29
    virtual HRESULT get_Bit(LONG PinID, LONG* pVal) = 0;                    // 30
    virtual HRESULT put_Bit(LONG PinID, LONG newVal) = 0;                   // 31
    virtual HRESULT get_ConnectedOK(LONG* pVal) = 0;                        // 32
    virtual HRESULT StartSimulation() = 0;                                  // 33
    virtual HRESULT StopSimulation() = 0;                                   // 34
    virtual HRESULT get_SimIODirection(LONG PinID, LONG* pVal) = 0;         // 35
    virtual HRESULT SimReadPins(VARIANT* pVal) = 0;                         // 36
    virtual HRESULT SimWritePins(VARIANT pVal) = 0;                         // 37
    virtual HRESULT SimMacroCall(LONG lMacroID, VARIANT vParams, LONG* pRetVal, VARIANT* pvAffected,
                                 LONG* pCycles) = 0;                              // 38
    virtual HRESULT KeyDown(LONG lElementID) = 0;                                 // 39
    virtual HRESULT KeyUp(LONG lElementID) = 0;                                   // 40
    virtual HRESULT get_SupportsKeys(LONG* pVal) = 0;                             // 41
    virtual HRESULT get_IsAnalogue(LONG* pVal) = 0;                               // 42
    virtual HRESULT get_MacroIsPrivate(LONG lMacroID, LONG* pVal) = 0;            // 43
    virtual HRESULT put_ClockSpeed(LONG newVal) = 0;                              // 44
    virtual HRESULT put_PICAnalogueBits(LONG newVal) = 0;                         // 45
    virtual HRESULT put_ADCCaptureCode(BSTR newVal) = 0;                          // 46
    virtual HRESULT put_ADCReadHighCode(BSTR newVal) = 0;                         // 47
    virtual HRESULT put_ADCReadLowCode(BSTR newVal) = 0;                          // 48
    virtual HRESULT put_TargetController(BSTR newVal) = 0;                        // 49
    virtual HRESULT put_ADCReadIntCode(BSTR newVal) = 0;                          // 50
    virtual HRESULT put_QuorVaneVersion(LONG newVal) = 0;                         // 51
    virtual HRESULT get_ComponentVersion(LONG* pVal) = 0;                         // 52
    virtual HRESULT GeneralMethod(LONG lID, VARIANT* pVal) = 0;                   // 53
    virtual HRESULT put_GeneralPut(LONG lID, VARIANT* newVal) = 0;                // 54
    virtual HRESULT get_GeneralGet(LONG lID, VARIANT* pVal) = 0;                  // 55
    virtual HRESULT put_QvdFilename(BSTR newVal) = 0;                             // 56
    virtual HRESULT get_VNodeCount(LONG* pVal) = 0;                               // 57
    virtual HRESULT get_VNodeProtocol(LONG lIdx, LONG* pVal) = 0;                 // 58
    virtual HRESULT get_VNodeName(LONG lIdx, BSTR* pVal) = 0;                     // 59
    virtual HRESULT get_VNodeMsgRead(LONG lIdx, LONG* lSize, VARIANT* pVal) = 0;  // 60
    virtual HRESULT put_VNodeMsgWrite(LONG lIdx, LONG lSize, VARIANT* Msg) = 0;   // 61
    virtual HRESULT MacroCodeOverride(BSTR* pVal) = 0;                            // 62
    virtual HRESULT get_CodeFilename(BSTR* pVal) = 0;                             // 63
    virtual HRESULT get_DefinesCode(BSTR* pVal) = 0;                              // 64
    virtual HRESULT get_ReadCustomImages(LONG lID, BSTR* pVal) = 0;               // 65
    virtual HRESULT put_WriteCustomImages(LONG lID, BSTR newVal) = 0;             // 66
    virtual HRESULT SimMacroCall2(LONG lMacroID, VARIANT vParams, VARIANT* pRetVal, VARIANT* pvAffected,
                                  LONG* pCycles) = 0;  // 67
    virtual HRESULT Refresh() = 0;                     // 68

protected:
    ~IQuorvaneComponentV5() = default;
};

inline constexpr IID IID_IQuorvaneComponentV5 = IQuorvaneComponentV5::kIid;

// GeneralMethod, GeneralPut and GeneralGet identifiers with a meaning.
inline constexpr LONG kGeneralMethodFetchVNodeMessage = 0;
inline constexpr LONG kGeneralGetRedrawWanted = 1;
inline constexpr LONG kGeneralPutInstanceNumber = 2;
inline constexpr LONG kGeneralGetCodeFilePath = 3;
