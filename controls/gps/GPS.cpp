// The GPS receiver control: a position module on a UART, a hardware channel of the target or
// a software UART on two pins. Its settings become the placeholders of its code file; in a
// simulation run its four reading macros answer 0.0 and the others show their error.
#include "controls/framework/ControlMessages.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/radio/RadioControl.h"
#include "controls/gps/GPSTexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"

namespace {

// A free function, so that the constructor can hand the result to the base class before any member
// of GPS exists.
ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"GPS";
    id.placeholderPositionsOf16Bits = true;
    return id;
}

class GPS final : public RadioControl {
public:
    // The property table goes in before Initialise runs.
    GPS() : RadioControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

    // Macros 4 to 7 of the table read a value, 0.0 in a run; any other shows its error.
    HRESULT SimMacroCall2(LONG id, VARIANT, VARIANT* ret, VARIANT* affected, LONG* cycles) override {
        // All three out pointers are required, although a successful reading writes only through
        // ret.
        if (!ret || !affected || !cycles) return E_POINTER;
        if (!MacroTableLoaded()) return CTL_E_SUBSCRIPTOUTOFRANGE;
        // Ids count from 0, as the comparison with size() shows, so 4 to 7 are the fifth to eighth
        // names in the code files, GetLatitude to GetAltitude. Those return KT_FLOAT, hence VT_R4
        // below. The lower bound is tested first, so the cast never sees a negative id.
        if (id >= 4 && id <= 7 && static_cast<size_t>(id) < Macros().size()) {
            // Releases what the caller's variant held, such as a string, before its type is
            // overwritten; the caller must therefore pass an initialised VARIANT.
            VariantClear(ret);
            ret->vt = VT_R4;
            ret->fltVal = 0.0f;
            return S_OK;
        }
        // The message box is the only sign of an unsupported macro: the call still succeeds and
        // ret stays as it was.
        ControlMessageBox(L"Error in <SimMacroCall2>" + std::to_wstring(id));
        return S_OK;
    }

protected:
    void NewInstance() override {
        RadioControl::NewInstance();
        CountPins();
    }
    void StateLoaded() override { CountPins(); }
    // A DORN target offers the module's one pin; any other the mode's pins again.
    void DeviceFileGiven() override {
        // The base class takes the device file first, because CountPins asks DornTarget() about
        // the new target.
        RadioControl::DeviceFileGiven();
        CountPins();
    }

    PlaceholderTable Placeholders() override {
        // Entries 0 and 1 are both read below in every mode, even with a hardware UART, so the
        // list must hold two.
        if (Pins().size() < 2) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
        const std::int16_t bits = Bits();
        auto bit = [&](size_t i) { return placeholders::BitNumber(Wide(), Pins()[i].Bit, Pins()[i].Port, bits); };
        auto letter = [&](size_t i, const wchar_t* placeholder) {
            return PortLetterIn(placeholder, Pins().at(i), bits);
        };
        // Exactly 1 switches a field on; 0, -1 or 2 all give "0". The echo setting does not pass
        // through here: its row %h tests for -1.
        auto on = [](std::int16_t flag) { return flag == 1 ? std::wstring(L"1") : std::wstring(L"0"); };
        const placeholders::DornPair dorn =
            placeholders::Dorn(Wide(), Pins()[0].Port, bits, DornTarget(), L"Error: DORN System substitution problem");
        // The code files define their macros from these texts. With m_baud 1, %g becomes 9600 and
        // the line "%gUL" reads 9600UL; with m_bufferSize 80 the line buffer gets 81 characters,
        // the last for the terminator. The buffer size is inserted without a range check.
        return {{L"%a", InstancePrefix(L"GPS_")},
                {L"%b", radio::ChannelText(m_software, m_channel)},
                {L"%c", bit(0)},
                {L"%d", letter(0, L"%d")},
                {L"%e", bit(1)},
                {L"%f", letter(1, L"%f")},
                {L"%g", BaudText()},
                {L"%h", m_echo == -1 ? L"1" : L"0"},
                {L"%i", std::to_wstring(m_bufferSize)},
                {L"%j", on(m_lat)},
                {L"%k", on(m_lon)},
                {L"%l", on(m_time)},
                {L"%m", on(m_date)},
                {L"%n", on(m_speed)},
                {L"%o", on(m_altitude)},
                {L"%p", on(m_count)},
                {L"%q", on(m_overflow)},
                {L"%r", on(m_course)},
                {L"%s", on(m_dop)},
                {L"%t", on(m_hdop)},
                {L"%u", on(m_vdop)},
                {L"%x", dorn.high},
                {L"%y", dorn.low}};
    }

private:
    // The target outranks the mode: a DORN target has one pin even when software mode is set.
    // Whatever changes the target or m_software must call this again.
    void CountPins() {
        if (DornTarget())
            SetPinCount(1);
        else
            SetPinCount(radio::SoftwareMode(m_software) ? 2 : 0);
    }
    // m_baud is an index, not a rate: 2 gives 19200. An index outside 0 to 3 falls back to 9600,
    // including the -1 that the property page writes when no rate is selected. The order must
    // match the page's list.
    std::wstring BaudText() const {
        static const wchar_t* kRates[] = {L"4800", L"9600", L"19200", L"38400"};
        return m_baud >= 0 && m_baud <= 3 ? kRates[m_baud] : L"9600";
    }

    static framework::PropertyTable Properties() {
        using namespace framework;
        // Covers the 16-bit settings, whose key equals their property name; BaudSelect is a LONG
        // and so has its own row.
        auto row = [](const wchar_t* name, DISPID id, std::int16_t GPS::*field, LONG initial) {
            return Integer(name, id, field).Key(name).Initial(initial).Effect(kNoEffect);
        };
        return {Long(L"BaudSelect", 120, &GPS::m_baud).Key(L"BaudSelect").Initial(1).Effect(kNoEffect),
                row(L"prop_iProtocol", 100, &GPS::m_protocol, 0),
                row(L"prop_bSW", 115, &GPS::m_software, 0).OnPut([](ComponentControl& c, LONG v) {
                    // The cast holds because this table is installed only by the GPS constructor.
                    // The handler stores the value itself, then recounts the pins, since the mode
                    // decides their number.
                    auto& gps = static_cast<GPS&>(c);
                    gps.m_software = static_cast<std::int16_t>(v);
                    gps.CountPins();
                }),
                row(L"prop_iHW_Channel", 116, &GPS::m_channel, 1),
                row(L"prop_EchoEnable", 101, &GPS::m_echo, 0),
                row(L"prop_buffersize", 102, &GPS::m_bufferSize, 80),
                row(L"prop_en_lat", 103, &GPS::m_lat, 1),
                row(L"prop_en_lon", 104, &GPS::m_lon, 1),
                row(L"prop_en_time", 105, &GPS::m_time, 1),
                row(L"prop_en_date", 106, &GPS::m_date, 0),
                row(L"prop_en_spd", 107, &GPS::m_speed, 0),
                row(L"prop_en_alt", 108, &GPS::m_altitude, 0),
                row(L"prop_en_cnt", 109, &GPS::m_count, 0),
                row(L"prop_buffer_ov", 110, &GPS::m_overflow, 0),
                row(L"prop_en_cog", 111, &GPS::m_course, 0),
                row(L"prop_en_dop", 112, &GPS::m_dop, 0),
                row(L"prop_en_hdop", 113, &GPS::m_hdop, 0),
                row(L"prop_en_vdop", 114, &GPS::m_vdop, 0),
                ComputedText(L"QvdFile", 117, [](const ComponentControl& c) {
                    // The property page reads this path to open the device file and count the
                    // target's UARTs.
                    return static_cast<const GPS&>(c).Device().Path();
                }).ReadOnly()};
    }

    // These defaults repeat the Initial values in Properties(); change both together.
    LONG m_baud = 1;
    std::int16_t m_protocol = 0, m_software = 0, m_channel = 1, m_echo = 0, m_bufferSize = 80;
    std::int16_t m_lat = 1, m_lon = 1, m_time = 1, m_date = 0, m_speed = 0, m_altitude = 0, m_count = 0;
    std::int16_t m_overflow = 0, m_course = 0, m_dop = 0, m_hdop = 0, m_vdop = 0;
};

}  // namespace

QV_CONTROL_MODULE(gps, GPS, kClsidPpgGPS, "ppgGPS")
