// The WLAN control: a wireless LAN module on one of the target's UARTs that joins or makes a
// network and serves up to four web pages. It simulates nothing; its code file's C gets the
// instance's settings, addresses and pages through its placeholders.
#include <array>
#include <cstdint>

#include "controls/framework/ControlModule.h"
#include "controls/framework/network/NetworkControl.h"
#include "controls/framework/web/PageConversion.h"
#include "controls/wlan/WLANTexts.h"
#include "platform/com/ComError.h"

namespace {

// Needed before any member of WLAN exists, as its result is the base constructor's argument; hence
// a free function.
ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"WLAN";
    id.pinKeys = PinKeys::NumberedFirst;
    return id;
}

// Start text of each of the four pages, given to Initial in the property table.
const wchar_t kNewPage[] = L"<html>\n</html>";
// Given to Missing for the same four properties. It has no line break, so it differs from the text
// of a new page.
const wchar_t kMissingPage[] = L"<html></html>";

// The property table built by Properties ties each stored key to a field below. DeviceFileGiven
// fits the UART choice to the target, and Placeholders turns the fields into the texts that the
// code file's C takes in. AddressBlock and PageBlock supply the parts that are whole runs of C
// lines.
class WLAN final : public ModuleControlOn<NetworkControl> {
public:
    // Runs after the field initialisers, so the table's setters find complete strings and arrays.
    // A virtual call made from Initialise reaches WLAN's overrides here; from a base constructor
    // it would not.
    WLAN() : ModuleControlOn<NetworkControl>(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

protected:
    // Two fixed pins, whatever the code file says.
    void NewInstance() override {
        // The base goes first, so that the pins set below replace whatever it leaves in the table.
        NetworkControl::NewInstance();
        // Emptying the table first leaves no earlier row behind the two fixed ones.
        ResizePinTable(0);
        // The indexes are a contract with Placeholders: 0 feeds %c/%d and 1 feeds %e/%f.
        // Exchanging the two would make the generated C pulse the wrong pin.
        setupAPin(0, L"Trigger", 0, false, -1, 0, false, 0, false);
        setupAPin(1, L"Reset", 0, false, -1, 0, false, 0, false);
        SetPinCount(2);
    }

    // The UART count has to be read before the limit is applied, or the choice would be held
    // against the previous target's count. The code file stops with #error when the chosen UART is
    // absent from the chip.
    void DeviceFileGiven() override {
        NetworkControl::DeviceFileGiven();
        m_uartCount = static_cast<std::int16_t>(Device().Number(L"UARTCount"));
        m_commsOpt = network::LimitCommsOpt(m_commsOpt, m_uartCount);
    }

    // Gathers the settings as text, keyed by the code file's placeholders. Some values are stored
    // in another form than the module's commands take and are converted here: the mode, the hidden
    // flag, the data rate and the DHCP flag.
    PlaceholderTable Placeholders() override {
        const std::wstring prefix = InstancePrefix(L"WLAN_");
        static constexpr std::array<int, 8> kRates{1, 2, 5, 11, 24, 36, 48, 54};
        // m_dataRate is an index, not a speed: 0 gives 1 Mbit/s, 3 gives 11 and the default 6
        // gives 48. An index outside 0 to 7 also gives 48, so the array is never read past its
        // ends.
        const int rate = m_dataRate >= 0 && m_dataRate < 8 ? kRates[static_cast<size_t>(m_dataRate)] : 48;
        // The SSID stands in a C string: the pass writes it as the string's text.
        const std::wstring& ssid = m_ssid;
        // Mode 0 stays 0 (access point) and 1 becomes 3 (end device). The hidden flag is the
        // reverse of m_broadcastSSID: a stored 0 is written as 1. m_dhcp is turned round too, 0
        // giving 1 and 1 giving 0. The keys %t to %w repeat the two pins of %c to %f with the port
        // letter ahead of the bit.
        PlaceholderTable table{{L"%a", prefix},
                               {L"%b", Dec(m_commsOpt)},
                               {L"%c", PinBitText(0)},
                               {L"%d", PinPortLetter(0)},
                               {L"%e", PinBitText(1)},
                               {L"%f", PinPortLetter(1)},
                               {L"%g", Dec(Checked16(m_mode * 3))},
                               {L"%h", m_broadcastSSID == 0 ? L"1" : L"0"},
                               {L"%i", Dec(m_channel)},
                               {L"%j", Dec(m_power)},
                               {L"%k", Dec(rate)},
                               {L"%l", Dec(Checked16(1 - m_dhcp))},
                               {L"%m", Dec(m_serverPort)},
                               {L"%n", ssid},
                               {L"%o", ssid},
                               {L"%p", Dec(m_timeout)},
                               {L"%q", Dec(m_security)},
                               {L"%r", AddressBlock()},
                               {L"%s", Dec(m_maxPages)},
                               {L"%t", PinPortLetter(0)},
                               {L"%u", PinBitText(0)},
                               {L"%v", PinPortLetter(1)},
                               {L"%w", PinBitText(1)},
                               {L"%x", PageBlock()}};
        // Pointers, so that no page text is copied just to be converted.
        const std::array<const std::wstring*, 4> pages{&m_html[0], &m_html[1], &m_html[2], &m_html[3]};
        // After %y the keys go on with %za: a plain %z would be the start of the three that
        // follow.
        const std::array<const wchar_t*, 4> names{L"%y", L"%za", L"%zb", L"%zc"};
        // Each result becomes the body of one KT_WLAN_SendHTMLPage function. All four are
        // converted; the code file's #ifdef lines drop those above m_maxPages.
        for (size_t n = 0; n < 4; ++n)
            table.emplace_back(names[n], web::ConvertHTMLPage(*pages[n], web::PageForm::Wlan, prefix));
        return table;
    }

private:
    static std::wstring Dec(long v) { return std::to_wstring(v); }
    // A 16-bit result, or the overflow the control's arithmetic gives.
    static long Checked16(long v) {
        // The callers compute in int, so the check sees the true result and not a wrapped one. A
        // mode of 10922 gives 32766 and passes; 10923 gives 32769 and raises the overflow error.
        if (v < -32768 || v > 32767) plat::ComIssueError(CTL_E_OVERFLOW);
        return v;
    }
    static std::wstring Dotted(const std::array<std::int16_t, 4>& a) {
        return Dec(a[0]) + L"." + Dec(a[1]) + L"." + Dec(a[2]) + L"." + Dec(a[3]);
    }
    std::wstring AddressBlock() const {
        return L"#define KT_WLAN_GIP \"WG" + Dotted(m_gar) + L"\"\n" + L"#define KT_WLAN_MSK \"WS" + Dotted(m_smr) +
               L"\"\n" + L"#define KT_WLAN_IP \"WI" + Dotted(m_sipr) + L"\"\n" + L"#define KT_WLAN_DCP \"WH" +
               Dotted(m_psr) + L"_" + Dotted(m_per) + L"\"\n";
    }
    // Writes, for each page, its file name and the declaration of its send function inside an
    // #ifdef. The code file has to place %x after its KT_WLAN_USE_PAGE defines, or every block
    // would be skipped.
    std::wstring PageBlock() const {
        std::wstring block;
        for (int n = 1; n <= 4; ++n) {
            const std::wstring k = Dec(n);
            block += L"#ifdef KT_WLAN_USE_PAGE" + k + L"\n";
            // The quotes are made here and not in the code file, so the name has to be turned into
            // C string text here as well. The name "index" ends up as "index.htm".
            block += L"  const char* KT_WLAN_HTML_PAGE" + k + L" = \"" +
                     network::CStringText(m_names[static_cast<size_t>(n - 1)]) + L".htm\";\n";
            block += L"  void KT_WLAN_SendHTMLPage" + k + L"();\n";
            block += L"#endif\n";
        }
        return block;
    }

    // Static, as it describes the class and not one instance: fields are named by member pointers,
    // and the accessors are handed the control they work on.
    static framework::PropertyTable Properties() {
        using namespace framework;
        constexpr unsigned kLet = kModified | kRepaint;
        PropertyTable t;
        // Each entry takes the next number, so the order of the calls below fixes the ids: WR_A8
        // is 100, CommsOpt 106, VAR_1 107. An entry added in the middle would shift the id of each
        // one after it; new ones belong at the end.
        DISPID id = 100;
        // These helpers capture t and id by reference, which holds because they are used only
        // while this function runs.
        auto flag = [&](const wchar_t* name, bool WLAN::*field) {
            t.push_back(Boolean(name, id++, field).Key(name).Initial(1).Effect(kLet));
        };
        auto integer = [&](const wchar_t* name, std::int16_t WLAN::*field, LONG initial) {
            t.push_back(Integer(name, id++, field).Key(name).Initial(initial).Effect(kLet));
        };
        auto text = [&](const wchar_t* name, std::wstring WLAN::*field, const std::wstring& initial) {
            t.push_back(String(name, id++, field).Key(name).Initial(initial).Effect(kLet));
        };
        // An array element has no member pointer of its own, so the entry goes through a getter
        // and a setter. These outlive this call and so capture the array's member pointer and the
        // index by value. The casts to WLAN rely on the table being given only to WLAN controls.
        auto byte = [&](const std::wstring& name, size_t i, std::array<std::int16_t, 4> WLAN::*group, LONG initial) {
            t.push_back(
                Computed(
                    name, id++, PropertyType::Integer,
                    [group, i](const ComponentControl& c) { return LONG{(static_cast<const WLAN&>(c).*group)[i]}; },
                    [group, i](ComponentControl& c, LONG v) {
                        (static_cast<WLAN&>(c).*group)[i] = static_cast<std::int16_t>(v);
                    })
                    .Key(name)
                    .Initial(initial)
                    .Effect(kLet));
        };
        // Adds four entries with consecutive ids, named from the stem: GAR gives GAR_0 to GAR_3.
        auto group = [&](const wchar_t* stem, std::array<std::int16_t, 4> WLAN::*field, std::array<LONG, 4> initial) {
            for (size_t i = 0; i < 4; ++i)
                byte(std::wstring(stem) + L"_" + Dec(static_cast<long>(i)), i, field, initial[i]);
        };
        flag(L"WR_A8", &WLAN::m_wrA8);
        flag(L"WR_A9", &WLAN::m_wrA9);
        flag(L"WR_A10", &WLAN::m_wrA10);
        integer(L"I2C_INT", &WLAN::m_i2cInt, 0);
        integer(L"I2C_BAUD", &WLAN::m_i2cBaud, 48);
        integer(L"SPI_CS", &WLAN::m_spiCs, 1);
        integer(L"CommsOpt", &WLAN::m_commsOpt, 0);
        // The names count from 1 and the array from 0, so VAR_1 is m_vars[0].
        for (int n = 1; n <= 4; ++n) {
            const std::wstring name = L"VAR_" + Dec(n);
            t.push_back(ComputedText(
                            name, id++,
                            [n](const ComponentControl& c) {
                                return static_cast<const WLAN&>(c).m_vars[static_cast<size_t>(n - 1)];
                            },
                            [n](ComponentControl& c, const std::wstring& v) {
                                static_cast<WLAN&>(c).m_vars[static_cast<size_t>(n - 1)] = v;
                            })
                            .Key(name)
                            .Initial(std::wstring(L"Not_Assigned"))
                            .Effect(kLet));
        }
        group(L"GAR", &WLAN::m_gar, {192, 168, 0, 10});
        group(L"SMR", &WLAN::m_smr, {255, 255, 255, 0});
        // Six bytes, so the group helper, typed for arrays of four, cannot take them and the loop
        // spells out the entry.
        const std::array<LONG, 6> shar{0, 8, 220, 0, 0, 0};
        for (size_t i = 0; i < 6; ++i) {
            const std::wstring name = L"SHAR_" + Dec(static_cast<long>(i));
            t.push_back(Computed(
                            name, id++, PropertyType::Integer,
                            [i](const ComponentControl& c) { return LONG{static_cast<const WLAN&>(c).m_shar[i]}; },
                            [i](ComponentControl& c, LONG v) {
                                static_cast<WLAN&>(c).m_shar[i] = static_cast<std::int16_t>(v);
                            })
                            .Key(name)
                            .Initial(shar[i])
                            .Effect(kLet));
        }
        group(L"SIPR", &WLAN::m_sipr, {192, 168, 0, 2});
        group(L"PSR", &WLAN::m_psr, {192, 168, 0, 10});
        group(L"PER", &WLAN::m_per, {192, 168, 0, 10});
        integer(L"MAX_BUFFER_CHECKS", &WLAN::m_maxBufferChecks, 6);
        integer(L"MAX_NON_LISTEN", &WLAN::m_maxNonListen, 5);
        for (int n = 1; n <= 4; ++n) {
            // The first page's key has no number: the keys are HTML_TEXT, HTML_TEXT2, HTML_TEXT3
            // and HTML_TEXT4.
            const std::wstring name = n == 1 ? std::wstring(L"HTML_TEXT") : L"HTML_TEXT" + Dec(n);
            t.push_back(ComputedText(
                            name, id++,
                            [n](const ComponentControl& c) {
                                return static_cast<const WLAN&>(c).m_html[static_cast<size_t>(n - 1)];
                            },
                            [n](ComponentControl& c, const std::wstring& v) {
                                static_cast<WLAN&>(c).m_html[static_cast<size_t>(n - 1)] = v;
                            })
                            .Key(name)
                            .Initial(std::wstring(kNewPage))
                            .Missing(std::wstring(kMissingPage))
                            .Effect(kLet));
        }
        // Names without an extension, as PageBlock adds ".htm" itself.
        const std::array<const wchar_t*, 4> pageNames{L"index", L"page2", L"page3", L"page4"};
        for (int n = 1; n <= 4; ++n) {
            const std::wstring name = L"HTML" + Dec(n) + L"NAME";
            t.push_back(ComputedText(
                            name, id++,
                            [n](const ComponentControl& c) {
                                return static_cast<const WLAN&>(c).m_names[static_cast<size_t>(n - 1)];
                            },
                            [n](ComponentControl& c, const std::wstring& v) {
                                static_cast<WLAN&>(c).m_names[static_cast<size_t>(n - 1)] = v;
                            })
                            .Key(name)
                            .Initial(std::wstring(pageNames[static_cast<size_t>(n - 1)]))
                            .Effect(kLet));
        }
        integer(L"MAX_PAGES", &WLAN::m_maxPages, 4);
        integer(L"Mode", &WLAN::m_mode, 0);
        text(L"SSID", &WLAN::m_ssid, L"Quorvane");
        integer(L"BroadcastSSID", &WLAN::m_broadcastSSID, 0);
        integer(L"Channel", &WLAN::m_channel, 0);
        integer(L"Power", &WLAN::m_power, 14);
        // Ports up to 65535: kept in 32 bits.
        t.push_back(Long(L"ServerPort", id++, &WLAN::m_serverPort).Key(L"ServerPort").Initial(5000).Effect(kLet));
        // An index into kRates; 6 stands for 48 Mbit/s.
        integer(L"DataRate", &WLAN::m_dataRate, 6);
        integer(L"DHCP", &WLAN::m_dhcp, 0);
        integer(L"Security", &WLAN::m_security, 0);
        integer(L"Timeout", &WLAN::m_timeout, 2);
        // No key and no initial value: the count belongs to the target and is set by
        // DeviceFileGiven.
        t.push_back(Integer(L"UARTCount", id++, &WLAN::m_uartCount).ReadOnly().Effect(kNoEffect));
        return t;
    }

    // The initialisers of the single values repeat the Initial values in Properties, so a changed
    // default has to be changed in both places.
    bool m_wrA8 = true, m_wrA9 = true, m_wrA10 = true;
    std::int16_t m_i2cInt = 0, m_i2cBaud = 48, m_spiCs = 1, m_commsOpt = 0;
    std::array<std::wstring, 4> m_vars;
    // The arrays start as zeros; their default addresses stand only in the property table.
    std::array<std::int16_t, 4> m_gar{}, m_smr{}, m_sipr{}, m_psr{}, m_per{};
    std::array<std::int16_t, 6> m_shar{};
    std::int16_t m_maxBufferChecks = 6, m_maxNonListen = 5;
    // Index 0 is page 1 in both arrays, and a page's text and name share one index.
    std::array<std::wstring, 4> m_html, m_names;
    std::int16_t m_maxPages = 4, m_mode = 0, m_broadcastSSID = 0, m_channel = 0, m_power = 14;
    LONG m_serverPort = 5000;
    std::int16_t m_dataRate = 6, m_dhcp = 0, m_security = 0, m_timeout = 2;
    std::int16_t m_uartCount = 0;
    std::wstring m_ssid = L"Quorvane";
};

}  // namespace

// WLAN sits in an unnamed namespace, so other files reach it only through the ServeControl pointer
// held here. The static is built on the first call and lasts to the program's end.
const framework::ControlModule& framework::ThisModule() {
    static const ControlModule module{wlan::kClsidWLAN,
                                      L"WLAN",
                                      wlan::kVersionMajor,
                                      wlan::kVersionMinor,
                                      wlan::StringTable,
                                      {{wlan::kClsidPpgProperties, L"Properties"},
                                       {wlan::kClsidPpgWebPage1, L"WebPage1"},
                                       {wlan::kClsidPpgWebPage2, L"WebPage2"},
                                       {wlan::kClsidPpgWebPage3, L"WebPage3"},
                                       {wlan::kClsidPpgWebPage4, L"WebPage4"}},
                                      &ServeControl<WLAN>};
    return module;
}
