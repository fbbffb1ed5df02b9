// The LIN slave control: a slave node of a LIN bus with up to eight messages, each its
// identifier, direction and byte count; its C gets the message blocks with the protected
// identifiers, the pins' port and bits and the count. Everything else is the control
// template's.
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/VbRuntime.h"
#include "controls/linslave/LinMessageTable.h"
#include "controls/linslave/LinSlaveTexts.h"
#include "platform/com/ComError.h"

namespace {

using linslave::LinMessageTable;

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"LinSlave";
    // One code file for every target: the port width is all it takes of the device file.
    id.deviceSelectsCodeFile = false;
    id.versionString = false;
    return id;
}

class LinSlave final : public TemplateModuleControl {
public:
    LinSlave() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    void DeviceFileGiven() override { m_portBits = static_cast<std::int16_t>(Device().PortBits()); }

    // Pin 1 gives the port letter and its bit, pins 2 to 5 their bits; a code file of fewer
    // than five pins fails the pass.
    PlaceholderTable Placeholders() override {
        if (Pins().size() < 5) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
        const QVPin& first = Pins()[0];
        PlaceholderTable table;
        table.emplace_back(L"%a", InstancePrefix(L"LIN_S_"));
        table.emplace_back(L"%b", first.Port == -1 ? L"0" : placeholders::PortLetter(Wide(), first.Port, m_portBits));
        const wchar_t* bits[] = {L"%c", L"%d", L"%e", L"%f", L"%g"};
        for (size_t i = 0; i < 5; ++i)
            table.emplace_back(bits[i], placeholders::BitNumber(Wide(), Pins()[i].Bit, Pins()[i].Port, m_portBits));
        const int count = static_cast<int>(vb::CDbl(m_table.TotalMsg));
        table.emplace_back(L"%h", L"LINS_MSG_COUNT" + std::wstring(1, static_cast<wchar_t>(48 + count)));
        const wchar_t* blocks[] = {L"%i", L"%j", L"%k", L"%l", L"%m", L"%n", L"%o", L"%p"};
        for (int n = 1; n <= 8; ++n)
            table.emplace_back(blocks[n - 1],
                               n > count ? std::wstring() : linslave::MessageBlock(n, m_table.LinMsg[n - 1]));
        return table;
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        // A text the table cannot be read from is refused by name; from a bag the table the
        // control had is kept (a bag without the key gives the new control's table).
        return {ComputedText(
                    L"LinMessage", 100, [](const ComponentControl& c) { return Self(c).m_text; },
                    [](ComponentControl& c, const std::wstring& text) { Self(c).SetLinMessage(text); })
                    .Key(L"LinMessage")
                    .Initial(std::wstring(linslave::kDefaultLinMessage))
                    .Effect(kNoEffect)
                    .OnPutText([](ComponentControl& c, const std::wstring& text) {
                        if (!Self(c).SetLinMessage(text)) plat::ComIssueError(E_INVALIDARG);
                    })};
    }
    static LinSlave& Self(ComponentControl& c) { return static_cast<LinSlave&>(c); }
    static const LinSlave& Self(const ComponentControl& c) { return static_cast<const LinSlave&>(c); }

    bool SetLinMessage(const std::wstring& text) {
        std::optional<LinMessageTable> table = linslave::SplitLinMessage(text);
        if (!table) return false;
        m_text = text;
        m_table = *table;
        return true;
    }

    std::wstring m_text = linslave::kDefaultLinMessage;
    LinMessageTable m_table = *linslave::SplitLinMessage(linslave::kDefaultLinMessage);
    std::int16_t m_portBits = 0;
};

}  // namespace

QV_CONTROL_MODULE(linslave, LinSlave, kClsidPpgLinSlave, "Properties")
