// The Zigbee network module control: the module's network settings, each held in its range
// with a warning, turned with the module's pins into the placeholders of its code file.
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/zigbee/ZigbeeTexts.h"
#include "controls/zigbee/ZigbeeValues.h"
#include "platform/text/Text.h"

namespace {

// Passed to the base class constructor, so it is a free function that needs nothing from the
// Zigbee object, whose own members do not exist yet at that point.
ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"Zigbee";
    // The device name put into its literal is never searched for another placeholder.
    id.placeholdersReplaceOnce = true;
    return id;
}

// A setting's accepted values: low to high, or the one value more; anything else shows the
// warning and holds the fallback.
struct Accepted {
    // A setting without an extra value repeats one from its range in also. In each row of the
    // table the fallback is itself accepted, so setting it again brings no warning.
    LONG low, high, also, fallback;
    const wchar_t* warning;
    // Both ends of the range count. For the node join time, 64 and 255 are returned as they are,
    // while 65 shows the warning and gives 255.
    LONG Held(LONG v) const {
        if ((v >= low && v <= high) || v == also) return v;
        ControlMessageBox(warning);
        return fallback;
    }
};

// Settings enter through the property table, where the numeric ones built by Checked pass through
// Accepted::Held, and leave through Placeholders, which joins them with the pins. DornTarget()
// switches the pin methods and the pin placeholders to fixed answers; otherwise the pin methods
// defer to the base class.
class Zigbee final : public TemplateModuleControl {
public:
    // The table is set before Initialise is called, and its rows cast back to Zigbee, so it must
    // be given to no other class.
    Zigbee() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

    HRESULT get_PinCount(LONG* v) override {
        if (!v) return E_POINTER;
        if (!DornTarget()) return TemplateModuleControl::get_PinCount(v);
        *v = 1;
        return S_OK;
    }
    HRESULT get_PinName(LONG pin, BSTR* v) override {
        if (!v) return E_POINTER;
        // The index is tested against the real pin list, not against the count of 1 reported
        // above, so each existing pin gets the same name. Anything else is left to the base class.
        if (!DornTarget() || pin < 0 || static_cast<size_t>(pin) >= Pins().size())
            return TemplateModuleControl::get_PinName(pin, v);
        *v = plat::ToBstr(L"Zigbee");
        // By COM convention the caller frees the returned string; a null one means the allocation
        // failed.
        return *v ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_ConnectedOK(LONG* v) override {
        // Reports true (-1) whatever the pins hold. A missing sleep pin shows up in the generated
        // code instead, as the #error text built in Placeholders.
        if (!v) return E_POINTER;
        *v = -1;
        return S_OK;
    }

protected:
    PlaceholderTable Placeholders() override {
        using zigbee::GetFixedWidthHex;
        // Pins 0, 1 and 2 are looked up below even when dorn is true, so the pin list must hold at
        // least three entries on either kind of target.
        const std::int16_t bits = PortWidth();
        const bool dorn = DornTarget();
        auto connected = [&](size_t k) { return Pins().at(k).Port >= 0 && Pins().at(k).Bit >= 0; };
        // An unconnected pin gives 0, so the placeholder still receives a number.
        auto bit = [&](size_t k) {
            const QVPin& p = Pins().at(k);
            return dorn || !connected(k) ? std::wstring(L"0") : placeholders::BitNumber(Wide(), p.Bit, p.Port, bits);
        };
        // Needs the port alone: a pin with a port but no bit still gets its letter here, while bit
        // gives 0 for it.
        auto letter = [&](size_t k) {
            const QVPin& p = Pins().at(k);
            return dorn || p.Port == -1 ? std::wstring(L"0") : placeholders::PortLetter(Wide(), p.Port, bits);
        };
        // Pin 2 is the sleep pin and has to be connected unless dorn is true. The line breaks
        // around #error put the directive on a line of its own, as the preprocessor requires, and
        // compiling the result then stops with this message.
        const std::wstring sleep = dorn ? L"0"
                                   : connected(2)
                                       ? placeholders::BitNumber(Wide(), Pins()[2].Bit, Pins()[2].Port, bits)
                                       : L"\r\n#error \"Error: Pin and Port for Zigbee sleep must be connected\"\r\n";
        const bool flow = dorn || (Pins().at(0).Port >= 0 && Pins()[0].Bit >= 0 && Pins().at(1).Bit >= 0);
        const placeholders::DornPair pair =
            placeholders::Dorn(Wide(), Pins().at(0).Port, bits, dorn, L"Error: DORN System substitution problem");
        // The ranges in Properties keep each number within the hex digits asked for: 2800 is AF0,
        // three digits, and 255 is FF, two. The value -1 has no such form and is replaced first,
        // by FFFF for the PAN id and by 7D0, which is 2000, for the buffer time. %l follows the
        // name: Device has 6 characters and gives 11.
        return {{L"%a", InstancePrefix(L"ZIGBEE_")},
                {L"%b", m_name},
                {L"%c", std::to_wstring(m_function)},
                {L"%d", m_panId == -1 ? std::wstring(L"FFFF") : GetFixedWidthHex(m_panId, 4)},
                {L"%e", GetFixedWidthHex(m_joinNotification, 1)},
                {L"%f", GetFixedWidthHex(m_joinTime, 2)},
                {L"%g", GetFixedWidthHex(m_hops, 1)},
                {L"%h", m_verbose ? L"1" : L"0"},
                {L"%i", GetFixedWidthHex(m_scanChannels, 4)},
                {L"%j", GetFixedWidthHex(m_scanDuration, 1)},
                {L"%k", m_bufferTime == -1 ? std::wstring(L"7D0") : GetFixedWidthHex(m_bufferTime, 3)},
                {L"%l", std::to_wstring(m_name.size() + 5)},
                {L"%m", flow ? L"1" : L"0"},
                {L"%n", bit(0)},
                {L"%o", letter(0)},
                {L"%p", bit(1)},
                {L"%q", letter(1)},
                {L"%r", sleep},
                {L"%s", letter(2)},
                {L"%t", L"0"},
                {L"%u", L"0"},
                {L"%v", L"0"},
                {L"%w", L"0"},
                {L"%x", L"1"},
                {L"%y", pair.high},
                {L"%z", pair.low}};
    }

private:
    // The member pointer lets one function serve 16-bit and 32-bit fields. The setter tests the
    // incoming LONG before narrowing it, so the cast only sees an accepted value or the fallback.
    // The warning is kept as a bare pointer and must therefore be a string literal or live as long
    // as the table.
    template <typename T>
    static framework::PropertyRow Checked(const wchar_t* name, DISPID id, framework::PropertyType type,
                                          T Zigbee::*field, LONG initial, Accepted accepted) {
        return framework::Computed(
                   name, id, type, [field](const ComponentControl& c) { return static_cast<LONG>(Self(c).*field); },
                   [field, accepted](ComponentControl& c, LONG v) {
                       Self(c).*field = static_cast<T>(accepted.Held(v));
                   })
            .Key(name)
            .Initial(initial);
    }

    // The device name is the one setting cut without a warning: Thermostat is kept as Thermost, 8
    // characters. The initial values given here repeat the member initialisers below, and the two
    // should be changed together.
    static framework::PropertyTable Properties() {
        using namespace framework;
        const PropertyType i16 = PropertyType::Integer, i32 = PropertyType::Long;
        return {
            ComputedText(
                L"prop_sDeviceName", 101, [](const ComponentControl& c) { return Self(c).m_name; },
                [](ComponentControl& c, const std::wstring& v) { Self(c).m_name = v.substr(0, 8); })
                .Key(L"prop_sDeviceName")
                .Initial(std::wstring(L"Device")),
            Checked(L"prop_iFunction", 102, i16, &Zigbee::m_function, 0,
                    {0, 2, 0, 0, L"Warning: illegal value for <iFunction>; defaulting to 0"}),
            Checked(L"prop_iPanId", 103, i32, &Zigbee::m_panId, 564,
                    {0, 0x3FFF, -1, -1, L"Warning: illegal value for <iPanId>; defaulting to -1"}),
            Checked(L"prop_iJoinNotification", 104, i16, &Zigbee::m_joinNotification, 0,
                    {0, 2, 0, 0, L"Warning: illegal value for <iJoinNotification>; defaulting to 0"}),
            Checked(L"prop_iNodeJoinTime", 105, i16, &Zigbee::m_joinTime, 255,
                    {0, 64, 255, 255, L"Warning: illegal value for <iNodeJoinTime>; defaulting to 0xFF"}),
            Checked(L"prop_iMaximumHops", 106, i16, &Zigbee::m_hops, 4,
                    {1, 8, 4, 4, L"Warning: illegal value for <iMaximumHops>; defaulting to 4"}),
            Boolean(L"prop_bVerboseMode", 107, &Zigbee::m_verbose).Key(L"prop_bVerboseMode"),
            Checked(L"prop_iScanChannels", 108, i32, &Zigbee::m_scanChannels, 0x1FFE,
                    {1, 0xFFFF, 0x1FFE, 0x1FFE, L"Warning: illegal value for <iScanChannels>; defaulting to 0x1FFE"}),
            Checked(L"prop_iScanDuration", 109, i16, &Zigbee::m_scanDuration, 3,
                    {0, 7, 3, 3, L"Warning: illegal value for <iScanDuration>; defaulting to 3"}),
            Checked(L"prop_iSleepNodeBufferTime", 110, i16, &Zigbee::m_bufferTime, -1,
                    {32, 2800, -1, -1, L"Warning: illegal value for <iSleepNodeBufferTime>; defaulting to -1"}),
            Integer(L"prop_iUartChannel", 111, &Zigbee::m_uartChannel).Key(L"prop_iUartChannel").Initial(1),
        };
    }
    // The static cast does no check at run time; it holds because the constructor gives these rows
    // to Zigbee objects only.
    static Zigbee& Self(ComponentControl& c) { return static_cast<Zigbee&>(c); }
    static const Zigbee& Self(const ComponentControl& c) { return static_cast<const Zigbee&>(c); }

    std::wstring m_name = L"Device";
    std::int16_t m_function = 0, m_joinNotification = 0, m_joinTime = 255, m_hops = 4, m_scanDuration = 3,
                 m_bufferTime = -1, m_uartChannel = 1;
    // The scan channels go up to 0xFFFF, 65535, which a 16-bit signed field could not hold.
    std::int32_t m_panId = 564, m_scanChannels = 0x1FFE;
    bool m_verbose = false;
};

}  // namespace

QV_CONTROL_MODULE(zigbee, Zigbee, kClsidPpgProperty, "Property")
