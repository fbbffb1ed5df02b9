// The I2C master control: a bus master on one of the chip's TWI channels or a software bus on
// two bits of one port, at the bus rate of its settings; its face the bus log of what the
// simulated program put on the bus and read off the queue the user fills.
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/i2c_master/I2CBusLog.h"
#include "controls/i2c_master/I2CFace.h"
#include "controls/i2c_master/I2C_MasterTexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

// The macros in their code file's order.
enum I2CMacro : LONG {
    // Values run from 0 while the code file's [MacroNames] counts from 1, so kI2CTransmit (4) is
    // entry 5, I2C_Transmit_Byte. A macro added or moved there must be added or moved here too, or
    // the simulation runs the wrong case.
    kI2CInit,
    kI2CStart,
    kI2CRestart,
    kI2CStop,
    kI2CTransmit,
    kI2CReceive,
    kI2CWriteTransaction,
    kI2CReadTransaction
};

ControlIdentity I2CIdentity() {
    ControlIdentity id;
    id.fixedName = L"I2C_Master";
    return id;
}

// A simulated macro call writes to m_log and m_face draws that log. The settings reach the
// generated code by another route, the %a to %y values of Placeholders, so a new setting has to be
// added there as well as in Properties.
class I2C_Master final : public TemplateModuleControl {
public:
    I2C_Master() : TemplateModuleControl(I2CIdentity()), m_face(m_log, [this] { InvalidateView(); }) {
        SetProperties(Properties());
        Initialise();
    }

    // An industrial target offers one pin, the bus terminal.
    HRESULT get_PinCount(LONG* v) override {
        if (!v) return E_POINTER;
        if (DornTarget() && !Pins().empty()) {
            // The new name stays on the pin after this query; DeviceFileGiven puts the old one
            // back when the target changes.
            Pin(0).PinName = L"I2C";
            *v = 1;
            return S_OK;
        }
        return TemplateModuleControl::get_PinCount(v);
    }

    // The pins the host is offered are connected.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        // Asked through get_PinCount rather than Pins().size(), so on an industrial target only
        // the first pin is tested. With no pin offered the loop does not run and the answer is -1,
        // true.
        LONG count = 0;
        get_PinCount(&count);
        bool ok = true;
        for (size_t i = 0; i < Pins().size() && i < static_cast<size_t>(count); ++i)
            ok = ok && Pins()[i].Port != -1 && Pins()[i].Bit != -1;
        *v = ok ? -1 : 0;
        return S_OK;
    }

    HRESULT get_MacroIsFunction(LONG id, LONG* v) override {
        if (!v) return E_POINTER;
        // An id outside the macro table is answered here with 0, not a function, and is not passed
        // to the base class.
        if (!InMacroTable(id)) {
            *v = 0;
            return S_OK;
        }
        return TemplateModuleControl::get_MacroIsFunction(id, v);
    }

    HRESULT put_ADCReadIntCode(BSTR) override { return S_OK; }

    HRESULT SimMacroCall(LONG id, VARIANT params, LONG* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        // An id outside the table, or past the last macro simulated here, succeeds without
        // touching the log or the three outputs.
        if (!InMacroTable(id) || id > kI2CReadTransaction) return S_OK;
        return plat::ComBoundary([&] {
            const std::vector<BYTE> block = MacroArgumentBlock(params);
            // An argument missing from the block reads as 0, so a short block cannot index past
            // its end.
            auto arg = [&](size_t i) { return i < block.size() ? static_cast<int>(block[i]) : 0; };
            // The 7-bit device address as the byte that goes on the bus, with the write bit 0 at
            // the bottom: device 80 gives 160. Bit 7 of the argument is dropped, as the code file
            // does with Device & 0x7F.
            auto address = [&] { return std::to_wstring((arg(0) & 127) * 2); };
            LONG result = 0;
            switch (id) {
                case kI2CStart:
                    m_log.AppendSent(L"S");
                    *cycles = 2;
                    break;
                case kI2CRestart:
                    m_log.AppendSent(L"R");
                    *cycles = 2;
                    break;
                case kI2CStop:
                    m_log.AppendSent(L"P");
                    *cycles = 2;
                    break;
                // The result stays 0, the code file's answer for an acknowledged byte, so a
                // simulated program sees each byte it sends accepted.
                case kI2CTransmit:
                    m_log.AppendSent(std::to_wstring(arg(0)));
                    *cycles = 2;
                    break;
                // The Last argument is not used here: the log shows the byte but not the master's
                // acknowledge.
                case kI2CReceive:
                    result = ReadByte();
                    break;
                case kI2CWriteTransaction:
                    // Device 80 with arguments 0, 16 and 55 is logged as S,160,0,16,55,P, the same
                    // sequence the code file's macro sends.
                    m_log.AppendSent(L"S," + address() + L"," + std::to_wstring(arg(1)) + L"," +
                                     std::to_wstring(arg(2)) + L"," + std::to_wstring(arg(3)) + L",P");
                    *cycles = 2;
                    break;
                case kI2CReadTransaction:
                    // Device 80 at address 0, 16 is logged as S,160,0,16,R,161; the odd address
                    // after the restart is the read address. The stop is appended separately,
                    // after ReadByte, so that the received byte falls between the two in bus
                    // order.
                    m_log.AppendSent(L"S," + address() + L"," + std::to_wstring(arg(1)) + L"," +
                                     std::to_wstring(arg(2)) + L",R," + std::to_wstring((arg(0) & 127) * 2 + 1));
                    result = ReadByte();
                    m_log.AppendSent(L"P");
                    break;
                // I2C_Init ends here: it logs nothing and returns 0.
                default:
                    break;
            }
            *ret = result;
            InvalidateView();
            return S_OK;
        });
    }

    HRESULT SimMacroCall2(LONG, VARIANT, VARIANT* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        ControlMessageBox(L"Error in <SimMacroCall2>");
        return S_OK;
    }

protected:
    // Leaving an industrial target gives the pin its own name back.
    void DeviceFileGiven() override {
        // Undoes the renaming done in get_PinCount. The name is looked up in the code file only
        // when the control has pins; otherwise it becomes XX.
        if (!DornTarget() && !Pins().empty())
            Pin(0).PinName = PinCountValue() > 0 ? Code().GetIniKeyValue(L"Pins", L"1", L"") : L"XX";
    }

    PlaceholderTable Placeholders() override {
        // A port width of 0 is taken as 8 bits, so the letter and bit calculations below have a
        // usable width.
        const std::int16_t bits = PortWidth() == 0 ? 8 : PortWidth();
        // The letter and the bit both on the port width: a wide port's letter and its bit.
        const std::wstring letter = placeholders::PortLetter(Wide(), m_port, bits);
        const QVPin terminal = Pins().empty() ? QVPin{} : Pins()[0];
        const placeholders::DornPair dorn =
            placeholders::Dorn(Wide(), terminal.Port, bits, DornTarget(), L"Error: DORN System substitution problem");
        // %b is 0 for the software bus, otherwise the channel counted from 1: I2Cselect 0 gives 1.
        // The code file picks its hardware or software branch from it. %f and %h share one letter
        // because both lines sit on the port in nPort.
        return {{L"%a", InstancePrefix(L"I2CMASTER_")},
                {L"%b", m_software ? L"0" : std::to_wstring(m_select + 1)},
                {L"%c", std::to_wstring(m_baud)},
                {L"%d", m_smbus ? L"1" : L"0"},
                {L"%e", m_slew ? L"1" : L"0"},
                {L"%f", letter},
                {L"%g", placeholders::BitNumber(Wide(), m_sda, m_port, bits)},
                {L"%h", letter},
                {L"%i", placeholders::BitNumber(Wide(), m_scl, m_port, bits)},
                {L"%x", dorn.high},
                {L"%y", dorn.low}};
    }

    // --- Face --------------------------------------------------------------------------
    // The log is shown outside a run, and during one when ShowSim is set.
    void OnRefresh() override {
        const bool shown = !Simulating() || m_showSim;
        // Repaints only when the visibility really changes, so repeated refreshes cost nothing.
        if (shown == m_face.Visible()) return;
        m_face.SetVisible(shown);
        InvalidateView();
    }
    SIZE Extent() override { return i2c_master::I2CFace::Extent(); }
    void Paint(plat::DC& dc, POINT origin) override {
        // Worked out again here and in Mouse, since ShowSim or the run state may have changed
        // since the last OnRefresh.
        m_face.SetVisible(!Simulating() || m_showSim);
        m_face.Paint(dc, origin);
    }
    bool Mouse(UINT message, POINT at, LONG) override {
        if (message != QV_WM_LBUTTONDOWN) return false;
        m_face.SetVisible(!Simulating() || m_showSim);
        if (!m_face.MouseDown(at)) return false;
        InvalidateView();
        return true;
    }

private:
    bool InMacroTable(LONG id) const { return id >= 0 && static_cast<size_t>(id) < Macros().size(); }

    // The next queued byte (255 off an empty queue), logged as read.
    LONG ReadByte() {
        // Taking the byte also removes it from the queue, so this runs once for each byte the
        // program reads.
        const int value = m_log.TakeByte();
        m_log.AppendReceived(std::to_wstring(value));
        return value;
    }

    static framework::PropertyTable Properties() {
        using namespace framework;
        using C = I2C_Master;
        // The property page reads and writes these rows by name, so a renamed row must be renamed
        // there too. The Initial values repeat the member initialisers at the end of the class;
        // change both together. -1 is true.
        PropertyTable rows;
        rows.push_back(Boolean(L"bSMBus", 10, &C::m_smbus).Key(L"bSMBus").Initial(0));
        rows.push_back(Boolean(L"bSlew", 11, &C::m_slew).Key(L"bSlew").Initial(0));
        rows.push_back(Boolean(L"bCustomBaud", 12, &C::m_customBaud).Key(L"bCustomBaud").Initial(0));
        rows.push_back(Long(L"lBaud", 13, &C::m_baud).Key(L"lBaud").Initial(100000));
        rows.push_back(Boolean(L"bSoftware", 14, &C::m_software).Key(L"bSoftware").Initial(0));
        // Counted from port A, so 3 is port D.
        rows.push_back(Integer(L"nPort", 15, &C::m_port).Key(L"nPort").Initial(3));
        rows.push_back(Integer(L"nSCL", 16, &C::m_scl).Key(L"nSCL").Initial(3));
        rows.push_back(Integer(L"nSDA", 17, &C::m_sda).Key(L"nSDA").Initial(4));
        // The host's clock: written to the bag, never read back; a put is ignored.
        rows.push_back(Computed(
                           L"lClockSpeed", 18, PropertyType::Long,
                           [](const ComponentControl& c) { return static_cast<const C&>(c).ClockSpeedValue(); },
                           [](ComponentControl&, LONG) {})
                           .Key(L"lClockSpeed"));
        rows.push_back(Boolean(L"bShowHex", 19, &C::m_showHex).Key(L"bShowHex").Initial(0));
        rows.push_back(Boolean(L"ShowSim", 20, &C::m_showSim).Key(L"ShowSim").Initial(-1));
        rows.push_back(Integer(L"I2Cselect", 21, &C::m_select).Key(L"I2Cselect").Initial(0));
        // The property page opens the device file from this path to learn the number of I2C
        // channels and ports.
        rows.push_back(ComputedText(L"QvdFile", 22, [](const ComponentControl& c) {
                           return static_cast<const C&>(c).Device().Path();
                       }).ReadOnly());
        return rows;
    }

    // Declared before m_face, which keeps a reference to it: the log is then built first and
    // destroyed last.
    i2c_master::BusLog m_log;
    i2c_master::I2CFace m_face;
    bool m_smbus = false, m_slew = false, m_customBaud = false, m_software = false, m_showHex = false;
    bool m_showSim = true;
    LONG m_baud = 100000;
    std::int16_t m_port = 3, m_scl = 3, m_sda = 4, m_select = 0;
};

}  // namespace

QV_CONTROL_MODULE(i2c_master, I2C_Master, kClsidI2CPage, "Property")
