// A component control plug-in for the tests: fixed tables (two pins, five macros), code from
// its code file QV5_AVR_Test.c beside it, and a log of every call it receives, which the
// tests read back through GeneralGet.
#include <optional>
#include <string>
#include <vector>

#include "controls/framework/CodeFile.h"
#include "controls/framework/ComponentControl.h"
#include "controls/framework/IQuorvaneComponentV5.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/VNodeMessage.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Persist.h"
#include "platform/text/Text.h"
#include "tests/controls/plugin/TestControlIds.h"

namespace {

// Acts as a stand-alone COM server whose one control lets tests see what a host asks of it and
// what it gets back. The host gets the control from the class factory through DllGetClassObject,
// names a target through put_QvdFilename so the code blocks are loaded, sets pins and an instance
// number, and then asks for code or simulates macros. Fixed tables at the top answer the questions
// about pins and macros, while members hold what the host has set. The simulation calls pass
// results on through shared state: a macro leaves a value, a message or a redraw wish that a later
// call picks up. This counter is raised by each control, and DllCanUnloadNow answers from it.
plat::ModuleLockCount g_locks;

// Passes the function's own address, which lies inside this library, so the path found is that of
// the plug-in and not of the program that loaded it. The code file's folder and the registration
// both depend on this.
std::wstring LibraryPath() {
    return plat::ModulePathOf(reinterpret_cast<const void*>(&LibraryPath));
}

// The signature has three fields split by bars: the shown caption, the name used in code, and the
// return type. The types list runs parallel to the parameters and tells Arguments how to read each
// value, so both must keep the same length and order.
struct Macro {
    const wchar_t* signature;
    std::vector<std::wstring> parameters;
    std::vector<int> types;
    bool isPrivate;
};

// A macro's id is its position here, counted from 0, while the code file numbers the same list
// from 1. SimMacroCall tests for ids 0 and 1 and SimMacroCall2 for 3 and 4, so moving a row means
// changing those tests too. Types are 0 for byte, 1 for int, 2 for string and 3 for float.
const std::vector<Macro>& Macros() {
    static const std::vector<Macro> macros = {
        {L"Show text|Show|void", {L"Text|txt|string"}, {2}, false},
        {L"Get value|GetValue|byte", {L"Index|n|byte", L"Offset|o|int"}, {0, 1}, false},
        {L"Hidden|Hidden|void", {}, {}, true},
        {L"Name|Name|string", {L"Prefix|p|string"}, {2}, false},
        {L"Ratio|Ratio|float", {L"Scale|s|float"}, {3}, false},
    };
    return macros;
}

// The answers for one pin, in the order the initialisers below use. The two mandatory fields hold
// flags as -1 or 0, and samePortAs holds the id of another pin, or -1 for none.
struct Pin {
    const wchar_t* name;
    LONG desiredPort, desiredBit, direction, portMandatory, bitMandatory, samePortAs;
};
// Clock names pin 0, Data, as the pin whose port it shares, while Data names none. The order gives
// the pin ids.
constexpr Pin kPins[] = {{L"Data", 1, 3, 1, -1, 0, -1}, {L"Clock", 1, 4, 2, 0, -1, 0}};
// Must equal the number of rows in kPins: it bounds ValidPin and sizes the port and bit arrays of
// the control.
constexpr LONG kPinCount = 2;
// Used both to build outgoing messages and to decide which incoming ones are accepted, so a
// message made by the Show macro carries the same rate that put_VNodeMsgWrite asks for.
constexpr std::uint32_t kBaud = 9600;

bool ValidMacro(LONG id) {
    return id >= 0 && static_cast<size_t>(id) < Macros().size();
}
bool ValidPin(LONG id) {
    return id >= 0 && id < kPinCount;
}
// Automation's true is -1, all bits set, not 1.
LONG Flag(bool b) {
    return b ? -1 : 0;
}

// The string becomes the caller's to free with SysFreeString, as is usual for a returned BSTR. A
// null result from the allocation is reported as out of memory.
HRESULT PutText(BSTR* out, const std::wstring& text) {
    if (!out) return E_POINTER;
    *out = plat::ToBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

class TestControl final : public IQuorvaneComponentV5, public IPersistStorage {
public:
    // The code file is looked for in the library's own folder. The handlers added here capture
    // this, which holds because the map is a member and goes away with the control.
    TestControl() : m_code(LibraryFolder(), L"QV5_AVR_Test") {
        // Paired with the Unlock in Release, so the library counts as in use for as long as this
        // control exists.
        g_locks.Lock();
        // Takes section, key and default as text, and the first argument that cannot be converted
        // ends the call with its error.
        m_dispatch.Add(L"GetIniKeyValue", 1, [this](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
            std::wstring section, key, def;
            HRESULT hr;
            if (FAILED(hr = plat::DispatchArgText(a, 0, section)) || FAILED(hr = plat::DispatchArgText(a, 1, key)) ||
                FAILED(hr = plat::DispatchArgText(a, 2, def)))
                return hr;
            return SetResult(r, m_code.GetIniKeyValue(section, key, def));
        });
        m_dispatch.Add(L"GetCodeFromFile", 2, [this](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
            std::wstring name;
            const HRESULT hr = plat::DispatchArgText(a, 0, name);
            return FAILED(hr) ? hr : SetResult(r, m_code.GetCodeFromFile(name, Description()));
        });
        // One entry serves both directions: the property-put flag stores the argument in the
        // caption, and any other call returns the caption.
        m_dispatch.Add(L"Caption", 3, [this](WORD flags, std::vector<VARIANT*>& a, VARIANT* r) {
            if (flags & DISPATCH_PROPERTYPUT) return plat::DispatchArgText(a, 0, m_caption);
            return SetResult(r, m_caption);
        });
    }

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // The class inherits IUnknown along two paths, so a cast must choose one. IUnknown goes
        // through the component interface each time, because COM compares objects by that pointer
        // and it must not vary.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IQuorvaneComponentV5::kIid)
            *ppv = static_cast<IQuorvaneComponentV5*>(this);
        else if (riid == IPersist::kIid || riid == IPersistStorage::kIid)
            *ppv = static_cast<IPersistStorage*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        // The count is copied to a local first, since no member may be touched after the delete.
        // The lock is given back only once the destructor has finished, so the library is still
        // counted as in use while its code is destroying the object.
        if (left == 0) {
            delete this;
            g_locks.Unlock();
        }
        return left;
    }

    // IDispatch: the default interface's members by name.
    HRESULT GetTypeInfoCount(UINT* count) override {
        // A count of 0 tells callers there is no type information, so they find members by name
        // through GetIDsOfNames.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return m_dispatch.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        return plat::ComBoundary([&] { return m_dispatch.Invoke(id, flags, params, result); });
    }

    // IQuorvaneComponentV5
    HRESULT get_MultipleAllowed(LONG* v) override { return Answer(v, -1, L"MultipleAllowed"); }
    HRESULT get_MacroNames(VARIANT* v) override {
        if (!v) return E_POINTER;
        Log(L"MacroNames");
        std::vector<std::wstring> names;
        for (const Macro& m : Macros()) names.push_back(m.signature);
        *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(names)).Detach();
        return S_OK;
    }
    HRESULT get_MacroIsFunction(LONG id, LONG* v) override {
        // A macro is a function unless its signature ends in "|void", in either case of letters.
        // "Get value|GetValue|byte" answers -1, "Show text|Show|void" answers 0, and so does an
        // unknown id.
        const bool function = ValidMacro(id) && !plat::EndsWithNoCase(Macros()[id].signature, L"|void");
        return Answer(v, Flag(function), L"MacroIsFunction " + std::to_wstring(id));
    }
    HRESULT get_MacroParameters(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        Log(L"MacroParameters " + std::to_wstring(id));
        // Emptied first, so an unknown id returns S_OK with an empty variant and not an empty
        // array.
        VariantInit(v);
        if (ValidMacro(id))
            *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(Macros()[id].parameters)).Detach();
        return S_OK;
    }
    HRESULT get_MacroCode(LONG id, BSTR* v) override {
        Log(L"MacroCode " + std::to_wstring(id));
        if (!ValidMacro(id)) return PutText(v, L"");
        // The middle field names the block in the code file: "Get value|GetValue|byte" gives
        // "GetValue", so the block asked for is "Macro_GetValue". Any %INST% in the text stays
        // until MacroCodeOverride is called.
        const std::wstring name = plat::Split(Macros()[id].signature, L'|')[1];
        return PutText(v, m_code.GetCodeFromFile(L"Macro_" + name, Description()));
    }
    HRESULT get_IsSimulating(LONG* v) override { return Answer(v, Flag(m_simulating), L"IsSimulating"); }
    HRESULT get_PinCount(LONG* v) override { return Answer(v, kPinCount, L"PinCount"); }
    // Answers from the text that put_QvdFilename loaded, so it is 0 until a target has been named.
    HRESULT get_HasInitialisation(LONG* v) override {
        return Answer(v, Flag(!m_initialisation.empty()), L"HasInitialisation");
    }
    HRESULT get_HasInterrupts(LONG* v) override { return Answer(v, Flag(!m_interrupt.empty()), L"HasInterrupts"); }
    HRESULT get_HasExclusiveInts(LONG* v) override { return Answer(v, -1, L"HasExclusiveInts"); }
    HRESULT get_InitialisationCode(BSTR* v) override { return Text(v, m_initialisation, L"InitialisationCode"); }
    HRESULT get_InterruptCode(BSTR* v) override { return Text(v, m_interrupt, L"InterruptCode"); }
    HRESULT get_ExclusiveInterrupts(VARIANT* v) override {
        if (!v) return E_POINTER;
        Log(L"ExclusiveInterrupts");
        *v = plat::ComVariant::Array(VT_I4, plat::MakeLongArray({3, 5})).Detach();
        return S_OK;
    }
    HRESULT get_PinName(LONG id, BSTR* v) override {
        return Text(v, ValidPin(id) ? kPins[id].name : L"", L"PinName " + std::to_wstring(id));
    }
    HRESULT get_DesiredPort(LONG id, LONG* v) override {
        Log(L"DesiredPort " + std::to_wstring(id));
        // Unlike the other pin queries, which answer 0 for an unknown id, this one returns a
        // subscript error, giving tests a getter that fails.
        if (!ValidPin(id)) return CTL_E_SUBSCRIPTOUTOFRANGE;
        // The call was logged above, before the id was checked, so the null text keeps Answer from
        // logging it twice.
        return Answer(v, kPins[id].desiredPort, nullptr);
    }
    HRESULT get_Direction(LONG id, LONG* v) override { return PinAnswer(v, id, &Pin::direction, L"Direction"); }
    HRESULT get_PortMandatory(LONG id, LONG* v) override {
        return PinAnswer(v, id, &Pin::portMandatory, L"PortMandatory");
    }
    HRESULT get_SamePortAsID(LONG id, LONG* v) override { return PinAnswer(v, id, &Pin::samePortAs, L"SamePortAsID"); }
    HRESULT get_Description(BSTR* v) override { return Text(v, Description(), L"Description"); }
    HRESULT get_DesiredBit(LONG id, LONG* v) override { return PinAnswer(v, id, &Pin::desiredBit, L"DesiredBit"); }
    HRESULT get_BitMandatory(LONG id, LONG* v) override {
        return PinAnswer(v, id, &Pin::bitMandatory, L"BitMandatory");
    }
    // An unknown id answers 0, whereas a known pin that has not been connected answers -1.
    HRESULT get_Port(LONG id, LONG* v) override {
        return Answer(v, ValidPin(id) ? m_port[id] : 0, L"Port " + std::to_wstring(id));
    }
    HRESULT put_Port(LONG id, LONG value) override {
        Log(plat::Format(L"Port %d = %d", id, value));
        if (ValidPin(id)) m_port[id] = value;
        return S_OK;
    }
    HRESULT get_Bit(LONG id, LONG* v) override {
        return Answer(v, ValidPin(id) ? m_bit[id] : 0, L"Bit " + std::to_wstring(id));
    }
    HRESULT put_Bit(LONG id, LONG value) override {
        Log(plat::Format(L"Bit %d = %d", id, value));
        if (ValidPin(id)) m_bit[id] = value;
        return S_OK;
    }
    HRESULT get_ConnectedOK(LONG* v) override {
        bool ok = true;
        // Both the port and the bit of each pin must be set; a single -1 among the four values
        // makes the answer 0.
        for (LONG i = 0; i < kPinCount; ++i) ok = ok && m_port[i] != -1 && m_bit[i] != -1;
        return Answer(v, Flag(ok), L"ConnectedOK");
    }
    HRESULT StartSimulation() override {
        Log(L"StartSimulation");
        m_simulating = true;
        return S_OK;
    }
    HRESULT StopSimulation() override {
        Log(L"StopSimulation");
        m_simulating = false;
        return S_OK;
    }
    HRESULT get_SimIODirection(LONG id, LONG* v) override {
        return PinAnswer(v, id, &Pin::direction, L"SimIODirection");
    }
    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        Log(L"SimReadPins");
        VariantClear(v);
        // The driven values: the data pin follows the last value GetValue computed.
        SAFEARRAY* a = SafeArrayCreateVector(VT_I2, 0, kPinCount);
        if (!a) return E_OUTOFMEMORY;
        // Only the lowest bit of the last sum is shown: GetValue with 2 and 3 leaves 5, so Data
        // reads 1, and a sum of 4 reads 0. Clock reads 1 throughout.
        static_cast<SHORT*>(a->pvData)[0] = static_cast<SHORT>(m_lastValue & 1);
        static_cast<SHORT*>(a->pvData)[1] = 1;
        v->vt = VT_ARRAY | VT_I2;
        v->parray = a;
        return S_OK;
    }
    HRESULT SimWritePins(VARIANT v) override {
        std::vector<bool> pins;
        // A variant of another type is turned away before anything is logged. For the values true
        // and false the log entry is "SimWritePins 1 0".
        if (v.vt != (VT_ARRAY | VT_BOOL) || !plat::ReadBoolArray(v.parray, pins)) return DISP_E_TYPEMISMATCH;
        std::wstring text = L"SimWritePins";
        for (bool b : pins) text += b ? L" 1" : L" 0";
        Log(text);
        return S_OK;
    }
    HRESULT SimMacroCall(LONG id, VARIANT params, LONG* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        // Arguments throws on bad input, and an exception must not cross a COM call, so the body
        // runs inside ComBoundary.
        return plat::ComBoundary([&] {
            const std::vector<MacroArgument> args = Arguments(id, params, L"SimMacroCall");
            if (id == 1) {
                // Kept as well as returned, because SimReadPins derives the Data pin from it. Only
                // this macro sets ret, affected and cycles; for other ids they stay as the caller
                // left them.
                m_lastValue = static_cast<LONG>(args[0].integer + args[1].integer);
                *ret = m_lastValue;
                VariantClear(affected);
                *affected = plat::ComVariant::Array(VT_I4, plat::MakeLongArray({0, 1})).Detach();
                *cycles = 7;
            } else if (id == 0) {
                // Showing text sends it on the network and asks for a redraw.
                std::vector<BYTE> chars;
                // Each character keeps only its low 8 bits, so 'A' goes out as 65 and a character
                // above 255 loses its upper part.
                for (wchar_t c : args[0].text) chars.push_back(static_cast<BYTE>(c));
                // There is room for one message: showing text again before the host fetches
                // replaces the earlier one.
                m_outgoing = VNodeMessage::MakeSerial(chars, kBaud, 8);
                m_redraw = true;
            }
            return S_OK;
        });
    }
    HRESULT KeyDown(LONG id) override { return Note(L"KeyDown " + std::to_wstring(id)); }
    HRESULT KeyUp(LONG id) override { return Note(L"KeyUp " + std::to_wstring(id)); }
    HRESULT get_SupportsKeys(LONG* v) override { return Answer(v, 2, L"SupportsKeys"); }
    HRESULT get_IsAnalogue(LONG* v) override { return Answer(v, 0, L"IsAnalogue"); }
    HRESULT get_MacroIsPrivate(LONG id, LONG* v) override {
        return Answer(v, Flag(ValidMacro(id) && Macros()[id].isPrivate), L"MacroIsPrivate " + std::to_wstring(id));
    }
    HRESULT put_ClockSpeed(LONG v) override { return Note(L"ClockSpeed " + std::to_wstring(v)); }
    HRESULT put_PICAnalogueBits(LONG v) override { return Note(L"PICAnalogueBits " + std::to_wstring(v)); }
    HRESULT put_ADCCaptureCode(BSTR v) override { return Note(L"ADCCaptureCode " + plat::FromBstr(v)); }
    HRESULT put_ADCReadHighCode(BSTR v) override { return Note(L"ADCReadHighCode " + plat::FromBstr(v)); }
    HRESULT put_ADCReadLowCode(BSTR v) override { return Note(L"ADCReadLowCode " + plat::FromBstr(v)); }
    HRESULT put_TargetController(BSTR v) override { return Note(L"TargetController " + plat::FromBstr(v)); }
    HRESULT put_ADCReadIntCode(BSTR v) override { return Note(L"ADCReadIntCode " + plat::FromBstr(v)); }
    HRESULT put_QuorVaneVersion(LONG v) override { return Note(L"QuorVaneVersion " + std::to_wstring(v)); }
    HRESULT get_ComponentVersion(LONG* v) override { return Answer(v, 0x0105, L"ComponentVersion"); }
    HRESULT GeneralMethod(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        Log(L"GeneralMethod " + std::to_wstring(id));
        if (id != kGeneralMethodFetchVNodeMessage) return S_OK;
        // With nothing waiting the answer is two zero bytes, not an empty variant.
        const std::vector<BYTE> bytes = m_outgoing ? WrapFetchedMessage(*m_outgoing) : std::vector<BYTE>{0, 0};
        // A message is handed out once; the next fetch gets the two zero bytes unless Show has run
        // again.
        m_outgoing.reset();
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray(bytes)).Detach();
        return S_OK;
    }
    HRESULT put_GeneralPut(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        Log(L"GeneralPut " + std::to_wstring(id));
        if (id != kGeneralPutInstanceNumber) return S_OK;
        // The instance number as text, for the placeholders.
        plat::ComVariant text;
        // The host may pass a number or text: the integer 4 becomes "4". If the conversion fails,
        // the earlier instance stays and the error goes back to the caller.
        const HRESULT hr = VariantChangeType(&text, v, 0, VT_BSTR);
        if (SUCCEEDED(hr)) m_instance = plat::FromBstr(text.bstrVal);
        return hr;
    }
    HRESULT get_GeneralGet(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        // Logged before the answer is built, so a caller reading the call log finds its own query
        // as the last entry.
        Log(L"GeneralGet " + std::to_wstring(id));
        // An id not handled below returns S_OK with an empty variant.
        VariantInit(v);
        if (id == kGeneralGetRedrawWanted)
            *v = plat::ComVariant::Bool(m_redraw).Detach();
        else if (id == kGeneralGetCodeFilePath)
            *v = plat::ComVariant::String(m_code.GetFullPath()).Detach();
        else if (id == kTestGeneralGetCallLog)
            *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(m_log)).Detach();
        else if (id == kTestGeneralGetInstance)
            *v = plat::ComVariant::String(m_instance).Detach();
        return S_OK;
    }
    HRESULT put_QvdFilename(BSTR v) override {
        Log(L"QvdFilename " + plat::FromBstr(v));
        // The code file and the blocks read once per target.
        m_code.SetQvdFilename(plat::FromBstr(v));
        // Must follow SetQvdFilename, so the blocks are read for the new target. Both are kept in
        // members, and HasInitialisation and HasInterrupts are answered from them.
        m_initialisation = m_code.GetCodeFromFile(L"InitialisationCode", Description());
        m_interrupt = m_code.GetCodeFromFile(L"InterruptCode", Description());
        return S_OK;
    }
    HRESULT get_VNodeCount(LONG* v) override { return Answer(v, 1, L"VNodeCount"); }
    HRESULT get_VNodeProtocol(LONG id, LONG* v) override {
        return Answer(v, id == 0 ? kVNodeProtocolSerial : 0, L"VNodeProtocol " + std::to_wstring(id));
    }
    HRESULT get_VNodeName(LONG id, BSTR* v) override {
        // Instance 4 gives "TEST(4)". Before the host sets an instance it is "TEST(0)", and a node
        // id other than 0 gives an empty name.
        return Text(v, id == 0 ? L"TEST(" + m_instance + L")" : L"", L"VNodeName " + std::to_wstring(id));
    }
    HRESULT get_VNodeMsgRead(LONG id, LONG* size, VARIANT* v) override {
        if (!size || !v) return E_POINTER;
        Log(L"VNodeMsgRead " + std::to_wstring(id));
        // Reading copies the payload and does not clear it, so repeated reads return the same
        // bytes until another message is taken.
        std::vector<BYTE> bytes = id == 0 ? m_received : std::vector<BYTE>();
        *size = static_cast<LONG>(bytes.size());
        // The array always has at least one element. With nothing received, size is 0 and the
        // array holds a single zero byte, so callers must go by size and not by the array's
        // length.
        if (bytes.empty()) bytes.push_back(0);
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray(bytes)).Detach();
        return S_OK;
    }
    HRESULT put_VNodeMsgWrite(LONG id, LONG size, VARIANT* msg) override {
        if (!msg) return E_POINTER;
        std::vector<BYTE> bytes;
        if (msg->vt != (VT_ARRAY | VT_UI1) || !plat::ReadByteArray(msg->parray, bytes)) return DISP_E_TYPEMISMATCH;
        // The size can only shorten the message: of 10 bytes, a size of 4 keeps 4, while 20 or a
        // negative size keeps all 10.
        if (size >= 0 && static_cast<size_t>(size) < bytes.size()) bytes.resize(static_cast<size_t>(size));
        const VNodeMessage message(bytes);
        // A message that is not ours is dropped (noted in the log, no box).
        const bool taken = id == 0 && message.AcceptsSerial(kBaud);
        // An accepted payload replaces the previous one. A dropped message leaves it alone, and
        // the call still returns S_OK.
        if (taken) m_received = message.Payload();
        return Note(plat::Format(L"VNodeMsgWrite %d %d %s", id, size, taken ? L"taken" : L"dropped"));
    }
    HRESULT MacroCodeOverride(BSTR* v) override {
        if (!v) return E_POINTER;
        Log(L"MacroCodeOverride");
        std::wstring code = plat::FromBstr(*v);
        // Each placeholder is replaced once; the search goes on after the value put in.
        const std::wstring placeholder = L"%INST%";
        // With instance "4", "TEST_%INST%_PIN" matches at 5 and becomes "TEST_4_PIN", and the
        // search resumes at 6. Skipping the inserted text keeps the loop finite even if the
        // instance itself contains the placeholder.
        for (size_t at = code.find(placeholder); at != std::wstring::npos;
             at = code.find(placeholder, at + m_instance.size())) {
            code.replace(at, placeholder.size(), m_instance);
        }
        // The new string is made before the old one is freed, so when memory runs out the caller
        // still holds its original text.
        BSTR fresh = plat::ToBstr(code);
        if (!fresh) return E_OUTOFMEMORY;
        SysFreeString(*v);
        *v = fresh;
        return S_OK;
    }
    HRESULT get_CodeFilename(BSTR* v) override { return Text(v, m_code.GetFullPath(), L"CodeFilename"); }
    HRESULT get_DefinesCode(BSTR* v) override {
        return Text(v, m_code.GetCodeFromFile(L"DefinesCode", Description()), L"DefinesCode");
    }
    HRESULT get_ReadCustomImages(LONG id, BSTR* v) override {
        const bool present = id >= 0 && static_cast<size_t>(id) < m_images.size();
        return Text(v, present ? m_images[id] : L"", L"ReadCustomImages " + std::to_wstring(id));
    }
    HRESULT put_WriteCustomImages(LONG id, BSTR v) override {
        // Only ids 0 to 15 are stored, which bounds how far the list can grow; others are just
        // logged.
        if (id >= 0 && id < 16) {
            // The slots skipped over are filled with empty text: writing id 3 into an empty list
            // makes four slots, with 0 to 2 empty.
            if (static_cast<size_t>(id) >= m_images.size()) m_images.resize(id + 1);
            m_images[id] = plat::FromBstr(v);
        }
        return Note(L"WriteCustomImages " + std::to_wstring(id) + L" " + plat::FromBstr(v));
    }
    HRESULT SimMacroCall2(LONG id, VARIANT params, VARIANT* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        return plat::ComBoundary([&] {
            const std::vector<MacroArgument> args = Arguments(id, params, L"SimMacroCall2");
            // Cleared first, so macros other than Name and Ratio return an empty variant.
            VariantClear(ret);
            // Name joins its prefix to the instance, so "ab" in instance 4 returns "ab-4". Ratio
            // below doubles its argument, so 1.5 returns 3.
            if (id == 3)
                *ret = plat::ComVariant::String(args[0].text + L"-" + m_instance).Detach();
            else if (id == 4)
                *ret = plat::ComVariant::Single(static_cast<float>(args[0].real * 2)).Detach();
            *cycles = 3;
            return S_OK;
        });
    }
    HRESULT Refresh() override {
        // Ends the redraw wish that the Show macro raised and that GeneralGet reports.
        m_redraw = false;
        return Note(L"Refresh");
    }

    // IPersistStorage: the pin connections and the caption in a property bag, stream "Contents".
    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_TestControl;
        return S_OK;
    }
    HRESULT IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
    HRESULT InitNew(plat::IStorage*) override { return S_OK; }
    HRESULT Load(plat::IStorage* storage) override {
        if (!storage) return E_POINTER;
        return plat::ComBoundary([&] {
            plat::ComPtr<plat::PropertyBag> bag = LoadPropertyBag(storage);
            for (LONG i = 0; i < kPinCount; ++i) {
                // A bag without the key leaves the pin unconnected, whatever was set before the
                // load.
                m_port[i] = ReadLong(bag.Get(), L"Port" + std::to_wstring(i), -1);
                m_bit[i] = ReadLong(bag.Get(), L"Bit" + std::to_wstring(i), -1);
            }
            // The variant goes in holding a string because a property bag takes the wanted type
            // from it. If the key is absent, the present caption is kept.
            plat::ComVariant caption = plat::ComVariant::String(L"");
            plat::ComBstr name(L"Caption");
            if (SUCCEEDED(bag->Read(name.Get(), &caption, nullptr))) m_caption = plat::FromBstr(caption.bstrVal);
            Log(L"Load");
            return S_OK;
        });
    }
    HRESULT Save(plat::IStorage* storage, BOOL) override {
        if (!storage) return E_POINTER;
        return plat::ComBoundary([&] {
            plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
            for (LONG i = 0; i < kPinCount; ++i) {
                // The names must match those in Load: Port0, Bit0, Port1, Bit1 and Caption.
                Write(bag.Get(), L"Port" + std::to_wstring(i), plat::ComVariant::Long(m_port[i]));
                Write(bag.Get(), L"Bit" + std::to_wstring(i), plat::ComVariant::Long(m_bit[i]));
            }
            Write(bag.Get(), L"Caption", plat::ComVariant::String(m_caption));
            SavePropertyBag(storage, *bag.Get());
            // Reached only when the writes have gone through, since a failure throws past it and
            // leaves the flag as it was.
            m_dirty = false;
            return S_OK;
        });
    }
    HRESULT SaveCompleted(plat::IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

private:
    // Private, so that code outside the class cannot delete a control or put one on the stack; its
    // life ends in Release.
    ~TestControl() = default;

    static std::wstring LibraryFolder() { return plat::FromPath(plat::ToPath(LibraryPath()).parent_path()); }
    std::wstring Description() const { return L"Test control"; }
    void Log(const std::wstring& text) { m_log.push_back(text); }
    HRESULT Note(const std::wstring& text) {
        Log(text);
        return S_OK;
    }
    // A null output is refused before logging, so such a call leaves no entry. A null text means
    // the caller has done the logging itself.
    HRESULT Answer(LONG* out, LONG value, const wchar_t* text) {
        if (!out) return E_POINTER;
        if (text) Log(text);
        *out = value;
        return S_OK;
    }
    HRESULT Answer(LONG* out, LONG value, const std::wstring& text) { return Answer(out, value, text.c_str()); }
    // Logs first and checks the pointer afterwards in PutText, so here a call with a null output
    // does appear in the log.
    HRESULT Text(BSTR* out, const std::wstring& value, const std::wstring& text) {
        Log(text);
        return PutText(out, value);
    }
    // The member pointer picks the column of the pin table: id 1 with the direction field answers
    // 2 and logs "Direction 1". An unknown id answers 0 but is logged too.
    HRESULT PinAnswer(LONG* out, LONG id, LONG Pin::*field, const wchar_t* name) {
        return Answer(out, ValidPin(id) ? kPins[id].*field : 0, std::wstring(name) + L" " + std::to_wstring(id));
    }
    static HRESULT SetResult(VARIANT* result, const std::wstring& text) {
        // The result may be null when the caller does not want the value; that counts as success.
        if (result) *result = plat::ComVariant::String(text).Detach();
        return S_OK;
    }
    // The call's arguments by the macro's parameter types, logged.
    std::vector<MacroArgument> Arguments(LONG id, const VARIANT& params, const wchar_t* call) {
        std::vector<BYTE> block;
        // An unknown macro or a parameter block that is not a byte array throws before anything is
        // logged.
        if (!ValidMacro(id) || params.vt != (VT_ARRAY | VT_UI1) || !plat::ReadByteArray(params.parray, block))
            plat::ComIssueError(E_INVALIDARG);
        MacroArgumentReader reader(block);
        std::vector<MacroArgument> args;
        std::wstring text = plat::Format(L"%s %d", call, id);
        // The block is read in the order of the macro's types, giving one argument for each. That
        // is why callers can index args by position once they have tested the id.
        for (int type : Macros()[id].types) {
            args.push_back(reader.Read(type));
            const MacroArgument& a = args.back();
            // Text is put in quotes, floats are printed in short form and the rest as integers.
            // GetValue with 2 and 3 logs "SimMacroCall 1 2 3", where the first number is the macro
            // id.
            text += type == 2   ? L" \"" + a.text + L"\""
                    : type == 3 ? L" " + plat::Format(L"%g", a.real)
                                : L" " + std::to_wstring(a.integer);
        }
        Log(text);
        return args;
    }
    static LONG ReadLong(IPropertyBag* bag, const std::wstring& name, LONG fallback) {
        // Starts as a Long so the bag is asked for that type, which the read of lVal below relies
        // on.
        plat::ComVariant v = plat::ComVariant::Long(0);
        plat::ComBstr key(name);
        return SUCCEEDED(bag->Read(key.Get(), &v, nullptr)) ? v.lVal : fallback;
    }
    static void Write(IPropertyBag* bag, const std::wstring& name, plat::ComVariant value) {
        plat::ComBstr key(name);
        plat::ComCheck(bag->Write(key.Get(), &value));
    }

    // A new control starts with one reference, held by whoever created it, and that one must be
    // released.
    ULONG m_refs = 1;
    plat::DispatchMap m_dispatch;
    CodeFile m_code;
    std::vector<std::wstring> m_log;
    std::wstring m_instance = L"0", m_caption = L"Test", m_initialisation, m_interrupt;
    std::vector<std::wstring> m_images;
    // -1 marks a pin as unconnected.
    LONG m_port[kPinCount] = {-1, -1};
    LONG m_bit[kPinCount] = {-1, -1};
    LONG m_lastValue = 0;
    std::optional<VNodeMessage> m_outgoing;
    std::vector<BYTE> m_received;
    bool m_simulating = false, m_redraw = false, m_dirty = false;
};

// Defined after g_locks, which it uses, so that the counter is constructed before it and destroyed
// after it.
plat::ClassFactory<TestControl> g_factory(g_locks);

}  // namespace

QV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The output is already null here, so a caller asking for another class gets both the error
    // and a null pointer.
    if (clsid != CLSID_TestControl) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

QV_COM_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.CanUnloadNow();
}

QV_COM_EXPORT HRESULT DllRegisterServer() {
    // Registers the path where the library lies now, so a library that has been moved must be
    // registered again.
    return plat::RegisterInprocServer(CLSID_TestControl, L"Quorvane test control", LibraryPath());
}

QV_COM_EXPORT HRESULT DllUnregisterServer() {
    return plat::UnregisterInprocServer(CLSID_TestControl);
}
