// The placed components' pins: which component uses a port bit or converter channel, the
// automatic connection of a new component, the exchange of pin values with the simulated
// chip around every step, the digit keys, and the target data the components are given.
#include "components/host/BVComponent.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"

namespace {

// The host's version as the controls read it: major * 256 + minor.
constexpr LONG kHostVersion = 5 * 256;
constexpr LONG kDirectionToChip = 2;

bool IsAnalogue(IQuorvaneComponentV5Ptr& control) {
    return control.IsAnalogue();
}

bool BitInMask(BVPICDevice* chip, DWORD rawPort, LONG bit) {
    // Bits outside 0 to 31 are turned away before the shift, because shifting by a negative or too
    // large amount is undefined. With a port mask of 0x3F, bit 5 gives true and bit 6 gives false.
    if (!chip || bit < 0 || bit > 31) return false;
    return (chip->GetPortMask(PortRef(rawPort)) >> bit) & 1u;
}

// Skips the matches up to and including (after, afterPin): the search goes on behind them.
struct AfterCursor {
    BVComponent* after;
    int afterPin;
    bool passed;
    // Without a component to continue from, the cursor counts as already passed and the first
    // match is returned.
    explicit AfterCursor(BVComponent* c, int pin) : after(c), afterPin(pin), passed(c == nullptr) {}
    // Call this for matches only. The match equal to (after, afterPin) is itself skipped and the
    // next one is let through. If that pair no longer matches, every match is skipped and the
    // search finds nothing.
    bool Skip(BVComponent* c, int pin) {
        if (passed) return false;
        if (c == after && pin == afterPin) passed = true;
        return true;
    }
};

}  // namespace

LONG CBrevantoDoc::NextInstanceNumber(const GUID& clsid) const {
    return m_p->components.NextInstanceNumber(clsid);
}

// An unknown name gives null, but a component that is found and has no such interface raises a COM
// error, so callers have to be ready for both. The name must be written in the form that style
// selects.
std::unique_ptr<KTE_ComponentMacros> CBrevantoDoc::QueryComponent(const std::wstring& name, int style) {
    for (auto& c : m_p->components) {
        if (c->FormatName(style) != name) continue;
        std::unique_ptr<KTE_ComponentMacros> control = c->QueryComponentInterface();
        if (!control) plat::ComIssueError(E_POINTER);
        return control;
    }
    return nullptr;
}

std::uint64_t CBrevantoDoc::GetComponentsVersion() const {
    return m_p->components.GetVersion();
}

// Hands each control the clock, the chip's name and its file. Without a chip, zero and empty
// strings are sent, so that no control keeps the data of an earlier chip. The code files are set
// in a second loop, after every control has received its target data.
void CBrevantoDoc::SetupComponentsForTarget() {
    BVPICDevice* chip = m_p->chip.get();
    for (auto& c : m_p->components) {
        if (!c->HasControl()) continue;
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        control.PutClockSpeed(m_p->clock);
        if (IsAnalogue(control)) control.PutPICAnalogueBits(chip ? chip->GetADCBits() : 0);
        control.PutTargetController(chip ? chip->GetChipName() : std::wstring());
        control.PutQuorVaneVersion(kHostVersion);
        control.PutQvdFilename(chip ? chip->GetFilePath() : std::wstring());
    }
    for (auto& c : m_p->components) {
        if (c->HasControl()) c->GetCustomCode().SetCodeFile(c->GetCodeFilePath());
    }
}

void CBrevantoDoc::RefreshComponents() {
    // One try block covers the whole loop, so the first control that fails ends this pass and the
    // components after it are not refreshed.
    try {
        for (auto& c : m_p->components) {
            if (c->HasControl()) c->RefreshIfChanged();
        }
    } catch (const plat::ComError& e) {
        // Polled from idle passes: a failing control ends the run instead of failing every pass.
        if (m_run.IsRunning()) StopSimulation();
        ShowMessageBox(e.ErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
    }
}

// --- Checks against a chip ---------------------------------------------------------------------------

bool CBrevantoDoc::CheckComponentPins(BVPICDevice* chip, std::wstring& message) {
    // False comes back only when an analogue component meets a chip without converter channels.
    // Otherwise pins that do not fit are disconnected and the result is true; message is then
    // non-empty if that happened and describes the last such pin, since each one overwrites the
    // text before it.
    message.clear();
    if (!chip) return true;
    // The one refusal is looked for first, so that a refused chip leaves every pin as it was.
    if (chip->GetADCCount() == 0) {
        for (auto& c : m_p->components) {
            if (!c->HasControl()) continue;
            IQuorvaneComponentV5Ptr control = c->GetInterface();
            if (!IsAnalogue(control)) continue;
            message = DocText(281, {c->FormatName(1)});
            return false;
        }
    }
    const int channels = chip->GetADCCount();
    const int portCount = chip->GetPortCount();
    for (auto& c : m_p->components) {
        if (!c->HasControl()) continue;
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        const std::wstring name = c->FormatName(1);
        const LONG n = control.PinCount();
        if (IsAnalogue(control)) {
            for (LONG i = 0; i < n; ++i) {
                const LONG channel = control.GetPort(i);
                // On a chip with 6 channels, channel 5 stays and channel 6 is disconnected; -1 is
                // below any count and passes too.
                if (channel < channels) continue;  // -1: not connected
                control.PutPort(i, -1);
                message = DocText(271, {std::to_wstring(i), name, std::to_wstring(channel), std::to_wstring(channels)});
            }
            continue;
        }
        for (LONG i = 0; i < n; ++i) {
            // Port and bit are both read before anything is changed, so that the message can still
            // name the old connection.
            const LONG port = control.GetPort(i);
            const LONG bit = control.GetBit(i);
            if (port == -1) continue;  // not connected, or nothing left to disconnect
            const PortRef ref(static_cast<DWORD>(port));
            if (ref.GetIndex() < portCount) {
                // On a port the chip has, only a missing bit is cleared and the port is kept: with
                // a mask of 0x3F, bit 6 becomes -1. When the port itself is missing, the port is
                // set to -1 instead.
                if (bit == -1 || BitInMask(chip, static_cast<DWORD>(port), bit)) continue;
                control.PutBit(i, -1);
            } else {
                control.PutPort(i, -1);
            }
            message =
                DocText(272, {std::to_wstring(i), name, std::to_wstring(bit), std::wstring(1, ref.GetPortLetter())});
        }
    }
    return true;
}

// Stops at the first component with an open pin and names it in text. CheckPinsForBuild, in
// contrast, goes through all components and lists every open pin.
bool CBrevantoDoc::CheckComponentConnections(std::wstring& text) {
    text.clear();
    for (auto& c : m_p->components) {
        if (!c->HasControl()) continue;
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        const bool analogue = IsAnalogue(control);
        const LONG n = control.PinCount();
        for (LONG i = 0; i < n; ++i) {
            // An analogue pin needs only its channel, which is kept in the port value. A digital
            // pin needs both port and bit, but only where the bit is mandatory; other digital pins
            // pass even with no port.
            const bool connected =
                analogue ? control.GetPort(i) != -1
                         : !control.BitMandatory(i) || (control.GetPort(i) != -1 && control.GetBit(i) != -1);
            if (connected) continue;
            text = DocText(282, {c->FormatName(1)});
            return false;
        }
    }
    return true;
}

// --- Look-ups -------------------------------------------------------------------------------------

BVComponent* CBrevantoDoc::FindComponentOnADCChannel(int channel, int& pin, BVComponent* after, int afterPin) {
    // To walk through all users of a channel, pass the returned component and pin back as after
    // and afterPin. pin is written only when a match is returned.
    BVPICDevice* chip = m_p->chip.get();
    if (channel < 0 || !chip || channel >= chip->GetADCCount()) return nullptr;
    AfterCursor cursor(after, afterPin);
    for (auto& c : m_p->components) {
        if (!c->HasControl()) continue;
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        if (!IsAnalogue(control)) continue;
        const LONG n = control.PinCount();
        for (LONG i = 0; i < n; ++i) {
            // The channel is compared first, so the cursor sees real matches only, as it requires.
            if (control.GetPort(i) != channel || cursor.Skip(c.get(), i)) continue;
            pin = i;
            return c.get();
        }
    }
    return nullptr;
}

// The digital counterpart of FindComponentOnADCChannel, continued in the same way through after
// and afterPin. A missing chip, or a port or bit the chip does not have, gives null just as a free
// pin does, so null alone does not prove that the pin exists. pin and direction are written only
// on a match.
BVComponent* CBrevantoDoc::FindComponentOnPin(DWORD rawPort, int bit, int& pin, int& direction, BVComponent* after,
                                              int afterPin) {
    BVPICDevice* chip = m_p->chip.get();
    const PortRef ref(rawPort);
    if (!chip || !ref.IsValid(chip->GetPortCount()) || bit < 0 || bit > 8 || !BitInMask(chip, rawPort, bit))
        return nullptr;
    AfterCursor cursor(after, afterPin);
    for (auto& c : m_p->components) {
        if (!c->HasControl()) continue;
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        if (IsAnalogue(control)) continue;
        const LONG n = control.PinCount();
        for (LONG i = 0; i < n; ++i) {
            const LONG port = control.GetPort(i);
            // The test for -1 comes before the cast, which would otherwise turn an unconnected pin
            // into a large port value. Ports are compared through SameField and not as raw
            // numbers.
            if (port == -1 || !PortRef(static_cast<DWORD>(port)).SameField(ref) || control.GetBit(i) != bit) continue;
            if (cursor.Skip(c.get(), i)) continue;
            pin = i;
            direction = control.Direction(i);
            return c.get();
        }
    }
    return nullptr;
}

// Gathers one line per component with open pins, such as one component's name followed by "A",
// "B", so that the user can connect everything in one go. Returns true with empty text when
// nothing is open.
bool CBrevantoDoc::CheckPinsForBuild(std::wstring& text) {
    text.clear();
    for (auto& c : m_p->components) {
        if (!c->HasControl()) continue;
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        const bool analogue = IsAnalogue(control);
        const LONG n = control.PinCount();
        std::wstring open;
        for (LONG i = 0; i < n; ++i) {
            // Stricter than CheckComponentConnections: here every pin needs a port, even a digital
            // one whose bit is not mandatory. The bit is asked for only on digital pins where it
            // is mandatory.
            const bool connected =
                control.GetPort(i) != -1 && (analogue || !control.BitMandatory(i) || control.GetBit(i) != -1);
            if (connected) continue;
            if (!open.empty()) open += L", ";
            open += L"\"" + plat::Trim(control.PinName(i)) + L"\"";
        }
        if (open.empty()) continue;
        if (!text.empty()) text += L"\n";
        text += c->FormatName(1) + L": " + open;
    }
    if (text.empty()) return true;
    text = L"The program is not built: these pins are not connected.\n\n" + text +
           L"\n\nConnect them with the component's Pin Connections.";
    return false;
}

// Explains why pins stayed open by looking up who holds the place each of them wanted. Only pins
// without a port are considered, and empty text means that no other component is in the way.
std::wstring CBrevantoDoc::DescribePinsTakenByOthers(BVComponent* component) {
    if (!component || !component->HasControl()) return {};
    IQuorvaneComponentV5Ptr control = component->GetInterface();
    const bool analogue = IsAnalogue(control);
    const LONG n = control.PinCount();
    std::wstring text;
    for (LONG i = 0; i < n; ++i) {
        if (control.GetPort(i) != -1) continue;
        int pin = 0, direction = 0;
        BVComponent* holder = nullptr;
        // A digital pin that shares the port of another pin is left out, as is one with a negative
        // desired port; holder then stays null and the pin is not listed.
        if (analogue)
            holder = FindComponentOnADCChannel(control.DesiredPort(i), pin);
        else if (control.SamePortAsID(i) == -1 && control.DesiredPort(i) >= 0)
            holder =
                FindComponentOnPin(static_cast<DWORD>(control.DesiredPort(i)), control.DesiredBit(i), pin, direction);
        // The search can also come upon this component's own pin, which is not a conflict with
        // others.
        if (!holder || holder == component) continue;
        IQuorvaneComponentV5Ptr other = holder->GetInterface();
        text += L"\n\"" + plat::Trim(control.PinName(i)) + L"\" (taken by " + holder->FormatName(1) + L" \"" +
                plat::Trim(other.PinName(pin)) + L"\")";
    }
    if (text.empty()) return text;
    return component->FormatName(1) + L" got no connection for these pins:\n" + text +
           L"\n\nConnect them with the component's Pin Connections.";
}

// Tries to give each pin the place it asks for and leaves out those already taken. Analogue
// components need one pass over the channels; digital ones need three: independent pins, pins that
// share another pin's port, and a final clearing of bits the chip lacks. The caller must pass a
// component that has a control, as neither is checked here.
bool CBrevantoDoc::AutoConnectPins(BVComponent* component) {
    IQuorvaneComponentV5Ptr control = component->GetInterface();
    BVPICDevice* chip = m_p->chip.get();
    const LONG n = control.PinCount();
    int pin = 0, direction = 0;
    if (IsAnalogue(control)) {
        for (LONG i = 0; i < n; ++i) {
            const LONG desired = control.DesiredPort(i);
            if (!FindComponentOnADCChannel(desired, pin)) control.PutPort(i, desired);
        }
        return control.ConnectedOK();
    }
    // True also when the chip does not have the desired bit, because FindComponentOnPin returns
    // null for that as well. The last pass relies on the mask to take such bits out again.
    const auto desiredFree = [&](LONG i) {
        return !FindComponentOnPin(static_cast<DWORD>(control.DesiredPort(i)), control.DesiredBit(i), pin, direction);
    };
    // Independent pins go first, since the next pass reads the ports they were given.
    for (LONG i = 0; i < n; ++i) {
        if (control.SamePortAsID(i) != -1 || !desiredFree(i)) continue;
        control.PutPort(i, control.DesiredPort(i));
        control.PutBit(i, control.DesiredBit(i));
    }
    for (LONG i = 0; i < n; ++i) {
        const LONG shared = control.SamePortAsID(i);
        if (shared == -1 || !desiredFree(i)) continue;
        // The port comes from the pin this one is tied to, as it is connected now, and not from
        // this pin's own wish; only the bit is its own.
        const LONG port = control.GetPort(shared);
        const LONG bit = control.DesiredBit(i);
        if (port == -1 && bit == -1) continue;
        const int portCount = chip ? chip->GetPortCount() : 0;
        // When the port exists but lacks the bit, the pin is left unconnected instead of being
        // given a bit that is not there.
        if (PortRef(static_cast<DWORD>(port)).GetIndex() < portCount && !BitInMask(chip, static_cast<DWORD>(port), bit))
            continue;
        control.PutPort(i, port);
        control.PutBit(i, bit);
    }
    // Clears bits that the first pass set without consulting the mask: a desired bit 6 on a port
    // with mask 0x3F goes back to -1, while the port value stays.
    for (LONG i = 0; i < n; ++i) {
        const LONG bit = control.GetBit(i);
        if (bit != -1 && !BitInMask(chip, static_cast<DWORD>(control.GetPort(i)), bit)) control.PutBit(i, -1);
    }
    return control.ConnectedOK();
}

// --- The exchange around a simulation step -----------------------------------------------------------

void CBrevantoDoc::MarkComponentAnalogues(AnalogState& analogues) {
    // Channels are only switched on here, never off, so those without a component keep whatever
    // state the caller gave them.
    for (auto& c : m_p->components) {
        if (!c->HasControl()) continue;
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        if (!IsAnalogue(control)) continue;
        const LONG n = control.PinCount();
        for (LONG i = 0; i < n; ++i) {
            const LONG port = control.GetPort(i);
            if (port != -1) analogues.SetEnabled(port, true);
        }
    }
}

void CBrevantoDoc::ReadComponentAnalogues(AnalogState& analogues) {
    for (auto& c : m_p->components) {
        if (!c->HasControl()) continue;
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        if (!IsAnalogue(control) || control.PinCount() < 1) continue;
        const plat::ComVariant values = control.SimReadPins();
        // Element i of the array is the level of pin i, and the pin's port value tells which
        // channel receives it. If the control returns anything but an array of doubles, levels
        // stays empty and no channel changes.
        std::vector<double> levels;
        if (values.IsArrayOf(VT_R8)) plat::ReadDoubleArray(values.parray, levels);
        for (size_t i = 0; i < levels.size(); ++i) {
            const LONG channel = control.GetPort(static_cast<LONG>(i));
            // Unconnected pins (-1) and channels beyond the count are passed over, so the index
            // given to SetValue is in range.
            if (channel >= 0 && channel < analogues.GetCount()) analogues.SetValue(channel, levels[i]);
        }
    }
}

const std::vector<CBrevantoDoc::RunPins>& CBrevantoDoc::PinsForExchange() {
    const bool running = m_run.IsRunning();
    // During a run the ports and bits are taken once and reused, which saves asking every control
    // for them around each step. The entries hold bare component pointers, so the list is rebuilt
    // as soon as the component version differs. Outside a run it is rebuilt on every call.
    if (running && m_runPinsTaken && m_runPinsVersion == m_p->components.GetVersion()) return m_runPins;
    m_runPins.clear();
    m_runPinsVersion = m_p->components.GetVersion();
    for (auto& c : m_p->components) {
        if (!c->HasControl()) continue;
        IQuorvaneComponentV5Ptr control = c->GetInterface();
        if (IsAnalogue(control)) continue;
        const LONG n = control.PinCount();
        // Analogue components and those without pins get no entry, so the exchange never calls
        // them.
        if (n < 1) continue;
        RunPins entry;
        entry.component = c.get();
        for (LONG i = 0; i < n; ++i) entry.pins.emplace_back(control.GetPort(i), control.GetBit(i));
        m_runPins.push_back(std::move(entry));
    }
    // A list made outside a run is not marked as taken, so the first exchange of the next run
    // builds a new one even if the component version is the same.
    m_runPinsTaken = running;
    return m_runPins;
}

// Carries the levels the components drive into the chip's ports. Components are handled in list
// order, so when two drive the same bit, the later one decides its level.
void CBrevantoDoc::ReadComponentPins(PortState& ports) {
    for (const RunPins& entry : PinsForExchange()) {
        IQuorvaneComponentV5Ptr control = entry.component->GetInterface();
        const LONG n = static_cast<LONG>(entry.pins.size());
        const plat::ComVariant values = control.SimReadPins();
        std::vector<SHORT> levels;
        // Both element types are 16 bits wide, so one cast to SHORT serves for either. Any value
        // other than 0 counts as high, which covers the -1 that COM uses for true.
        if (values.IsArrayOf(VT_I2) || values.IsArrayOf(VT_BOOL)) {
            const auto* data = static_cast<const SHORT*>(values.parray->pvData);
            levels.assign(data, data + plat::SafeArrayCount(values.parray));
        }
        // The loop is bounded by the pin list and by the array, so a control that returns fewer
        // values than it has pins leaves the remaining port bits untouched.
        for (LONG i = 0; i < n && static_cast<size_t>(i) < levels.size(); ++i) {
            // A pin's direction may change while the run goes (a bus line).
            if (control.SimIODirection(i) != kDirectionToChip) continue;
            const auto [port, bit] = entry.pins[static_cast<size_t>(i)];
            if (port == -1 || bit == -1) continue;
            const PortRef ref(static_cast<DWORD>(port));
            if (levels[static_cast<size_t>(i)] != 0)
                ports.SetBit(ref, bit);
            else
                ports.ClearBit(ref, bit);
            // The bit is marked for a low level as well as a high one, which tells a pin driven
            // low from one that nothing drives.
            ports.MarkInputBit(ref, bit);
        }
    }
}

void CBrevantoDoc::WriteComponentPins(PortState& ports) {
    // Without a chip the limit comes from the port state itself, so the validity test below still
    // has a bound.
    const int portCount = m_p->chip ? m_p->chip->GetPortCount() : ports.GetPortCount();
    for (const RunPins& entry : PinsForExchange()) {
        // There is one value for each pin, connected or not, because the control matches values to
        // pins by position. Leaving out an open pin would shift all those behind it.
        std::vector<bool> values(entry.pins.size(), false);
        for (size_t i = 0; i < entry.pins.size(); ++i) {
            const auto [port, bit] = entry.pins[i];
            const PortRef ref(static_cast<DWORD>(port));
            // TestBit is reached only for a connected pin on a valid port; every other pin reports
            // low.
            values[i] = port != -1 && ref.IsValid(portCount) && bit != -1 && ports.TestBit(ref, bit);
        }
        entry.component->GetInterface().SimWritePins(values);
    }
}

// --- Digit keys -----------------------------------------------------------------------------------

namespace {

int DigitOfKey(UINT key) {
    // The number pad and the top row give the same digit: 0x67 and 0x37 both yield 7. Other keys
    // yield -1, which MappedComponent turns into no component.
    if (key >= 0x60 && key <= 0x69) return static_cast<int>(key - 0x60);
    if (key >= 0x30 && key <= 0x39) return static_cast<int>(key - 0x30);
    return -1;
}

// The component the key map names for the digit key, while a run goes on; null otherwise.
BVComponent* MappedComponent(UINT key, bool running, BVKeyMap& map, const PlacedComponents& list, LONG& element) {
    const int digit = DigitOfKey(key);
    if (!running || digit < 0) return nullptr;
    const std::wstring name = map.GetName(digit);
    if (name.empty()) return nullptr;
    for (const auto& c : list) {
        // A component with the right name but no control is passed over and the search continues,
        // so the callers can use the interface of whatever is returned.
        if (c->FormatName(1) != name || !c->HasControl()) continue;
        // The map counts elements from 1 and the controls from 0, so a stored 3 becomes element 2.
        // element is written only when a component is returned.
        element = map.GetValue(digit) - 1;
        return c.get();
    }
    return nullptr;
}

}  // namespace

void CBrevantoDoc::OnSimulatedKeyDown(UINT key) {
    LONG element = 0;
    if (BVComponent* c = MappedComponent(key, m_run.IsRunning(), m_p->keyMap, m_p->components, element))
        c->GetInterface().KeyDown(element);
}

// The component is looked up again and not remembered from the key press, so the release goes
// where the map points now, and nowhere once the run has ended.
void CBrevantoDoc::OnSimulatedKeyUp(UINT key) {
    LONG element = 0;
    if (BVComponent* c = MappedComponent(key, m_run.IsRunning(), m_p->keyMap, m_p->components, element))
        c->GetInterface().KeyUp(element);
}
