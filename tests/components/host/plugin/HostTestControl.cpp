// A windowless component control for the host's tests: two pins (one it drives, one it
// reads), eight macros whose C code comes from its code file QV5_AVR_HostTest.c beside it,
// an accumulator and a caption kept in its property bag, custom images, one serial network
// node, a natural size and a drawing. It keeps the argument block of its last call and a log
// of its calls for the tests (GeneralGet 100 and 101). The environment variable
// QV_HOSTTEST_FAIL names an operation that fails (E_FAIL), QV_HOSTTEST_THROW one that throws
// a C++ exception, as a broken control would.
// Built with QV_HOSTTEST_DORN (the plug-in QV5_AVR_DornTest.so) the same control stands for
// the industrial controller's own component and three of its modules, each under its class
// id and a ProgID whose class part is the module's table name.
#include <cstdlib>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/framework/CodeFile.h"
#include "controls/framework/IQuorvaneComponentV5.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/VNodeMessage.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/com/Persist.h"
#include "platform/gfx/DC.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "tests/components/host/plugin/HostTestIds.h"

namespace {

plat::ModuleLockCount g_locks;

std::wstring LibraryPath() {
    return plat::ModulePathOf(reinterpret_cast<const void*>(&LibraryPath));
}

struct Macro {
    const wchar_t* signature;
    std::vector<std::wstring> parameters;
    std::vector<int> types;
    bool isPrivate;
};

const std::vector<Macro>& Macros() {
    static const std::vector<Macro> macros = {
        {L"Add to total|Add|KT_UINT8", {L"Value|v|KT_UINT8", L"Times|n|KT_SINT16"}, {0, 1}, false},
        {L"Mix|Mix|KT_SINT32", {L"B|b|KT_UINT8", L"I|i|KT_SINT16", L"S|s|char*", L"F|f|KT_FLOAT"}, {0, 1, 2, 3}, false},
        {L"Set pin|SetPin|void", {L"State|state|KT_BOOL"}, {6}, false},
        {L"Wait ready|WaitReady|PAUSE_IF_TRUE", {}, {}, false},
        {L"Name|Name|char*", {L"Prefix|p|char*"}, {2}, false},
        {L"Half|Half|KT_FLOAT", {L"X|x|KT_FLOAT"}, {3}, false},
        {L"Helper|Helper|KT_UINT8", {L"X|x|KT_UINT8"}, {0}, true},
        {L"Send|Send|void", {L"Text|t|char*"}, {2}, false},
    };
    return macros;
}

constexpr LONG kPinCount = 2;
constexpr std::uint32_t kBaud = 9600;

struct ServedClass {
    CLSID clsid;
    const wchar_t* progId;
    const wchar_t* description;
};

#ifdef QV_HOSTTEST_DORN
const ServedClass kServed[] = {
    {{0x5321384F, 0x582F, 0x4990, {0xB2, 0x59, 0xB1, 0xEE, 0x4E, 0x7E, 0x26, 0x4B}},
     L"QV5_AVR.DORN_Controller.1",
     L"Industrial controller test double"},
    {{0x2592DD57, 0x8BB0, 0x4F63, {0x8A, 0xA9, 0xDE, 0x56, 0xBB, 0xE5, 0xBF, 0xD2}},
     L"QV5_AVR.DORN_Basic.1",
     L"DORN_Basic module test double"},
    {{0x19F6D368, 0xCBCC, 0x4872, {0x83, 0xEE, 0x91, 0xF7, 0x20, 0x5D, 0x1F, 0x00}},
     L"QV5_AVR.DORN_Serial.1",
     L"DORN_Serial module test double"},
    {{0x0D1A989B, 0x1A3A, 0x4E6B, {0x9D, 0xE3, 0x4F, 0xF4, 0x8A, 0x85, 0xE4, 0x5B}},
     L"QV5_AVR.DORN_Slave.1",
     L"DORN_Slave module test double"},
};
#else
const ServedClass kServed[] = {{CLSID_HostTestControl, L"QV5_AVR.HOSTTEST.1", L"Quorvane host test control"}};
#endif

bool ValidMacro(LONG id) {
    return id >= 0 && static_cast<size_t>(id) < Macros().size();
}
bool ValidPin(LONG id) {
    return id >= 0 && id < kPinCount;
}
LONG Flag(bool b) {
    return b ? -1 : 0;
}

bool Named(const char* variable, const wchar_t* operation) {
    const char* v = std::getenv(variable);
    return v && plat::FromUtf8(v) == operation;
}

// The operation's failure or exception when the test asks for one.
HRESULT Broken(const wchar_t* operation) {
    if (Named("QV_HOSTTEST_THROW", operation)) throw std::runtime_error("host test control");
    return Named("QV_HOSTTEST_FAIL", operation) ? E_FAIL : S_OK;
}

#define QV_BROKEN(op) \
    if (const HRESULT broken = Broken(op); broken != S_OK) return broken

HRESULT PutText(BSTR* out, const std::wstring& text) {
    if (!out) return E_POINTER;
    *out = plat::ToBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT PutLong(LONG* out, LONG value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

class HostTestControl final : public IQuorvaneComponentV5, public IPersistStorage, public IQuorvaneViewV5 {
public:
    explicit HostTestControl(const CLSID& clsid) : m_clsid(clsid), m_code(LibraryFolder(), L"QV5_AVR_HostTest") {
        g_locks.Lock();
    }
    // The kind a test asks for when the control is made: an analogue control reads its pins'
    // converter channels; mandatory pins must have a port and a bit.
    const bool m_analogue = Named("QV_HOSTTEST_KIND", L"Analogue");
    const bool m_mandatory = Named("QV_HOSTTEST_KIND", L"Mandatory");

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IQuorvaneComponentV5::kIid) {
            if (riid != IID_IUnknown && Named("QV_HOSTTEST_FAIL", L"ComponentInterface")) return E_NOINTERFACE;
            *ppv = static_cast<IQuorvaneComponentV5*>(this);
        } else if (riid == IPersist::kIid || riid == IPersistStorage::kIid) {
            *ppv = static_cast<IPersistStorage*>(this);
        } else if (riid == IQuorvaneViewV5::kIid) {
            *ppv = static_cast<IQuorvaneViewV5*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) {
            delete this;
            g_locks.Unlock();
        }
        return left;
    }

    // IDispatch: nothing by name.
    HRESULT GetTypeInfoCount(UINT* count) override { return PutLongUInt(count); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

    // IQuorvaneComponentV5
    HRESULT get_MultipleAllowed(LONG* v) override { return PutLong(v, -1); }
    HRESULT get_MacroNames(VARIANT* v) override {
        if (!v) return E_POINTER;
        QV_BROKEN(L"MacroNames");
        std::vector<std::wstring> names;
        for (const Macro& m : Macros()) names.push_back(m.signature);
        *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(names)).Detach();
        return S_OK;
    }
    HRESULT get_MacroIsFunction(LONG id, LONG* v) override {
        const bool function = ValidMacro(id) && !plat::EndsWithNoCase(Macros()[id].signature, L"|void");
        return PutLong(v, Flag(function));
    }
    HRESULT get_MacroParameters(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        QV_BROKEN(L"MacroParameters");
        VariantInit(v);
        if (ValidMacro(id))
            *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(Macros()[id].parameters)).Detach();
        return S_OK;
    }
    HRESULT get_MacroCode(LONG id, BSTR* v) override {
        if (!ValidMacro(id)) return PutText(v, L"");
        const std::wstring name = plat::Split(Macros()[id].signature, L'|')[1];
        return PutText(v, m_code.GetCodeFromFile(L"Macro_" + name, L"Host test control"));
    }
    HRESULT get_IsSimulating(LONG* v) override { return PutLong(v, Flag(m_simulating)); }
    HRESULT get_PinCount(LONG* v) override { return PutLong(v, kPinCount); }
    HRESULT get_HasInitialisation(LONG* v) override { return PutLong(v, -1); }
    HRESULT get_HasInterrupts(LONG* v) override { return PutLong(v, 0); }
    HRESULT get_HasExclusiveInts(LONG* v) override { return PutLong(v, 0); }
    HRESULT get_InitialisationCode(BSTR* v) override {
        return PutText(v, m_code.GetCodeFromFile(L"InitialisationCode", L"Host test control"));
    }
    HRESULT get_InterruptCode(BSTR* v) override { return PutText(v, L""); }
    HRESULT get_ExclusiveInterrupts(VARIANT* v) override {
        if (!v) return E_POINTER;
        VariantInit(v);
        return S_OK;
    }
    HRESULT get_PinName(LONG id, BSTR* v) override { return PutText(v, id == 0 ? L"Led" : id == 1 ? L"Sense" : L""); }
    // Led wants PORTB bit 5, Sense bit 4 of the same port.
    HRESULT get_DesiredPort(LONG id, LONG* v) override {
        return ValidPin(id) ? PutLong(v, 1) : CTL_E_SUBSCRIPTOUTOFRANGE;
    }
    HRESULT get_Direction(LONG id, LONG* v) override { return PutLong(v, id == 0 ? 2 : 1); }
    HRESULT get_PortMandatory(LONG, LONG* v) override { return PutLong(v, 0); }
    HRESULT get_SamePortAsID(LONG id, LONG* v) override { return PutLong(v, id == 1 ? 0 : -1); }
    HRESULT get_Description(BSTR* v) override { return PutText(v, L"Host test control"); }
    HRESULT get_DesiredBit(LONG id, LONG* v) override { return PutLong(v, id == 0 ? 5 : 4); }
    HRESULT get_BitMandatory(LONG, LONG* v) override { return PutLong(v, Flag(m_mandatory)); }
    HRESULT get_Port(LONG id, LONG* v) override { return PutLong(v, ValidPin(id) ? m_port[id] : 0); }
    HRESULT put_Port(LONG id, LONG value) override {
        if (ValidPin(id)) m_port[id] = value;
        return S_OK;
    }
    HRESULT get_Bit(LONG id, LONG* v) override { return PutLong(v, ValidPin(id) ? m_bit[id] : 0); }
    HRESULT put_Bit(LONG id, LONG value) override {
        if (ValidPin(id)) m_bit[id] = value;
        return S_OK;
    }
    HRESULT get_ConnectedOK(LONG* v) override {
        bool ok = true;
        for (LONG i = 0; i < kPinCount; ++i) ok = ok && m_port[i] != -1 && m_bit[i] != -1;
        return PutLong(v, Flag(ok));
    }
    HRESULT StartSimulation() override {
        QV_BROKEN(L"StartSimulation");
        m_simulating = true;
        return Note(L"StartSimulation");
    }
    HRESULT StopSimulation() override {
        m_simulating = false;
        return Note(L"StopSimulation");
    }
    HRESULT get_SimIODirection(LONG id, LONG* v) override { return PutLong(v, id == 0 ? 2 : 1); }
    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        VariantClear(v);
        SAFEARRAY* a = SafeArrayCreateVector(VT_I2, 0, kPinCount);
        if (!a) return E_OUTOFMEMORY;
        static_cast<SHORT*>(a->pvData)[0] = m_led ? -1 : 0;
        static_cast<SHORT*>(a->pvData)[1] = 0;
        v->vt = VT_ARRAY | VT_I2;
        v->parray = a;
        return S_OK;
    }
    HRESULT SimWritePins(VARIANT v) override {
        std::vector<bool> pins;
        if (v.vt != (VT_ARRAY | VT_BOOL) || !plat::ReadBoolArray(v.parray, pins)) return DISP_E_TYPEMISMATCH;
        m_sense = pins.size() > 1 && pins[1];
        return S_OK;
    }
    HRESULT SimMacroCall(LONG id, VARIANT params, LONG* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        QV_BROKEN(L"SimMacroCall");
        return plat::ComBoundary([&] {
            const std::vector<MacroArgument> args = Arguments(id, params);
            *cycles = 4;
            switch (id) {
                case 0:
                    m_total = static_cast<BYTE>(m_total + args[0].integer * args[1].integer);
                    *ret = m_total;
                    break;
                case 1:
                    *ret = static_cast<LONG>(args[0].integer + args[1].integer +
                                             static_cast<std::int64_t>(args[2].text.size()) +
                                             static_cast<LONG>(static_cast<float>(args[3].real) * 10.0f));
                    break;
                case 2:
                    m_led = args[0].integer != 0;
                    m_busy = 2;
                    VariantClear(affected);
                    *affected = plat::ComVariant::Array(VT_I4, plat::MakeLongArray({0})).Detach();
                    break;
                case 3:
                    *ret = m_busy > 0 ? 1 : 0;
                    if (m_busy > 0) --m_busy;
                    break;
                case 6:
                    *ret = static_cast<BYTE>(args[0].integer + 1);
                    break;
                case 7: {
                    std::vector<BYTE> chars;
                    for (wchar_t c : args[0].text) chars.push_back(static_cast<BYTE>(c));
                    m_outgoing = VNodeMessage::MakeSerial(chars, kBaud, 8);
                    m_redraw = true;
                    break;
                }
                default:
                    break;
            }
            return S_OK;
        });
    }
    HRESULT KeyDown(LONG id) override { return Note(L"KeyDown " + std::to_wstring(id)); }
    HRESULT KeyUp(LONG id) override { return Note(L"KeyUp " + std::to_wstring(id)); }
    HRESULT get_SupportsKeys(LONG* v) override { return PutLong(v, 1); }
    HRESULT get_IsAnalogue(LONG* v) override { return PutLong(v, Flag(m_analogue)); }
    HRESULT get_MacroIsPrivate(LONG id, LONG* v) override {
        return PutLong(v, Flag(ValidMacro(id) && Macros()[id].isPrivate));
    }
    HRESULT put_ClockSpeed(LONG v) override { return Note(L"ClockSpeed " + std::to_wstring(v)); }
    HRESULT put_PICAnalogueBits(LONG v) override { return Note(L"PICAnalogueBits " + std::to_wstring(v)); }
    HRESULT put_ADCCaptureCode(BSTR) override { return S_OK; }
    HRESULT put_ADCReadHighCode(BSTR) override { return S_OK; }
    HRESULT put_ADCReadLowCode(BSTR) override { return S_OK; }
    HRESULT put_TargetController(BSTR v) override { return Note(L"TargetController " + plat::FromBstr(v)); }
    HRESULT put_ADCReadIntCode(BSTR) override { return S_OK; }
    HRESULT put_QuorVaneVersion(LONG v) override { return Note(L"QuorVaneVersion " + std::to_wstring(v)); }
    HRESULT get_ComponentVersion(LONG* v) override { return PutLong(v, 0x0100); }
    HRESULT GeneralMethod(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        if (id != kGeneralMethodFetchVNodeMessage) return S_OK;
        std::vector<BYTE> bytes = m_outgoing ? WrapFetchedMessage(*m_outgoing) : std::vector<BYTE>{0, 0};
        if (Named("QV_HOSTTEST_FAIL", L"ShortMessage")) bytes = {0x40, 0x00, 1, 2};        // claims 64 bytes
        if (Named("QV_HOSTTEST_FAIL", L"LongArray")) bytes = {3, 0, 7, 8, 9, 0xAA, 0xBB};  // more than it claims
        m_outgoing.reset();
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray(bytes)).Detach();
        return S_OK;
    }
    HRESULT put_GeneralPut(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        QV_BROKEN(L"GeneralPut");
        if (id == kHostTestPutWidth && v->vt == VT_I4) {
            m_size.cx = v->lVal;  // as property pages would: the site is not told
            return S_OK;
        }
        if (id != kGeneralPutInstanceNumber) return S_OK;
        if (v->vt != VT_UINT) return DISP_E_TYPEMISMATCH;
        m_instance = std::to_wstring(v->uintVal);
        return Note(L"Instance " + m_instance);
    }
    HRESULT get_GeneralGet(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        VariantInit(v);
        if (id == kGeneralGetRedrawWanted) {
            *v = plat::ComVariant::Bool(m_redraw).Detach();
            m_redraw = false;
        } else if (id == kGeneralGetCodeFilePath) {
            *v = plat::ComVariant::String(m_code.GetFullPath()).Detach();
        } else if (id == kHostTestGetLog) {
            *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(m_log)).Detach();
        } else if (id == kHostTestGetLastBlock) {
            *v = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray(m_lastBlock)).Detach();
        } else if (id == kHostTestGetState) {
            *v = plat::ComVariant::String(plat::Format(L"%s total=%d sense=%d", m_caption.c_str(),
                                                       static_cast<int>(m_total), m_sense ? 1 : 0))
                     .Detach();
        }
        return S_OK;
    }
    // The code file has no industrial-controller variant: the target changes nothing.
    HRESULT put_QvdFilename(BSTR) override { return Note(L"QvdFilename"); }
    HRESULT get_VNodeCount(LONG* v) override { return PutLong(v, 1); }
    HRESULT get_VNodeProtocol(LONG id, LONG* v) override { return PutLong(v, id == 0 ? kVNodeProtocolSerial : 0); }
    HRESULT get_VNodeName(LONG, BSTR* v) override { return PutText(v, L"HOSTTEST(" + m_instance + L")"); }
    HRESULT get_VNodeMsgRead(LONG, LONG* size, VARIANT* v) override {
        if (!size || !v) return E_POINTER;
        *size = 0;
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray({0})).Detach();
        return S_OK;
    }
    HRESULT put_VNodeMsgWrite(LONG id, LONG size, VARIANT* msg) override {
        if (!msg) return E_POINTER;
        std::vector<BYTE> bytes;
        if (msg->vt != (VT_ARRAY | VT_UI1) || !plat::ReadByteArray(msg->parray, bytes)) return DISP_E_TYPEMISMATCH;
        const VNodeMessage message(bytes);
        const bool taken = id == 0 && message.AcceptsSerial(kBaud);
        return Note(plat::Format(L"VNodeMsgWrite %d %d %s", id, size, taken ? L"taken" : L"dropped"));
    }
    // %I% the instance number, %P% and %B% the port letter and bit of the Led pin.
    HRESULT MacroCodeOverride(BSTR* v) override {
        if (!v) return E_POINTER;
        QV_BROKEN(L"MacroCodeOverride");
        std::wstring code = plat::FromBstr(*v);
        const std::wstring letter(1, static_cast<wchar_t>(L'A' + (m_port[0] & 0xFFF)));
        plat::Replace(code, L"%I%", m_instance);
        plat::Replace(code, L"%P%", m_port[0] == -1 ? L"X" : letter);
        plat::Replace(code, L"%B%", std::to_wstring(m_bit[0]));
        BSTR fresh = plat::ToBstr(code);
        if (!fresh) return E_OUTOFMEMORY;
        SysFreeString(*v);
        *v = fresh;
        return S_OK;
    }
    HRESULT get_CodeFilename(BSTR* v) override { return PutText(v, m_code.GetFullPath()); }
    HRESULT get_DefinesCode(BSTR* v) override {
        QV_BROKEN(L"DefinesCode");
        return PutText(v, m_code.GetCodeFromFile(L"DefinesCode", L"Host test control"));
    }
    HRESULT get_ReadCustomImages(LONG id, BSTR* v) override {
        const bool present = id >= 0 && static_cast<size_t>(id) < m_images.size();
        return PutText(v, present ? m_images[id] : L"");
    }
    HRESULT put_WriteCustomImages(LONG id, BSTR v) override {
        if (id >= 0 && id < 16) {
            if (static_cast<size_t>(id) >= m_images.size()) m_images.resize(id + 1);
            m_images[id] = plat::FromBstr(v);
        }
        return Note(L"WriteCustomImages " + std::to_wstring(id) + L" " + plat::FromBstr(v));
    }
    HRESULT SimMacroCall2(LONG id, VARIANT params, VARIANT* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        QV_BROKEN(L"SimMacroCall2");
        return plat::ComBoundary([&] {
            const std::vector<MacroArgument> args = Arguments(id, params);
            VariantClear(ret);
            if (id == 4) *ret = plat::ComVariant::String(args[0].text + L"-" + m_instance).Detach();
            if (id == 5) *ret = plat::ComVariant::Single(static_cast<float>(args[0].real) / 2).Detach();
            *cycles = 2;
            return S_OK;
        });
    }
    HRESULT Refresh() override {
        QV_BROKEN(L"Refresh");
        return Note(L"Refresh");
    }

    // IPersistStorage: total, caption, pins and images in a property bag, stream "Contents".
    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = m_clsid;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_OK; }
    HRESULT InitNew(plat::IStorage*) override { return S_OK; }
    HRESULT Load(plat::IStorage* storage) override {
        if (!storage) return E_POINTER;
        QV_BROKEN(L"Load");
        return plat::ComBoundary([&] {
            plat::IStream* raw = nullptr;
            HRESULT hr = storage->OpenStream(L"Contents", plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &raw);
            if (FAILED(hr)) return hr;
            plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
            hr = bag->Load(raw);
            raw->Release();
            if (FAILED(hr)) return hr;
            for (LONG i = 0; i < kPinCount; ++i) {
                m_port[i] = ReadLong(bag.Get(), L"Port" + std::to_wstring(i), -1);
                m_bit[i] = ReadLong(bag.Get(), L"Bit" + std::to_wstring(i), -1);
            }
            m_total = static_cast<BYTE>(ReadLong(bag.Get(), L"Total", 0));
            plat::ComVariant caption = plat::ComVariant::String(L"");
            plat::ComBstr name(L"Caption");
            if (SUCCEEDED(bag->Read(name.Get(), &caption, nullptr))) m_caption = plat::FromBstr(caption.bstrVal);
            return Note(L"Load");
        });
    }
    HRESULT Save(plat::IStorage* storage, BOOL) override {
        if (!storage) return E_POINTER;
        QV_BROKEN(L"Save");
        return plat::ComBoundary([&] {
            plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
            for (LONG i = 0; i < kPinCount; ++i) {
                Write(bag.Get(), L"Port" + std::to_wstring(i), plat::ComVariant::Long(m_port[i]));
                Write(bag.Get(), L"Bit" + std::to_wstring(i), plat::ComVariant::Long(m_bit[i]));
            }
            Write(bag.Get(), L"Total", plat::ComVariant::Long(m_total));
            Write(bag.Get(), L"Caption", plat::ComVariant::String(m_caption));
            plat::IStream* raw = nullptr;
            HRESULT hr = storage->CreateStream(
                L"Contents", plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE, &raw);
            if (FAILED(hr)) return hr;
            hr = bag->Save(raw);
            raw->Release();
            return hr;
        });
    }
    HRESULT SaveCompleted(plat::IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

    // IQuorvaneViewV5: 96 x 48 pixels, a frame with the caption. A click sets the caption to
    // "Pressed"; a key sets it to "Key <code>", and key W widens the control by 10 pixels.
    HRESULT GetExtent(SIZE* size) override {
        if (!size) return E_POINTER;
        QV_BROKEN(L"GetExtent");
        *size = m_size;
        return S_OK;
    }
    HRESULT Draw(plat::DC* dc, LONG left, LONG top) override {
        if (!dc) return E_POINTER;
        QV_BROKEN(L"Draw");
        RECT bounds{left, top, left + m_size.cx, top + m_size.cy};
        dc->Rectangle(bounds.left, bounds.top, bounds.right, bounds.bottom);
        dc->DrawText(m_caption, bounds, 0);
        return S_OK;
    }
    HRESULT OnMouse(UINT message, LONG x, LONG y, LONG) override {
        Log(plat::Format(L"Message %u %d %d", message, x, y));
        if (message != QV_WM_LBUTTONDOWN) return S_FALSE;
        m_caption = L"Pressed";
        m_redraw = true;
        if (m_site) m_site->InvalidateControl();
        return S_OK;
    }
    HRESULT OnKey(UINT message, LONG key, LONG) override {
        Log(plat::Format(L"Key %u %d", message, key));
        if (message != QV_WM_KEYDOWN) return S_FALSE;
        m_caption = L"Key " + std::to_wstring(key);
        if (m_site) m_site->InvalidateControl();
        if (key == 'W') {
            m_size.cx += 10;
            if (m_site) m_site->ExtentChanged();
        }
        return S_OK;
    }
    HRESULT SetViewSite(IQuorvaneViewSiteV5* site) override {
        m_site = plat::ComPtr<IQuorvaneViewSiteV5>(site);
        return Note(site ? L"Site" : L"No site");
    }

    // Settings of a test: the caption, the images and the total.
    void SetForTest(const std::wstring& caption) { m_caption = caption; }

private:
    ~HostTestControl() = default;

    HRESULT PutLongUInt(UINT* count) {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    static std::wstring LibraryFolder() { return plat::FromPath(plat::ToPath(LibraryPath()).parent_path()); }
    void Log(const std::wstring& text) { m_log.push_back(text); }
    HRESULT Note(const std::wstring& text) {
        Log(text);
        return S_OK;
    }
    std::vector<MacroArgument> Arguments(LONG id, const VARIANT& params) {
        std::vector<BYTE> block;
        if (!ValidMacro(id) || params.vt != (VT_ARRAY | VT_UI1) || !plat::ReadByteArray(params.parray, block))
            plat::ComIssueError(E_INVALIDARG);
        m_lastBlock = block;
        MacroArgumentReader reader(block);
        std::vector<MacroArgument> args;
        for (int type : Macros()[id].types) args.push_back(reader.Read(type));
        Log(plat::Format(L"Call %d", id));
        return args;
    }
    static LONG ReadLong(IPropertyBag* bag, const std::wstring& name, LONG fallback) {
        plat::ComVariant v = plat::ComVariant::Long(0);
        plat::ComBstr key(name);
        return SUCCEEDED(bag->Read(key.Get(), &v, nullptr)) ? v.lVal : fallback;
    }
    static void Write(IPropertyBag* bag, const std::wstring& name, plat::ComVariant value) {
        plat::ComBstr key(name);
        plat::ComCheck(bag->Write(key.Get(), &value));
    }

    ULONG m_refs = 1;
    const CLSID m_clsid;
    CodeFile m_code;
    std::vector<std::wstring> m_log, m_images;
    std::vector<BYTE> m_lastBlock;
    std::wstring m_instance = L"0", m_caption = L"Host";
    LONG m_port[kPinCount] = {-1, -1};
    LONG m_bit[kPinCount] = {-1, -1};
    BYTE m_total = 0;
    int m_busy = 0;
    std::optional<VNodeMessage> m_outgoing;
    bool m_simulating = false, m_redraw = false, m_led = false, m_sense = false;
    SIZE m_size{96, 48};
    plat::ComPtr<IQuorvaneViewSiteV5> m_site;
};

// Makes the control under the class id it is served by, for that class's factory.
struct MakeServedControl {
    CLSID clsid;
    HostTestControl* operator()() const { return new (std::nothrow) HostTestControl(clsid); }
};
using ServedFactory = plat::ClassFactory<HostTestControl, MakeServedControl>;

}  // namespace

QV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    static std::vector<ServedFactory> factories = [] {
        std::vector<ServedFactory> made;
        made.reserve(std::size(kServed));
        for (const ServedClass& served : kServed) made.emplace_back(g_locks, MakeServedControl{served.clsid});
        return made;
    }();
    for (size_t i = 0; i < std::size(kServed); ++i) {
        if (clsid != kServed[i].clsid) continue;
        if (Named("QV_HOSTTEST_FAIL", L"Create")) return E_OUTOFMEMORY;
        return factories[i].QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

QV_COM_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.CanUnloadNow();
}

QV_COM_EXPORT HRESULT DllRegisterServer() {
    for (const ServedClass& served : kServed) {
        const HRESULT hr = plat::RegisterInprocServer(served.clsid, served.description, LibraryPath());
        if (FAILED(hr)) return hr;
        plat::RegKey progId;
        if (progId.Create(plat::HKEY_CLASSES_ROOT, L"CLSID\\" + plat::GuidToText(served.clsid) + L"\\ProgID") !=
                ERROR_SUCCESS ||
            progId.SetStringValue(L"", served.progId) != ERROR_SUCCESS)
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

QV_COM_EXPORT HRESULT DllUnregisterServer() {
    HRESULT result = S_OK;
    for (const ServedClass& served : kServed)
        if (const HRESULT hr = plat::UnregisterInprocServer(served.clsid); FAILED(hr)) result = hr;
    return result;
}
