// The RFID reader control: a tag reader module on one pin and a hardware channel of the
// target, or in software on three pins. Its tag family, mode and pins become the placeholders
// of its code file.
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/radio/RadioControl.h"
#include "controls/rfid/RFIDTexts.h"
#include "platform/com/ComError.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"RFID";
    return id;
}

class RFID final : public RadioControl {
public:
    RFID() : RadioControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    // The start-up and interrupt code answer before the device file is given.
    void NewInstance() override {
        RadioControl::NewInstance();
        LoadStartupCode();
        CountPins();
    }
    void StateLoaded() override { CountPins(); }

    // Pins 0 to 2 are read before any value is made: a code file with fewer fails the pass.
    PlaceholderTable Placeholders() override {
        if (Pins().size() < 3) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
        const std::int16_t bits = Bits();
        auto bit = [&](size_t i) { return placeholders::BitNumber(Wide(), Pins()[i].Bit, Pins()[i].Port, bits); };
        auto letter = [&](size_t i, const wchar_t* placeholder) {
            return PortLetterIn(placeholder, Pins().at(i), bits);
        };
        const placeholders::DornPair dorn =
            placeholders::Dorn(Wide(), Pins()[0].Port, bits, DornTarget(), L"Error: DORN System substitution problem");
        return {{L"%a", InstancePrefix(L"RFID_")},
                {L"%b", radio::ChannelText(m_software, m_channel)},
                {L"%c", bit(1)},
                {L"%d", letter(1, L"%d")},
                {L"%e", bit(2)},
                {L"%f", letter(2, L"%f")},
                {L"%g", bit(0)},
                {L"%h", letter(0, L"%h")},
                {L"%i", std::to_wstring(m_protocol)},
                {L"%x", dorn.high},
                {L"%y", dorn.low}};
    }

private:
    void CountPins() { SetPinCount(radio::SoftwareMode(m_software) ? 3 : 1); }

    static framework::PropertyTable Properties() {
        using namespace framework;
        auto row = [](const wchar_t* name, DISPID id, std::int16_t RFID::*field, LONG initial) {
            return Integer(name, id, field).Key(name).Initial(initial).Effect(kNoEffect);
        };
        return {row(L"prop_iProtocol", 100, &RFID::m_protocol, 0),
                row(L"prop_bSW", 101, &RFID::m_software, 0).OnPut([](ComponentControl& c, LONG v) {
                    auto& rfid = static_cast<RFID&>(c);
                    rfid.m_software = static_cast<std::int16_t>(v);
                    rfid.CountPins();
                }),
                row(L"prop_iHW_Channel", 102, &RFID::m_channel, 1)};
    }

    std::int16_t m_protocol = 0, m_software = 0, m_channel = 1;
};

}  // namespace

QV_CONTROL_MODULE(rfid, RFID, kClsidPpgRFID, "Property")
