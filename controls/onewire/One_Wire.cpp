// The one-wire control: a device on a one-wire bus that the target drives through one pin,
// its C with or without the CRC check. Everything else is the control template's.
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/onewire/One_WireTexts.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"One_Wire";
    return id;
}

class One_Wire final : public TemplateModuleControl {
public:
    One_Wire() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    // The bus pin is the first of the pin table (the filler pin when the code file has none).
    PlaceholderTable Placeholders() override {
        const QVPin& pin = Pins().at(0);
        const std::int16_t bits = PortWidth();
        const std::wstring letter = pin.Port == -1 ? L"0" : placeholders::PortLetter(Wide(), pin.Port, bits);
        const std::wstring bit = placeholders::BitNumber(Wide(), pin.Bit, pin.Port, bits);
        const placeholders::DornPair dorn =
            placeholders::Dorn(Wide(), pin.Port, bits, DornTarget(), L"Error: DORN System substitution problem");
        return {{L"%a", InstancePrefix(L"ONEWIRE_")},
                {L"%b", m_useCRC ? L"1" : L"0"},
                {L"%c", letter},
                {L"%d", bit},
                {L"%x", dorn.high},
                {L"%y", dorn.low}};
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        return {Boolean(L"UseCRC", 100, &One_Wire::m_useCRC).Key(L"UseCRC").Effect(kNoEffect)};
    }

    bool m_useCRC = false;
};

}  // namespace

QV_CONTROL_MODULE(onewire, One_Wire, kClsidPpgOne_Wire, "Property")
