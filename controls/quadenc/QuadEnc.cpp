// The quadrature encoder control: a rotary encoder on two pins of the target; its C gets the
// instance's prefix and the port letters and bits of its two channels. Its two values are
// only kept. Everything else is the control template's.
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/quadenc/QuadEncTexts.h"
#include "platform/com/ComError.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"QuadEnc";
    // One code file for every target: the port width is all it takes of the device file.
    id.deviceSelectsCodeFile = false;
    return id;
}

class QuadEnc final : public TemplateModuleControl {
public:
    QuadEnc() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    void DeviceFileGiven() override { m_portBits = static_cast<std::int16_t>(Device().PortBits()); }

    // A code file of fewer than two pins fails the pass: the text stays as it was.
    PlaceholderTable Placeholders() override {
        if (Pins().size() < 2) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
        const QVPin &a = Pins()[0], &b = Pins()[1];
        return {{L"%a", InstancePrefix(L"QuadEnc_")},
                {L"%b", Letter(a)},
                {L"%c", placeholders::BitNumber(Wide(), a.Bit, a.Port, m_portBits)},
                {L"%d", Letter(b)},
                {L"%e", placeholders::BitNumber(Wide(), b.Bit, b.Port, m_portBits)}};
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        return {Integer(L"sValue1", 100, &QuadEnc::m_value1).Key(L"Value1").Effect(kNoEffect),
                Integer(L"sValue2", 101, &QuadEnc::m_value2).Key(L"Value2").Effect(kNoEffect)};
    }
    std::wstring Letter(const QVPin& pin) const {
        return pin.Port == -1 ? L"0" : placeholders::PortLetter(Wide(), pin.Port, m_portBits);
    }

    std::int16_t m_value1 = 0, m_value2 = 0;
    std::int16_t m_portBits = 0;
};

}  // namespace

QV_CONTROL_MODULE(quadenc, QuadEnc, kClsidPpgQuadEnc, "Property")
