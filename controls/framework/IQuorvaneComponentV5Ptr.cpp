#include "controls/framework/IQuorvaneComponentV5Ptr.h"

#include "platform/com/ComError.h"

namespace {

void Check(HRESULT hr) {
    plat::ComCheck(hr, IID_IQuorvaneComponentV5);
}

bool Flag(LONG v) {
    return v != 0;
}

// The single value of a variant holding String "" reads as no texts.
std::vector<std::wstring> TextsOf(const plat::ComVariant& v) {
    return VariantToTexts(v);
}

}  // namespace

std::vector<std::wstring> VariantToTexts(const VARIANT& value) {
    std::vector<std::wstring> out;
    if (value.vt == VT_EMPTY) return out;
    if (value.vt == VT_BSTR) {
        if (SysStringLen(value.bstrVal) > 0) out.push_back(plat::FromBstr(value.bstrVal));
        return out;
    }
    if (value.vt == (VT_ARRAY | VT_BSTR)) {
        plat::ReadStringArray(value.parray, out);
        return out;
    }
    if (value.vt == (VT_ARRAY | VT_VARIANT) && value.parray) {
        const VARIANT* items = static_cast<const VARIANT*>(value.parray->pvData);
        for (ULONG i = 0; i < plat::SafeArrayCount(value.parray); ++i) {
            plat::ComVariant text;
            Check(VariantChangeType(&text, &items[i], 0, VT_BSTR));
            out.push_back(plat::FromBstr(text.bstrVal));
        }
        return out;
    }
    plat::ComIssueError(DISP_E_TYPEMISMATCH, IID_IQuorvaneComponentV5);
}

IQuorvaneComponentV5Ptr::IQuorvaneComponentV5Ptr(IUnknown* object) {
    if (!object) return;
    const HRESULT hr = m_p.QueryFrom(object);
    if (hr == E_NOINTERFACE) {
        m_p.Reset();
        return;
    }
    Check(hr);
}

IQuorvaneComponentV5* IQuorvaneComponentV5Ptr::Call() const {
    if (!m_p) plat::ComIssueError(E_POINTER, IID_IQuorvaneComponentV5);
    return m_p.Get();
}

std::vector<LONG> IQuorvaneComponentV5Ptr::MacroCallResult::AffectedPins() const {
    std::vector<LONG> pins;
    if (affected.IsArrayOf(VT_I4)) plat::ReadLongArray(affected.parray, pins);
    return pins;
}

#define QV_GET_LONG(Name, Op)              \
    LONG IQuorvaneComponentV5Ptr::Name() { \
        LONG v = 0;                        \
        Check(Call()->Op(&v));             \
        return v;                          \
    }
#define QV_GET_FLAG(Name, Op)              \
    bool IQuorvaneComponentV5Ptr::Name() { \
        LONG v = 0;                        \
        Check(Call()->Op(&v));             \
        return Flag(v);                    \
    }
#define QV_GET_LONG_AT(Name, Op)                  \
    LONG IQuorvaneComponentV5Ptr::Name(LONG id) { \
        LONG v = 0;                               \
        Check(Call()->Op(id, &v));                \
        return v;                                 \
    }
#define QV_GET_FLAG_AT(Name, Op)                  \
    bool IQuorvaneComponentV5Ptr::Name(LONG id) { \
        LONG v = 0;                               \
        Check(Call()->Op(id, &v));                \
        return Flag(v);                           \
    }
#define QV_GET_TEXT(Name, Op)                      \
    std::wstring IQuorvaneComponentV5Ptr::Name() { \
        plat::ComBstr v;                           \
        Check(Call()->Op(v.Out()));                \
        return v.Str();                            \
    }
#define QV_GET_TEXT_AT(Name, Op)                          \
    std::wstring IQuorvaneComponentV5Ptr::Name(LONG id) { \
        plat::ComBstr v;                                  \
        Check(Call()->Op(id, v.Out()));                   \
        return v.Str();                                   \
    }
#define QV_PUT_LONG(Name, Op)                        \
    void IQuorvaneComponentV5Ptr::Name(LONG value) { \
        Check(Call()->Op(value));                    \
    }
#define QV_PUT_TEXT(Name, Op)                                       \
    void IQuorvaneComponentV5Ptr::Name(const std::wstring& value) { \
        plat::ComBstr v(value);                                     \
        Check(Call()->Op(v.Get()));                                 \
    }

QV_GET_FLAG(MultipleAllowed, get_MultipleAllowed)
QV_GET_FLAG_AT(MacroIsFunction, get_MacroIsFunction)
QV_GET_TEXT_AT(MacroCode, get_MacroCode)
QV_GET_FLAG(IsSimulating, get_IsSimulating)
QV_GET_LONG(PinCount, get_PinCount)
QV_GET_FLAG(HasInitialisation, get_HasInitialisation)
QV_GET_FLAG(HasInterrupts, get_HasInterrupts)
QV_GET_FLAG(HasExclusiveInts, get_HasExclusiveInts)
QV_GET_TEXT(InitialisationCode, get_InitialisationCode)
QV_GET_TEXT(InterruptCode, get_InterruptCode)
QV_GET_TEXT_AT(PinName, get_PinName)
QV_GET_LONG_AT(DesiredPort, get_DesiredPort)
QV_GET_LONG_AT(Direction, get_Direction)
QV_GET_FLAG_AT(PortMandatory, get_PortMandatory)
QV_GET_LONG_AT(SamePortAsID, get_SamePortAsID)
QV_GET_TEXT(Description, get_Description)
QV_GET_LONG_AT(DesiredBit, get_DesiredBit)
QV_GET_FLAG_AT(BitMandatory, get_BitMandatory)
QV_GET_LONG_AT(GetPort, get_Port)
QV_GET_LONG_AT(GetBit, get_Bit)
QV_GET_FLAG(ConnectedOK, get_ConnectedOK)
QV_GET_LONG_AT(SimIODirection, get_SimIODirection)
QV_PUT_LONG(KeyDown, KeyDown)
QV_PUT_LONG(KeyUp, KeyUp)
QV_GET_LONG(SupportsKeys, get_SupportsKeys)
QV_GET_FLAG(IsAnalogue, get_IsAnalogue)
QV_GET_FLAG_AT(MacroIsPrivate, get_MacroIsPrivate)
QV_PUT_LONG(PutClockSpeed, put_ClockSpeed)
QV_PUT_LONG(PutPICAnalogueBits, put_PICAnalogueBits)
QV_PUT_TEXT(PutADCCaptureCode, put_ADCCaptureCode)
QV_PUT_TEXT(PutADCReadHighCode, put_ADCReadHighCode)
QV_PUT_TEXT(PutADCReadLowCode, put_ADCReadLowCode)
QV_PUT_TEXT(PutTargetController, put_TargetController)
QV_PUT_TEXT(PutADCReadIntCode, put_ADCReadIntCode)
QV_PUT_LONG(PutQuorVaneVersion, put_QuorVaneVersion)
QV_GET_LONG(ComponentVersion, get_ComponentVersion)
QV_PUT_TEXT(PutQvdFilename, put_QvdFilename)
QV_GET_LONG(VNodeCount, get_VNodeCount)
QV_GET_LONG_AT(VNodeProtocol, get_VNodeProtocol)
QV_GET_TEXT_AT(VNodeName, get_VNodeName)
QV_GET_TEXT(CodeFilename, get_CodeFilename)
QV_GET_TEXT(DefinesCode, get_DefinesCode)
QV_GET_TEXT_AT(ReadCustomImages, get_ReadCustomImages)

std::vector<std::wstring> IQuorvaneComponentV5Ptr::MacroNames() {
    plat::ComVariant v;
    Check(Call()->get_MacroNames(v.Out()));
    return TextsOf(v);
}

std::vector<std::wstring> IQuorvaneComponentV5Ptr::MacroParameters(LONG macro) {
    plat::ComVariant v;
    Check(Call()->get_MacroParameters(macro, v.Out()));
    return TextsOf(v);
}

std::vector<LONG> IQuorvaneComponentV5Ptr::ExclusiveInterrupts() {
    plat::ComVariant v;
    Check(Call()->get_ExclusiveInterrupts(v.Out()));
    std::vector<LONG> out;
    if (v.IsArrayOf(VT_I4)) plat::ReadLongArray(v.parray, out);
    return out;
}

void IQuorvaneComponentV5Ptr::PutPort(LONG pin, LONG port) {
    Check(Call()->put_Port(pin, port));
}

void IQuorvaneComponentV5Ptr::PutBit(LONG pin, LONG bit) {
    Check(Call()->put_Bit(pin, bit));
}

void IQuorvaneComponentV5Ptr::StartSimulation() {
    Check(Call()->StartSimulation());
}

void IQuorvaneComponentV5Ptr::StopSimulation() {
    Check(Call()->StopSimulation());
}

plat::ComVariant IQuorvaneComponentV5Ptr::SimReadPins() {
    plat::ComVariant v;
    Check(Call()->SimReadPins(&v));
    return v;
}

void IQuorvaneComponentV5Ptr::SimWritePins(const std::vector<bool>& pins) {
    plat::ComVariant v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray(pins));
    if (!v.parray) plat::ComIssueError(E_OUTOFMEMORY, IID_IQuorvaneComponentV5);
    Check(Call()->SimWritePins(v));
}

IQuorvaneComponentV5Ptr::MacroCallResult IQuorvaneComponentV5Ptr::SimMacroCall(LONG macro,
                                                                               const std::vector<BYTE>& arguments) {
    plat::ComVariant params = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray(arguments));
    if (!params.parray) plat::ComIssueError(E_OUTOFMEMORY, IID_IQuorvaneComponentV5);
    MacroCallResult r;
    Check(Call()->SimMacroCall(macro, params, &r.result, &r.affected, &r.cycles));
    return r;
}

IQuorvaneComponentV5Ptr::MacroCallResult IQuorvaneComponentV5Ptr::SimMacroCall2(LONG macro,
                                                                                const std::vector<BYTE>& arguments) {
    plat::ComVariant params = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray(arguments));
    if (!params.parray) plat::ComIssueError(E_OUTOFMEMORY, IID_IQuorvaneComponentV5);
    MacroCallResult r;
    Check(Call()->SimMacroCall2(macro, params, &r.value, &r.affected, &r.cycles));
    return r;
}

plat::ComVariant IQuorvaneComponentV5Ptr::GeneralMethod(LONG id, const VARIANT& in) {
    plat::ComVariant v(in);
    Check(Call()->GeneralMethod(id, &v));
    return v;
}

void IQuorvaneComponentV5Ptr::GeneralPut(LONG id, VARIANT& value) {
    Check(Call()->put_GeneralPut(id, &value));
}

plat::ComVariant IQuorvaneComponentV5Ptr::GeneralGet(LONG id) {
    plat::ComVariant v;
    Check(Call()->get_GeneralGet(id, &v));
    return v;
}

std::vector<BYTE> IQuorvaneComponentV5Ptr::VNodeMsgRead(LONG node, LONG& size) {
    plat::ComVariant v;
    size = 0;
    Check(Call()->get_VNodeMsgRead(node, &size, &v));
    std::vector<BYTE> bytes;
    if (v.IsArrayOf(VT_UI1)) plat::ReadByteArray(v.parray, bytes);
    return bytes;
}

void IQuorvaneComponentV5Ptr::VNodeMsgWrite(LONG node, const std::vector<BYTE>& message) {
    plat::ComVariant v = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray(message));
    if (!v.parray) plat::ComIssueError(E_OUTOFMEMORY, IID_IQuorvaneComponentV5);
    Check(Call()->put_VNodeMsgWrite(node, static_cast<LONG>(message.size()), &v));
}

std::wstring IQuorvaneComponentV5Ptr::MacroCodeOverride(const std::wstring& code) {
    IQuorvaneComponentV5* control = Call();
    // In and out through one string: the control may replace it.
    plat::ComBstr text(code);
    BSTR raw = text.Detach();
    const HRESULT hr = control->MacroCodeOverride(&raw);
    text = plat::ComBstr::Attach(raw);
    Check(hr);
    return text.Str();
}

void IQuorvaneComponentV5Ptr::WriteCustomImages(LONG index, const std::wstring& entry) {
    plat::ComBstr text(entry);
    Check(Call()->put_WriteCustomImages(index, text.Get()));
}

void IQuorvaneComponentV5Ptr::Refresh() {
    Check(Call()->Refresh());
}
