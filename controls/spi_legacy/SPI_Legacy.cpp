// The SPI control: an SPI master on the chip's SPI peripheral or a software SPI on three more
// pins, with two enable pins it places on the port of the chip's SPI data input; its face the
// serial console, its simulation the bytes sent and the bytes read off the queue.
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/DeviceFile.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/console/ConsoleControl.h"
#include "controls/framework/console/ConsoleMethods.h"
#include "controls/spi_legacy/SPI_LegacyTexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

// Macro numbers as the host passes them. ConsoleMacro acts on 2 and 4, SimMacroCall2 accepts 5
// alone; they have to agree with the macro numbering of the code file.
enum SpiMacro : LONG { kSpiSendByte = 2, kSpiReceiveByte = 4, kSpiMacro2Only = 5 };

ControlIdentity SpiIdentity() {
    ControlIdentity id;
    id.fixedName = L"SPI_Legacy";
    id.keyElements = 12;
    return id;
}

// Relies on a fixed pin order: pins 0 and 1 are the enable pins, pins 2 to 4 the software SPI.
// get_PinCount, DeviceFileGiven and Placeholders all index by it. The base class supplies m_texts,
// with the sent and received texts and the queue, and m_face, which shows them.
class SPI_Legacy final : public ConsoleControl {
public:
    SPI_Legacy() : ConsoleControl(SpiIdentity(), L"SPI Legacy", console::ConsoleLayout::Spi()) {
        SetProperties(Properties());
        AddMethods();
        Initialise();
    }

    HRESULT get_MultipleAllowed(LONG* v) override {
        if (!v) return E_POINTER;
        // A Dorn target allows several instances whatever the template control would answer.
        if (DornTarget()) {
            *v = 1;
            return S_OK;
        }
        return TemplateModuleControl::get_MultipleAllowed(v);
    }

    HRESULT get_PinCount(LONG* v) override {
        if (!v) return E_POINTER;
        // On a Dorn target one pin stands for the whole interface. Asking for the count also
        // renames pin 0; DeviceFileGiven reads the name from the code file again once the target
        // is another.
        if (DornTarget() && !Pins().empty()) {
            Pin(0).PinName = L"SPI";
            *v = 1;
            return S_OK;
        }
        *v = m_software == 1 ? 5 : 2;
        return S_OK;
    }

    // The pins the host is offered are connected (the software pins only in software mode).
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        LONG count = 0;
        // Uses the count just offered to the host: on a Dorn target pin 0 alone decides, and
        // without software mode pins 2 to 4 may stay unconnected. With no pins at all the answer
        // is connected (-1).
        get_PinCount(&count);
        bool ok = true;
        for (size_t i = 0; i < Pins().size() && i < static_cast<size_t>(count); ++i)
            ok = ok && Pins()[i].Port != -1 && Pins()[i].Bit != -1;
        *v = ok ? -1 : 0;
        return S_OK;
    }

    HRESULT get_MacroNames(VARIANT* v) override {
        if (!v) return E_POINTER;
        // Before the macro table is loaded the caller gets a message and an empty string with
        // S_OK, not a failure.
        if (!MacroTableLoaded()) return NotInitialised(v, plat::ComVariant::String(L""));
        return TemplateModuleControl::get_MacroNames(v);
    }
    HRESULT get_MacroParameters(LONG id, VARIANT* v) override {
        if (!v) return E_POINTER;
        if (!MacroTableLoaded()) return NotInitialised(v, plat::ComVariant::String(L""));
        return TemplateModuleControl::get_MacroParameters(id, v);
    }
    HRESULT get_MacroIsPrivate(LONG id, LONG* v) override {
        if (!v) return E_POINTER;
        if (!MacroTableLoaded()) {
            ControlMessageBox(L"Error: <MacroArray> has not been initialised");
            *v = 0;
            return S_OK;
        }
        return TemplateModuleControl::get_MacroIsPrivate(id, v);
    }

    // Sending sets the cycles and leaves ret alone; receiving sets ret and leaves the cycles
    // alone. Other numbers change neither.
    void ConsoleMacro(LONG id, const std::vector<BYTE>& arguments, LONG& ret, LONG& cycles) override {
        if (id == kSpiSendByte) {
            SendByte(arguments);
            cycles = 2;
        } else if (id == kSpiReceiveByte) {
            ret = ReceiveByte();
        }
    }

    HRESULT SimMacroCall2(LONG id, VARIANT, VARIANT* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        // The number must also lie inside the loaded macro table. The outputs are left as the
        // caller passed them, and an unknown number still returns S_OK after its message, so the
        // host sees no failed call.
        if (id == kSpiMacro2Only && static_cast<size_t>(id) < Macros().size()) return S_OK;
        ControlMessageBox(L"Error in <SimMacroCall2>");
        return S_OK;
    }

protected:
    void NewInstance() override {
        TemplateModuleControl::NewInstance();
        // Bytes still waiting in the queue must not be received by the new instance; the face is
        // redrawn after they are gone.
        m_texts.queue.clear();
        m_face.Refresh();
    }

    // The pin names follow the target each time; then the enable pins are placed while they
    // are unconnected and their bits are known.
    void DeviceFileGiven() override {
        if (!DornTarget() && !Pins().empty()) Pin(0).PinName = Code().GetIniKeyValue(L"Pins", L"1", Pin(0).PinName);
        // -2 means a bit is unknown, as it is after loading a saved instance, whose pins are then
        // left alone. A new instance has bits 7 and 6, so its enable pins go to those bits of the
        // MISO port. Only pin 0 is tested for being unconnected, and both pins are then set.
        if (m_dacEnable == -2 || m_nvmEnable == -2 || Pins().size() < 2 || Pins()[0].Port != -1) return;
        const LONG port = PortNameToNumber(Device().GetDefineValue(L"KT_SPI_1_MISO_PORT"));
        Pin(0).Port = port;
        Pin(0).Bit = m_dacEnable;
        Pin(1).Port = port;
        Pin(1).Bit = m_nvmEnable;
    }

    PlaceholderTable Placeholders() override {
        // A port width of 0 counts as 8 bits.
        const std::int16_t bits = PortWidth() == 0 ? 8 : PortWidth();
        // A pin beyond the list gives a default QVPin, so the placeholders can be built when there
        // are fewer than five pins.
        auto pin = [&](size_t i) { return i < Pins().size() ? Pins()[i] : QVPin{}; };
        // A port whose letter would leave the character set (a wide port of an industrial
        // target, whose code takes %x and %y) has the letter of no port.
        auto letter = [&](size_t i) {
            const QVPin p = pin(i);
            // The highest wide port with a letter is 158, as 97 + 158 = 255; from 159 on the text
            // is "0", as for an unconnected pin.
            if (p.Port == -1 || L'a' + Wide().GetWidePortVal(p.Port, bits) > 255) return std::wstring(L"0");
            return placeholders::PortLetter(Wide(), p.Port, bits);
        };
        auto bit = [&](size_t i) {
            const QVPin p = pin(i);
            return placeholders::BitNumber(Wide(), p.Bit, p.Port, bits);
        };
        // Each option adds its bit when it is 0, not when it is set. A new instance has polarity
        // 0, edge 64 and sample 0, which gives 1 + 0 + 4 = 5; all three at 0 give 7.
        const int mode = (m_polarity == 0 ? 1 : 0) + (m_edge == 0 ? 2 : 0) + (m_sample == 0 ? 4 : 0);
        // Any clock value other than 1 or 2 divides by 4, the new instance's 0 included.
        const wchar_t* divider = m_clock == 1 ? L"16" : (m_clock == 2 ? L"64" : L"4");
        const placeholders::DornPair dorn =
            placeholders::Dorn(Wide(), pin(0).Port, bits, DornTarget(), L"Error: DORN System substitution problem");
        // The software pins are not in number order here: %c and %d take pin 2, %e and %f pin 4,
        // %g and %h pin 3. Channel 0 in %b stands for software mode.
        return {{L"%a", InstancePrefix(L"SPI_")},
                {L"%b", m_software != 0 ? L"0" : std::to_wstring(m_channel)},
                {L"%c", bit(2)},
                {L"%d", letter(2)},
                {L"%e", bit(4)},
                {L"%f", letter(4)},
                {L"%g", bit(3)},
                {L"%h", letter(3)},
                {L"%i", std::to_wstring(mode)},
                {L"%j", divider},
                {L"%k", L"0"},
                {L"%l", bit(0)},
                {L"%m", letter(0)},
                {L"%n", bit(1)},
                {L"%o", letter(1)},
                {L"%x", dorn.high},
                {L"%y", dorn.low}};
    }

private:
    // VariantClear frees what the caller's VARIANT held, so it must arrive initialised. Detach
    // then hands the empty value over, and the caller has to free it.
    template <typename T>
    HRESULT NotInitialised(VARIANT* v, T empty) {
        ControlMessageBox(L"Error: <MacroArray> has not been initialised");
        VariantClear(v);
        *v = empty.Detach();
        return S_OK;
    }

    void SendByte(const std::vector<BYTE>& block) {
        // Only the first byte of the arguments is sent; an empty block counts as 0.
        const BYTE b = block.empty() ? 0 : block[0];
        console::AppendElement(m_texts.sent, std::to_wstring(b));
        RefreshConsole();
        m_face.ShowSentEnd();
    }

    // The next queued byte; 255 (not shown) when the queue is empty or gives 255.
    LONG ReceiveByte() {
        LONG v = 255;
        if (!m_texts.queue.empty()) {
            const std::wstring element = m_texts.TakeQueueValue();
            // Rounds halves to even and keeps the low eight bits: "2.5" gives 2, "300" gives 44
            // and "-1" gives 255, which is not shown. Text that is no number is still taken off
            // the queue and leaves 255.
            if (vb::IsNumeric(element)) v = static_cast<LONG>(vb::RoundHalfEven(vb::CDbl(element))) & 0xFF;
        }
        if (v != 255) console::AppendElement(m_texts.received, std::to_wstring(v));
        RefreshConsole();
        return v;
    }

    void AddMethods() {
        // The method numbers start at 60, clear of the properties' 10 to 21.
        DISPID id = 60;
        console::AddHexMethods(DispatchTable(), id);
    }

    static framework::PropertyTable Properties() {
        using namespace framework;
        using C = SPI_Legacy;
        const unsigned repaint = kModified | kRepaint;
        // Reads as -1 or 0, the automation form of a truth value; any value but 0 sets the field.
        auto flag = [](const wchar_t* name, DISPID id, bool C::*field) {
            return Computed(
                name, id, PropertyType::Integer,
                [field](const ComponentControl& c) { return static_cast<const C&>(c).*field ? -1L : 0L; },
                [field](ComponentControl& c, LONG v) { static_cast<C&>(c).*field = v != 0; });
        };
        // An enable bit: by name its value; in the bag always -2, read back as it stands.
        auto enableBag = [](const wchar_t* key, std::int16_t C::*field, LONG initial) {
            // This row has no name and serves the saved data only; the rows numbered 19 and 20
            // reach the same fields by name. Saving -2, and reading a missing key as -2, keeps
            // DeviceFileGiven from moving the pins of a loaded instance.
            PropertyRow row = Computed(
                L"", 0, PropertyType::Integer, [](const ComponentControl&) { return -2L; },
                [field](ComponentControl& c, LONG v) { static_cast<C&>(c).*field = static_cast<std::int16_t>(v); });
            row.Key(key).Initial(initial).Missing(-2);
            return row;
        };
        PropertyTable rows;
        rows.push_back(enableBag(L"ppSPI_DAC_enable", &C::m_dacEnable, 7));
        rows.push_back(enableBag(L"ppSPI_NVM_enable", &C::m_nvmEnable, 6));
        rows.push_back(Integer(L"ppSPI_clock", 10, &C::m_clock).Key(L"ppSPI_clock").Initial(0).Effect(repaint));
        rows.push_back(Integer(L"ppSPI_clock_polarity", 11, &C::m_polarity)
                           .Key(L"ppSPI_clock_polarity")
                           .Initial(0)
                           .Effect(repaint));
        // A new instance starts at 64, but saved data without this key load as 0. The two differ
        // in the mode number, where an edge of 0 adds 2.
        rows.push_back(Integer(L"ppSPI_clock_edge", 12, &C::m_edge)
                           .Key(L"ppSPI_clock_edge")
                           .Initial(64)
                           .Missing(0)
                           .Effect(repaint));
        rows.push_back(
            Integer(L"ppSPI_sample_bit", 13, &C::m_sample).Key(L"ppSPI_sample_bit").Initial(0).Effect(repaint));
        // The mode is kept in the console's m_texts and not in a field of this class, hence the
        // two functions in place of a plain Integer row.
        rows.push_back(
            Computed(
                L"CharMode", 14, PropertyType::Integer,
                [](const ComponentControl& c) { return static_cast<const C&>(c).m_texts.charMode ? -1L : 0L; },
                [](ComponentControl& c, LONG v) {
                    C& s = static_cast<C&>(c);
                    s.m_texts.charMode = v != 0;
                    s.m_face.Refresh();
                })
                .Key(L"CharMode")
                .Initial(-1)
                .Effect(repaint));
        rows.push_back(flag(L"ShowHex", 15, &C::m_showHex).Key(L"ShowHex").Initial(0).Effect(repaint));
        rows.push_back(Integer(L"SPIselect", 16, &C::m_select).Key(L"SPIselect").Initial(0).Effect(kModified));
        rows.push_back(Integer(L"prop_bSW", 17, &C::m_software).Key(L"prop_bSW").Initial(0).Effect(kModified));
        rows.push_back(
            Integer(L"prop_iHW_Channel", 18, &C::m_channel).Key(L"prop_iHW_Channel").Initial(1).Effect(kModified));
        // The enable bits by name.
        rows.push_back(Integer(L"ppSPI_DAC_enable", 19, &C::m_dacEnable).Initial(7).Effect(repaint));
        rows.push_back(Integer(L"ppSPI_NVM_enable", 20, &C::m_nvmEnable).Initial(6).Effect(repaint));
        rows.push_back(ComputedText(L"QvdFile", 21, [](const ComponentControl& c) {
                           return static_cast<const C&>(c).Device().Path();
                       }).ReadOnly());
        return rows;
    }

    // These defaults equal the Initial values in Properties, for example 64 for the edge and 1 for
    // the channel; change both together.
    std::int16_t m_clock = 0, m_polarity = 0, m_edge = 64, m_sample = 0;
    std::int16_t m_dacEnable = 7, m_nvmEnable = 6, m_select = 0, m_software = 0, m_channel = 1;
    bool m_showHex = false;
};

}  // namespace

QV_CONTROL_MODULE(spi_legacy, SPI_Legacy, kClsidSPIPage, "PropertyPage1")
