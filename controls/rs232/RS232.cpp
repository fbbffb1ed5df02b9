// The RS232 control: the target's serial link on a hardware UART or a software UART on two
// pins, with hardware flow control on two more; its face the serial console, its simulation
// the console's lists and queue, and a node of the network simulation (protocol 6).
#include <algorithm>
#include <deque>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VNodeMessage.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/console/ConsoleControl.h"
#include "controls/framework/console/ConsoleMethods.h"
#include "controls/rs232/RS232Texts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"
#include "support/TestLog.h"

namespace {

// Characters one network message carries (its lengths are single bytes).
constexpr size_t kMaxMessageCharacters = 241;
// The receive buffer of a serial port: bytes from the net beyond it push out the oldest.
constexpr size_t kReceiveBufferBytes = 4096;

// These ids are the zero-based places of the macros in the code file's MacroNames list, where
// SendRS232Char is entry 1 and so id 0. Reordering either side alone would make a call run the
// wrong simulation.
enum Macro : LONG { kSendChar = 0, kSendString = 1, kReceiveChar = 2, kReceiveString = 3 };

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"RS232";
    return id;
}

// Flags are held as -1 or 0, and TakeReceived tests the echo flag against -1 exactly, so a put of
// 1 must be stored as -1 to count as on.
std::int16_t AsFlag(LONG v) {
    return v != 0 ? -1 : 0;
}

// Data takes two separate ways through the class. The send macros fill m_pending, which the
// network fetches with GeneralMethod; messages from other nodes come in by put_VNodeMsgWrite and
// land in m_texts.queue, from which the receive macros take. The pin side hangs on the UART
// selection: the software UART (0) has two pins, a hardware UART none, and the industrial
// controller one whatever is selected.
class RS232 final : public ConsoleControl {
public:
    // The property table and the methods are in place before Initialise runs. A virtual call made
    // from there already reaches this class's overrides, because the base and all fields are built
    // by then.
    RS232() : ConsoleControl(Identity(), L"RS232") {
        SetProperties(Properties());
        AddMethods();
        Initialise();
    }

    HRESULT get_MultipleAllowed(LONG* v) override {
        if (!v) return E_POINTER;
        // On the industrial controller several instances are allowed whatever the code file's
        // MultipleAllowed setting says.
        if (DornTarget()) {
            *v = 1;
            return S_OK;
        }
        return TemplateModuleControl::get_MultipleAllowed(v);
    }

    HRESULT get_PinCount(LONG* v) override {
        if (!v) return E_POINTER;
        *v = DornTarget() ? 1 : PinCountValue();
        return S_OK;
    }

    HRESULT StartSimulation() override {
        // Clearing the flags lets a wrong protocol, a wrong rate or a full buffer be told again in
        // the new run.
        m_reported = {};
        return TemplateModuleControl::StartSimulation();
    }

    // --- Simulation --------------------------------------------------------------------
    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        std::vector<bool> values;
        // Both limits are needed: the pin table keeps two entries even when a hardware UART offers
        // no pins, so its size alone would report the fillers.
        for (LONG i = 0; i < PinCountValue() && static_cast<size_t>(i) < Pins().size(); ++i)
            values.push_back(Pins()[static_cast<size_t>(i)].SimValue);
        // With no pins the answer is an array of one False, never an empty array.
        if (values.empty()) values.push_back(false);
        // What the caller's variant held is released first, since the assignment below overwrites
        // it without freeing.
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray(values)).Detach();
        return S_OK;
    }

    HRESULT SimWritePins(VARIANT values) override {
        const std::vector<bool> given = PinValuesOf(values);
        for (LONG i = 0; i < PinCountValue(); ++i) {
            const size_t at = static_cast<size_t>(i);
            // A short array sets only the pins it covers, and the rest keep their values.
            if (at >= given.size() || at >= Pins().size()) break;
            Pin(at).SimValue = given[at];
        }
        return S_OK;
    }

    // The string receive is not handled here because its result is text, which the numeric ret
    // cannot carry; SimMacroCall2 answers it. The cycle count is set for the two sends only.
    void ConsoleMacro(LONG id, const std::vector<BYTE>& block, LONG& ret, LONG& cycles) override {
        if (id == kSendChar) {
            SendChar(block);
            cycles = 2;
        } else if (id == kSendString) {
            SendString(block);
            cycles = 2;
        } else if (id == kReceiveChar) {
            ret = ReceiveChar();
        }
    }

    HRESULT SimMacroCall2(LONG id, VARIANT params, VARIANT* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        // Any other macro leaves with success and with ret, affected and cycles untouched. The
        // same happens when the loaded macro table is too short to hold the string receive.
        if (id != kReceiveString || static_cast<size_t>(id) >= Macros().size()) return S_OK;
        return plat::ComBoundary([&] {
            const std::vector<BYTE> block = MacroArgumentBlock(params);
            // The count is a single byte of the argument block, so one call asks for 255
            // characters at most; a block of fewer than two bytes counts as 0 and gives an empty
            // string.
            const std::wstring text = ReceiveString(block.size() > 1 ? block[1] : 0);
            VariantClear(ret);
            *ret = plat::ComVariant::String(text).Detach();
            return S_OK;
        });
    }

    // --- Network node ------------------------------------------------------------------
    HRESULT GeneralMethod(LONG, VARIANT* v) override {
        if (!v) return E_POINTER;
        return plat::ComBoundary([&] {
            // Two zero bytes are the answer when nothing waits to be sent.
            std::vector<BYTE> bytes{0, 0};
            if (!m_pending.empty()) {
                // A longer text leaves in pieces, one for each call: of 300 pending characters the
                // first call takes 241 and the next the remaining 59, unless a new send replaces
                // them in between.
                const size_t n = std::min(kMaxMessageCharacters, m_pending.size());
                const std::vector<BYTE> characters(m_pending.begin(), m_pending.begin() + static_cast<long>(n));
                m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(n));
                bytes = WrapFetchedMessage(VNodeMessage::MakeSerial(characters, static_cast<std::uint32_t>(m_baudRate),
                                                                    static_cast<BYTE>(m_dataBits)));
            }
            SAFEARRAY* array = plat::MakeByteArray(bytes);
            // The failure is raised before the caller's variant is cleared, so the variant keeps
            // its old content when memory runs out.
            if (!array) plat::ComIssueError(E_OUTOFMEMORY);
            VariantClear(v);
            *v = plat::ComVariant::Array(VT_UI1, array).Detach();
            return S_OK;
        });
    }
    HRESULT get_VNodeCount(LONG* v) override { return Answer(v, 1); }
    HRESULT get_VNodeProtocol(LONG, LONG* v) override { return Answer(v, kVNodeProtocolSerial); }
    HRESULT get_VNodeName(LONG, BSTR* v) override {
        if (!v) return E_POINTER;
        *v = plat::ToBstr(L"RS232");
        return S_OK;
    }
    HRESULT put_VNodeMsgWrite(LONG, LONG size, VARIANT* message) override {
        if (!message) return E_POINTER;
        return plat::ComBoundary([&] {
            ReceiveMessage(MacroArgumentBlock(*message), size);
            return S_OK;
        });
    }

protected:
    void NewInstance() override {
        // The base goes first, so that the values set below stand over whatever it puts in place.
        TemplateModuleControl::NewInstance();
        m_uartSelect = 1;
        // UART 1 is a hardware UART and offers no pins. The count must be set before LoadPinTable,
        // which reads it and here makes two filler entries.
        SetPinCount(0);
        m_showSim = 1;
        m_retType = 0;
        m_swbaudLoops = 104;
        m_portRx = -1;
        m_tx = 1;
        LoadPinTable();
        m_texts.queue.clear();
        m_pending.clear();
        m_face.Refresh();
    }

    void DeviceFileGiven() override {
        if (DornTarget()) {
            SetPinCount(1);
            Pin(0).PinName = L"UART";
            Pin(0).Bit = 0;
            m_uartCount = 2;
        } else {
            m_uartCount = static_cast<std::int16_t>(Device().Number(L"UARTCount"));
            // A chip without a hardware UART cannot keep a hardware selection. UARTCount 0 with
            // UART 1 selected turns into selection 0 with two pins, and the table is reloaded
            // because the count has changed.
            if (m_uartCount == 0 && m_uartSelect > 0) {
                m_uartSelect = 0;
                SetPinCount(2);
                LoadPinTable();
            }
        }
        SetCodeSettings(CodeFileFlag(Code().GetIniKeyValue(L"Settings", L"IsAnalogue", L"0")),
                        CodeFileFlag(Code().GetIniKeyValue(L"Settings", L"MultipleAllowed", L"0")),
                        Code().GetIniKeyValue(L"Settings", L"Description", L"default"));
        LoadMacroTable();
    }

    void LoadProperties(IPropertyBag* bag) override {
        // The saved selection carries the target as well: 16 is added for the industrial
        // controller. A value of 17 gives selection 1 with one pin, 0 gives the software UART with
        // two pins, and 3 gives hardware UART 3 with none. m_bagUartSelect must have been filled
        // by the UART_SELECT row of the property table before this runs.
        const bool dornMarked = m_bagUartSelect >= 16;
        m_uartSelect = static_cast<std::int16_t>(dornMarked ? m_bagUartSelect - 16 : m_bagUartSelect);
        SetPinCount(dornMarked ? 1 : (m_uartSelect == 0 ? 2 : 0));
        LoadPinTable();
        // A hardware UART has no pin keys in the bag, as SavePinKeys writes none for it, and the
        // filler entries stay.
        if (PinCountValue() == 0) return;
        const size_t entries = dornMarked ? 1 : 2;
        for (size_t i = 0; i < entries; ++i) {
            Pin(i).Port = framework::ReadBagLong(bag, L"Port" + std::to_wstring(i), -1);
            Pin(i).Bit = framework::ReadBagLong(bag, L"Bit" + std::to_wstring(i), -1);
        }
        // The receive port and the transmit bit are copied into the fields that the PORT_RX and TX
        // properties answer from.
        if (!dornMarked) {
            m_portRx = static_cast<std::int16_t>(Pin(0).Port);
            m_tx = static_cast<std::int16_t>(Pin(1).Bit);
        }
    }

    // Pins only when some are offered: the industrial controller's one, or both of the
    // software UART.
    void SavePinKeys(IPropertyBag* bag) override {
        // The key names and the order of the entries must stay in step with LoadProperties, which
        // reads them back: entry 0 is the receive pin and entry 1 the transmit pin.
        if (PinCountValue() == 0) return;
        const size_t entries = DornTarget() ? 1 : 2;
        for (size_t i = 0; i < entries; ++i) {
            framework::WriteBag(bag, L"Port" + std::to_wstring(i), plat::ComVariant::Long(Pin(i).Port));
            framework::WriteBag(bag, L"Bit" + std::to_wstring(i), plat::ComVariant::Long(Pin(i).Bit));
        }
    }

    PlaceholderTable Placeholders() override {
        // A device that gives no port width is treated as having 8-bit ports.
        const std::int16_t bits = PortWidth() == 0 ? 8 : PortWidth();
        const bool hardware = m_uartSelect != 0;
        // Both entries are read even for a hardware UART, and at() throws when one is missing;
        // this is why LoadPinTable fills the table up to two.
        const QVPin& rx = Pins().at(0);
        const QVPin& tx = Pins().at(1);
        auto letter = [&](LONG port) { return placeholders::PortLetter(Wide(), port, bits); };
        auto bit = [&](LONG b, LONG port) { return placeholders::BitNumber(Wide(), b, port, bits); };
        const placeholders::DornPair dorn =
            placeholders::Dorn(Wide(), rx.Port, bits, DornTarget(), L"Error: DORN System substitution problem");
        // With a hardware UART the pin placeholders become port a and bit 0, so that the code
        // file's software UART definitions still turn into valid names. The data bits are an
        // index, not a number of bits: 0 gives 8, 1 gives 9 and anything from 2 up gives 7.
        return {{L"%a", InstancePrefix(L"RS232_")},
                {L"%b", std::to_wstring(m_uartSelect)},
                {L"%c", hardware ? L"0" : bit(tx.Bit, tx.Port)},
                {L"%d", hardware ? L"a" : letter(tx.Port)},
                {L"%e", hardware ? L"0" : bit(rx.Bit, rx.Port)},
                {L"%f", hardware ? L"a" : letter(rx.Port)},
                {L"%g", m_fcHardware ? L"1" : L"0"},
                {L"%h", bit(m_cts, m_portCts)},
                {L"%i", letter(m_portCts)},
                {L"%j", bit(m_rts, m_portRts)},
                {L"%k", letter(m_portRts)},
                {L"%l", std::to_wstring(m_baudRate)},
                {L"%m", std::to_wstring(m_dataBits < 2 ? m_dataBits + 8 : 7)},
                {L"%n", std::to_wstring(m_retType)},
                {L"%o", m_rsEcho ? L"1" : L"0"},
                {L"%x", dorn.high},
                {L"%y", dorn.low}};
    }

    // --- Face --------------------------------------------------------------------------
    bool ShownInRun() const override { return m_showSim != 0; }

private:
    static HRESULT Answer(LONG* v, LONG value) {
        if (!v) return E_POINTER;
        *v = value;
        return S_OK;
    }

    // Two entries always: the code file's pins, the industrial controller's UART pin, or the
    // filler pins.
    void LoadPinTable() {
        // Emptying the table first makes the filler loop at the end start from the entries loaded
        // now and not from those of an earlier selection.
        ResizePinTable(0);
        const LONG count = PinCountValue();
        if (count > 0 && !DornTarget()) {
            // The code file numbers its pins from 1 and the table from 0, so key 1 becomes entry
            // 0. No more than two are read, whatever the pin count says.
            for (LONG n = 1; n <= std::min<LONG>(count, 2); ++n) {
                const std::wstring key = std::to_wstring(n);
                const std::wstring name = Code().GetIniKeyValue(L"Pins", key, L"");
                const LONG port = CodeFileNumber(Code().GetIniKeyValue(L"PinPort", key, L"0"));
                const LONG bit = CodeFileNumber(Code().GetIniKeyValue(L"PinDesiredBit", key, L"0"));
                const LONG direction = CodeFileNumber(Code().GetIniKeyValue(L"PinDirection", key, L"3"));
                const bool mustUsePort = CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePort", key, L"False"));
                const bool mustUsePin = CodeFileFlag(Code().GetIniKeyValue(L"PinMustUsePin", key, L"0"));
                const LONG samePort = CodeFileNumber(Code().GetIniKeyValue(L"SamePortAsPinX", key, L"0"));
                const bool value = CodeFileFlag(Code().GetIniKeyValue(L"PinValue", key, L"0"));
                setupAPin(n - 1, name, port, mustUsePort, samePort, bit, mustUsePin, direction, value);
            }
        } else if (count > 0) {
            setupAPin(0, L"UART", 0, false, -1, 0, false, 2, false);
        }
        // A pin count of 0 gets two fillers here, and the industrial controller's single UART pin
        // gets one behind it.
        for (size_t i = Pins().size(); i < 2; ++i)
            setupAPin(static_cast<LONG>(i), L"XX", 0, false, -1, 0, false, 2, false);
    }

    void PutUartSelect(LONG value) {
        const auto v = static_cast<std::int16_t>(value);
        // Putting the same selection again must stop here, because going on would rebuild the
        // table and lose the pins the user has chosen.
        if (v == m_uartSelect) return;
        if (!DornTarget()) {
            // The count comes before the table, which is built from it. Going from 1 to 0 offers
            // two pins; going from 0 to 1 leaves only fillers. The industrial controller skips
            // this block and keeps its one pin.
            SetPinCount(v == 0 ? 2 : 0);
            LoadPinTable();
            m_rx = 0;
            m_tx = 1;
        }
        m_uartSelect = v;
        MarkDirty();
        PropertyRepaint();
    }

    // --- Simulated macros --------------------------------------------------------------
    void SendChar(const std::vector<BYTE>& block) {
        const BYTE b = block.size() > 1 ? block[1] : 0;
        // Each send starts afresh: characters of an earlier send that the network has not fetched
        // are replaced, not added to.
        m_pending.clear();
        console::AppendElement(m_texts.sent, std::to_wstring(b));
        m_pending.push_back(b);
        AfterSend();
    }
    void SendString(const std::vector<BYTE>& block) {
        m_pending.clear();
        for (BYTE b : block) {
            // The text ends at its first zero byte; a block without one is sent whole.
            if (b == 0) break;
            console::AppendElement(m_texts.sent, std::to_wstring(b));
            m_pending.push_back(b);
        }
        AfterSend();
    }
    void AfterSend() {
        m_face.ShowSentEnd();
        RefreshConsole();
    }
    // The value taken off the queue into the received list (and the sent list with echo);
    // none for an empty element.
    std::wstring TakeReceived() {
        const std::wstring v = m_texts.TakeQueueValue();
        m_reported.overrun = false;
        if (v.empty()) return v;
        console::AppendElement(m_texts.received, v);
        // Echo shows a received value in the sent list too, but does not put it into m_pending, so
        // it does not go out to the network.
        if (m_rsEcho == -1) console::AppendElement(m_texts.sent, v);
        return v;
    }
    static BYTE ByteOf(const std::wstring& v) {
        // Text that is no number counts as 255, the value that also means nothing received.
        // Numbers are rounded half to even and held to the byte range: 2.5 gives 2, 300 gives 255
        // and -5 gives 0.
        double value = 255;
        if (vb::IsNumeric(v)) value = vb::RoundHalfEven(vb::CDbl(v));
        // The clamp has to come before the casts, as converting a double that does not fit an int
        // is undefined.
        return static_cast<BYTE>(static_cast<int>(std::clamp(value, 0.0, 255.0)));
    }
    LONG ReceiveChar() {
        // The simulation does not wait for a time-out: an empty queue answers 255 at once. A
        // received byte of 255 looks the same to the program.
        if (m_texts.queue.empty()) {
            RefreshConsole();
            return 255;
        }
        const std::wstring v = TakeReceived();
        RefreshConsole();
        return v.empty() ? 255 : ByteOf(v);
    }
    std::wstring ReceiveString(int count) {
        std::string bytes;
        for (int i = 1; i <= count; ++i) {
            BYTE v = 255;
            if (!m_texts.queue.empty()) {
                const std::wstring value = TakeReceived();
                if (!value.empty()) v = ByteOf(value);
            }
            // The byte is added before the test that ends the loop, so the closing 255 is part of
            // the text. Asking for 5 characters from a queue of 72,105 gives three: 72, 105 and
            // 255.
            bytes += static_cast<char>(v);
            if (v == 255) break;
        }
        RefreshConsole();
        return plat::FromCp1252(bytes);
    }

    // A message from another node: its characters to the queue when it is a serial message at
    // the control's rate. A wrong protocol or rate is told once per run.
    void ReceiveMessage(const std::vector<BYTE>& m, LONG size) {
        // The highest index is signed, so an empty message gives -1 and fails the next test
        // instead of wrapping to a huge number.
        const auto highest = static_cast<long>(m.size()) - 1;
        // At least 15 bytes must really be there, which makes the reads of bytes 0 and 2 below
        // valid.
        if (highest < size - 1 || size < 15) return;
        // Byte 2 is the index just behind the characters, which start at 4, and byte 0 is the
        // whole length, ten more than that. Three characters give 7 and 17; 241 give 245 and 255,
        // the most a byte can hold. The second test keeps the ten closing bytes, read from p on,
        // inside the array.
        if (m[2] + 10 != m[0] || highest < m[0] - 1) return;
        const size_t p = m[2];
        if (m[p] != kVNodeProtocolSerial) {
            if (!m_reported.protocol) ControlMessageBox(L"Non-RS232 message received");
            m_reported.protocol = true;
            return;
        }
        // The rate stands in three bytes, lowest first: 9600 arrives as 128, 37, 0, since 128 + 37
        // * 256 = 9600.
        const LONG rate = m[p + 3] + 256 * m[p + 4] + 65536 * m[p + 5];
        if (rate != m_baudRate) {
            if (!m_reported.rate)
                ControlMessageBox(L"RS232 Baudrate error " + std::to_wstring(rate) + L" : " +
                                  std::to_wstring(m_baudRate));
            m_reported.rate = true;
            return;
        }
        // The queue holds decimal numbers as text, not raw bytes, so the characters 72 and 105 are
        // added as two elements.
        for (size_t i = 4; i < p; ++i) console::AppendElement(m_texts.queue, std::to_wstring(m[i]));
        KeepReceiveBuffer();
    }
    // The queue at the receive buffer's size: the oldest bytes go, told once until the program
    // takes from the queue again.
    void KeepReceiveBuffer() {
        std::wstring& queue = m_texts.queue;
        // Elements are parted by commas, so there is one more element than commas, except in an
        // empty queue, which has none.
        const size_t count = queue.empty() ? 0 : static_cast<size_t>(std::count(queue.begin(), queue.end(), L',')) + 1;
        if (count <= kReceiveBufferBytes) return;
        size_t cut = 0;
        // Each pass moves the cut behind one more comma. Dropping two from 65,66,67 moves it to 3
        // and then to 6, leaving 67. The search cannot fail, because fewer elements are dropped
        // than the queue holds.
        for (size_t drop = count - kReceiveBufferBytes; drop > 0; --drop) cut = queue.find(L',', cut) + 1;
        queue.erase(0, cut);
        if (!m_reported.overrun)
            KT_ATE::Log(L"RS232 " + InstanceText() + L": the receive buffer of " +
                            std::to_wstring(kReceiveBufferBytes) + L" bytes is full; the oldest bytes are dropped",
                        L':');
        m_reported.overrun = true;
    }

    // --- Properties --------------------------------------------------------------------
    void AddMethods() {
        // These names are accepted so that a call to them succeeds, but they change nothing. They
        // take the dispatch ids 60 to 64, and id stands at 65 when the hex methods are added.
        auto nothing = [](WORD, std::vector<VARIANT*>&, VARIANT*) { return S_OK; };
        DISPID id = 60;
        for (const wchar_t* name : {L"setRTS", L"setCTS", L"setRS_DEBUG", L"setRS_ECHO", L"SetBAUD_RATE"})
            DispatchTable().Add(name, id++, nothing);
        console::AddHexMethods(DispatchTable(), id);
        vb::AddIntegerProperty(
            DispatchTable(), L"iDORNSys", id++, [this] { return static_cast<std::int16_t>(DornTarget() ? 1 : 0); },
            [](std::int16_t) {});
    }

    // Rows come in two kinds: those with a Key are kept in the property bag, and those with a name
    // and an id can be reached by name. Some values need a row of each kind because the saved form
    // differs from the one seen by name. The accessors cast the control they are given to RS232,
    // so the table suits this class only.
    static framework::PropertyTable Properties() {
        using namespace framework;
        using C = RS232;
        const unsigned repaint = kModified | kRepaint;
        auto integer = [](const wchar_t* name, DISPID id, std::int16_t C::*field) { return Integer(name, id, field); };
        auto flag = [](const wchar_t* name, DISPID id, std::int16_t C::*field) {
            return Computed(
                name, id, PropertyType::Integer,
                [field](const ComponentControl& c) { return static_cast<LONG>(static_cast<const C&>(c).*field); },
                [field](ComponentControl& c, LONG v) { static_cast<C&>(c).*field = AsFlag(v); });
        };
        // A value of the bag only, written as 0 and not read.
        auto zero = [](const wchar_t* key) {
            PropertyRow row = Computed(
                L"", 0, PropertyType::Integer, [](const ComponentControl&) { return 0; },
                [](ComponentControl&, LONG) {});
            row.Key(key);
            return row;
        };
        PropertyTable rows;
        rows.push_back(integer(L"PORT_RTS", 10, &C::m_portRts).Key(L"PORT_RTS").Initial(2).Effect(repaint));
        rows.push_back(integer(L"PORT_CTS", 11, &C::m_portCts).Key(L"PORT_CTS").Initial(2).Effect(repaint));
        rows.push_back(integer(L"RTS", 12, &C::m_rts).Key(L"RTS").Initial(0).Effect(repaint));
        rows.push_back(integer(L"CTS", 13, &C::m_cts).Key(L"CTS").Initial(4).Effect(repaint));
        // The pins themselves are saved by SavePinKeys under Port0, Bit0, Port1 and Bit1; these
        // four keys carry no choice.
        rows.push_back(zero(L"PORT_RX"));
        rows.push_back(zero(L"PORT_TX"));
        rows.push_back(zero(L"RX"));
        rows.push_back(zero(L"TX"));
        rows.push_back(integer(L"DATA_BITS", 14, &C::m_dataBits).Key(L"DATA_BITS").Initial(0).Effect(repaint));
        {
            // The setter only puts the raw value aside, as the mark of 16 must still be split off,
            // which LoadProperties does. UART 1 is written as 17 on the industrial controller and
            // as 1 elsewhere.
            PropertyRow row = Computed(
                L"", 0, PropertyType::Integer,
                [](const ComponentControl& c) {
                    const C& r = static_cast<const C&>(c);
                    return static_cast<LONG>(r.m_uartSelect + (r.DornTarget() ? 16 : 0));
                },
                [](ComponentControl& c, LONG v) { static_cast<C&>(c).m_bagUartSelect = v; });
            row.Key(L"UART_SELECT").Initial(1);
            rows.push_back(row);
        }
        rows.push_back(
            integer(L"PARITY_SELECT", 15, &C::m_paritySelect).Key(L"PARITY_SELECT").Initial(0).Effect(repaint));
        rows.push_back(
            integer(L"TIMEOUT_SELECT", 16, &C::m_timeoutSelect).Key(L"TIMEOUT_SELECT").Initial(0).Effect(repaint));
        rows.push_back(Long(L"BAUD_RATE", 17, &C::m_baudRate).Key(L"BAUD_RATE").Initial(9600).Effect(repaint));
        rows.push_back(flag(L"FCHardware", 18, &C::m_fcHardware).Key(L"FCHardware").Missing(-1).Effect(repaint));
        rows.push_back(flag(L"RS_DEBUG", 19, &C::m_rsDebug).Key(L"RS_DEBUG").Missing(-1).Effect(repaint));
        rows.push_back(flag(L"RS_ECHO", 20, &C::m_rsEcho).Key(L"RS_ECHO").Missing(-1).Effect(repaint));
        // The value lives in the console's texts and not in a field of this class, and the face
        // has to be refreshed after a change.
        rows.push_back(Computed(
                           L"CharMode", 21, PropertyType::Integer,
                           [](const ComponentControl& c) {
                               return static_cast<LONG>(static_cast<const C&>(c).m_texts.charMode ? -1 : 0);
                           },
                           [](ComponentControl& c, LONG v) {
                               C& r = static_cast<C&>(c);
                               r.m_texts.charMode = v != 0;
                               r.m_face.Refresh();
                           })
                           .Key(L"CharMode")
                           .Initial(-1)
                           .Effect(repaint));
        rows.push_back(flag(L"ShowHex", 22, &C::m_showHex).Key(L"ShowHex").Effect(repaint));
        rows.push_back(integer(L"SHOW_SIM", 23, &C::m_showSim).Key(L"SHOW_SIM").Initial(1).Effect(repaint));
        rows.push_back(integer(L"RET_TYPE", 24, &C::m_retType).Key(L"RET_TYPE").Initial(0).Effect(repaint));
        {
            PropertyRow row = Computed(
                L"", 0, PropertyType::Long,
                [](const ComponentControl& c) { return static_cast<const C&>(c).m_swbaudLoops; },
                [](ComponentControl& c, LONG v) { static_cast<C&>(c).m_swbaudLoops = v; });
            row.Key(L"SWBAUD_LOOPS").Initial(104).Missing(120);
            rows.push_back(row);
        }
        {
            // The clock speed is written to the bag for information only: the value read back is
            // ignored, and the getter asks the base each time.
            PropertyRow row = Computed(
                L"", 0, PropertyType::Long,
                [](const ComponentControl& c) { return static_cast<const C&>(c).ClockSpeedValue(); },
                [](ComponentControl&, LONG) {});
            row.Key(L"ClockSpeed");
            rows.push_back(row);
        }
        rows.push_back(integer(L"Spbrg", 25, &C::m_spbrg).Key(L"Spbrg").Initial(0).Missing(32).Effect(kModified));
        rows.push_back(integer(L"Txsta", 26, &C::m_txsta).Key(L"Txsta").Initial(0).Effect(kModified));
        // Properties by name only.
        rows.push_back(
            Computed(
                L"PORT_RX", 27, PropertyType::Integer,
                [](const ComponentControl& c) { return static_cast<LONG>(static_cast<const C&>(c).m_portRx); },
                [](ComponentControl&, LONG) {})
                .Effect(kNoEffect));
        rows.push_back(Computed(
                           L"PORT_TX", 28, PropertyType::Integer, [](const ComponentControl&) { return 0; },
                           [](ComponentControl&, LONG) {})
                           .Effect(kNoEffect));
        rows.push_back(Computed(
                           L"RX", 29, PropertyType::Integer, [](const ComponentControl&) { return 0; },
                           [](ComponentControl& c, LONG v) { static_cast<C&>(c).m_rx = static_cast<std::int16_t>(v); })
                           .Effect(repaint));
        rows.push_back(Computed(
                           L"TX", 30, PropertyType::Integer,
                           [](const ComponentControl& c) { return static_cast<LONG>(static_cast<const C&>(c).m_tx); },
                           [](ComponentControl& c, LONG v) { static_cast<C&>(c).m_tx = static_cast<std::int16_t>(v); })
                           .Effect(repaint));
        rows.push_back(Computed(L"UART_COUNT", 31, PropertyType::Integer, [](const ComponentControl& c) {
                           return static_cast<LONG>(static_cast<const C&>(c).m_uartCount);
                       }).ReadOnly());
        // A put by name needs PutUartSelect, because the pin count and the pin table must change
        // along with the field. The bag row above has no such step; LoadProperties does that work
        // after loading.
        rows.push_back(
            Computed(
                L"UART_SELECT", 32, PropertyType::Integer,
                [](const ComponentControl& c) { return static_cast<LONG>(static_cast<const C&>(c).m_uartSelect); },
                [](ComponentControl& c, LONG v) { static_cast<C&>(c).m_uartSelect = static_cast<std::int16_t>(v); })
                .OnPut([](ComponentControl& c, LONG v) { static_cast<C&>(c).PutUartSelect(v); }));
        // Reading by name gives 0, but a put is stored and is what the bag row of the same key
        // saves.
        rows.push_back(Computed(
                           L"SWBAUD_LOOPS", 33, PropertyType::Long, [](const ComponentControl&) { return 0; },
                           [](ComponentControl& c, LONG v) { static_cast<C&>(c).m_swbaudLoops = v; })
                           .Effect(kModified));
        rows.push_back(Computed(
                           L"ClockSpeed", 34, PropertyType::Long,
                           [](const ComponentControl& c) { return static_cast<const C&>(c).ClockSpeedValue(); },
                           [](ComponentControl&, LONG) {})
                           .Effect(kNoEffect));
        rows.push_back(ComputedText(L"QvdFile", 35, [](const ComponentControl& c) {
                           return static_cast<const C&>(c).Device().Path();
                       }).ReadOnly());
        return rows;
    }

    // Bytes sent by the program and not yet fetched by the network. Received data never passes
    // through here; it waits in m_texts.queue.
    std::deque<BYTE> m_pending;
    // One flag for each kind of trouble, so that a stream of bad messages does not open a box for
    // every one of them.
    struct Reported {
        bool protocol = false, rate = false, overrun = false;
    } m_reported;

    // Ports and bits of the two flow control lines. Placeholders hands them to the code file even
    // when hardware flow control is off.
    std::int16_t m_portRts = 2, m_portCts = 2, m_rts = 0, m_cts = 4;
    std::int16_t m_portRx = -1, m_rx = 0, m_tx = 1;
    std::int16_t m_uartCount = 0, m_uartSelect = 1;
    // The selection as the bag holds it, with 16 added for the industrial controller; m_uartSelect
    // has the plain number.
    LONG m_bagUartSelect = 1;
    std::int16_t m_dataBits = 0, m_timeoutSelect = 0, m_paritySelect = 0, m_showSim = 1, m_retType = 0;
    LONG m_baudRate = 9600, m_swbaudLoops = 104;
    std::int16_t m_spbrg = 0, m_txsta = 0;
    std::int16_t m_fcHardware = 0, m_rsDebug = 0, m_rsEcho = 0, m_showHex = 0;
};

}  // namespace

QV_CONTROL_MODULE(rs232, RS232, kClsidPpgRS232, "ppgRS232")
