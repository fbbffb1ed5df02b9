// The TCP_IP control: an Ethernet TCP/IP board (TK711-1 with the NM7010A module on I2C, or
// TK711-2 with the WIZ810MJ module on SPI). It simulates nothing; its code file's C gets the
// instance's wiring and addresses through its placeholders.
#include "controls/framework/ControlModule.h"
#include "controls/framework/network/EthernetControl.h"
#include "controls/tcp_ip/TCP_IPTexts.h"

namespace {

// A free function because its result is an argument to the base constructor, which runs before the
// object's own members exist.
ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"TCP_IP";
    id.pinKeys = PinKeys::NumberedFirst;
    id.bagErrorsEndLoad = true;
    return id;
}

const wchar_t kEmptyPage[] = L"<html>\r\n</html>";

class TCP_IP final : public ModuleControlOn<EthernetControl> {
public:
    TCP_IP() : ModuleControlOn<EthernetControl>(Identity()) {
        SetProperties(EthernetProperties(false, kEmptyPage, kEmptyPage));
        Initialise();
    }

protected:
    // Turns the instance's wiring and addresses into text for the code file's placeholders. The
    // prefix given for %a also goes to the address blocks, because the C code reads names such as
    // %a_GAR_0 and the two must agree.
    PlaceholderTable Placeholders() override {
        const std::wstring prefix = InstancePrefix(L"TCPIP_");
        const bool sw = SoftwareWiring();
        const bool second = m_hwVersion != 0;
        const bool dorn = DornBoard();
        // Pin indexes count from 0, the code file's pins from 1: on the second board index 3 is
        // MOSI, index 2 the clock and index 4 MISO.
        const size_t dataPin = second ? 3 : 1;
        // MISO needs a pin of its own just for the second board in software; otherwise its port
        // becomes "0", which the code file maps to a dummy variable so that it still compiles.
        const bool fifth = second && sw;
        const bool reset = second && !dorn;
        const auto [dornHigh, dornLow] = DornPair(L"#pragma error ");
        return {
            {L"%a", prefix},
            {L"%b", m_softwareBus != 0 ? std::wstring(L"0") : Dec(m_channel)},
            {L"%c", L"9600"},
            {L"%d", sw ? PinLetter(dataPin) : L"0"},
            {L"%e", sw ? PinBit(dataPin) : L"0"},
            {L"%f", sw ? PinLetter(2) : L"0"},
            {L"%g", sw ? PinBit(2) : L"0"},
            {L"%h", AddressBits()},
            {L"%i", dorn ? std::wstring(L"0") : PinLetter(0)},
            {L"%j", L"0"},
            {L"%k", dorn ? std::wstring(L"0") : PinBit(0)},
            {L"%l", GatewayBlock(prefix)},
            {L"%m", MaskBlock(prefix)},
            {L"%n", HardwareBlock(prefix)},
            {L"%o", AddressBlock(prefix)},
            {L"%p", fifth ? PinLetter(4) : L"0"},
            {L"%q", fifth ? PinBit(4) : L"0"},
            {L"%r", reset ? PinLetter(1) : L"0"},
            {L"%s", reset ? PinBit(1) : L"0"},
            {L"%x", dornHigh},
            {L"%y", dornLow},
        };
    }
};

}  // namespace

// The static local is built on the first call and lives until the program ends, so the returned
// reference stays valid.
const framework::ControlModule& framework::ThisModule() {
    static const ControlModule module{tcp_ip::kClsidTCP_IP,  L"TCP_IP",
                                      tcp_ip::kVersionMajor, tcp_ip::kVersionMinor,
                                      tcp_ip::StringTable,   {{tcp_ip::kClsidPpgProperties, L"Properties"}},
                                      &ServeControl<TCP_IP>};
    return module;
}
