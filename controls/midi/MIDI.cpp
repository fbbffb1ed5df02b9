// The MIDI control: a MIDI port of the target; its C gets the instance's prefix and the port
// letters and bits of its two pins. Its two values are only kept. Everything else is the
// control template's.
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/midi/MIDITexts.h"
#include "platform/com/ComError.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"MIDI";
    // One code file for every target: the port width is all it takes of the device file.
    id.deviceSelectsCodeFile = false;
    return id;
}

class MIDI final : public TemplateModuleControl {
public:
    MIDI() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    void DeviceFileGiven() override { m_portBits = static_cast<std::int16_t>(Device().PortBits()); }

    // A code file of fewer than two pins fails the pass: the text stays as it was.
    PlaceholderTable Placeholders() override {
        if (Pins().size() < 2) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
        const QVPin &out = Pins()[0], &in = Pins()[1];
        return {{L"%a", InstancePrefix(L"MIDI_")},
                {L"%b", L"0"},
                {L"%c", placeholders::BitNumber(Wide(), out.Bit, out.Port, m_portBits)},
                {L"%d", Letter(out)},
                {L"%e", placeholders::BitNumber(Wide(), in.Bit, in.Port, m_portBits)},
                {L"%f", Letter(in)}};
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        return {Integer(L"sValue1", 100, &MIDI::m_value1).Key(L"Value1").Effect(kNoEffect),
                Integer(L"sValue2", 101, &MIDI::m_value2).Key(L"Value2").Effect(kNoEffect)};
    }
    std::wstring Letter(const QVPin& pin) const {
        return pin.Port == -1 ? L"0" : placeholders::PortLetter(Wide(), pin.Port, m_portBits);
    }

    std::int16_t m_value1 = 0, m_value2 = 0;
    std::int16_t m_portBits = 0;
};

}  // namespace

QV_CONTROL_MODULE(midi, MIDI, kClsidPpgMIDI, "Property")
