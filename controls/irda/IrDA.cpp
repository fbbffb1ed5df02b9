// The IrDA control: an IrDA encoder chip (MCP2120 or MCP2150) on the target's UART, with two
// hardware flow-control pins offered only when flow control is on; its face the serial
// console, its simulation the bytes sent and the bytes read off the queue.
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/console/ConsoleControl.h"
#include "controls/irda/IrDATexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

// Positions from 0 in the code file's [MacroNames], which itself counts from 1.
enum IrDAMacro : LONG { kIrDASend = 0, kIrDAReceive = 1 };

ControlIdentity IrDAIdentity() {
    ControlIdentity id;
    id.fixedName = L"IrDA";
    // The code file is always the ".c" one; the port width is read here.
    id.deviceSelectsCodeFile = false;
    return id;
}

// Truth is stored the Visual Basic way: any value but 0 becomes -1, so a host that writes 1 reads
// back -1.
std::int16_t IrDAFlag(LONG v) {
    return v != 0 ? -1 : 0;
}

// The properties fill the fields, and two separate users read them: Placeholders turns them into
// the text put into the code file, and the simulation moves bytes between the console's queue and
// its sent and received lists. The simulation does not touch pins or the baud rate.
class IrDA final : public ConsoleControl {
public:
    IrDA() : ConsoleControl(IrDAIdentity(), L"IrDA") {
        SetProperties(Properties());
        AddMethods();
        Initialise();
    }

    // Answers from the table as it stands, loaded or not.
    HRESULT get_MacroIsFunction(LONG id, LONG* v) override {
        if (!v) return E_POINTER;
        // An id outside the table is answered with 0 and S_OK, not with an error.
        const bool function =
            id >= 0 && static_cast<size_t>(id) < Macros().size() && Macros()[static_cast<size_t>(id)].IsFunction;
        *v = function ? -1 : 0;
        return S_OK;
    }

    // Says connected whatever the pins are. The code file has its own check, an #error when flow
    // control is on and RTS or CTS has a negative bit number.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        *v = -1;
        return S_OK;
    }

    // --- Simulation --------------------------------------------------------------------
    void ConsoleMacro(LONG id, const std::vector<BYTE>& arguments, LONG& ret, LONG& cycles) override {
        // Sending leaves ret as the caller set it, and receiving leaves cycles. The time-out
        // argument of a receive is not looked at: the simulation does not wait, and an empty queue
        // counts as timed out at once.
        if (id == kIrDASend) {
            SendByte(arguments);
            cycles = 2;
        } else if (id == kIrDAReceive) {
            ret = ReceiveByte();
        }
    }

    HRESULT SimMacroCall2(LONG, VARIANT, VARIANT* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        ControlMessageBox(L"Error in <SimMacroCall2>");
        return S_OK;
    }

protected:
    // The code file's pins stay in the table; the host sees the two flow-control pins only
    // with hardware flow control.
    void NewInstance() override {
        TemplateModuleControl::NewInstance();
        // The same rule stands in the setter of FCHardware; the two must be changed together, or
        // the host would see different pins after a new instance than after an edit.
        SetPinCount(m_fcHardware ? 2 : 0);
        // Values left in the queue must not be received by the new instance.
        m_texts.queue.clear();
        m_face.Refresh();
    }

    // Kept because Placeholders needs the width to turn a wide port and bit into the letter and
    // bit number of the real port.
    void DeviceFileGiven() override { m_portBits = static_cast<std::int16_t>(Device().PortBits()); }

    // The pin indexes follow the code file's [Pins] from 0: RTS, CTS, TXD, RXD. %b is fixed at 1,
    // by which the code file takes USART0 or the only USART. Flags held as -1 are written as 1.
    PlaceholderTable Placeholders() override {
        const std::int16_t bits = m_portBits;
        // An index past the table gives a default pin instead of a read beyond its end.
        auto pin = [&](size_t i) { return i < Pins().size() ? Pins()[i] : QVPin{}; };
        auto letter = [&](size_t i) {
            const QVPin p = pin(i);
            // The letter is 'a' plus the port's number, so with 'a' being 97 the highest number
            // let through is 158. An unconnected pin or a higher number is written as 0.
            if (p.Port == -1 || L'a' + Wide().GetWidePortVal(p.Port, bits) > 255) return std::wstring(L"0");
            return placeholders::PortLetter(Wide(), p.Port, bits);
        };
        auto bit = [&](size_t i) {
            const QVPin p = pin(i);
            return placeholders::BitNumber(Wide(), p.Bit, p.Port, bits);
        };
        const wchar_t* const* rates = irda::RatesOf(m_chipSelect);
        // BAUD_RATE is a position in the chip's list, not a rate: 2 means 38400 for the MCP2120
        // and 57600 for the MCP2150. A position outside the list gives 0, at which the code file
        // stops the build with its own #error.
        const std::wstring rate = m_baudRate >= 0 && m_baudRate < irda::kRateCount ? rates[m_baudRate] : L"0";
        return {{L"%a", InstancePrefix(L"IRDA_")},
                {L"%b", L"1"},
                {L"%c", bit(2)},
                {L"%d", letter(2)},
                {L"%e", bit(3)},
                {L"%f", letter(3)},
                {L"%g", m_fcHardware ? L"1" : L"0"},
                {L"%h", bit(0)},
                {L"%i", letter(0)},
                {L"%j", bit(1)},
                {L"%k", letter(1)},
                {L"%l", rate},
                {L"%m", m_rsEcho ? L"1" : L"0"}};
    }

    // --- Face --------------------------------------------------------------------------
    bool ShownInRun() const override { return m_showSim != 0; }

private:
    // The byte into the sent list (and the received list with echo).
    void SendByte(const std::vector<BYTE>& block) {
        // Only the first byte counts, and a missing argument is sent as 0.
        const BYTE b = block.empty() ? 0 : block[0];
        console::AppendElement(m_texts.sent, std::to_wstring(b));
        // The echo goes straight to the received list, not into the queue, so a later receive does
        // not return it.
        if (m_rsEcho) console::AppendElement(m_texts.received, std::to_wstring(b));
        RefreshConsole();
        m_face.ShowSentEnd();
    }

    // The next queued value into the received list; 255 when the queue is empty.
    LONG ReceiveByte() {
        std::wstring element = L"255";
        if (!m_texts.queue.empty()) element = m_texts.TakeQueueValue();
        if (element.empty()) element = L"255";
        console::AppendElement(m_texts.received, element);
        RefreshConsole();
        // Text that is no number is still listed as it was queued, but the program gets 255, the
        // same value as for an empty queue.
        if (!vb::IsNumeric(element)) return 255;
        // Rounds halves to even and keeps the low byte: "66.5" gives 66, "300" gives 44 and "-1"
        // gives 255. The list shows the queued text, not this result.
        return static_cast<LONG>(static_cast<std::int64_t>(vb::RoundHalfEven(vb::CDbl(element))) & 0xFF);
    }

    void AddMethods() {
        // These five can be called but change nothing; the settings are changed through the
        // properties.
        auto nothing = [](WORD, std::vector<VARIANT*>&, VARIANT*) { return S_OK; };
        // The ids run on from 60 in the order of the calls, so MyHex is 65 and MyHexToInt 66. A
        // method put in between would shift the ids of those after it, which callers may have
        // bound.
        DISPID id = 60;
        for (const wchar_t* name : {L"setRTS", L"setCTS", L"setRS_DEBUG", L"setRS_ECHO", L"SetBAUD_RATE"})
            DispatchTable().Add(name, id++, nothing);
        DispatchTable().Add(L"MyHex", id++, [](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
            LONG value = 0;
            const HRESULT hr = plat::DispatchArgLong(a, 0, value);
            if (FAILED(hr)) return hr;
            // A caller that wants no result passes a null r. Only the low byte is converted, so
            // 300 is treated as 44; Detach hands the string over to the caller's VARIANT, which
            // has to free it.
            if (r) *r = plat::ComVariant::String(console::MyHex(static_cast<BYTE>(value))).Detach();
            return S_OK;
        });
        DispatchTable().Add(L"MyHexToInt", id++, [](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
            std::wstring text;
            const HRESULT hr = plat::DispatchArgText(a, 0, text);
            if (FAILED(hr)) return hr;
            const std::int16_t value = console::MyHexToInt(text);
            if (r) {
                // Treats r as raw output: whatever it held before is overwritten, not freed.
                VariantInit(r);
                r->vt = VT_I2;
                r->iVal = value;
            }
            return S_OK;
        });
    }

    static framework::PropertyTable Properties() {
        using namespace framework;
        using C = IrDA;
        const unsigned repaint = kModified | kRepaint;
        auto integer = [](const wchar_t* name, DISPID id, std::int16_t C::*field) { return Integer(name, id, field); };
        // Like integer, but the setter runs the value through IrDAFlag, so the field holds only 0
        // or -1. The member pointer is captured by value because the rows outlive this function.
        auto flag = [](const wchar_t* name, DISPID id, std::int16_t C::*field) {
            return Computed(
                name, id, PropertyType::Integer,
                [field](const ComponentControl& c) { return static_cast<LONG>(static_cast<const C&>(c).*field); },
                [field](ComponentControl& c, LONG v) { static_cast<C&>(c).*field = IrDAFlag(v); });
        };
        PropertyTable rows;
        // The four pin defaults, port 2 with bit 0 for RTS and port 2 with bit 4 for CTS, also
        // stand in the fields' initialisers and in the code file's [PinPort] and [PinDesiredBit].
        // Keep them equal.
        rows.push_back(integer(L"PORT_RTS", 10, &C::m_portRts).Key(L"PORT_RTS").Initial(2).Effect(repaint));
        rows.push_back(integer(L"PORT_CTS", 11, &C::m_portCts).Key(L"PORT_CTS").Initial(2).Effect(repaint));
        rows.push_back(integer(L"RTS", 12, &C::m_rts).Key(L"RTS").Initial(0).Effect(repaint));
        rows.push_back(integer(L"CTS", 13, &C::m_cts).Key(L"CTS").Initial(4).Effect(repaint));
        rows.push_back(integer(L"BAUD_RATE", 14, &C::m_baudRate).Key(L"BAUD_RATE").Initial(0).Effect(repaint));
        rows.push_back(
            Computed(
                L"FCHardware", 15, PropertyType::Integer,
                [](const ComponentControl& c) { return static_cast<LONG>(static_cast<const C&>(c).m_fcHardware); },
                [](ComponentControl& c, LONG v) {
                    C& r = static_cast<C&>(c);
                    // Not a plain flag row, because the pins shown to the host have to follow the
                    // value at once.
                    r.m_fcHardware = IrDAFlag(v);
                    r.SetPinCount(r.m_fcHardware ? 2 : 0);
                })
                .Key(L"FCHardware")
                .Initial(0)
                .Missing(-1)
                .Effect(repaint));
        rows.push_back(flag(L"RS_DEBUG", 16, &C::m_rsDebug).Key(L"RS_DEBUG").Initial(0).Missing(-1).Effect(repaint));
        rows.push_back(flag(L"RS_ECHO", 17, &C::m_rsEcho).Key(L"RS_ECHO").Initial(0).Missing(-1).Effect(repaint));
        rows.push_back(integer(L"ChipSelect", 18, &C::m_chipSelect).Key(L"ChipSelect").Initial(0).Effect(repaint));
        rows.push_back(Computed(
                           L"CharMode", 19, PropertyType::Integer,
                           [](const ComponentControl& c) {
                               return static_cast<LONG>(static_cast<const C&>(c).m_texts.charMode ? -1 : 0);
                           },
                           [](ComponentControl& c, LONG v) {
                               C& r = static_cast<C&>(c);
                               // The mode lives in the console's texts as a bool, not in a field
                               // of this class, so the face is refreshed here after it changes.
                               r.m_texts.charMode = v != 0;
                               r.m_face.Refresh();
                           })
                           .Key(L"CharMode")
                           .Initial(-1)
                           .Effect(repaint));
        rows.push_back(flag(L"ShowHex", 20, &C::m_showHex).Key(L"ShowHex").Initial(0).Effect(repaint));
        rows.push_back(flag(L"ShowSim", 21, &C::m_showSim).Key(L"ShowSim").Initial(-1).Effect(repaint));
        rows.push_back(ComputedText(L"QvdFile", 22, [](const ComponentControl& c) {
                           return static_cast<const C&>(c).Device().Path();
                       }).ReadOnly());
        return rows;
    }

    std::int16_t m_portRts = 2, m_portCts = 2, m_rts = 0, m_cts = 4;
    // Both are choices, not values: the position in the chip's rate list, and 0 for the MCP2120 or
    // any other number for the MCP2150.
    std::int16_t m_baudRate = 0, m_chipSelect = 0;
    std::int16_t m_fcHardware = 0, m_rsDebug = 0, m_rsEcho = 0, m_showHex = 0, m_showSim = -1;
    // The target's port width: 8 until a device file says otherwise.
    std::int16_t m_portBits = 8;
};

}  // namespace

QV_CONTROL_MODULE(irda, IrDA, kClsidIrDAPage, "PropertyPage1")
