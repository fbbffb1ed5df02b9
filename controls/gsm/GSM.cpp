// The GSM modem control: a modem on a hardware or software UART that the target configures
// with up to four command scripts. Its pins, macros and C come from its code file; the
// scripts go into the C as string literals, kept from every other placeholder.
#include <array>

#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/scripts/ScriptLiteral.h"
#include "controls/gsm/GSMTexts.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"GSM";
    // The scripts' literals are never searched for another placeholder.
    id.placeholdersReplaceOnce = true;
    return id;
}

class GSM final : public TemplateModuleControl {
public:
    GSM() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

    // The modem is not simulated: its pins read as one low flag and are not drawn again, and a
    // macro call leaves the result (the macros must have been read first).
    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray({false})).Detach();
        return S_OK;
    }
    HRESULT SimWritePins(VARIANT) override { return S_OK; }
    HRESULT SimMacroCall(LONG, VARIANT, LONG* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        MacroTableReady();
        return S_OK;
    }

    // The modem's pins are the host's to connect as the mode needs: none is checked.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        *v = -1;
        return S_OK;
    }

protected:
    void NewInstance() override {
        TemplateModuleControl::NewInstance();
        UpdatePinCount();
    }
    void StateLoaded() override { UpdatePinCount(); }
    void DeviceFileGiven() override { UpdatePinCount(); }

    PlaceholderTable Placeholders() override {
        const std::int16_t bits = PortWidth();
        // A DORN target's C takes the module from %x and %y: its pins give no letter or bit.
        const bool dornTarget = DornTarget();
        auto bit = [&](size_t k) {
            const QVPin& p = Pins().at(k);
            return dornTarget ? std::wstring(L"0") : placeholders::BitNumber(Wide(), p.Bit, p.Port, bits);
        };
        auto port = [&](size_t k) {
            const QVPin& p = Pins().at(k);
            return dornTarget || p.Port == -1 ? std::wstring(L"0") : placeholders::PortLetter(Wide(), p.Port, bits);
        };
        auto script = [&](int n) {
            return m_scriptCount >= n ? scripts::ScriptLiteralText(m_scripts[static_cast<size_t>(n - 1)])
                                      : std::wstring();
        };
        const QVPin& first = Pins().at(0);
        const placeholders::DornPair dorn =
            placeholders::Dorn(Wide(), first.Port, bits, dornTarget, L"Error: DORN System substitution problem");
        return {{L"%a", InstancePrefix(L"GSM_")},
                {L"%b", m_software != 0 ? std::wstring(L"0") : std::to_wstring(m_channel)},
                {L"%c", bit(2)},
                {L"%d", port(2)},
                {L"%e", bit(3)},
                {L"%f", port(3)},
                {L"%g", m_hardware ? L"1" : L"0"},
                {L"%h", bit(0)},
                {L"%i", port(0)},
                {L"%j", bit(1)},
                {L"%k", port(1)},
                {L"%l", m_echo == -1 ? L"1" : L"0"},
                {L"%m", std::to_wstring(m_scriptCount)},
                {L"%n", script(1)},
                {L"%o", script(2)},
                {L"%p", script(3)},
                {L"%q", script(4)},
                {L"%x", dorn.high},
                {L"%y", dorn.low}};
    }

private:
    // One pin on a DORN target, else the UART's: two on the hardware UART, four on the
    // software one (the target's change undoes what the last one did).
    void UpdatePinCount() { SetPinCount(DornTarget() ? 1 : (m_software == 1 ? 4 : 2)); }

    static framework::PropertyTable Properties() {
        using namespace framework;
        const unsigned repaints = kModified | kRepaint;
        PropertyTable rows{
            Boolean(L"BLU_232_HARDWARE", 101, &GSM::m_hardware).Key(L"BLU_232_HARDWARE").Initial(1).Effect(repaints),
            Integer(L"BLU_232_RTS", 102, &GSM::m_rts).Key(L"BLU_232_RTS").Initial(2).Effect(repaints),
            Integer(L"BLU_232_CTS", 103, &GSM::m_cts).Key(L"BLU_232_CTS").Initial(5).Effect(repaints),
            Integer(L"BLU_232_CTS_MASK", 104, &GSM::m_ctsMask).Key(L"BLU_232_CTS_MASK").Initial(32).Effect(repaints),
            Integer(L"BLU_SCRIPT_COUNT", 105, &GSM::m_scriptCount).Key(L"BLU_SCRIPT_COUNT").Initial(4).Effect(repaints),
        };
        for (int n = 1; n <= 4; ++n) {
            const std::wstring name = L"BLU_SCRIPT_" + std::to_wstring(n);
            const size_t at = static_cast<size_t>(n - 1);
            rows.push_back(ComputedText(
                               name, 105 + n, [at](const ComponentControl& c) { return Self(c).m_scripts[at]; },
                               [at](ComponentControl& c, const std::wstring& v) { Self(c).m_scripts[at] = v; })
                               .Key(name)
                               .Effect(repaints));
        }
        rows.push_back(Boolean(L"UseHex", 110, &GSM::m_useHex).Key(L"UseHex").Initial(1).Effect(repaints));
        rows.push_back(Integer(L"prop_Echo", 111, &GSM::m_echo).Key(L"prop_Echo").Initial(0).Missing(-1));
        rows.push_back(Computed(
                           L"prop_bSW", 112, PropertyType::Integer,
                           [](const ComponentControl& c) { return static_cast<LONG>(Self(c).m_software); },
                           [](ComponentControl& c, LONG v) {
                               Self(c).m_software = static_cast<std::int16_t>(v);
                               Self(c).UpdatePinCount();
                           })
                           .Key(L"prop_bSW"));
        rows.push_back(Integer(L"prop_iHW_Channel", 113, &GSM::m_channel).Key(L"prop_iHW_Channel").Initial(1));
        return rows;
    }
    static GSM& Self(ComponentControl& c) { return static_cast<GSM&>(c); }
    static const GSM& Self(const ComponentControl& c) { return static_cast<const GSM&>(c); }

    bool m_hardware = true, m_useHex = true;
    std::int16_t m_rts = 2, m_cts = 5, m_ctsMask = 32, m_scriptCount = 4, m_echo = 0, m_software = 0, m_channel = 1;
    std::array<std::wstring, 4> m_scripts;
};

}  // namespace

const framework::ControlModule& framework::ThisModule() {
    static const ControlModule module{gsm::kClsidGSM,
                                      L"GSM",
                                      gsm::kVersionMajor,
                                      gsm::kVersionMinor,
                                      gsm::StringTable,
                                      {{gsm::kClsidPpgProperties, L"Properties"},
                                       {gsm::kClsidPpgScript1, L"Script_1"},
                                       {gsm::kClsidPpgScript2, L"Script_2"},
                                       {gsm::kClsidPpgScript3, L"Script_3"},
                                       {gsm::kClsidPpgScript4, L"Script_4"}},
                                      &ServeControl<GSM>};
    return module;
}
