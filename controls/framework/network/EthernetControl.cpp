/*
 * Picks the C code file of an Ethernet board from the target and the board variant, and takes the
 * pin names, start-up code and settings from it. A new instance, a device file, a loaded property
 * bag and a put of the board variant each end in SelectCodeFile, so pins and code follow m_dorn
 * and m_hwVersion. A change of bus only names the pins again, since the bus has no part in the
 * file's variant. The other methods turn stored settings into text for the C code, and the
 * property table ties the fields to their bag keys.
 */
#include "controls/framework/network/EthernetControl.h"

#include "platform/com/ComError.h"

EthernetControl::EthernetControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                                 Language::StringTable strings)
    : NetworkControl(locks, std::move(libraryPath), std::move(identity), strings) {}

void EthernetControl::NewInstance() {
    // The variant must be set before the base class runs, so that its set-up reads the "_1" file
    // whatever m_hwVersion holds.
    SetCodeVariant(L"_1");
    NetworkControl::NewInstance();
    // A code file naming fewer pins still gets every entry a wiring can use.
    for (size_t i = Pins().size(); i < static_cast<size_t>(network::kMaxPins); ++i)
        setupAPin(static_cast<LONG>(i), L"??", 0, false, -1, 0, false, 3, false);
    // Comes after the loop because LoadPinNames writes into Pin(i) for up to five names, and those
    // entries have to exist by then.
    plat::ComBoundary([&] {
        SelectCodeFile();
        return S_OK;
    });
}

void EthernetControl::DeviceFileGiven() {
    // The base class stores the port width first; DornPair works out the module address with it.
    NetworkControl::DeviceFileGiven();
    SelectCodeFile();
}

// The bag is not read here: the file is chosen from the fields as they stand.
void EthernetControl::LoadProperties(IPropertyBag*) {
    SelectCodeFile();
}

// The order matters. LoadPinNames depends on m_dorn, and the variant depends on m_dorn and
// m_hwVersion; the variant is set before the first read, or names, start-up code and settings
// would come from the file chosen before. With no DORN target and m_hwVersion 1 the variant is
// "_2".
void EthernetControl::SelectCodeFile() {
    m_dorn = Device().IsDorn();
    SetCodeVariant(network::CodeFileVariant(m_dorn ? 1 : 0, m_hwVersion));
    LoadPinNames();
    LoadStartupCode();
    // A file without these keys counts as not analogue, not allowed more than once, and described
    // as "default".
    const bool analogue = CodeFileFlag(Code().GetIniKeyValue(L"Settings", L"IsAnalogue", L"0"));
    const bool multiple = CodeFileFlag(Code().GetIniKeyValue(L"Settings", L"MultipleAllowed", L"0"));
    SetCodeSettings(analogue, multiple, Code().GetIniKeyValue(L"Settings", L"Description", L"default"));
}

// Entries beyond the names stay in the table and only the pin count leaves them out: going from
// five pins to two keeps entries 2 to 4 for a later change back.
void EthernetControl::LoadPinNames() {
    const std::vector<std::wstring> names = network::LoadPinNames(Code(), m_dorn, m_hwVersion, m_softwareBus);
    for (size_t i = 0; i < names.size(); ++i) Pin(i).PinName = names[i];
    SetPinCount(static_cast<LONG>(names.size()));
}

std::wstring EthernetControl::PinLetter(size_t pin) const {
    // The port is tested first because PinPortLetter would turn an unconnected pin into a
    // character that is no port letter.
    return Pins().at(pin).Port < 0 ? std::wstring(L"0") : PinPortLetter(pin);
}

std::wstring EthernetControl::AddressBits() const {
    // A8 and A10 set without A9 give 2 + 8 = "10"; all three give "14".
    return Dec((m_wrA8 ? 2 : 0) + (m_wrA9 ? 4 : 0) + (m_wrA10 ? 8 : 0));
}

// The values array must hold at least count entries. The line feed goes before each line but the
// first, so the block does not end with one, and a count of 0 gives an empty text.
std::wstring EthernetControl::RegisterBlock(const std::wstring& prefix, const wchar_t* name, const std::int16_t* values,
                                            size_t count) {
    std::wstring block;
    for (size_t k = 0; k < count; ++k) {
        if (k > 0) block += L'\n';
        block += L"#define " + prefix + L"_" + name + L"_" + Dec(static_cast<long>(k)) + L"         " + Dec(values[k]);
    }
    return block;
}

std::pair<std::wstring, std::wstring> EthernetControl::DornPair(const std::wstring& directive) const {
    if (!m_dorn) return {L"dummy", L"dummy"};
    const QVPin& pin = Pins().at(0);
    // The line break after "dummy" puts the directive at the start of a line of its own, where the
    // preprocessor recognises it.
    if (pin.Port < 0) return {L"dummy\r\n" + directive + L"\"Error: DORN System substitution problem\"\r\n", L"dummy"};
    const long index = Wide().GetWidePortVal(pin.Port, NetworkPortBits());
    // High byte first, then low byte: an index of 300 gives "1" and "44".
    return {Dec(index / 256), Dec(index - 256 * (index / 256))};
}

// Dispatch ids are handed out in row order from 100, so a row put in the middle moves the id of
// each row after it. The web server's two extra rows already do this: VAR_1 is 107 there and 105
// on the module.
framework::PropertyTable EthernetControl::EthernetProperties(bool webServer, const std::wstring& newPage,
                                                             const std::wstring& missingPage) {
    using namespace framework;
    constexpr unsigned kLet = kModified | kRepaint;
    PropertyTable t;
    DISPID id = 100;
    using E = EthernetControl;
    auto flag = [&](const wchar_t* name, bool E::*field) {
        t.push_back(Boolean(name, id++, field).Key(name).Initial(1).Effect(kLet));
    };
    auto integer = [&](const wchar_t* name, std::int16_t E::*field, LONG initial) {
        t.push_back(Integer(name, id++, field).Key(name).Initial(initial).Effect(kLet));
    };
    // One text of an array of four; property n (1 to 4) at index n - 1.
    auto texts = [&](const std::wstring& name, std::array<std::wstring, 4> E::*field, size_t i,
                     const std::wstring& initial, const std::wstring& missing) {
        // The lambdas outlive this call, so they capture the member pointer and the index by
        // value.
        t.push_back(ComputedText(
                        name, id++,
                        [field, i](const ComponentControl& c) { return (static_cast<const E&>(c).*field)[i]; },
                        [field, i](ComponentControl& c, const std::wstring& v) { (static_cast<E&>(c).*field)[i] = v; })
                        .Key(name)
                        .Initial(initial)
                        .Missing(missing)
                        .Effect(kLet));
    };
    // The length of the initial list sets the number of rows, so it must not exceed the size of
    // the array behind field.
    auto octets = [&](const wchar_t* stem, auto field, std::initializer_list<LONG> initial) {
        size_t i = 0;
        for (const LONG v : initial) {
            const std::wstring name = std::wstring(stem) + L"_" + Dec(static_cast<long>(i));
            // A pointer to member cannot name one element of an array, hence a computed row with
            // its own getter and setter instead of a plain Integer row.
            t.push_back(
                Computed(
                    name, id++, PropertyType::Integer,
                    [field, i](const ComponentControl& c) { return LONG{(static_cast<const E&>(c).*field)[i]}; },
                    [field, i](ComponentControl& c, LONG n) {
                        (static_cast<E&>(c).*field)[i] = static_cast<std::int16_t>(n);
                    })
                    .Key(name)
                    .Initial(v)
                    .Effect(kLet));
            ++i;
        }
    };
    flag(L"WR_A8", &E::m_wrA8);
    flag(L"WR_A9", &E::m_wrA9);
    flag(L"WR_A10", &E::m_wrA10);
    integer(L"I2C_INT", &E::m_i2cInt, 0);
    integer(L"I2C_BAUD", &E::m_i2cBaud, 48);
    if (webServer) {
        integer(L"SPI_CS", &E::m_spiCs, 1);
        integer(L"CommsOpt", &E::m_commsOpt, 0);
    }
    for (size_t i = 0; i < 4; ++i) {
        const std::wstring name = L"VAR_" + Dec(static_cast<long>(i + 1));
        texts(name, &E::m_vars, i, L"Not_Assigned", L"Not_Assigned");
    }
    octets(L"GAR", &E::m_gar, {192, 168, 0, 10});
    octets(L"SMR", &E::m_smr, {255, 255, 255, 0});
    octets(L"SHAR", &E::m_shar, {0, 8, 220, 0, 0, 0});
    octets(L"SIPR", &E::m_sipr, {192, 168, 0, 2});
    integer(L"MAX_BUFFER_CHECKS", &E::m_maxBufferChecks, 6);
    integer(L"MAX_NON_LISTEN", &E::m_maxNonListen, 5);
    for (size_t i = 0; i < 4; ++i) {
        // The first key has no number: HTML_TEXT, then HTML_TEXT2 to HTML_TEXT4.
        const std::wstring name = i == 0 ? std::wstring(L"HTML_TEXT") : L"HTML_TEXT" + Dec(static_cast<long>(i + 1));
        texts(name, &E::m_html, i, newPage, missingPage);
    }
    if (webServer) {
        static const wchar_t* const kNames[] = {L"index", L"page2", L"page3", L"page4"};
        for (size_t i = 0; i < 4; ++i) {
            const std::wstring name = L"HTML" + Dec(static_cast<long>(i + 1)) + L"NAME";
            texts(name, &E::m_names, i, kNames[i], kNames[i]);
        }
    }
    integer(L"MAX_PAGES", &E::m_maxPages, 4);
    // The board variant chooses the code file again, then repaints.
    t.push_back(Integer(L"prop_iHWVersion", id++, &E::m_hwVersion)
                    .Key(L"HW_VERSION")
                    .Initial(1)
                    .Missing(0)
                    .OnPut([](ComponentControl& c, LONG v) {
                        auto& e = static_cast<E&>(c);
                        // The field is set before SelectCodeFile, which reads it to choose the
                        // variant. A new control starts at 1, the "_2" file, while a bag without
                        // the key means 0, the "_1" file.
                        e.m_hwVersion = static_cast<std::int16_t>(v);
                        e.SelectCodeFile();
                        e.MarkDirty();
                        e.PropertyRepaint();
                    }));
    // The bus's wiring names the pins again; no repaint.
    t.push_back(Integer(L"prop_bSW", id++, &E::m_softwareBus)
                    .Key(L"prop_bSW")
                    .Initial(0)
                    .OnPut([](ComponentControl& c, LONG v) {
                        auto& e = static_cast<E&>(c);
                        e.m_softwareBus = static_cast<std::int16_t>(v);
                        // LoadPinNames reads m_softwareBus, so the field is set first. On the
                        // second board, going from 0 to 1 raises the pin count from 2 to 5.
                        e.LoadPinNames();
                        e.MarkDirty();
                    }));
    t.push_back(
        Integer(L"prop_iHW_Channel", id++, &E::m_channel).Key(L"prop_iHW_Channel").Initial(1).Effect(kModified));
    return t;
}
