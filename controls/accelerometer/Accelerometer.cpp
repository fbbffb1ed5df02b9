// The accelerometer control: a part that the target talks to over SPI or I2C, through a hardware
// channel or in software on general pins. Its macros, C and six pins come from its code file
// through the control template; it adds the data rate, the scale, the mode and the bus, a pin
// count that follows them (6, 4, 3 or 2), and nineteen placeholders. It simulates nothing and
// stands blank on the panel while the host simulates.
#include <utility>

#include "controls/accelerometer/AccelerometerTexts.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"Accelerometer";
    // One code file for every target: the device file gives the DORN flag and the port width.
    id.deviceSelectsCodeFile = false;
    return id;
}

class Accelerometer final : public TemplateModuleControl {
public:
    Accelerometer() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

    // Only the pins the host sees must be connected.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        bool ok = true;
        for (LONG i = 0; i < PinCountValue() && static_cast<size_t>(i) < Pins().size(); ++i)
            ok = ok && Pins()[static_cast<size_t>(i)].Port != -1 && Pins()[static_cast<size_t>(i)].Bit != -1;
        *v = ok ? -1 : 0;
        return S_OK;
    }

protected:
    void NewInstance() override {
        TemplateModuleControl::NewInstance();
        UpdatePinCount();
    }

    void DeviceFileGiven() override {
        m_dorn = Device().IsDorn();
        m_portBits = static_cast<std::int16_t>(Device().PortBits());
    }

    PlaceholderTable Placeholders() override {
        // A DORN module's wide port may lie beyond the letters: its C takes the module from
        // %x and %y, and such a letter is "0" as for an unconnected entry.
        auto letter = [&](size_t i) {
            const QVPin& p = Pins().at(i);
            if (p.Port == -1) return std::wstring(L"0");
            const int code = L'a' + Wide().GetWidePortVal(p.Port, m_portBits);
            if (m_dorn && (code < 0 || code > 255)) return std::wstring(L"0");
            return placeholders::PortLetter(Wide(), p.Port, m_portBits);
        };
        auto bit = [&](size_t i) {
            const QVPin& p = Pins().at(i);
            return placeholders::BitNumber(Wide(), p.Bit, p.Port, m_portBits);
        };
        const placeholders::DornPair dorn = placeholders::Dorn(Wide(), Pins().at(0).Port, m_portBits, m_dorn,
                                                               L"Error: DORN System substitution problem");
        return {{L"%a", InstancePrefix(L"ACCEL_")},
                {L"%b", m_mode == 1 ? L"0" : std::to_wstring(m_channel)},
                {L"%c", m_spi == 1 ? L"0" : L"1"},
                {L"%d", letter(2)},
                {L"%e", bit(2)},
                {L"%f", letter(3)},
                {L"%g", bit(3)},
                {L"%h", letter(4)},
                {L"%i", bit(4)},
                {L"%j", letter(5)},
                {L"%k", bit(5)},
                {L"%l", letter(0)},
                {L"%m", bit(0)},
                {L"%n", letter(1)},
                {L"%o", bit(1)},
                {L"%p", std::to_wstring(m_rate)},
                {L"%q", std::to_wstring(m_scale)},
                {L"%x", dorn.high},
                {L"%y", dorn.low}};
    }

    // The bag's mode, then its connections each at the index it was saved from: the entries are
    // exchanged as the mode says before the connections are put back.
    void StateLoaded() override {
        std::vector<std::pair<LONG, LONG>> saved;
        for (const QVPin& p : Pins()) saved.push_back({p.Port, p.Bit});
        UpdatePinCount();
        for (size_t i = 0; i < saved.size(); ++i) {
            Pin(i).Port = saved[i].first;
            Pin(i).Bit = saved[i].second;
        }
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        auto repin = [](ComponentControl& c) { static_cast<Accelerometer&>(c).UpdatePinCount(); };
        PropertyTable rows;
        rows.push_back(Integer(L"sValue1", 100, &Accelerometer::m_rate).Key(L"Value1"));
        rows.push_back(Integer(L"sValue2", 101, &Accelerometer::m_scale).Key(L"Value2"));
        rows.push_back(Integer(L"sValue3", 102, &Accelerometer::m_mode)
                           .Key(L"Value3")
                           .Initial(1)
                           .OnPut([repin](ComponentControl& c, LONG v) {
                               static_cast<Accelerometer&>(c).m_mode = static_cast<std::int16_t>(v);
                               repin(c);
                           }));
        rows.push_back(Integer(L"prop_HW", 103, &Accelerometer::m_channel).Key(L"_prop_HW"));
        rows.push_back(Integer(L"prop_SPI", 104, &Accelerometer::m_spi)
                           .Key(L"_prop_SPI")
                           .Initial(1)
                           .OnPut([repin](ComponentControl& c, LONG v) {
                               static_cast<Accelerometer&>(c).m_spi = static_cast<std::int16_t>(v);
                               repin(c);
                           }));
        return rows;
    }

    // The count of the mode; the three-pin mode takes code-file pin 6 at index 2, every
    // attribute of the two entries exchanged.
    void UpdatePinCount() {
        const LONG before = PinCountValue();
        const LONG count = m_mode == 1 ? (m_spi == 1 ? 6 : 4) : (m_spi == 1 ? 3 : 2);
        SetPinCount(count);
        MarkDirty();
        if ((before == 3) != (count == 3) && Pins().size() >= 6) std::swap(Pin(2), Pin(5));
    }

    std::int16_t m_rate = 0, m_scale = 0, m_mode = 1, m_channel = 0, m_spi = 1;
    bool m_dorn = false;
    std::int16_t m_portBits = 0;
};

}  // namespace

QV_CONTROL_MODULE(accelerometer, Accelerometer, kClsidPpgAccelerometer, "Property")
