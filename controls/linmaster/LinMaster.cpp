// The LIN master control: the master node of a LIN bus at a bit rate; its C gets the delay
// statements of the rate, the port of its first pin and the bits of its five pins.
// Everything else is the control template's.
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/linmaster/LinMasterRate.h"
#include "controls/linmaster/LinMasterTexts.h"
#include "platform/com/ComError.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"LinMaster";
    // One code file for every target: the port width is all it takes of the device file.
    id.deviceSelectsCodeFile = false;
    return id;
}

class LinMaster final : public TemplateModuleControl {
public:
    LinMaster() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    void DeviceFileGiven() override { m_portBits = static_cast<std::int16_t>(Device().PortBits()); }

    // A rate of 0 or below is told and fails the pass, as do a rate below 16 (half a bit
    // beyond 16 bits) and a code file of fewer than five pins: the text stays as it was.
    PlaceholderTable Placeholders() override {
        if (m_baudRate <= 0) {
            ControlMessageBox(L"Error: Baudrate <= 0");
            plat::ComIssueError(CTL_E_ILLEGALFUNCTIONCALL);
        }
        const linmaster::RateDelays delays = linmaster::DelaysFor(m_baudRate);
        if (Pins().size() < 5) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
        const QVPin& first = Pins()[0];
        PlaceholderTable table;
        table.emplace_back(L"%a", InstancePrefix(L"LIN_M_"));
        table.emplace_back(L"%b", delays.halfBit);
        table.emplace_back(L"%c", delays.brk);
        table.emplace_back(L"%d", first.Port == -1 ? L"0" : placeholders::PortLetter(Wide(), first.Port, m_portBits));
        const wchar_t* bits[] = {L"%e", L"%f", L"%g", L"%h", L"%i"};
        for (size_t i = 0; i < 5; ++i)
            table.emplace_back(bits[i], placeholders::BitNumber(Wide(), Pins()[i].Bit, Pins()[i].Port, m_portBits));
        return table;
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        return {Long(L"BaudRate", 100, &LinMaster::m_baudRate).Key(L"BaudRate").Initial(9600).Effect(kNoEffect)};
    }

    LONG m_baudRate = 9600;
    std::int16_t m_portBits = 0;
};

}  // namespace

QV_CONTROL_MODULE(linmaster, LinMaster, kClsidPpgLinMaster, "Property")
