// The Bluetooth module control: a module on the chip's first hardware UART, with optional
// flow-control pins placed on that UART's port, and up to four command scripts put into the
// C as string literals that nothing else substitutes into.
#include <array>

#include "controls/bluetooth/BluetoothTexts.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/scripts/ScriptLiteral.h"

namespace {

// Replacing once matters because the scripts are free text: with repeated passes, a script holding
// %l could come out with 9600 in its place.
ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"Bluetooth";
    // The scripts' literals are never searched for another placeholder.
    id.placeholdersReplaceOnce = true;
    return id;
}

// The pin count follows from the target and the flow-control flag, so UpdatePinCount runs wherever
// either can change: a new instance, a loaded state, a device file and the flag's setter. Any
// further way to change them must call it too.
class Bluetooth final : public TemplateModuleControl {
public:
    Bluetooth() : TemplateModuleControl(Identity()) {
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

    // Answers -1, COM's true, even when the flow-control pins have no port. With flow control on,
    // the #error in the AVR code file catches that case when the C is compiled.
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

    // The flow-control pins, while not connected, go on the port of the target's first UART
    // with the RTS and CTS bits (when both are bits: a bag value -1 or -2 places nothing).
    void DeviceFileGiven() override {
        UpdatePinCount();
        // Nothing is placed when a bit came out of the bag negative, when there are fewer than two
        // pins, or when the first pin already has a port, which keeps an existing connection. Only
        // pin 0 is tested, since both are placed together.
        if (m_rts < 0 || m_cts < 0 || Pins().size() < 2 || Pins()[0].Port != -1) return;
        // The port is the one of the UART's transmit pin. With the initial bits, RTS goes to its
        // bit 5 and CTS to its bit 4.
        const std::int16_t port = PortNameToNumber(Device().GetDefineValue(L"KT_UART_1_TX_PORT"));
        Pin(0).Port = port;
        Pin(0).Bit = m_rts;
        Pin(1).Port = port;
        Pin(1).Bit = m_cts;
    }

    PlaceholderTable Placeholders() override {
        const std::int16_t bits = PortWidth();
        const bool dorn = DornTarget();
        // Pin 0 is RTS and fills %j and %k; pin 1 is CTS and fills %h and %i.
        auto number = [&](size_t k) {
            const QVPin& p = Pins().at(k);
            return dorn || p.Port < 0 || p.Bit < 0 ? std::wstring(L"0")
                                                   : placeholders::BitNumber(Wide(), p.Bit, p.Port, bits);
        };
        // The 0 of an unplaced pin is tested in the AVR code file: it forms QVBT_NOPORT_0, which
        // is defined there, so a build with flow control on stops with a clear message, not at an
        // unknown port name.
        auto letter = [&](size_t k) {
            const QVPin& p = Pins().at(k);
            return dorn || p.Port == -1 ? std::wstring(L"0") : placeholders::PortLetter(Wide(), p.Port, bits);
        };
        // A script past the count gives an empty literal, though its text stays in the property.
        // With a count of 2, %p and %q are empty and SendScript returns at once for 3.
        auto script = [&](int n) {
            return m_scriptCount >= n ? scripts::ScriptLiteralText(m_scripts[static_cast<size_t>(n - 1)])
                                      : std::wstring();
        };
        const placeholders::DornPair pair =
            placeholders::Dorn(Wide(), Pins().at(0).Port, bits, dorn, L"Error: DORN System substitution problem");
        // The AVR file derives its baud divisor from %l: at 16 MHz, (16000000 + 76800) / 153600 -
        // 1 is 103 in whole numbers.
        return {{L"%a", InstancePrefix(L"BLU_")},
                {L"%b", L"1"},
                {L"%c", L"0"},
                {L"%d", L"0"},
                {L"%e", L"0"},
                {L"%f", L"0"},
                {L"%g", m_hardware ? L"1" : L"0"},
                {L"%h", number(1)},
                {L"%i", letter(1)},
                {L"%j", number(0)},
                {L"%k", letter(0)},
                {L"%l", L"9600"},
                {L"%m", std::to_wstring(m_scriptCount)},
                {L"%n", script(1)},
                {L"%o", script(2)},
                {L"%p", script(3)},
                {L"%q", script(4)},
                {L"%x", pair.high},
                {L"%y", pair.low}};
    }

private:
    // One pin on a DORN target, else the two flow-control pins while flow control is on.
    void UpdatePinCount() { SetPinCount(DornTarget() ? 1 : (m_hardware ? 2 : 0)); }

    static framework::PropertyTable Properties() {
        using namespace framework;
        const unsigned repaints = kModified | kRepaint;
        // Initial serves a new control, Missing a bag without the key. RTS and CTS start at 5 and
        // 4 but load as -2 when absent, and DeviceFileGiven then places no pins.
        PropertyTable rows{
            Computed(
                L"BLU_232_HARDWARE", 101, PropertyType::Boolean,
                [](const ComponentControl& c) { return Self(c).m_hardware ? LONG{1} : LONG{0}; },
                [](ComponentControl& c, LONG v) {
                    Self(c).m_hardware = v != 0;
                    Self(c).UpdatePinCount();
                })
                .Key(L"BLU_232_HARDWARE")
                .Initial(1)
                .Effect(repaints),
            Integer(L"BLU_232_RTS", 102, &Bluetooth::m_rts).Key(L"BLU_232_RTS").Initial(5).Missing(-2).Effect(repaints),
            Integer(L"BLU_232_CTS", 103, &Bluetooth::m_cts).Key(L"BLU_232_CTS").Initial(4).Missing(-2).Effect(repaints),
            Integer(L"BLU_232_CTS_MASK", 104, &Bluetooth::m_ctsMask)
                .Key(L"BLU_232_CTS_MASK")
                .Initial(16)
                .Missing(-2)
                .Effect(repaints),
            Integer(L"BLU_SCRIPT_COUNT", 105, &Bluetooth::m_scriptCount)
                .Key(L"BLU_SCRIPT_COUNT")
                .Initial(4)
                .Effect(repaints),
        };
        // Script n has id 105 + n, so the four fill 106 to 109 between the count and UseHex. The
        // lambdas copy the index because they outlive the loop.
        for (int n = 1; n <= 4; ++n) {
            const std::wstring name = L"BLU_SCRIPT_" + std::to_wstring(n);
            const size_t at = static_cast<size_t>(n - 1);
            rows.push_back(ComputedText(
                               name, 105 + n, [at](const ComponentControl& c) { return Self(c).m_scripts[at]; },
                               [at](ComponentControl& c, const std::wstring& v) { Self(c).m_scripts[at] = v; })
                               .Key(name)
                               .Effect(repaints));
        }
        rows.push_back(Boolean(L"UseHex", 110, &Bluetooth::m_useHex).Key(L"UseHex").Initial(1).Effect(repaints));
        return rows;
    }
    static Bluetooth& Self(ComponentControl& c) { return static_cast<Bluetooth&>(c); }
    static const Bluetooth& Self(const ComponentControl& c) { return static_cast<const Bluetooth&>(c); }

    bool m_hardware = true, m_useHex = true;
    std::int16_t m_rts = 5, m_cts = 4, m_ctsMask = 16, m_scriptCount = 4;
    std::array<std::wstring, 4> m_scripts;
};

}  // namespace

// The pages stand in the order in which BluetoothPages.cpp names their classes, so the two lists
// must change together.
const framework::ControlModule& framework::ThisModule() {
    static const ControlModule module{bluetooth::kClsidBluetooth,
                                      L"Bluetooth",
                                      bluetooth::kVersionMajor,
                                      bluetooth::kVersionMinor,
                                      bluetooth::StringTable,
                                      {{bluetooth::kClsidPpgBT_Properties, L"BT_Properties"},
                                       {bluetooth::kClsidPpgScript1, L"Script_1"},
                                       {bluetooth::kClsidPpgScript2, L"Script_2"},
                                       {bluetooth::kClsidPpgScript3, L"Script_3"},
                                       {bluetooth::kClsidPpgScript4, L"Script_4"}},
                                      &ServeControl<Bluetooth>};
    return module;
}
