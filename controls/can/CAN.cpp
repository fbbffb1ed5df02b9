// The CAN control: one node on a CAN bus, an MCP2510-style controller on the target's SPI port
// (or the target's own CAN module). Its registers are properties edited on six pages and
// written into the C program as defines; during a run it is a node of the network simulation
// whose frames its macros load, send and read.
#include <utility>

#include "controls/can/CANTexts.h"
#include "controls/can/CanNode.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/VNodeMessage.h"
#include "controls/framework/can/CanController.h"
#include "controls/framework/can/CanIdentifiers.h"
#include "platform/com/ComError.h"

namespace {

using canbus::Registers;

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"CAN";
    id.deviceSelectsCodeFile = false;
    return id;
}

// m_regs holds the register values that the pages edit and Placeholders writes into the C; m_node
// is the simulated node, with its own copies of some of them. Property syncs and StateLoaded copy
// from m_regs to m_node, while the macros work on m_node alone. Macros 18 and 19 load a transmit
// buffer, 12 requests sending, GeneralMethod hands bytes out, and put_VNodeMsgWrite takes a peer's
// bytes in, for macros 13, 16, 17, 20 and 21 to read.
class CAN final : public TemplateModuleControl {
public:
    CAN() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

    // The tests run from left to right, so with the internal module or a pin count of 0 the pin is
    // not looked at. Otherwise it needs both a port and a bit.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        // The external controller needs its chip-select pin.
        const bool ok =
            m_regs.useInternal || PinCountValue() == 0 || (Pins().at(0).Port != -1 && Pins().at(0).Bit != -1);
        *v = ok ? -1 : 0;
        return S_OK;
    }

    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray({false})).Detach();
        return S_OK;
    }

    HRESULT SimMacroCall(LONG id, VARIANT params, LONG* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        // Without a macro table the call still succeeds and leaves the three outputs untouched.
        if (!MacroTableReady()) return S_OK;
        return ComponentControl::SimMacroCall(id, params, ret, affected, cycles);
    }

    HRESULT StartSimulation() override {
        // Lets a new run show each box once again. The flags are cleared before the base class
        // starts the run, so a report made during the start still counts.
        m_reportedProtocol = m_reportedRate = false;
        return TemplateModuleControl::StartSimulation();
    }

    HRESULT GeneralMethod(LONG, VARIANT* v) override {
        if (!v) return E_POINTER;
        return plat::ComBoundary([&] {
            // Fetched before the caller's variant is cleared: if Fetch throws, the variant keeps
            // its old contents.
            const std::vector<BYTE> bytes = m_node.Fetch(m_regs.busRate);
            VariantClear(v);
            *v = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray(bytes)).Detach();
            return S_OK;
        });
    }

    HRESULT get_VNodeCount(LONG* v) override { return Answer(v, 1); }
    HRESULT get_VNodeProtocol(LONG, LONG* v) override { return Answer(v, kVNodeProtocolCan); }
    HRESULT get_VNodeName(LONG, BSTR* v) override {
        if (!v) return E_POINTER;
        *v = plat::ToBstr(L"CAN");
        return S_OK;
    }

    HRESULT put_VNodeMsgWrite(LONG, LONG size, VARIANT* msg) override {
        if (!msg) return E_POINTER;
        return plat::ComBoundary([&] {
            std::vector<BYTE> bytes;
            // Any type but a byte array leaves the vector empty, and Receive still gets it,
            // together with the size, to judge.
            if (msg->vt == (VT_ARRAY | VT_UI1)) plat::ReadByteArray(msg->parray, bytes);
            // The receive control registers and the rate are handed over on each call, which is
            // why their properties need no sync. Filters and masks are copied beforehand by
            // CopyAcceptance.
            const canbus::Arrival a = m_node.Receive(bytes, size, m_regs.rxCtrl[0], m_regs.rxCtrl[1], m_regs.busRate);
            // A peer on another protocol or rate would send many: one box a run.
            if (a == canbus::Arrival::NotCan && !m_reportedProtocol) {
                // Set before the box opens, so that another such message arriving while it is on
                // screen opens no second one.
                m_reportedProtocol = true;
                ControlMessageBox(L"Non-CAN message received");
            } else if (a == canbus::Arrival::OtherRate && !m_reportedRate) {
                m_reportedRate = true;
                ControlMessageBox(L"CAN bus rate error");
            }
            return S_OK;
        });
    }

protected:
    PlaceholderTable Placeholders() override {
        const Registers& r = m_regs;
        // The blocks are made from m_regs, not m_node, so buffers loaded by macros during a run do
        // not reach the C.
        return can::ControllerPlaceholders(
            {InstancePrefix(L"CAN_"),
             r.useInternal,
             {canbus::TransmitBlock(r, 0), canbus::TransmitBlock(r, 1), canbus::TransmitBlock(r, 2)},
             canbus::ReceiveBlock0(r),
             canbus::ReceiveBlock1(r),
             r.cnf1,
             r.cnf2,
             r.cnf3,
             r.bfpctrl,
             r.txrtsctrl},
            Wide(), Pins().at(0), m_portWidth);
    }

    HRESULT OnSimMacroCall(LONG macro, const std::vector<BYTE>& block, LONG& result) override {
        if (macro < 0 || static_cast<size_t>(macro) >= Macros().size()) return S_OK;
        // Macros 0 to 11, 14 and 15 succeed without any effect here and leave result alone. The
        // box below can appear only when the table lists more than 22 macros, since a number past
        // its end has already returned.
        if (macro < 12 || macro == 14 || macro == 15) return S_OK;
        if (macro > 21) {
            ControlMessageBox(L"Error in <SimMacroCall>");
            return S_OK;
        }
        MacroArgumentReader args(block);
        // Each call takes the next argument from the block, so order matters. Declarations such as
        // b = next(), i = next() run left to right; written as two arguments of one function call,
        // their order would not be fixed.
        auto next = [&args] { return static_cast<int>(args.Read(0).integer); };
        canbus::Node& node = m_node;
        auto inBuffer = [](int n) { return n >= 0 && n <= 2; };
        switch (macro) {
            case 12: {
                const int n = next();
                // Only notes the request and moves no frame data. Numbers 0 to 3 are accepted, one
                // more than the buffers that inBuffer admits.
                if (n >= 0 && n <= 3) node.request[static_cast<size_t>(n)] = true;
                result = 0;
                break;
            }
            case 13: {
                const int n = next();
                result = 0;
                // Tests and clears in one step, so an arrival is reported once. Only the flag is
                // dropped: macros 16, 17, 20 and 21 can still read the frame, and they do not look
                // at the flag.
                if (inBuffer(n) && node.rx[static_cast<size_t>(n)].full) {
                    node.rx[static_cast<size_t>(n)].full = false;
                    result = 1;
                }
                break;
            }
            case 16: {
                const int n = next();
                result = inBuffer(n) ? (node.rx[static_cast<size_t>(n)].dlc & 255) : 0;
                break;
            }
            case 17: {
                const int b = next(), i = next();
                // Buffer 0 reads the first receive buffer, any other number the second. An index
                // outside 0 to 7 gives 0, which looks the same as a data byte of 0.
                result = i >= 0 && i <= 7 ? node.rx[b == 0 ? 0 : 1].data[static_cast<size_t>(i)] : 0;
                break;
            }
            case 18: {
                result = 0;
                // The ten are the buffer, the length and eight data bytes. Checking before the
                // first read means that a short block changes nothing.
                if (block.size() < 10) break;
                const int n = next(), length = next();
                // A length the frame cannot carry leaves the buffer as it was.
                if (!inBuffer(n) || length > 8) break;
                canbus::SimBuffer& t = node.tx[static_cast<size_t>(n)];
                t.dlc = length;
                // All eight bytes are stored whatever the length: with length 3, bytes 3 to 7 are
                // replaced too, and only dlc tells how many count.
                for (size_t k = 0; k < 8; ++k) t.data[k] = static_cast<BYTE>(next());
                break;
            }
            case 19: {
                result = 0;
                if (block.size() < 3) break;
                const int n = next(), sidh = next(), sidl = next();
                if (inBuffer(n)) node.tx[static_cast<size_t>(n)].id = can::IdOfRegisters(sidh, sidl);
                break;
            }
            case 20: {
                const int n = next();
                // Macros 20 and 21 split the id back into the two register bytes that macro 19
                // takes. In the MCP2510 layout, id 697 has the high byte 87 (697 >> 3) and its low
                // three bits, 1, as 32 in the low byte.
                result = inBuffer(n) ? (can::Sidl(node.rx[static_cast<size_t>(n)].id) & 255) : 0;
                break;
            }
            case 21: {
                const int n = next();
                result = inBuffer(n) ? (can::Sidh(node.rx[static_cast<size_t>(n)].id) & 255) : 0;
                break;
            }
            default:
                break;
        }
        return S_OK;
    }

    // The three pin-assignment keys are always stored as -2: only a control placed anew gets
    // its chip-select pin from the device file.
    void SaveProperties(IPropertyBag* bag) override {
        for (const wchar_t* key : {L"CAN_CHIPSEL", L"CAN_INTERRUPT", L"CAN_INT_MASK"})
            framework::WriteBag(bag, key, plat::ComVariant::Short(-2));
    }
    void LoadProperties(IPropertyBag* bag) override {
        // The table's rows for these three have an empty key, so they are read here. LoadedInteger
        // turns an absent key into -2, the value SaveProperties writes, so both cases load alike.
        m_regs.chipSel = LoadedInteger(bag, L"CAN_CHIPSEL");
        m_regs.interrupt = LoadedInteger(bag, L"CAN_INTERRUPT");
        m_regs.intMask = LoadedInteger(bag, L"CAN_INT_MASK");
    }
    void StateLoaded() override {
        // Done when the whole state is in, so the node's copies come from complete registers,
        // whatever order they were loaded in.
        m_node.CopyAcceptance(m_regs);
        for (int n = 0; n < 3; ++n) m_node.CopyTransmit(m_regs, n);
    }

    void DeviceFileGiven() override {
        m_canCount = static_cast<std::int16_t>(Device().Number(L"CANCount"));
        m_portWidth = static_cast<std::int16_t>(Device().PortBits());
        can::PlaceChipSelect(Pin(0), Device(), m_regs.chipSel);
        SetPinCount(Device().Text(L"AltChipName") == L"DORN" ? 0 : 1);
    }

private:
    static CAN& Self(ComponentControl& c) { return static_cast<CAN&>(c); }
    static const CAN& Self(const ComponentControl& c) { return static_cast<const CAN&>(c); }

    static HRESULT Answer(LONG* v, LONG value) {
        if (!v) return E_POINTER;
        *v = value;
        return S_OK;
    }
    static std::int16_t LoadedInteger(IPropertyBag* bag, const wchar_t* key) {
        return static_cast<std::int16_t>(framework::ReadBagInteger(bag, key).value_or(-2));
    }

    using Field = std::function<std::int16_t&(CAN&)>;
    using Flag = std::function<bool&(CAN&)>;
    using Sync = std::function<void(CAN&)>;

    // An Integer property kept under its own name; the sync runs after each store.
    static framework::PropertyRow IntegerRow(const std::wstring& name, DISPID id, LONG initial, LONG missing, Field f,
                                             Sync sync = {}) {
        using namespace framework;
        // The accessor f returns a writable reference, so one function serves both reading and
        // writing. The getter has to cast const away for it, but only reads.
        return Computed(
                   name, id, PropertyType::Integer,
                   [f](const ComponentControl& c) { return LONG{f(const_cast<CAN&>(Self(c)))}; },
                   [f, sync](ComponentControl& c, LONG v) {
                       f(Self(c)) = static_cast<std::int16_t>(v);
                       // The sync gets no value and reads the field itself, so it must run after
                       // the store or it would copy the old value.
                       if (sync) sync(Self(c));
                   })
            .Key(name)
            .Initial(initial)
            .Missing(missing)
            .Effect(kModified | kRepaint);
    }
    static framework::PropertyRow FlagRow(const std::wstring& name, DISPID id, bool initial, Flag f, Sync sync = {}) {
        using namespace framework;
        // Reads as -1 or 0, COM's true and false; any value but 0 is stored as true.
        return Computed(
                   name, id, PropertyType::Boolean,
                   [f](const ComponentControl& c) { return LONG{f(const_cast<CAN&>(Self(c))) ? -1 : 0}; },
                   [f, sync](ComponentControl& c, LONG v) {
                       f(Self(c)) = v != 0;
                       if (sync) sync(Self(c));
                   })
            .Key(name)
            .Initial(initial ? -1 : 0)
            .Effect(kModified | kRepaint);
    }

    static framework::PropertyTable Properties() {
        using namespace framework;
        PropertyTable t;
        // Ids are given out in row order: 100 to 110 for the first eleven rows, 111 to 113 for the
        // pin keys, 114 to 152 for the transmit buffers, and so on to InternalCANCount at 174. A
        // row put in between shifts every later id, which breaks callers that use the numbers, so
        // new rows belong at the end.
        DISPID id = 100;
        t.push_back(IntegerRow(L"BUS_RATE", id++, 3, 3, [](CAN& c) -> std::int16_t& { return c.m_regs.busRate; }));
        t.push_back(
            IntegerRow(L"SAMPLE_POINT", id++, 1, 1, [](CAN& c) -> std::int16_t& { return c.m_regs.samplePoint; }));
        // The property is named sjw but saved as SJW, so this Key replaces the one set by
        // IntegerRow.
        t.push_back(IntegerRow(L"sjw", id++, 0, 0, [](CAN& c) -> std::int16_t& { return c.m_regs.sjw; }).Key(L"SJW"));
        t.push_back(IntegerRow(L"CNF1_VAL", id++, 9, 9, [](CAN& c) -> std::int16_t& { return c.m_regs.cnf1; }));
        t.push_back(IntegerRow(L"CNF2_VAL", id++, 144, 144, [](CAN& c) -> std::int16_t& { return c.m_regs.cnf2; }));
        t.push_back(IntegerRow(L"CNF3_VAL", id++, 2, 2, [](CAN& c) -> std::int16_t& { return c.m_regs.cnf3; }));
        t.push_back(IntegerRow(
            L"OVERRIDE_VAL", id++, 0, 0, [](CAN& c) -> std::int16_t& { return c.m_regs.overrideVal; },
            [](CAN& c) {
                // Any value but 0 is kept as -1, so storing 1 reads back as -1.
                if (c.m_regs.overrideVal != 0) c.m_regs.overrideVal = -1;
            }));
        t.push_back(FlagRow(L"UseSuggested", id++, true, [](CAN& c) -> bool& { return c.m_regs.useSuggested; }));
        t.push_back(IntegerRow(L"BFPCTRL_VAL", id++, 1, 1, [](CAN& c) -> std::int16_t& { return c.m_regs.bfpctrl; }));
        t.push_back(
            IntegerRow(L"TXRTSCTRL_VAL", id++, 1, 1, [](CAN& c) -> std::int16_t& { return c.m_regs.txrtsctrl; }));
        t.push_back(FlagRow(L"UseHex", id++, true, [](CAN& c) -> bool& { return c.m_regs.useHex; }));
        for (const wchar_t* name : {L"CAN_CHIPSEL", L"CAN_INTERRUPT", L"CAN_INT_MASK"}) {
            const std::wstring n = name;
            // The chip select's initial 6 is what a newly placed control passes to
            // PlaceChipSelect; a loaded one normally passes -2.
            const LONG initial = n == L"CAN_CHIPSEL" ? 6 : (n == L"CAN_INTERRUPT" ? 0 : 1);
            PropertyRow row = IntegerRow(n, id++, initial, -2, [n](CAN& c) -> std::int16_t& {
                return n == L"CAN_CHIPSEL" ? c.m_regs.chipSel
                                           : (n == L"CAN_INTERRUPT" ? c.m_regs.interrupt : c.m_regs.intMask);
            });
            row.key.clear();  // saved as -2 by SaveProperties
            t.push_back(std::move(row));
        }
        for (int n = 0; n < 3; ++n) {
            const canbus::TxRegisters fresh = canbus::NewTransmitBuffer(n), missing = canbus::MissingTransmitBuffer(n);
            // Each buffer has thirteen rows, five registers and eight data bytes, so TXB0CTRL has
            // id 114, TXB1CTRL 127 and TXB2CTRL 140.
            const std::wstring b = L"TXB" + std::to_wstring(n);
            const size_t i = static_cast<size_t>(n);
            auto copy = [n](CAN& c) { c.m_node.CopyTransmit(c.m_regs, n); };
            t.push_back(IntegerRow(b + L"CTRL", id++, fresh.ctrl, missing.ctrl,
                                   [i](CAN& c) -> std::int16_t& { return c.m_regs.tx[i].ctrl; }));
            t.push_back(IntegerRow(b + L"SIDH", id++, fresh.sidh, missing.sidh,
                                   [i](CAN& c) -> std::int16_t& { return c.m_regs.tx[i].sidh; }));
            t.push_back(IntegerRow(b + L"SIDL", id++, fresh.sidl, missing.sidl,
                                   [i](CAN& c) -> std::int16_t& { return c.m_regs.tx[i].sidl; }));
            // SID_VAL and DLC run CopyTransmit for the buffer, and each data byte below copies
            // just itself. CTRL, SIDH and SIDL have no sync, so setting them leaves the node as it
            // is.
            t.push_back(IntegerRow(
                b + L"SID_VAL", id++, fresh.sid, missing.sid,
                [i](CAN& c) -> std::int16_t& { return c.m_regs.tx[i].sid; }, copy));
            t.push_back(IntegerRow(
                b + L"DLC", id++, fresh.dlc, missing.dlc, [i](CAN& c) -> std::int16_t& { return c.m_regs.tx[i].dlc; },
                copy));
            for (size_t k = 0; k < 8; ++k) {
                t.push_back(IntegerRow(
                    b + L"DB" + std::to_wstring(k), id++, fresh.db[k], missing.db[k],
                    [i, k](CAN& c) -> std::int16_t& { return c.m_regs.tx[i].db[k]; },
                    [i, k](CAN& c) {
                        const std::int16_t v = c.m_regs.tx[i].db[k];
                        // The node keeps a data byte as a BYTE, so 300 raises an overflow error
                        // here instead of being cut to 44.
                        if (v < 0 || v > 255) plat::ComIssueError(CTL_E_OVERFLOW);
                        c.m_node.tx[i].data[k] = static_cast<BYTE>(v);
                    }));
            }
        }
        auto acceptance = [](CAN& c) { c.m_node.CopyAcceptance(c.m_regs); };
        t.push_back(
            IntegerRow(L"RXB0CTRL_VAL", id++, 1, 1, [](CAN& c) -> std::int16_t& { return c.m_regs.rxCtrl[0]; }));
        t.push_back(
            IntegerRow(L"RXB1CTRL_VAL", id++, 1, 1, [](CAN& c) -> std::int16_t& { return c.m_regs.rxCtrl[1]; }));
        t.push_back(IntegerRow(L"RXB0ROLL", id++, 1, 1, [](CAN& c) -> std::int16_t& { return c.m_regs.rxb0Roll; }));
        // Only the first filter differs: a new control gets 697, a bag without the key gives 688.
        static const std::int16_t kFresh[] = {697, 2047, 704, 2047, 2047, 2047},
                                  kMissing[] = {688, 2047, 704, 2047, 2047, 2047};
        // Filter k has id 156 + 2k for its value and 157 + 2k for its switch, so RXB3SID_VAL is
        // 162 and RXB3SID_ENB 163. A change to either runs CopyAcceptance again.
        for (size_t k = 0; k < 6; ++k) {
            const std::wstring f = L"RXB" + std::to_wstring(k) + L"SID_";
            t.push_back(IntegerRow(
                f + L"VAL", id++, kFresh[k], kMissing[k], [k](CAN& c) -> std::int16_t& { return c.m_regs.filter[k]; },
                acceptance));
            t.push_back(FlagRow(
                f + L"ENB", id++, true, [k](CAN& c) -> bool& { return c.m_regs.filterEnabled[k]; }, acceptance));
        }
        // 2047 sets all eleven bits of a standard identifier, so by default a mask makes every bit
        // count in the comparison with a filter.
        for (size_t m = 0; m < 2; ++m)
            t.push_back(IntegerRow(
                L"RXM" + std::to_wstring(m) + L"SID_VAL", id++, 2047, 2047,
                [m](CAN& c) -> std::int16_t& { return c.m_regs.mask[m]; }, acceptance));
        for (size_t m = 0; m < 2; ++m)
            t.push_back(FlagRow(L"RX" + std::to_wstring(m) + L"Simple", id++, true,
                                [m](CAN& c) -> bool& { return c.m_regs.rxSimple[m]; }));
        // The pin count follows: none for the chip's own module. No repaint.
        t.push_back(FlagRow(
                        L"UseInternalCAN", id++, false, [](CAN& c) -> bool& { return c.m_regs.useInternal; },
                        [](CAN& c) { c.SetPinCount(c.m_regs.useInternal ? 0 : 1); })
                        .Effect(kModified));
        t.push_back(Computed(L"Fosc_VAL", id++, PropertyType::Long,
                             [](const ComponentControl& c) { return Self(c).ClockSpeedValue(); })
                        .ReadOnly()
                        .Effect(kNoEffect));
        t.push_back(Computed(L"InternalCANCount", id++, PropertyType::Integer,
                             [](const ComponentControl& c) { return LONG{Self(c).m_canCount}; })
                        .ReadOnly()
                        .Effect(kNoEffect));
        return t;
    }

    Registers m_regs;
    canbus::Node m_node;
    // Both are 0 until DeviceFileGiven reads them from the device file.
    std::int16_t m_canCount = 0, m_portWidth = 0;
    bool m_reportedProtocol = false, m_reportedRate = false;
};

}  // namespace

const framework::ControlModule& framework::ThisModule() {
    static const ControlModule module{canbus::kClsidCAN,
                                      L"CAN",
                                      canbus::kVersionMajor,
                                      canbus::kVersionMinor,
                                      canbus::StringTable,
                                      {{canbus::kClsidPpgGeneral, L"General"},
                                       {canbus::kClsidPpgTXBuffer0, L"TXBuffer0"},
                                       {canbus::kClsidPpgTXBuffer1, L"TXBuffer1"},
                                       {canbus::kClsidPpgTXBuffer2, L"TXBuffer2"},
                                       {canbus::kClsidPpgRXBuffer0, L"RXBuffer0"},
                                       {canbus::kClsidPpgRXBuffer1, L"RXBuffer1"}},
                                      &ServeControl<CAN>};
    return module;
}
