// The WebServer control: an Ethernet web-server board (TK711-1 with the NM7010A module on
// I2C, or TK711-2 with the WIZ810MJ module on SPI) that serves up to four web pages. It
// simulates nothing; its code file's C gets the instance's wiring, addresses and pages
// through its placeholders.
#include "controls/framework/ControlModule.h"
#include "controls/framework/network/EthernetControl.h"
#include "controls/framework/web/PageConversion.h"
#include "controls/webserver/WebServerTexts.h"

namespace {

// Passed by value to the base constructor, so it is a free function: no member of the control
// exists yet at that point.
ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"WebServer";
    id.pinKeys = PinKeys::NumberedFirst;
    return id;
}

class WebServer final : public ModuleControlOn<EthernetControl> {
public:
    // The property table goes in before Initialise. Both run in this body because only here are
    // the base and its fields complete.
    WebServer() : ModuleControlOn<EthernetControl>(Identity()) {
        SetProperties(EthernetProperties(true, L"<html>\n</html>", L"<html>\r\n</html>"));
        Initialise();
    }

protected:
    // No key is the start of another: they run from %a to %y, then %za to %zd, with no plain %z.
    PlaceholderTable Placeholders() override {
        const std::wstring prefix = InstancePrefix(L"WEBSERVER_");
        const bool sw = SoftwareWiring();
        const bool second = m_hwVersion != 0;
        const bool dorn = DornBoard();
        // The first board's data line is pin index 1 (SDA in its code file). On the second board
        // index 1 serves %zc/%zd, so %d/%e move to index 3.
        const size_t dataPin = second ? 3 : 1;
        const auto [dornHigh, dornLow] = DornPair(L"#error ");
        // A "0" in place of a port letter picks KT_NET_PORT_0 in the code file, a dummy register,
        // so the C still compiles and no real port is touched. A "0" for %b selects the software
        // bus there.
        PlaceholderTable table{
            {L"%a", prefix},
            {L"%b", m_softwareBus != 0 ? std::wstring(L"0") : Dec(m_channel)},
            {L"%c", L"9600"},
            {L"%d", sw ? PinLetter(dataPin) : L"0"},
            {L"%e", sw ? PinBit(dataPin) : L"0"},
            {L"%f", sw ? PinLetter(2) : L"0"},
            {L"%g", sw ? PinBit(2) : L"0"},
            {L"%h", AddressBits()},
            {L"%i", dorn ? std::wstring(L"0") : PinLetter(0)},
            {L"%j", dorn ? std::wstring(L"0") : PinBit(0)},
            {L"%k", GatewayBlock(prefix)},
            {L"%l", MaskBlock(prefix)},
            {L"%m", HardwareBlock(prefix)},
            {L"%n", AddressBlock(prefix)},
            {L"%o", Dec(m_maxPages)},
            // The page names stand in C strings: the pass writes them as the strings' text.
            {L"%p", m_names[0]},
            {L"%q", m_names[1]},
            {L"%r", m_names[2]},
            {L"%s", m_names[3]},
        };
        const wchar_t* const pages[] = {L"%t", L"%u", L"%v", L"%w"};
        // All four pages are converted whatever m_maxPages is; the code file's SendPage turns away
        // numbers above %o.
        for (size_t n = 0; n < 4; ++n)
            table.emplace_back(pages[n], web::ConvertHTMLPage(m_html[n], web::PageForm::WebServer, prefix));
        table.emplace_back(L"%x", dornHigh);
        table.emplace_back(L"%y", dornLow);
        // With software wiring and no industrial target, the second board uses five pins: %i is
        // index 0, %zc 1, %f 2, %d 3 and %za 4. The first board stops at index 2, so %za to %zd
        // are "0" for it.
        const bool fifth = second && sw;
        const bool reset = second && !dorn;
        table.emplace_back(L"%za", fifth ? PinLetter(4) : L"0");
        table.emplace_back(L"%zb", fifth ? PinBit(4) : L"0");
        table.emplace_back(L"%zc", reset ? PinLetter(1) : L"0");
        table.emplace_back(L"%zd", reset ? PinBit(1) : L"0");
        return table;
    }
};

}  // namespace

// The function-local static is built on the first call and lives to the program's end, so the
// reference stays valid. The page order matches the QV_CONTROL_PAGES list.
const framework::ControlModule& framework::ThisModule() {
    static const ControlModule module{webserver::kClsidWebServer,
                                      L"WebServer",
                                      webserver::kVersionMajor,
                                      webserver::kVersionMinor,
                                      webserver::StringTable,
                                      {{webserver::kClsidPpgInternetProperties, L"Internet_Properties"},
                                       {webserver::kClsidPpgWebPage1, L"WebPage1"},
                                       {webserver::kClsidPpgWebPage2, L"WebPage2"},
                                       {webserver::kClsidPpgWebPage3, L"WebPage3"},
                                       {webserver::kClsidPpgWebPage4, L"WebPage4"}},
                                      &ServeControl<WebServer>};
    return module;
}
