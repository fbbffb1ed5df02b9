/*
 * Answers the host for a network module control: code texts, a simulation that does nothing, and
 * pin letters and bits. Each code getter first checks that the code file exists and otherwise
 * passes the base class's text through NetworkCodeAnswer, so a missing file or block reaches the
 * compiler as an #error line. The pin texts use the port width that DeviceFileGiven stores, so a
 * device file has to come first.
 */
#include "controls/framework/network/NetworkControl.h"

#include "controls/framework/ControlMessages.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

// Changes its own copy, so both settings are in place before the base class is constructed with
// it.
ControlIdentity AsNetworkControl(ControlIdentity identity) {
    // The code file is the control's own choice, never the device file's.
    identity.deviceSelectsCodeFile = false;
    // A user's value put into the C is never searched for another placeholder.
    identity.placeholdersReplaceOnce = true;
    return identity;
}

// The pointer is written only once the new string exists; the caller then owns that string.
HRESULT NetworkText(BSTR* v, const std::wstring& text) {
    if (!v) return E_POINTER;
    BSTR fresh = plat::ToBstr(text);
    if (!fresh) return E_OUTOFMEMORY;
    *v = fresh;
    return S_OK;
}

// The code answer with a missing block as a compile error.
HRESULT NetworkCodeAnswer(HRESULT hr, BSTR* v) {
    // A failure or a null string goes back to the host as the base class gave it.
    if (FAILED(hr) || !v || !*v) return hr;
    const std::wstring code = plat::FromBstr(*v);
    const std::wstring answer = network::MissingBlockAsError(code);
    if (answer == code) return hr;
    // The replacement is made before the old string is freed, so the pointer is not left on freed
    // memory when the allocation fails.
    BSTR fresh = plat::ToBstr(answer);
    if (!fresh) return E_OUTOFMEMORY;
    SysFreeString(*v);
    *v = fresh;
    return hr;
}

}  // namespace

NetworkControl::NetworkControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                               Language::StringTable strings)
    : TemplateControl(locks, std::move(libraryPath), AsNetworkControl(std::move(identity)), strings) {
    MutableCode().ReportMissingOnce(true);
}

HRESULT NetworkControl::get_ConnectedOK(LONG* v) {
    if (!v) return E_POINTER;
    *v = -1;
    return S_OK;
}

HRESULT NetworkControl::SimReadPins(VARIANT* v) {
    if (!v) return E_POINTER;
    // Frees what the variant held before it is overwritten, so the caller must pass an initialised
    // one.
    VariantClear(v);
    *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray({false})).Detach();
    return S_OK;
}

HRESULT NetworkControl::SimWritePins(VARIANT) {
    return S_OK;
}

HRESULT NetworkControl::SimMacroCall(LONG, VARIANT, LONG* ret, VARIANT* affected, LONG* cycles) {
    if (!ret || !affected || !cycles) return E_POINTER;
    // Called for its effect alone; the three results stay as the caller set them.
    MacroTableReady();
    return S_OK;
}

// Without its code file the control still has start-up code: the line that stops the compile.
HRESULT NetworkControl::get_HasInitialisation(LONG* v) {
    if (!v) return E_POINTER;
    if (Code().Exists()) return TemplateControl::get_HasInitialisation(v);
    *v = -1;
    return S_OK;
}
HRESULT NetworkControl::get_InitialisationCode(BSTR* v) {
    if (!Code().Exists()) return NetworkText(v, network::MissingFileAsError(Code().GetFullPath()));
    return NetworkCodeAnswer(TemplateControl::get_InitialisationCode(v), v);
}
HRESULT NetworkControl::get_InterruptCode(BSTR* v) {
    if (!Code().Exists()) return NetworkText(v, network::MissingFileAsError(Code().GetFullPath()));
    return NetworkCodeAnswer(TemplateControl::get_InterruptCode(v), v);
}
HRESULT NetworkControl::get_MacroCode(LONG id, BSTR* v) {
    // Until the macro table is loaded the call goes to the base class, even when the file is
    // missing.
    if (MacroTableLoaded() && !Code().Exists())
        return NetworkText(v, network::MissingFileAsError(Code().GetFullPath()));
    return NetworkCodeAnswer(TemplateControl::get_MacroCode(id, v), v);
}
HRESULT NetworkControl::get_DefinesCode(BSTR* v) {
    if (!Code().Exists()) return NetworkText(v, network::MissingFileAsError(Code().GetFullPath()));
    return NetworkCodeAnswer(TemplateControl::get_DefinesCode(v), v);
}

void NetworkControl::DeviceFileGiven() {
    m_portBits = static_cast<std::int16_t>(Device().PortBits());
}

std::wstring NetworkControl::PinPortLetter(size_t pin) const {
    const QVPin& p = Pins().at(pin);
    const std::int16_t index = Wide().GetWidePortVal(p.Port, m_portBits);
    // Index 0 gives "a" and index 2 gives "c". A pin number beyond the table throws in at().
    return std::wstring(1, static_cast<wchar_t>(L'a' + index));
}

std::wstring NetworkControl::PinBitText(size_t pin) const {
    const QVPin& p = Pins().at(pin);
    return std::to_wstring(Wide().GetWidePortPin(static_cast<std::int16_t>(p.Bit), p.Port, m_portBits));
}
