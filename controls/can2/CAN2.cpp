// The Extended CAN control: an MCP2510-style CAN controller on the target's SPI port (or the
// target's own CAN module) with standard and extended identifiers. Its registers are
// properties edited on six pages and written into the C program as defines; it simulates
// nothing and hides while a program runs.
#include <functional>
#include <utility>

#include "controls/can2/CAN2Texts.h"
#include "controls/can2/Can2Registers.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/can/CanController.h"
#include "platform/com/ComError.h"

namespace {

using can2::Settings;

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"CAN2";
    id.deviceSelectsCodeFile = false;
    return id;
}

// Every setting lives in m_s. The property rows read and write it, Placeholders turns it into text
// for the C program, and useInternal also decides whether the control has a pin. A new setting
// therefore needs a field in Settings, a row in Properties and, if the program is to see it, a
// place in the register blocks or in Placeholders.
class CAN2 final : public TemplateModuleControl {
public:
    CAN2() : TemplateModuleControl(Identity()) {
        // The table comes from a static function. Its rows are handed the control at each call, so
        // nothing in them points at this instance.
        SetProperties(Properties());
        Initialise();
    }

    // The external controller needs its chip-select pin.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        // With the target's own module there is no chip-select pin to check, so the control counts
        // as connected. Otherwise both halves must be set: a pin with Port 2 and Bit -1 still
        // gives 0. True is -1, as COM expects.
        const bool ok = m_s.useInternal || (Pins().at(0).Port != -1 && Pins().at(0).Bit != -1);
        *v = ok ? -1 : 0;
        return S_OK;
    }

    // One false value whatever the pin count, and no refresh.
    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        // Clearing frees whatever the caller's variant held, so it must arrive initialised. Detach
        // then passes ownership of the new array to the caller.
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray({false})).Detach();
        return S_OK;
    }

    // The out parameters are checked for null but not written, so the caller keeps the values it
    // passed in.
    HRESULT SimMacroCall(LONG, VARIANT, LONG* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        MacroTableReady();
        return S_OK;
    }

    HRESULT SimMacroCall2(LONG, VARIANT, VARIANT* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        // The message box is the only sign of the error; the result is S_OK and the out parameters
        // stay as they were.
        ControlMessageBox(L"Error in <SimMacroCall2>");
        return S_OK;
    }

protected:
    void NewInstance() override {
        TemplateModuleControl::NewInstance();
        // Runs after the base class so that the count follows useInternal. Later changes are
        // handled by the sync of the UseInternalCan row, which must use the same rule.
        SetPinCount(m_s.useInternal ? 0 : 1);
    }

    PlaceholderTable Placeholders() override {
        const Settings& s = m_s;
        // The braces fill the argument by position. Neighbours such as cnf1, cnf2 and cnf3 share a
        // type, so swapping two would still compile and put the values in the wrong registers. The
        // five text blocks are built afresh from m_s at each call.
        return can::ControllerPlaceholders(
            {InstancePrefix(L"CAN2_"),
             s.useInternal,
             {can2::TransmitBlock(s, 0), can2::TransmitBlock(s, 1), can2::TransmitBlock(s, 2)},
             can2::ReceiveBlock0(s),
             can2::ReceiveBlock1(s),
             s.cnf1,
             s.cnf2,
             s.cnf3,
             s.bfpctrl,
             s.txrtsctrl},
            Wide(), Pins().at(0), m_portWidth);
    }

    // A new control's chip-select pin goes to the SPI port once; a restored one (-2) never.
    void DeviceFileGiven() override {
        // Kept because Placeholders passes the width on later; until a device file has been given
        // it is 8.
        m_portWidth = static_cast<std::int16_t>(Device().PortBits());
        can::PlaceChipSelect(Pin(0), Device(), m_s.chipSel);
    }

private:
    static CAN2& Self(ComponentControl& c) { return static_cast<CAN2&>(c); }
    // Drops the const so that getters can share the accessors of the setters, which return
    // writable references. The getter lambdas only read through them. The casts hold because this
    // table is given to CAN2 controls alone.
    static CAN2& Self(const ComponentControl& c) { return const_cast<CAN2&>(static_cast<const CAN2&>(c)); }

    using Field = std::function<std::int16_t&(CAN2&)>;
    using LongField = std::function<std::int32_t&(CAN2&)>;
    using Flag = std::function<bool&(CAN2&)>;
    using Sync = std::function<void(CAN2&)>;

    // Used by the rows of the three helpers below; the bag-only rows take kNoEffect instead.
    static constexpr unsigned kEffect = framework::kModified | framework::kRepaint;

    // An Integer property kept under its own name; the sync runs after each store.
    static framework::PropertyRow IntegerRow(const std::wstring& name, DISPID id, LONG initial, LONG missing, Field f,
                                             Sync sync = {}) {
        using namespace framework;
        return Computed(
                   name, id, PropertyType::Integer, [f](const ComponentControl& c) { return LONG{f(Self(c))}; },
                   [f, sync](ComponentControl& c, LONG v) {
                       // Narrowed to 16 bits before the sync runs, so the sync sees the stored
                       // value and may correct it. 65535 is read back as -1.
                       f(Self(c)) = static_cast<std::int16_t>(v);
                       if (sync) sync(Self(c));
                   })
            .Key(name)
            .Initial(initial)
            .Missing(missing)
            .Effect(kEffect);
    }
    // For identifier extensions: they run up to 262143, which a 16-bit Integer row cannot hold.
    static framework::PropertyRow LongRow(const std::wstring& name, DISPID id, LONG initial, LONG missing,
                                          LongField f) {
        using namespace framework;
        return Computed(
                   name, id, PropertyType::Long, [f](const ComponentControl& c) { return LONG{f(Self(c))}; },
                   [f](ComponentControl& c, LONG v) { f(Self(c)) = static_cast<std::int32_t>(v); })
            .Key(name)
            .Initial(initial)
            .Missing(missing)
            .Effect(kEffect);
    }
    static framework::PropertyRow FlagRow(const std::wstring& name, DISPID id, bool initial, Flag f, Sync sync = {}) {
        using namespace framework;
        return Computed(
                   name, id, PropertyType::Boolean,
                   [f](const ComponentControl& c) { return LONG{f(Self(c)) ? -1 : 0}; },
                   [f, sync](ComponentControl& c, LONG v) {
                       // Any non-zero value counts as true and is read back as -1, so storing 2
                       // returns -1.
                       f(Self(c)) = v != 0;
                       if (sync) sync(Self(c));
                   })
            .Key(name)
            .Initial(initial ? -1 : 0)
            .Effect(kEffect);
    }

    // The index follows the order of kAssignments in Properties: 0 chip select, 1 interrupt, and
    // everything else the interrupt mask. Reordering one without the other would store values in
    // the wrong field.
    static std::int16_t& Assignment(CAN2& c, int k) {
        return k == 0 ? c.m_s.chipSel : (k == 1 ? c.m_s.interrupt : c.m_s.intMask);
    }

    static framework::PropertyTable Properties() {
        using namespace framework;
        PropertyTable t;
        // Numbers are handed out in row order: CNF1_VAL gets 100, TXB0CTRL 105, TXB1CTRL 118 and
        // CAN_CHIPSEL 177. A row inserted in the middle shifts the number of each later one and
        // breaks callers that use the numbers, so new rows belong at the end.
        DISPID id = 100;
        static const wchar_t* const kAssignments[] = {L"CAN_CHIPSEL", L"CAN_INTERRUPT", L"CAN_INT_MASK"};
        static const LONG kAssignmentInitial[] = {6, 0, 1};
        // The three pin-assignment keys come first in the bag and are always saved as -2, so
        // that only a control placed anew gets its chip-select pin from the device file.
        for (int k = 0; k < 3; ++k) {
            // Has no name and no number of its own, because the visible property is a separate row
            // at the end of the table. The getter gives -2 whatever the field holds, while the
            // setter stores what it is given; after saving and loading, chipSel is -2 instead of
            // 6.
            PropertyRow bagOnly =
                Computed(
                    L"", 0, PropertyType::Integer, [](const ComponentControl&) { return LONG{-2}; },
                    [k](ComponentControl& c, LONG v) { Assignment(Self(c), k) = static_cast<std::int16_t>(v); })
                    .Key(kAssignments[k])
                    .Initial(kAssignmentInitial[k])
                    .Missing(-2)
                    .Effect(kNoEffect);
            t.push_back(std::move(bagOnly));
        }
        // Makes an accessor from a pointer to member. It captures only that pointer, so it works
        // for whichever control is passed in, and the explicit reference return type is what lets
        // a row write to the field.
        auto field = [](std::int16_t Settings::*m) { return [m](CAN2& c) -> std::int16_t& { return c.m_s.*m; }; };
        t.push_back(IntegerRow(L"CNF1_VAL", id++, 9, 9, field(&Settings::cnf1)));
        t.push_back(IntegerRow(L"CNF2_VAL", id++, 144, 144, field(&Settings::cnf2)));
        t.push_back(IntegerRow(L"CNF3_VAL", id++, 2, 2, field(&Settings::cnf3)));
        t.push_back(IntegerRow(L"BFPCTRL_VAL", id++, 1, 1, field(&Settings::bfpctrl)));
        t.push_back(IntegerRow(L"TXRTSCTRL_VAL", id++, 1, 1, field(&Settings::txrtsctrl)));
        for (int n = 0; n < 3; ++n) {
            // The two sets differ on purpose: TXB1DLC is 7 in a new control but 8 when loaded from
            // a bag without that key.
            const can2::TxSettings fresh = can2::NewTransmitBuffer(n), missing = can2::MissingTransmitBuffer(n);
            const std::wstring b = L"TXB" + std::to_wstring(n);
            // Captured by value below, since the accessors run long after this loop has ended.
            const size_t i = static_cast<size_t>(n);
            t.push_back(IntegerRow(b + L"CTRL", id++, fresh.ctrl, missing.ctrl,
                                   [i](CAN2& c) -> std::int16_t& { return c.m_s.tx[i].ctrl; }));
            t.push_back(IntegerRow(b + L"SID_VAL", id++, fresh.sid, missing.sid,
                                   [i](CAN2& c) -> std::int16_t& { return c.m_s.tx[i].sid; }));
            t.push_back(LongRow(b + L"EID_VAL", id++, 0, 0, [i](CAN2& c) -> std::int32_t& { return c.m_s.tx[i].eid; }));
            t.push_back(
                FlagRow(b + L"IsExtended", id++, false, [i](CAN2& c) -> bool& { return c.m_s.tx[i].extended; }));
            t.push_back(IntegerRow(b + L"DLC", id++, fresh.dlc, missing.dlc,
                                   [i](CAN2& c) -> std::int16_t& { return c.m_s.tx[i].dlc; }));
            for (size_t k = 0; k < 8; ++k)
                t.push_back(IntegerRow(b + L"DB" + std::to_wstring(k), id++, fresh.db[k], missing.db[k],
                                       [i, k](CAN2& c) -> std::int16_t& { return c.m_s.tx[i].db[k]; }));
        }
        t.push_back(IntegerRow(L"RXB0ROLL", id++, 1, 1, field(&Settings::rxb0Roll)));
        t.push_back(IntegerRow(L"RXB0CTRL_VAL", id++, 1, 1, [](CAN2& c) -> std::int16_t& { return c.m_s.rxCtrl[0]; }));
        t.push_back(IntegerRow(L"RXB1CTRL_VAL", id++, 1, 1, [](CAN2& c) -> std::int16_t& { return c.m_s.rxCtrl[1]; }));
        for (size_t k = 0; k < 6; ++k)
            t.push_back(FlagRow(L"RXF" + std::to_wstring(k) + L"SID_ENB", id++, true,
                                [k](CAN2& c) -> bool& { return c.m_s.filterEnabled[k]; }));
        // Only filter 0 differs between the two, 697 against 688. kFresh repeats the initial
        // values of Settings::filterSid, so change both together.
        static const std::int16_t kFresh[] = {697, 2047, 704, 2047, 2047, 2047},
                                  kMissing[] = {688, 2047, 704, 2047, 2047, 2047};
        for (size_t k = 0; k < 6; ++k) {
            const std::wstring f = L"RXF" + std::to_wstring(k);
            t.push_back(IntegerRow(f + L"SID_VAL", id++, kFresh[k], kMissing[k],
                                   [k](CAN2& c) -> std::int16_t& { return c.m_s.filterSid[k]; }));
            t.push_back(
                LongRow(f + L"EID_VAL", id++, 0, 0, [k](CAN2& c) -> std::int32_t& { return c.m_s.filterEid[k]; }));
        }
        for (size_t m = 0; m < 2; ++m) {
            const std::wstring r = L"RXM" + std::to_wstring(m);
            t.push_back(IntegerRow(r + L"SID_VAL", id++, 2047, 2047,
                                   [m](CAN2& c) -> std::int16_t& { return c.m_s.maskSid[m]; }));
            // A new control compares all 18 extension bits (262143), while a bag without the key
            // loads 0, which compares none of them.
            t.push_back(
                LongRow(r + L"EID_VAL", id++, 262143, 0, [m](CAN2& c) -> std::int32_t& { return c.m_s.maskEid[m]; }));
        }
        t.push_back(IntegerRow(L"BUS_RATE", id++, 3, 3, field(&Settings::busRate)));
        t.push_back(IntegerRow(L"SAMPLE_POINT", id++, 1, 1, field(&Settings::samplePoint)));
        // The property is named in lower case but saved in upper case, so the key set by the
        // helper is replaced.
        t.push_back(IntegerRow(L"sjw", id++, 0, 0, field(&Settings::sjw)).Key(L"SJW"));
        // An Integer that acts as a yes/no value: anything but 0 becomes -1, so storing 1 reads
        // back as -1.
        t.push_back(IntegerRow(L"OVERRIDE_VAL", id++, 0, 0, field(&Settings::overrideVal), [](CAN2& c) {
            if (c.m_s.overrideVal != 0) c.m_s.overrideVal = -1;
        }));
        t.push_back(FlagRow(L"UseHex", id++, true, [](CAN2& c) -> bool& { return c.m_s.useHex; }));
        t.push_back(FlagRow(L"UseSuggested", id++, true, [](CAN2& c) -> bool& { return c.m_s.useSuggested; }));
        t.push_back(FlagRow(L"HasInternalCan", id++, false, [](CAN2& c) -> bool& { return c.m_s.hasInternal; }));
        // The pin count follows: none for the chip's own module.
        t.push_back(FlagRow(
            L"UseInternalCan", id++, false, [](CAN2& c) -> bool& { return c.m_s.useInternal; },
            [](CAN2& c) { c.SetPinCount(c.m_s.useInternal ? 0 : 1); }));
        // The assignment keys as properties by name (their bag keys are the rows above).
        for (int k = 0; k < 3; ++k) {
            PropertyRow row = IntegerRow(kAssignments[k], id++, kAssignmentInitial[k], -2,
                                         [k](CAN2& c) -> std::int16_t& { return Assignment(c, k); });
            // The helper has set the key to the name. Left in place, two rows would share one bag
            // key, and this one would save the real pin value where the first rows must save -2.
            row.key.clear();
            t.push_back(std::move(row));
        }
        return t;
    }

    // Its own initialisers leave the transmit buffers at zero; their real defaults come from the
    // property table.
    Settings m_s;
    std::int16_t m_portWidth = 8;
};

}  // namespace

const framework::ControlModule& framework::ThisModule() {
    // Built at the first call and kept until the module unloads, so the returned reference stays
    // valid. ServeControl<CAN2> is the way in from outside to a class that is otherwise private to
    // this file.
    static const ControlModule module{can2::kClsidCAN2,
                                      L"CAN2",
                                      can2::kVersionMajor,
                                      can2::kVersionMinor,
                                      can2::StringTable,
                                      {{can2::kClsidPpgGeneral, L"General"},
                                       {can2::kClsidPpgTXBuffer0, L"TXBuffer0"},
                                       {can2::kClsidPpgTXBuffer1, L"TXBuffer1"},
                                       {can2::kClsidPpgTXBuffer2, L"TXBuffer2"},
                                       {can2::kClsidPpgRXBuffer0, L"RXBuffer0"},
                                       {can2::kClsidPpgRXBuffer1, L"RXBuffer1"}},
                                      &ServeControl<CAN2>};
    return module;
}
