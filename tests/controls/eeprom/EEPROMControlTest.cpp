// The EEPROM control through its interfaces: its code file's two macros and no pins, the
// simulated read and write on the memory grid (read back from what the face draws), the
// views that leave the cells alone, the size from the device file or the manual setting with
// its one warning, the cell width from the product family, edits through the input box, its
// bag, and the seeded contents.
#include <optional>

#include "controls/eeprom/EepromMemory.h"
#include "controls/eeprom/EepromTexts.h"
#include "platform/gfx/RecordingDC.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

constexpr LONG kRead = 0, kWrite = 1;

class EEPROMControlTest : public controltest::ControlFixture {
protected:
    EEPROMControlTest() : ControlFixture(L"QV5_AVR_EEPROM.so", eeprom::kClsidEEPROM) {}

    void SetUp() override {
        ControlFixture::SetUp();
        m_beepBefore = SetControlBeepSink([this] { ++beeps; });
    }
    void TearDown() override {
        SetControlBeepSink(m_beepBefore);
        ControlFixture::TearDown();
    }

    // A control on a chip of its own: [Device] keys as given.
    plat::ComPtr<IUnknown> Placed(const std::vector<std::pair<std::string, std::string>>& device = {
                                      {"QuorvaneProduct", "AVR"}, {"EepromSize", "1024"}}) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, Chip(device));
        SetInstance(c, 1);
        return o;
    }
    std::wstring Chip(const std::vector<std::pair<std::string, std::string>>& device) {
        return DeviceFile(dir, "chip" + std::to_string(++m_chips) + ".qvd", device);
    }
    static void Put(IUnknown* o, const wchar_t* name, LONG value) {
        vb::PutLongProperty(Dispatch(o).Get(), name, value);
    }
    static LONG Get(IUnknown* o, const wchar_t* name) { return vb::GetLongProperty(Dispatch(o).Get(), name); }

    static LONG Read(IQuorvaneComponentV5Ptr& c, int address) {
        return c.SimMacroCall(kRead, {static_cast<BYTE>(address >> 8), static_cast<BYTE>(address & 0xFF)}).result;
    }
    static void Write(IQuorvaneComponentV5Ptr& c, int address, int value) {
        c.SimMacroCall(kWrite, {static_cast<BYTE>(address >> 8), static_cast<BYTE>(address & 0xFF),
                                static_cast<BYTE>(value >> 8), static_cast<BYTE>(value & 0xFF)});
    }

    // What the face draws: the captions, the eight rows (address, value), the chip line and
    // the size line.
    struct Drawn {
        std::vector<std::wstring> texts;
        std::wstring Location(int row) const { return At(2 + 2 * row); }
        std::wstring Value(int row) const { return At(3 + 2 * row); }
        std::wstring Chip() const { return At(18); }
        std::wstring Size() const { return At(19); }
        std::wstring At(size_t i) const { return i < texts.size() ? texts[i] : L"?"; }
    };
    static Drawn Face(IUnknown* o) {
        plat::RecordingDC dc(400, 400);
        EXPECT_EQ(View(o)->Draw(&dc, 0, 0), S_OK);
        Drawn d;
        for (const plat::RecordedCall& call : dc.Calls())
            if (call.name == "DrawText") d.texts.push_back(call.text);
        return d;
    }
    static bool Click(IUnknown* o, POINT p) {
        return View(o)->OnMouse(QV_WM_LBUTTONDOWN, p.x, p.y, QV_MK_LBUTTON) == S_OK;
    }
    // The middle of row i's value box, the scroll bar's lower arrow and its track below the thumb.
    static POINT ValueBox(int row) { return POINT{109, 24 + 16 * row}; }
    static constexpr POINT kScrollDown{152, 140}, kScrollTrack{152, 128};

    // A click on row i's value box answered with the text (none: cancelled); the prompt,
    // title and initial text the box showed.
    struct Asked {
        std::wstring prompt, title, initial;
    };
    Asked Edit(IUnknown* o, int row, std::optional<std::wstring> answer) {
        Asked asked;
        ControlInputSink before = SetControlInputSink(
            [&](const std::wstring& p, const std::wstring& t, const std::wstring& i) -> std::optional<std::wstring> {
                asked = {p, t, i};
                return answer;
            });
        Click(o, ValueBox(row));
        SetControlInputSink(before);
        return asked;
    }

    qvtest::TempDir dir;
    int beeps = 0;

private:
    int m_chips = 0;
    ControlBeepSink m_beepBefore;
};

TEST_F(EEPROMControlTest, TwoMacrosFromTheCodeFileAndNoPins) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    EXPECT_EQ(c.Description(), L"EEPROM");
    EXPECT_EQ(c.PinCount(), 0);
    EXPECT_TRUE(c.ConnectedOK());
    EXPECT_EQ(c.PinName(0), L"XX");
    EXPECT_EQ(c.ComponentVersion(), 1281);
    EXPECT_EQ(vb::GetStringProperty(Dispatch(o.Get()).Get(), L"VERSION_STRING"), L"v5.1");
    EXPECT_EQ(c.MacroNames(), (std::vector<std::wstring>{L"Read|Read|KT_UINT8", L"Write|Write|void"}));
    EXPECT_EQ(c.MacroParameters(1), (std::vector<std::wstring>{L"Address|Address|KT_UINT16", L"Data|Data|KT_UINT16"}));
    EXPECT_TRUE(c.MacroIsFunction(0));
    EXPECT_NE(c.MacroCode(1).find(L"eeprom_write_byte"), std::wstring::npos);
    EXPECT_NE(c.DefinesCode().find(L"#include <avr/eeprom.h>"), std::wstring::npos);
    EXPECT_FALSE(c.HasInitialisation());
    // No placeholders: the text comes back as it was.
    EXPECT_EQ(c.MacroCodeOverride(L"%a %b %x"), L"%a %b %x");
    // The code file is the library's own, also for an industrial controller.
    c.PutQvdFilename(DeviceFile(dir, 8, true));
    EXPECT_EQ(c.CodeFilename(), plat::ProgramPath(L"QV5_AVR_EEPROM.c"));
    EXPECT_FALSE(Redraw(c));
    const plat::ComVariant pins = c.SimReadPins();
    ASSERT_TRUE(pins.IsArrayOf(VT_BOOL));
    ASSERT_EQ(plat::SafeArrayCount(pins.parray), 1u);
    EXPECT_EQ(static_cast<const VARIANT_BOOL*>(pins.parray->pvData)[0], VARIANT_FALSE);
    EXPECT_EQ(Extent(o.Get()).cx, 166);
    EXPECT_EQ(Extent(o.Get()).cy, 166);
    const Drawn face = Face(o.Get());
    EXPECT_EQ(face.At(0), L" Location");
    EXPECT_EQ(face.At(1), L" Value");
    EXPECT_EQ(face.Location(7), L"7");
    EXPECT_EQ(face.Chip(), L"Chip = ATMEGA328P.");
    // The industrial controller's device file names no size: 256.
    EXPECT_EQ(face.Size(), L"EEPROM size = 256 bytes");
    EXPECT_TRUE(boxes.empty());
}

// The shipped chips name their EEPROM's size.
TEST_F(EEPROMControlTest, TheShippedChipsGiveTheirSize) {
    const std::pair<const wchar_t*, const wchar_t*> chips[] = {
        {L"ATMEGA328P", L"1024"}, {L"ATMEGA2560", L"4096"}, {L"ATTINY2313", L"128"}, {L"ATTINY85", L"512"}};
    for (const auto& [chip, size] : chips) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(std::wstring(L"QVD/") + chip + L".qvd"));
        EXPECT_EQ(Face(o.Get()).Size(), std::wstring(L"EEPROM size = ") + size + L" bytes") << plat::ToUtf8(chip);
    }
    EXPECT_TRUE(boxes.empty());
}

// The write macro's (0, 3, 1, 44) puts 300 into cell 3: the decimal view shows it, the
// hexadecimal view its low byte, and neither changes the cell, which a read gives whole.
TEST_F(EEPROMControlTest, TheWriteMacroStoresTheValueAndNoViewChangesIt) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    c.StartSimulation();
    const IQuorvaneComponentV5Ptr::MacroCallResult written = c.SimMacroCall(kWrite, {0, 3, 1, 44});
    EXPECT_EQ(written.cycles, 1);
    EXPECT_EQ(Face(o.Get()).Value(3), L"300");
    Put(o.Get(), L"viewHex", 1);
    EXPECT_EQ(Get(o.Get(), L"viewHex"), -1);
    const Drawn hex = Face(o.Get());
    EXPECT_EQ(hex.Value(3), L"2C");
    EXPECT_EQ(hex.Location(3), L"03");
    const IQuorvaneComponentV5Ptr::MacroCallResult read = c.SimMacroCall(kRead, {0, 3});
    EXPECT_EQ(read.result, 300);
    EXPECT_EQ(read.cycles, 1);
    Put(o.Get(), L"viewHex", 0);
    EXPECT_EQ(Face(o.Get()).Value(3), L"300");
    c.StopSimulation();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EEPROMControlTest, BadCallsChangeNoCell) {
    // Before the macro table: the message, nothing else.
    plat::ComPtr<IUnknown> early = Create();
    IQuorvaneComponentV5Ptr e(early.Get());
    const IQuorvaneComponentV5Ptr::MacroCallResult none = e.SimMacroCall(kRead, {0, 1});
    EXPECT_EQ(none.cycles, 0);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Error: <MacroArray> has not been initialised"}));
    boxes.clear();

    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Write(c, 2, 7);
    // A high byte of 128 or more overflows the address; too few arguments fail.
    const std::pair<LONG, std::vector<BYTE>> bad[] = {
        {kWrite, {128, 2, 0, 9}}, {kWrite, {0, 2, 0}}, {kRead, {0}}, {kRead, {200, 2}}};
    for (const auto& [macro, arguments] : bad) {
        VARIANT params;
        VariantInit(&params);
        params.vt = VT_ARRAY | VT_UI1;
        params.parray = plat::MakeByteArray(arguments);
        LONG result = 0, cycles = 0;
        VARIANT affected;
        VariantInit(&affected);
        EXPECT_NE(c.Get()->SimMacroCall(macro, params, &result, &affected, &cycles), S_OK) << arguments.size();
        EXPECT_EQ(cycles, 0);
        VariantClear(&params);
    }
    EXPECT_EQ(Read(c, 2), 7);
    // A macro outside the table does nothing.
    EXPECT_EQ(c.SimMacroCall(2, {0, 2, 0, 9}).cycles, 0);
    EXPECT_EQ(Read(c, 2), 7);
    EXPECT_TRUE(boxes.empty());
}

// The macros reach the cells in use: beyond the size a read gives 0 and a write changes
// nothing, also at 4096 with the largest size and at every address with no EEPROM.
TEST_F(EEPROMControlTest, AddressesOutsideTheSizeAreNotReached) {
    struct Case {
        const char* size;
        int inside, outside;
    };
    const Case cases[] = {{"256", 255, 256}, {"1024", 1023, 1027}, {"4096", 4095, 4096}, {"0", -1, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        plat::ComPtr<IUnknown> o = Placed({{"QuorvaneProduct", "AVR"}, {"EepromSize", k.size}});
        IQuorvaneComponentV5Ptr c(o.Get());
        if (k.inside >= 0) {
            Write(c, k.inside, 201);
            EXPECT_EQ(Read(c, k.inside), 201);
        }
        Write(c, k.outside, 202);
        EXPECT_EQ(Read(c, k.outside), 0);
        EXPECT_EQ(c.SimMacroCall(kRead, {static_cast<BYTE>(k.outside >> 8), static_cast<BYTE>(k.outside)}).cycles, 1);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EEPROMControlTest, HexadecimalTextsOfCellsAndAddresses) {
    plat::ComPtr<IUnknown> wide = Placed({{"QuorvaneProduct", "PIC24"}});
    plat::ComPtr<IUnknown> narrow = Placed();
    struct Case {
        IUnknown* control;
        LONG value;
        const wchar_t* text;
    };
    // Each side of every width's boundary: 16, 256 and 4096.
    const Case cases[] = {{wide.Get(), 10, L"000A"},   {wide.Get(), 15, L"000F"},    {wide.Get(), 16, L"0010"},
                          {wide.Get(), 255, L"00FF"},  {wide.Get(), 256, L"0100"},   {wide.Get(), 4095, L"0FFF"},
                          {wide.Get(), 4096, L"1000"}, {wide.Get(), 65535, L"FFFF"}, {narrow.Get(), 10, L"0A"},
                          {narrow.Get(), 15, L"0F"},   {narrow.Get(), 16, L"10"},    {narrow.Get(), 255, L"FF"},
                          {narrow.Get(), 256, L"00"},  {narrow.Get(), 300, L"2C"},   {narrow.Get(), 0, L"00"}};
    for (const Case& k : cases) {
        plat::ComVariant value = plat::ComVariant::Long(k.value);
        EXPECT_EQ(plat::FromBstr(plat::DispatchCall(Dispatch(k.control).Get(), L"MyHexLong", {&value}).bstrVal), k.text)
            << k.value;
    }
    for (auto [value, text] : {std::pair{10, L"0A"}, {255, L"FF"}, {256, L"100"}, {4088, L"FF8"}})
        EXPECT_EQ(eeprom::MyHex(value), text);
    // The readers of hexadecimal text: a beep and the fallback for a text that is none.
    plat::ComVariant fallback = plat::ComVariant::Long(-5);
    plat::ComVariant good = plat::ComVariant::String(L"ff"), bad = plat::ComVariant::String(L"xyz");
    EXPECT_EQ(plat::DispatchCall(Dispatch(narrow.Get()).Get(), L"MyHexToLong", {&fallback, &good}).lVal, 255);
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(plat::DispatchCall(Dispatch(narrow.Get()).Get(), L"MyHexToLong", {&fallback, &bad}).lVal, -5);
    EXPECT_EQ(plat::DispatchCall(Dispatch(narrow.Get()).Get(), L"MyHexToInt", {&fallback, &bad}).iVal, -5);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(eeprom::HexToInt(L"FFFF"), std::optional<std::int16_t>(-1));
    EXPECT_EQ(eeprom::HexToInt(L"10000"), std::nullopt);
    EXPECT_EQ(eeprom::HexToLong(L""), std::nullopt);
}

// The product family sets the width of a cell; a device file without it keeps the last one.
TEST_F(EEPROMControlTest, TheProductFamilySetsTheCellWidth) {
    plat::ComPtr<IUnknown> o = Placed({{"QuorvaneProduct", "PIC24"}, {"EepromSize", "512"}});
    IQuorvaneComponentV5Ptr c(o.Get());
    struct Step {
        const char* family;  // nullptr: no key
        const wchar_t* line;
    };
    const Step steps[] = {{"PIC24", L"EEPROM size = 512 words"},   {"AVR", L"EEPROM size = 512 bytes"},
                          {"dsPIC33", L"EEPROM size = 512 words"}, {nullptr, L"EEPROM size = 512 words"},
                          {"PIC", L"EEPROM size = 512 bytes"},     {"pic24", L"EEPROM size = 512 bytes"},
                          {"dsPIC30", L"EEPROM size = 512 words"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.family ? s.family : "none");
        std::vector<std::pair<std::string, std::string>> device{{"EepromSize", "512"}};
        if (s.family) device.emplace_back("QuorvaneProduct", s.family);
        c.PutQvdFilename(Chip(device));
        EXPECT_EQ(Face(o.Get()).Size(), s.line);
    }
    // In 16-bit cells an edit of 65535 is taken and shown as FFFF.
    Put(o.Get(), L"viewHex", -1);
    Edit(o.Get(), 0, L"FFFF");
    EXPECT_EQ(Read(c, 0), 65535);
    EXPECT_EQ(Face(o.Get()).Value(0), L"FFFF");
    EXPECT_EQ(beeps, 0);
}

// EepromSize 5000 is limited to 4096 with one warning for the target, however many refreshes
// the run makes; a new hand-over of the target tells it again. The rows scroll to 4088.
TEST_F(EEPROMControlTest, ASizeAboveTheMostIsWarnedOncePerTarget) {
    const std::wstring big = Chip({{"QuorvaneProduct", "AVR"}, {"EepromSize", "5000"}});
    plat::ComPtr<IUnknown> o = Create();
    IQuorvaneComponentV5Ptr c(o.Get());
    SetTarget(c, big);
    const std::wstring warning = L"Warning: EEPROM size exceeded. Maximum allowed is 4096.";
    EXPECT_EQ(boxes, std::vector<std::wstring>{warning});
    c.StartSimulation();
    for (int step = 0; step < 50; ++step) {
        c.SimReadPins();
        c.SimWritePins(std::vector<bool>{false});
        c.Refresh();
    }
    c.StopSimulation();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Face(o.Get()).Size(), L"EEPROM size = 4096 bytes");
    for (int click = 0; click < 600; ++click) Click(o.Get(), kScrollTrack);
    for (int click = 0; click < 10; ++click) Click(o.Get(), kScrollDown);
    const Drawn end = Face(o.Get());
    EXPECT_EQ(end.Location(0), L"4088");
    EXPECT_EQ(end.Location(7), L"4095");
    c.PutQvdFilename(big);
    EXPECT_EQ(boxes.size(), 2u);
    // A manual size of 5000 is its own warning, once.
    Put(o.Get(), L"kt_ee_size", 5000);
    Put(o.Get(), L"manualSelect", -1);
    c.Refresh();
    EXPECT_EQ(boxes.size(), 3u);
    // A missing key is 256.
    plat::ComPtr<IUnknown> plain = Placed({{"QuorvaneProduct", "AVR"}});
    EXPECT_EQ(Face(plain.Get()).Size(), L"EEPROM size = 256 bytes");
    EXPECT_EQ(boxes.size(), 3u);
}

// manualSelect takes kt_ee_size instead of the device file; 0 shows "--" and, after the next
// refresh, leaves the grid disabled.
TEST_F(EEPROMControlTest, TheManualSizeAndNoEeprom) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    Put(o.Get(), L"kt_ee_size", 128);
    EXPECT_EQ(Face(o.Get()).Size(), L"EEPROM size = 1024 bytes");
    Put(o.Get(), L"manualSelect", 1);
    EXPECT_EQ(Get(o.Get(), L"manualSelect"), -1);
    EXPECT_EQ(Face(o.Get()).Size(), L"EEPROM size = 128 bytes");
    Put(o.Get(), L"kt_ee_size", 0);
    const Drawn empty = Face(o.Get());
    EXPECT_EQ(empty.Location(0), L"--");
    EXPECT_EQ(empty.Value(7), L"--");
    c.Refresh();
    bool asked = false;
    ControlInputSink before = SetControlInputSink([&](const std::wstring&, const std::wstring&, const std::wstring&) {
        asked = true;
        return std::optional<std::wstring>(L"1");
    });
    EXPECT_FALSE(Click(o.Get(), ValueBox(0)));
    SetControlInputSink(before);
    EXPECT_FALSE(asked);
    // A size again enables the grid at the next refresh.
    Put(o.Get(), L"kt_ee_size", 16);
    c.Refresh();
    EXPECT_EQ(Face(o.Get()).Location(0), L"0");
    EXPECT_TRUE(boxes.empty());
}

// A click on a value asks for the cell's new value; a text that is no number of the view, is
// negative or too large for the cell beeps and keeps the cell, as does a cancelled box.
TEST_F(EEPROMControlTest, EditsThroughTheInputBox) {
    struct Case {
        const char* family;
        bool hex;
        std::optional<std::wstring> answer;
        LONG expected;  // -1: the cell kept
    };
    const Case cases[] = {
        {"AVR", false, L"200", 200},      {"AVR", false, L"abc", -1},        {"AVR", false, L"-1", -1},
        {"AVR", false, L"70000", -1},     {"AVR", false, L"256", -1},        {"AVR", false, L" 17 ", 17},
        {"AVR", false, std::nullopt, -1}, {"AVR", true, L"ff", 255},         {"AVR", true, L"abc", -1},
        {"AVR", true, L"-1", -1},         {"PIC24", false, L"65535", 65535}, {"PIC24", false, L"65536", -1},
        {"PIC24", false, L"70000", -1},   {"PIC24", true, L"abc", 2748},     {"PIC24", true, L"10000", -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.family) + (k.hex ? " hex " : " decimal ") +
                     (k.answer ? plat::ToUtf8(*k.answer) : std::string("cancelled")));
        plat::ComPtr<IUnknown> o = Placed({{"QuorvaneProduct", k.family}, {"EepromSize", "64"}});
        IQuorvaneComponentV5Ptr c(o.Get());
        Put(o.Get(), L"viewHex", k.hex ? -1 : 0);
        Write(c, 10, 99);
        // Row 2 of the rows from address 8.
        Click(o.Get(), kScrollDown);
        ASSERT_EQ(Face(o.Get()).Location(0), k.hex ? L"01" : L"1");
        for (int i = 0; i < 7; ++i) Click(o.Get(), kScrollDown);
        const int before = beeps;
        const Asked asked = Edit(o.Get(), 2, k.answer);
        EXPECT_EQ(asked.prompt, L"Enter a new value:");
        EXPECT_EQ(asked.title, L"Quorvane");
        EXPECT_EQ(asked.initial, k.hex ? eeprom::MyHexLong(99, k.family == std::string("AVR") ? 8 : 16) : L"99");
        EXPECT_EQ(Read(c, 10), k.expected < 0 ? 99 : k.expected);
        EXPECT_EQ(beeps - before, k.expected < 0 ? 1 : 0);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EEPROMControlTest, TheBagKeepsTheSettingsNotTheMemory) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    controltest::KeyLog log;
    Control(o.Get())->SaveToBag(&log);
    EXPECT_EQ(log.keys, (std::vector<std::wstring>{L"Port0", L"Bit0", L"manualSelect", L"viewHex", L"kt_ee",
                                                   L"kt_ee_size", L"kt_ee_type", L"ShowSim"}));
    // The defaults of a new instance.
    EXPECT_EQ(Get(o.Get(), L"manualSelect"), 0);
    EXPECT_EQ(Get(o.Get(), L"kt_ee"), -1);
    EXPECT_EQ(Get(o.Get(), L"kt_ee_size"), 64);
    EXPECT_EQ(Get(o.Get(), L"kt_ee_type"), 1);
    EXPECT_TRUE(vb::GetBooleanProperty(Dispatch(o.Get()).Get(), L"ShowSim"));

    Put(o.Get(), L"manualSelect", -1);
    Put(o.Get(), L"viewHex", -1);
    Put(o.Get(), L"kt_ee", 0);
    Put(o.Get(), L"kt_ee_size", 128);
    Put(o.Get(), L"kt_ee_type", 3);
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"ShowSim", false);
    Write(c, 5, 77);
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    Control(o.Get())->SaveToBag(bag.Get());
    plat::ComPtr<IUnknown> loaded = Create();
    Control(loaded.Get())->LoadFromBag(bag.Get());
    IQuorvaneComponentV5Ptr l(loaded.Get());
    SetTarget(l, Chip({{"QuorvaneProduct", "AVR"}, {"EepromSize", "1024"}}));
    for (const wchar_t* name : {L"manualSelect", L"viewHex"}) EXPECT_EQ(Get(loaded.Get(), name), -1) << name;
    EXPECT_EQ(Get(loaded.Get(), L"kt_ee"), 0);
    EXPECT_EQ(Get(loaded.Get(), L"kt_ee_size"), 128);
    EXPECT_EQ(Get(loaded.Get(), L"kt_ee_type"), 3);
    EXPECT_FALSE(vb::GetBooleanProperty(Dispatch(loaded.Get()).Get(), L"ShowSim"));
    EXPECT_EQ(Face(loaded.Get()).Size(), L"EEPROM size = 128 bytes");
    // The memory is the new instance's own.
    bool same = true;
    for (int a = 0; a < 64; ++a) same = same && Read(l, a) == Read(c, a);
    EXPECT_FALSE(same);

    // Keys missing from the bag load the defaults.
    plat::ComPtr<plat::PropertyBag> empty = plat::PropertyBag::Create();
    Control(loaded.Get())->LoadFromBag(empty.Get());
    EXPECT_EQ(Get(loaded.Get(), L"manualSelect"), 0);
    EXPECT_EQ(Get(loaded.Get(), L"kt_ee"), -1);
    EXPECT_EQ(Get(loaded.Get(), L"kt_ee_size"), 64);
    EXPECT_TRUE(vb::GetBooleanProperty(Dispatch(loaded.Get()).Get(), L"ShowSim"));
    EXPECT_TRUE(boxes.empty());
}

// ShowSim off hides the grid during a run (the panel shows through); the memory stays from
// one run to the next.
TEST_F(EEPROMControlTest, ShowSimOffHidesTheGridInARun) {
    plat::ComPtr<IUnknown> o = Placed();
    IQuorvaneComponentV5Ptr c(o.Get());
    vb::PutBooleanProperty(Dispatch(o.Get()).Get(), L"ShowSim", false);
    EXPECT_FALSE(Face(o.Get()).texts.empty());
    c.StartSimulation();
    Write(c, 0, 42);
    EXPECT_TRUE(Face(o.Get()).texts.empty());
    EXPECT_FALSE(Click(o.Get(), ValueBox(0)));
    c.StopSimulation();
    EXPECT_EQ(Face(o.Get()).Value(0), L"42");
    c.StartSimulation();
    EXPECT_EQ(Read(c, 0), 42);
    c.StopSimulation();
}

// The contents come from a seed: the same seed the same cells, each from 0 to 254, cell 4096
// 0; two new controls start with other contents.
TEST_F(EEPROMControlTest, SeededContents) {
    eeprom::Memory a, b, other;
    a.Fill(7);
    b.Fill(7);
    other.Fill(8);
    bool differs = false;
    int highest = 0, lowest = 255;
    for (int i = 0; i < eeprom::kMaxCells; ++i) {
        EXPECT_EQ(a.At(i), b.At(i));
        differs = differs || a.At(i) != other.At(i);
        highest = std::max<int>(highest, a.At(i));
        lowest = std::min<int>(lowest, a.At(i));
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 254);
    EXPECT_EQ(a.At(eeprom::kMaxCells), 0);
    EXPECT_EQ(a.At(-1), 0);

    plat::ComPtr<IUnknown> first = Placed(), second = Placed();
    IQuorvaneComponentV5Ptr c1(first.Get()), c2(second.Get());
    bool same = true;
    for (int i = 0; i < 64; ++i) same = same && Read(c1, i) == Read(c2, i);
    EXPECT_FALSE(same);
}

}  // namespace
