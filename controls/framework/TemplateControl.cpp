#include "controls/framework/TemplateControl.h"

#include <filesystem>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

ControlIdentity AsTemplate(ControlIdentity identity) {
    identity.family = ControlFamily::Template;
    identity.customImageSlots = 0;
    identity.descriptionResource = 0;
    identity.macroDisplayResources.clear();
    identity.parameterDisplayResources.clear();
    return identity;
}

// The picture of the icon frame: the bar's picture beside the library.
std::wstring FramePicturePath(const std::wstring& libraryPath) {
    std::filesystem::path p = plat::ToPath(libraryPath);
    p.replace_extension(".bmp");
    return plat::FromPath(p);
}

}  // namespace

TemplateControl::TemplateControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                                 Language::StringTable strings)
    : ComponentControl(locks, libraryPath, AsTemplate(identity), strings),
      m_frame(FramePicturePath(libraryPath)),
      m_versionString(L"v" + std::to_wstring(identity.versionMajor) + L"." + std::to_wstring(identity.versionMinor)) {
    if (identity.versionString)
        vb::AddStringProperty(
            DispatchTable(), L"VERSION_STRING", 6, [this] { return m_versionString; },
            [this](const std::wstring& v) { m_versionString = v; });
}

HRESULT TemplateControl::QueryInterface(REFIID riid, void** ppv) {
    if (FAILED(m_creation)) {
        if (ppv) *ppv = nullptr;
        return m_creation;
    }
    return ComponentControl::QueryInterface(riid, ppv);
}

void TemplateControl::NewInstance() {
    m_creation = plat::ComBoundary([&] {
        ReadSettings();
        ReadPins();
        return S_OK;
    });
}

void TemplateControl::ReadSettings() {
    const bool analogue = CodeFileFlag(Code().GetIniKeyValue(L"Settings", L"IsAnalogue", L"0"));
    const bool multiple = CodeFileFlag(Code().GetIniKeyValue(L"Settings", L"MultipleAllowed", L"0"));
    SetCodeSettings(analogue, multiple, Code().GetIniKeyValue(L"Settings", L"Description", L"default"));
}

// A count below 1 (a negative one too) leaves the filler pin alone, which the host never sees.
void TemplateControl::ReadPins() {
    const LONG count = CodeFileNumber(Code().GetIniKeyValue(L"Pins", L"Count", L"0"));
    m_pinCount = count > 0 ? count : 0;
    if (m_pinCount == 0) {
        setupAPin(0, L"XX", 0, false, -1, 0, false, 2, false);
        return;
    }
    for (LONG n = 1; n <= m_pinCount; ++n) {
        const std::wstring key = std::to_wstring(n);
        const std::wstring name = Code().GetIniKeyValue(L"Pins", key, L"");
        const LONG port = CodeFileNumber(Code().GetIniKeyValue(L"PinPort", key, L"0"));
        const LONG bit = CodeFileNumber(Code().GetIniKeyValue(L"PinDesiredBit", key, L"0"));
        const LONG direction = CodeFileNumber(Code().GetIniKeyValue(L"PinDirection", key, L"3"));
        const bool mustUsePort = CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePort", key, L"False"));
        const bool mustUsePin = CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePin", key, L"0"));
        const LONG samePort = CodeFileNumber(Code().GetIniKeyValue(L"SamePortAsPinX", key, L"0"));
        const bool value = CodeFileFlag(Code().GetIniKeyValue(L"PinValue", key, L"0"));
        setupAPin(n - 1, name, port, mustUsePort, samePort, bit, mustUsePin, direction, value);
    }
}

std::wstring TemplateControl::InstancePrefix(const std::wstring& prefix) const {
    return m_instanceGiven ? prefix + InstanceText() : prefix;
}

void TemplateControl::RequireMacroTable() const {
    if (!MacroTableLoaded()) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
}

// --- Macros --------------------------------------------------------------------------------

HRESULT TemplateControl::get_MacroNames(VARIANT* v) {
    if (!v) return E_POINTER;
    VariantInit(v);
    if (MacroCount() <= 0 || !MacroTableLoaded()) {
        *v = plat::ComVariant::String(L"").Detach();
        return S_OK;
    }
    return ComponentControl::get_MacroNames(v);
}

// The macro queries fail while the table was never loaded.
template <typename Out, typename Answer>
HRESULT TemplateControl::FromTable(Out* out, Answer answer) {
    if (!out) return E_POINTER;
    return plat::ComBoundary([&] {
        RequireMacroTable();
        return answer();
    });
}

HRESULT TemplateControl::get_MacroIsFunction(LONG id, LONG* v) {
    return FromTable(v, [&] { return ComponentControl::get_MacroIsFunction(id, v); });
}

HRESULT TemplateControl::get_MacroParameters(LONG id, VARIANT* v) {
    return FromTable(v, [&] {
        VariantInit(v);
        if (id < 0 || static_cast<size_t>(id) >= Macros().size()) return S_OK;
        const std::vector<std::wstring>& params = Macros()[static_cast<size_t>(id)].MacroParams;
        // No parameters: an empty array of variants.
        *v = params.empty() ? plat::ComVariant::Array(VT_VARIANT, SafeArrayCreateVector(VT_VARIANT, 0, 0)).Detach()
                            : plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(params)).Detach();
        return S_OK;
    });
}

HRESULT TemplateControl::get_MacroCode(LONG id, BSTR* v) {
    return FromTable(v, [&] { return ComponentControl::get_MacroCode(id, v); });
}

HRESULT TemplateControl::get_MacroIsPrivate(LONG id, LONG* v) {
    return FromTable(v, [&] { return ComponentControl::get_MacroIsPrivate(id, v); });
}

// --- Pins and simulation -------------------------------------------------------------------

HRESULT TemplateControl::get_PinCount(LONG* v) {
    if (!v) return E_POINTER;
    *v = m_pinCount;
    return S_OK;
}

HRESULT TemplateControl::SimReadPins(VARIANT* v) {
    if (!v) return E_POINTER;
    if (m_pinCount > 0) {
        std::vector<bool> values;
        for (LONG i = 0; i < m_pinCount && static_cast<size_t>(i) < Pins().size(); ++i)
            values.push_back(Pins()[static_cast<size_t>(i)].SimValue);
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray(values)).Detach();
    }
    return Refresh();
}

// Too few values set the pins they reach and fail without the refresh.
HRESULT TemplateControl::SimWritePins(VARIANT values) {
    const std::vector<bool> given = PinValuesOf(values);
    for (LONG i = 0; i < m_pinCount; ++i) {
        if (static_cast<size_t>(i) >= given.size() || static_cast<size_t>(i) >= Pins().size()) return DISP_E_BADINDEX;
        Pin(static_cast<size_t>(i)).SimValue = given[static_cast<size_t>(i)];
    }
    return Refresh();
}

HRESULT TemplateControl::SimMacroCall(LONG, VARIANT, LONG* ret, VARIANT* affected, LONG* cycles) {
    if (!ret || !affected || !cycles) return E_POINTER;
    return MacroTableLoaded() ? S_OK : CTL_E_SUBSCRIPTOUTOFRANGE;
}

HRESULT TemplateControl::SimMacroCall2(LONG, VARIANT, VARIANT* ret, VARIANT* affected, LONG* cycles) {
    if (!ret || !affected || !cycles) return E_POINTER;
    if (!MacroTableLoaded()) return CTL_E_SUBSCRIPTOUTOFRANGE;
    ControlMessageBox(L"Error in <SimMacroCall2>");
    return S_OK;
}

// The frame is drawn again only when it comes or goes: the host refreshes at every step.
void TemplateControl::OnRefresh() {
    UpdateSimDisplay();
    const bool shown = !Simulating();
    if (shown == m_frame.Shown()) return;
    m_frame.SetShown(shown);
    InvalidateView();
}

// --- Target --------------------------------------------------------------------------------

HRESULT TemplateControl::put_QuorVaneVersion(LONG v) {
    const HRESULT hr = ComponentControl::put_QuorVaneVersion(v);
    if (FAILED(hr)) return hr;
    return plat::ComBoundary([&] {
        LoadMacroTable();
        return S_OK;
    });
}

HRESULT TemplateControl::put_QvdFilename(BSTR v) {
    return plat::ComBoundary([&] {
        m_device = DeviceFile(plat::FromBstr(v));
        if (OwnIdentity().deviceSelectsCodeFile) {
            MutableCode().SetDevice(m_device);
            m_portWidth = static_cast<std::int16_t>(Code().GetPortBits());
        }
        LoadStartupCode();
        DeviceFileGiven();
        return S_OK;
    });
}

HRESULT TemplateControl::put_GeneralPut(LONG id, VARIANT* v) {
    const HRESULT hr = ComponentControl::put_GeneralPut(id, v);
    if (SUCCEEDED(hr) && id == kGeneralPutInstanceNumber) m_instanceGiven = true;
    return hr;
}
