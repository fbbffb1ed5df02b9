// The in-circuit debug board's request and reply exchange: connecting, target control,
// breakpoints, memory reads and writes, and the target's position in the flowchart.
#include "document/CICD.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <thread>

#include "document/CBrevantoDoc.h"
#include "model/BVCommand.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/icdlink/IcdLink.h"

namespace {

// Talks to the board in short byte messages: Transmit sends one request and collects its reply,
// Command repeats a request until reply byte 0 is 0, and the control methods wrap these around a
// request code and its arguments. Connect opens the link, and Close quiets the target before
// giving it up. QueryStatus and Poll refresh the shared marker, status byte and running flag.
// Variables are read and written one byte at a time, at addresses that GetTargetAddress takes from
// the symbol data.
constexpr DWORD kReplySize = 32;
constexpr int kStatusTries = 100;
constexpr int kBreakpointSwitchTries = 50;
constexpr DWORD kBreakpointSwitchTimeout = 50;
constexpr int kStepModeTries = 10;

// Two-byte arguments go out low byte first: marker 0x1234 is sent as 0x34, then 0x12.
BYTE Low(int value) {
    return static_cast<BYTE>(value & 0xFF);
}
BYTE High(int value) {
    return static_cast<BYTE>((value >> 8) & 0xFF);
}

// Bytes per element of a variable type on the target; 0 for types that are not read or
// written as integers.
int IntegerSize(int type, bool& isSigned) {
    isSigned = false;
    switch (type) {
        case VAR_BYTE:
        case VAR_STRING:
        case VAR_BOOL:
            return 1;
        case VAR_INT:
            isSigned = true;
            return 2;
        case VAR_UINT16:
            return 2;
        case VAR_LONG:
            isSigned = true;
            return 4;
        case VAR_UINT32:
            return 4;
        default:
            return 0;
    }
}

// The address of element index of count-byte elements, -1 when it does not fit.
int ElementAddress(int address, int count, int index, int offset) {
    // The sum is made in long long so that it cannot wrap: address 0x20, count 2, index 3 and
    // offset 1 give 0x27. A result of -1 needs no test by the caller, because ReadByte and
    // WriteByte refuse negative addresses.
    if (address < 0 || index < 0) return -1;
    const long long a = static_cast<long long>(address) + static_cast<long long>(count) * index + offset;
    return a <= 0x7FFFFFFF ? static_cast<int>(a) : -1;
}

void SettleBoard() {
    const unsigned wait = plat::QEILSettleMilliseconds();
    // Blocks the calling thread. Each pass sleeps for at least 1 ms, so the whole wait is no
    // shorter than the requested time.
    for (unsigned i = 0; i < wait; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::yield();
    }
}

}  // namespace

std::string CICD::DeviceIdText(int kind) {
    // Keeps kind - 1 inside the three-entry product table; any other kind gives an empty text.
    if (kind < 1 || kind > 3) return {};
    char text[32];
    std::snprintf(text, sizeof text, "vid_%04x&pid_%04x", kVendorId, kProductIds[static_cast<size_t>(kind - 1)]);
    return text;
}

CICD::CICD(CBrevantoDoc* document) : m_document(document) {}

CICD::~CICD() {
    ReleaseSymbols();
}

// --- Requests ---------------------------------------------------------------------------

bool CICD::Transmit(const std::vector<BYTE>& request, std::vector<BYTE>& reply, DWORD timeoutMs) {
    reply.assign(kReplySize, 0);
    DWORD sent = 0, received = 0;
    const bool ok = plat::QEILTransmit(request.data(), static_cast<DWORD>(request.size()), &sent, reply.data(),
                                       kReplySize, &received, timeoutMs);
    // A failed exchange leaves the reply empty, whatever was in the buffer. Callers may therefore
    // read reply[0] only after a true result, and must check the size before reading further.
    reply.resize(ok ? std::min(received, kReplySize) : 0);
    return !reply.empty();
}

bool CICD::Command(const std::vector<BYTE>& request, int tries, DWORD timeoutMs) {
    std::vector<BYTE> reply;
    for (int i = 0; i < tries; ++i) {
        // The order of the tests matters: reply[0] exists only when Transmit returned true.
        // Silence and a nonzero status both use up one try.
        if (Transmit(request, reply, timeoutMs) && reply[0] == 0) return true;
    }
    return false;
}

// --- Link management ----------------------------------------------------------------------

bool CICD::OpenKind(int kind) {
    m_handle = plat::QEILOpen(0, DeviceIdText(kind));
    // The kind is nonzero only while a handle is held; Close and ResetTarget choose their requests
    // by it.
    m_kind = m_handle != 0 ? kind : 0;
    return m_handle != 0;
}

bool CICD::Connect() {
    const int count1 = plat::QEILGetDeviceCount(DeviceIdText(1));
    const int count2 = plat::QEILGetDeviceCount(DeviceIdText(2));
    const int count3 = plat::QEILGetDeviceCount(DeviceIdText(3));
    m_kind = 0;
    // Kinds are tried in the order 2, 3, 1. One that is listed but cannot be opened falls through
    // to the next.
    if (count2 >= 1 && OpenKind(2)) return true;
    if (count3 >= 1 && OpenKind(3)) return true;
    if (count1 >= 1 && OpenKind(1)) {
        // A kind-1 board that answers is restarted: closed with the full sequence, opened again.
        std::vector<BYTE> reply;
        if (Transmit({'B', 0}, reply)) {
            Close();
            return OpenKind(1);
        }
        // A board that does not answer is not left open.
        m_handle = 0;
        plat::QEILClose();
    }
    m_handle = 0;
    m_kind = 0;
    return false;
}

bool CICD::Close() {
    SetTargetHighlight(nullptr, -1);
    if (m_handle != 0) {
        // The results of these requests are ignored, so the link is closed even if the board
        // refuses them. Kind 2 is reset before the 'P' request, kind 1 after it, and kind 3 is not
        // reset here. m_kind must keep its value until the last ResetTarget, which depends on it.
        QueryStatus();
        EnableBreakpoints(false);
        SetStepMode(false);
        if (m_kind == 1 || m_kind == 3) Go();
        if (m_kind == 2) ResetTarget();
        std::vector<BYTE> reply;
        Transmit({'P', 0}, reply);
        if (m_kind == 1) ResetTarget();
        m_handle = 0;
        m_kind = 0;
        plat::QEILClose();
    }
    return m_handle != 0;
}

void CICD::ResetTarget() {
    std::vector<BYTE> reply;
    Transmit({'S', 0}, reply);
    if (m_kind == 1 || m_kind == 3) {
        Transmit({0x14, 0}, reply);
        Transmit({0x15, 0}, reply);
    } else if (m_kind == 2) {
        Transmit({'T', 0}, reply);
    }
    SetTargetHighlight(nullptr, -1);
    // The wait comes after the last request, so the board has had its settling time before the
    // caller sends more.
    SettleBoard();
}

// --- Target control -----------------------------------------------------------------------

bool CICD::QueryStatus() {
    std::vector<BYTE> reply;
    bool accepted = false;
    bool answered = false;
    // With the default timeout of 100 ms, 100 unanswered tries can hold the caller for about ten
    // seconds.
    for (int i = 0; i < kStatusTries && !accepted; ++i) {
        answered = Transmit({'@', 0}, reply) && reply.size() >= 4;
        // A 255 in byte 1 or byte 3 means asking again. Byte 3 is the high half of the marker, so
        // the end marker 0xFFFF is not accepted here, while Poll does take it.
        accepted = answered && (reply[0] == 0 || reply[0] == 254) && reply[1] != 255 && reply[3] != 255;
    }
    // answered speaks for the last try only. A position that came back without being accepted is
    // still stored, though the target then counts as running.
    if (answered) {
        m_marker = reply[3] * 256 + reply[2];
        m_statusByte = reply[1];
    }
    m_running = !accepted;
    return accepted;
}

bool CICD::Go() {
    // A refused request leaves m_running false; the highlight is cleared and the change flagged in
    // either case.
    m_running = Command({'A', 0});
    SetTargetHighlight(nullptr, -1);
    m_changed = true;
    return m_running;
}

bool CICD::Poll() {
    std::vector<BYTE> reply;
    const bool answered = Transmit({'B', 0}, reply);
    // A reply byte lies between 0 and 255, so -1 keeps silence distinct from every status the
    // board can send.
    const int status = answered ? reply[0] : -1;
    const bool success = status == 0 && reply.size() >= 4;
    if (success) {
        m_marker = reply[3] * 256 + reply[2];
        m_statusByte = reply[1];
    }
    // Running is inferred from the lack of a good answer: silence, a nonzero status or a reply
    // under four bytes all count as running, and the marker then keeps its last value.
    m_running = !success;
    // Must come before the m_last fields are updated, or no difference would be found. The flag is
    // only set here and stays set until ClearChanged.
    if (m_marker != m_lastMarker || m_statusByte != m_lastStatusByte || status != m_lastStatus) m_changed = true;
    // The end marker is only reported: the document's tick stops the run once.
    m_lastMarker = m_marker;
    m_lastStatusByte = m_statusByte;
    m_lastStatus = status;
    // A temporary breakpoint is used up when the target stops on it: it is removed from the board,
    // then forgotten. A stop at another marker leaves it in place.
    if (!m_running && m_temporaryBreakpoint >= 0 && m_marker == m_temporaryBreakpoint) {
        SetBreakpoint(m_marker, false);
        m_temporaryBreakpoint = -1;
    }
    return success;
}

bool CICD::SetStepMode(bool on) {
    return Command({static_cast<BYTE>(on ? 'G' : 'H'), 0}, kStepModeTries);
}

bool CICD::EnableBreakpoints(bool on) {
    return Command({static_cast<BYTE>(on ? 'E' : 'F'), 0}, kBreakpointSwitchTries, kBreakpointSwitchTimeout);
}

bool CICD::SetBreakpoint(int marker, bool on) {
    // Without this test, -1 would be sent as 0xFF 0xFF, which is the end marker.
    if (marker < 0) return false;
    return Command({static_cast<BYTE>(on ? 'C' : 'D'), Low(marker), High(marker), 0});
}

bool CICD::SetTemporaryBreakpoint(int marker) {
    // Stored before the test, so a negative marker makes Poll stop waiting for a temporary
    // breakpoint without sending anything.
    m_temporaryBreakpoint = marker;
    if (marker < 0) return false;
    return SetBreakpoint(marker, true);
}

bool CICD::SetDelay(LONG delay) {
    if (delay < 1) return false;
    // The board takes 16 bits: a longer delay is held at the longest it can take.
    const int d = static_cast<int>(std::min<LONG>(delay, 0xFFFF));
    return Command({'M', Low(d), High(d), 0});
}

bool CICD::ReadProgramId(std::array<BYTE, 8>& bytes) {
    std::vector<BYTE> reply;
    // The size must match exactly; otherwise the caller's array is left untouched.
    if (!Transmit({'Q', 0}, reply) || reply.size() != bytes.size()) return false;
    std::copy(reply.begin(), reply.end(), bytes.begin());
    return true;
}

bool CICD::ReadCallStack(IcdCallStack& stack) {
    const LONG configured = m_document ? m_document->GetIcdSettings().stackSize : 0;
    // The limit of 31 follows from the 32-byte reply: one depth byte and up to 31 macro numbers. A
    // configured size of 8 therefore needs a reply of exactly 9 bytes, and without a document only
    // the depth byte is expected.
    const size_t n = static_cast<size_t>(std::clamp<LONG>(configured, 0, 31));
    std::vector<BYTE> reply;
    if (!Transmit({'R', 0}, reply) || reply.size() != n + 1) return false;
    stack = IcdCallStack{};
    stack.depth = reply[0];
    std::copy(reply.begin() + 1, reply.end(), stack.macros.begin());
    return true;
}

// --- Memory -------------------------------------------------------------------------------

bool CICD::ReadByte(int address, BYTE& byte) {
    if (address < 0) return false;
    std::vector<BYTE> reply;
    // The reply holds a status and then the data byte, so a good status alone is not enough. On
    // failure byte keeps its old value.
    if (!Transmit({'I', Low(address), High(address), 0}, reply) || reply.size() < 2 || reply[0] != 0) return false;
    byte = reply[1];
    return true;
}

bool CICD::WriteByte(int address, BYTE value) {
    if (address < 0) return false;
    return Command({'J', Low(address), High(address), value, 0});
}

bool CICD::ReadValue(int address, BYTE* bytes, int size, int index, bool signExtend, int outSize) {
    if (!bytes || outSize <= 0) return false;
    std::fill(bytes, bytes + outSize, BYTE{0});
    bool ok = false;
    int read = 0;
    for (int i = 0; i < size; ++i) {
        BYTE b = 0;
        ok = ReadByte(ElementAddress(address, size, index, i), b);
        if (!ok) break;
        // Bytes that do not fit the result are still read from the target, then dropped.
        if (i < outSize) bytes[i] = b;
        ++read;
    }
    const int filled = std::min(read, outSize);
    // The sign comes from the highest byte stored. With size 2 and outSize 4, the bytes FE FF
    // become FE FF FF FF, which is still -2. After a failed read the result may be partial, so
    // callers must go by the return value.
    const bool negative = signExtend && filled > 0 && (bytes[filled - 1] & 0x80) != 0;
    std::fill(bytes + filled, bytes + outSize, negative ? BYTE{0xFF} : BYTE{0});
    return ok;
}

bool CICD::WriteValue(const Variable& variable, LONG value, int index) {
    bool isSigned = false;
    const int count = IntegerSize(variable.GetType(), isSigned);
    const int address = GetTargetAddress(variable);
    if (count == 0 || address < 0) return false;
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < count; ++i) {
        // Stops at the first refused byte; the lower bytes of the element have then already been
        // changed on the target.
        if (!WriteByte(ElementAddress(address, count, index, i), static_cast<BYTE>(bits >> (8 * i)))) return false;
    }
    return true;
}

bool CICD::WriteFloat(const Variable& variable, double value, int index) {
    const int address = GetTargetAddress(variable);
    if (variable.GetType() != VAR_FLOAT || address < 0) return false;
    // The value is narrowed to a four-byte float and its bits are sent low byte first: 1.0 is
    // 0x3F800000 and goes out as 00 00 80 3F.
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    for (int i = 0; i < 4; ++i) {
        if (!WriteByte(ElementAddress(address, 4, index, i), static_cast<BYTE>(bits >> (8 * i)))) return false;
    }
    return true;
}

bool CICD::ReadVariables(VarManager& variables) {
    // Members may be looked up by name while values are set, so the list is taken first.
    std::vector<Variable*> members;
    for (size_t i = 0; i < variables.GetCount(); ++i) members.push_back(variables.GetAt(i));
    for (Variable* v : members) {
        // A variable that no symbol file has named gets -1 here. ElementAddress passes that on and
        // ReadByte refuses it, so it costs no request and the variable keeps its value.
        const int address = GetTargetAddress(*v);
        const int elements = v->GetArraySize();
        const std::wstring name = v->GetQualifiedName();
        bool isSigned = false;
        const int size = IntegerSize(v->GetType(), isSigned);
        if (size > 0) {
            BYTE bytes[4];
            // Call only after ReadValue has succeeded with outSize 4: it then has filled all four
            // bytes, sign bytes included, so one-byte and two-byte types are joined in the same
            // way as four-byte ones.
            auto value = [&] {
                return static_cast<LONG>(static_cast<std::uint32_t>(bytes[0]) | (std::uint32_t{bytes[1]} << 8) |
                                         (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24));
            };
            // An array size of 0 marks a plain variable. Only watched variables and elements are
            // read, which keeps the number of requests down.
            if (elements == 0) {
                if (v->IsWatched() && ReadValue(address, bytes, size, 0, isSigned, 4))
                    variables.SetIntValue(name, value());
            } else {
                for (int i = 0; i < elements; ++i) {
                    if (!v->IsElementWatched(i)) continue;
                    // One failed element ends this array, whose remaining elements keep their
                    // values; the next variable is still tried. Such failures do not show in the
                    // method's result.
                    if (!ReadValue(address, bytes, size, i, isSigned, 4)) break;
                    variables.SetIntElement(name, i, value());
                }
            }
        } else if (v->GetType() == VAR_FLOAT) {
            auto readFloat = [&](int index, double& out) {
                std::uint32_t bits = 0;
                for (int b = 0; b < 4; ++b) {
                    BYTE byte = 0;
                    if (!ReadByte(ElementAddress(address, 4, index, b), byte)) return false;
                    bits |= std::uint32_t{byte} << (8 * b);
                }
                // Set only once all four bytes have arrived, so a float is not put together from a
                // partial read.
                out = static_cast<double>(std::bit_cast<float>(bits));
                return true;
            };
            double f = 0;
            if (elements == 0) {
                if (v->IsWatched() && readFloat(0, f)) variables.SetFloatValue(name, f);
            } else {
                for (int i = 0; i < elements; ++i) {
                    if (!v->IsElementWatched(i)) continue;
                    if (!readFloat(i, f)) break;
                    variables.SetFloatElement(name, i, f);
                }
            }
        }
    }
    return true;
}

// --- Flowchart position -------------------------------------------------------------------

void CICD::SetTargetHighlight(BVCommand* icon, int marker) {
    m_highlightedMarker = marker;
    // The old icon is switched off before the pointer is replaced, so no more than one icon stays
    // lit from here. The icon is used again at the next call and must live until then; pass
    // nullptr before deleting it.
    if (m_highlightedCommand) m_highlightedCommand->SetHighlighted(false, 0);
    m_highlightedCommand = icon;
    if (!icon) return;
    int part = 0;
    // A loop carries two markers: the head's (part 1 marker) shows the head, the other the foot.
    if (icon->GetKind() == kKindLoop && marker != icon->GetMarker(1)) part = 1;
    icon->SetHighlighted(true, part);
}
