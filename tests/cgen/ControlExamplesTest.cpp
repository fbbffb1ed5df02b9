// The example projects with component controls as a user gets them: each shipped file opens
// and simulates to what its display, console or LEDs should show; the program generated from
// it builds to a HEX file for its chip; and run on the simulated chip (the controls' chip rig)
// it does what the simulation showed: the text the LCD module holds, the digits the display's
// pins light, the characters the UART sends back, the LEDs a voltage on the input lights.
extern "C" {
#include <simavr/avr_ioport.h>
#include <simavr/parts/hd44780.h>
#include <simavr/sim_avr.h>
}

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "cgen/ExampleProject.h"
#include "cgen/ExampleRun.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelCreatorPane.h"
#include "components/host/CPanelItem.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/VNodeMessage.h"
#include "controls/harness/ChipRun.h"
#include "document/CBrevantoDoc.h"
#include "engine/KTE_Core.h"
#include "model/BVCommand.h"
#include "model/BVDelayCmd.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "platform/com/ComServer.h"
#include "platform/gfx/CairoDC.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/KTUUID.h"
#include "targets/PortState.h"
#include "tools/ExampleProjects.h"

namespace {

namespace fs = std::filesystem;
using controlcode::ChipRun;

std::uint32_t g_exampleTicks = 0;
std::uint32_t ExampleTicks() {
    return g_exampleTicks++;
}

GUID ClassOf(const wchar_t* text) {
    GUID id{};
    GuidFromString(text, &id);
    return id;
}

class ControlExamples : public ::testing::Test {
protected:
    void SetUp() override {
        std::wstring why;
        ASSERT_TRUE(qvexamples::RegisterExampleControls(why)) << plat::ToUtf8(why);
        m_sink = SetControlMessageSink([this](const std::wstring& text, UINT) {
            boxes += plat::ToUtf8(text) + "\n";
            return 1;
        });
    }
    void TearDown() override {
        project.reset();
        SetControlMessageSink(m_sink);
        CoFreeUnusedLibraries();
    }

    // The shipped example opened from a copy in the temporary folder (its C file is written
    // beside it).
    void Open(const wchar_t* file) {
        const fs::path copy = dir / plat::ToUtf8(file);
        fs::copy_file(plat::ToUtf8(plat::ProgramPath(std::wstring(L"examples/") + file)), copy);
        project = std::make_unique<examplechip::ExampleProject>();
        ASSERT_TRUE(project->Open(copy)) << project->messages;
    }
    CBrevantoDoc& Doc() { return project->document; }
    BVComponent* Placed(const wchar_t* clsid) {
        for (int i = 0; i < Doc().GetComponentCount(); ++i)
            if (Doc().GetComponent(i)->GetClassId() == ClassOf(clsid)) return Doc().GetComponent(i);
        return nullptr;
    }

    // The simulation from its start, one time slice a step, its delays on a clock that
    // advances a millisecond each time it is read: after each step the callback is given the
    // run and says whether it has seen enough. True when it has, or when the program came to
    // the main macro's end icon (ended is then set); false after maxSteps.
    bool Simulate(std::size_t maxSteps, const std::function<bool(BVExecContext&)>& enough, bool* ended = nullptr) {
        BVCommand* end = Doc().GetFirstMacro()->GetLastCommand();
        end->SetBreakpoint(true, 0);
        g_exampleTicks = 0;
        SetDelayTickSource(&ExampleTicks);
        struct Restore {
            BVCommand* end;
            ~Restore() {
                SetDelayTickSource(nullptr);
                end->SetBreakpoint(false, 0);
            }
        } restore{end};
        if (ended) *ended = false;
        if (!Doc().StartSimulation(false)) return false;
        bool seen = false;
        for (std::size_t step = 0; step < maxSteps && !seen; ++step) {
            const bool going = Doc().RunTimeSlice(0);
            BVExecContext* context = Doc().GetExecContext();
            if (!going || !context) break;
            seen = enough(*context);
            if (Doc().IsSimulationPaused()) {
                if (ended) *ended = true;
                seen = true;
            }
        }
        Doc().StopSimulation();
        return seen;
    }
    static std::int64_t Global(BVExecContext& context, const wchar_t* name) {
        KTE_Var* v = context.GetCore().GetGlobals().Find(name);
        return v ? v->GetInt64(0) : -1;
    }
    static unsigned Port(BVExecContext& context, char port) {
        return context.GetPortState()->GetPortValue(port - 'A') & 0xFF;
    }

    // The project's C program, built with avr-gcc into a HEX file for the examples' chip.
    std::string BuildHex() {
        EXPECT_TRUE(Doc().GenerateCCode(false, false, nullptr)) << project->messages;
        const fs::path c = plat::ToUtf8(ProgramGenerator::CFilePath(Doc().GetPathName()));
        const std::vector<unsigned char> bytes = qvtest::ReadAll(c);
        const fs::path hex = fs::path(c).replace_extension(".hex");
        std::string log;
        EXPECT_TRUE(examplechip::BuildProgram(c, fs::path(c).replace_extension(".elf"), hex, log)) << log;
        EXPECT_TRUE(fs::exists(hex) && fs::file_size(hex) > 0) << hex;
        return std::string(bytes.begin(), bytes.end());
    }
    // The chip rig on the generated program, for so many seconds of the chip's time at most.
    static ChipRun::Options OnChip(double seconds) {
        ChipRun::Options o;
        o.clock = static_cast<std::uint32_t>(qvexamples::kClockHz);
        o.maxCycles = static_cast<std::uint64_t>(seconds * qvexamples::kClockHz);
        o.flags = "-Wno-error -I'" + plat::ToUtf8(plat::ProgramPath(L"QVD")) + "' -I'" +
                  plat::ToUtf8(plat::ProgramPath(L"CAL")) + "'";
        return o;
    }

    qvtest::TempDir dir;
    std::unique_ptr<examplechip::ExampleProject> project;
    std::string boxes;  // the controls' message boxes

private:
    ControlMessageSink m_sink;
};

// --- The LCD counter --------------------------------------------------------------------------

// A control's picture at its extent, drawn on white.
std::shared_ptr<plat::Bitmap> PictureOf(IUnknown* control) {
    plat::ComPtr<IQuorvaneViewV5> view;
    view.QueryFrom(control);
    SIZE s{1, 1};
    if (view) view->GetExtent(&s);
    plat::ImageDC image(std::max<LONG>(s.cx, 1), std::max<LONG>(s.cy, 1), 0xFFFFFF);
    if (view) view->Draw(&image, 0, 0);
    image.Flush();
    return image.SharedBitmap();
}

bool SamePicture(const plat::Bitmap& a, const plat::Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

// A display of the example's kind that was given the two lines and nothing else, as the
// simulation draws it.
std::shared_ptr<plat::Bitmap> LcdShowing(const std::string& line0, const std::string& line1) {
    BVComponent reference(ClassOf(qvexamples::kLcdClass), nullptr, nullptr, 9);
    IQuorvaneComponentV5Ptr c = reference.GetInterface();
    c.PutClockSpeed(qvexamples::kClockHz);
    c.PutTargetController(qvexamples::kChip);
    c.PutQuorVaneVersion(5 * 256 + 1);
    c.PutQvdFilename(plat::ProgramPath(std::wstring(L"QVD/") + qvexamples::kChip + L".qvd"));
    c.StartSimulation();
    auto text = [](const std::string& s) {
        std::vector<BYTE> block(kMacroStringField, 0);
        std::copy(s.begin(), s.end(), block.begin());
        return block;
    };
    c.SimMacroCall(1, {});  // START
    c.SimMacroCall(7, text(line0));
    c.SimMacroCall(5, {0, 0, 0, 1});  // CURSOR 0, 1
    c.SimMacroCall(7, text(line1));
    c.Refresh();
    std::shared_ptr<plat::Bitmap> picture = PictureOf(reference.GetControlUnknown());
    c.StopSimulation();
    return picture;
}

TEST_F(ControlExamples, TheLcdCounterShowsItsLastCountInTheSimulationAndOnTheChip) {
    ASSERT_NO_FATAL_FAILURE(Open(L"LCDCounter.qvf"));
    BVComponent* lcd = Placed(qvexamples::kLcdClass);
    ASSERT_NE(lcd, nullptr);
    std::int64_t count = -1;
    bool ended = false;
    ASSERT_TRUE(Simulate(
        20000,
        [&](BVExecContext& context) {
            count = Global(context, L"count");
            return false;
        },
        &ended));
    EXPECT_TRUE(ended);
    EXPECT_EQ(count, 13);
    lcd->GetInterface().Refresh();
    const std::shared_ptr<plat::Bitmap> simulated = PictureOf(lcd->GetControlUnknown());

    const std::string program = BuildHex();
    ChipRun run(OnChip(3));
    run.WholeProgram(program);
    // The simulator's own text module on the display's six lines: PB0..PB3 its D4..D7, PB4
    // register select, PB5 enable.
    hd44780_t module{};
    run.OnStart([&](ChipRun&, avr_t* avr) {
        hd44780_init(avr, &module, 16, 2);
        const int lines[6] = {IRQ_HD44780_D4, IRQ_HD44780_D5, IRQ_HD44780_D6,
                              IRQ_HD44780_D7, IRQ_HD44780_RS, IRQ_HD44780_E};
        for (int bit = 0; bit < 6; ++bit)
            avr_connect_irq(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), bit), module.irq + lines[bit]);
    });
    ASSERT_TRUE(run.Run()) << run.Log();
    std::string shown[2];
    for (int line = 0; line < 2; ++line) {
        for (int column = 0; column < 16; ++column)
            shown[line] += static_cast<char>(module.vram[static_cast<size_t>(0x40 * line + column)]);
        shown[line].erase(shown[line].find_last_not_of(' ') + 1);
    }
    EXPECT_EQ(shown[0], "Count: 12");
    EXPECT_EQ(shown[1], "Done");
    EXPECT_EQ(run.Unsigned("QVV_COUNT", 1), 13u);
    // The simulated display shows what the module holds.
    EXPECT_TRUE(SamePicture(*simulated, *LcdShowing(shown[0], shown[1])));
    EXPECT_TRUE(boxes.empty()) << boxes;
}

// --- The quad seven-segment clock -------------------------------------------------------------

// A digit lit: the anodes' lines PC0..PC3 (one of them high) and the segments' PD0..PD7 (low:
// lit) as they are when it lights.
struct Lit {
    unsigned anodes, segments;
    bool operator==(const Lit&) const = default;
};

void PrintTo(const Lit& lit, std::ostream* out) {
    *out << lit.anodes << "/" << lit.segments;
}

std::string Describe(const std::vector<Lit>& lit, size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < from + count && i < lit.size(); ++i)
        out += std::to_string(i) + ": " + std::to_string(lit[i].anodes) + "/" + std::to_string(lit[i].segments) + "\n";
    return out;
}

TEST_F(ControlExamples, TheClockLightsTheSameDigitsInTheSimulationAndOnTheChip) {
    ASSERT_NO_FATAL_FAILURE(Open(L"SevenSegmentClock.qvf"));
    // A second is 50 turns of the four digits: its first second and the next turn.
    constexpr size_t kShown = 4 * 51;
    std::vector<Lit> simulated;
    unsigned anodes = 0;
    ASSERT_TRUE(Simulate(100000, [&](BVExecContext& context) {
        const unsigned now = Port(context, 'C') & 0x0F;
        if (now != anodes && now != 0) simulated.push_back({now, Port(context, 'D')});
        anodes = now;
        return simulated.size() >= kShown;
    }));

    const std::string program = BuildHex();
    ChipRun run(OnChip(1.1));
    run.WholeProgram(program);
    ASSERT_TRUE(run.Run()) << run.Log();
    std::vector<Lit> chip;
    unsigned levels[2] = {0, 0};  // C, D
    anodes = 0;
    for (const controlcode::PinChange& change : run.PinChanges()) {
        if (change.port != 'C' && change.port != 'D') continue;
        unsigned& port = levels[change.port == 'D'];
        port = change.level ? port | (1u << change.bit) : port & ~(1u << change.bit);
        const unsigned now = levels[0] & 0x0F;
        if (now != anodes && now != 0) chip.push_back({now, levels[1]});
        anodes = now;
    }
    ASSERT_GE(chip.size(), kShown) << Describe(chip, 0, 8);
    chip.resize(kShown);
    EXPECT_EQ(chip, simulated) << "chip:\n" << Describe(chip, 0, 8) << "simulation:\n" << Describe(simulated, 0, 8);
    // 00.00, digit 3 (the leftmost, anode 3 on PC0) first, the point after the minutes; then
    // 00.01 after a second.
    const std::vector<Lit> start = {{0x01, 0xC0}, {0x02, 0x40}, {0x04, 0xC0}, {0x08, 0xC0}};
    const std::vector<Lit> next = {{0x01, 0xC0}, {0x02, 0x40}, {0x04, 0xC0}, {0x08, 0xF9}};
    EXPECT_EQ(std::vector<Lit>(chip.begin(), chip.begin() + 4), start) << Describe(chip, 0, 4);
    EXPECT_EQ(std::vector<Lit>(chip.begin() + 196, chip.begin() + 200), start) << Describe(chip, 196, 4);
    EXPECT_EQ(std::vector<Lit>(chip.end() - 4, chip.end()), next) << Describe(chip, kShown - 4, 4);
    EXPECT_TRUE(boxes.empty()) << boxes;
}

// --- The RS232 echo --------------------------------------------------------------------------

TEST_F(ControlExamples, TheEchoSendsBackWhatArrivesInTheSimulationAndOnTheChip) {
    ASSERT_NO_FATAL_FAILURE(Open(L"RS232Echo.qvf"));
    BVComponent* uart = Placed(qvexamples::kRS232Class);
    ASSERT_NE(uart, nullptr);
    const std::string typed = "Hi 42!";
    // The characters arrive as from another node at the same rate; what the control sends is
    // fetched from it as the network would fetch it.
    std::string sent;
    bool queued = false;
    ASSERT_TRUE(Simulate(20000, [&](BVExecContext& context) {
        IQuorvaneComponentV5Ptr c = uart->GetInterface();
        if (!queued) {
            c.VNodeMsgWrite(0,
                            VNodeMessage::MakeSerial(std::vector<BYTE>(typed.begin(), typed.end()), 9600, 0).Bytes());
            queued = true;
        }
        const plat::ComVariant fetched = c.GeneralMethod(0, plat::ComVariant());
        std::vector<BYTE> bytes;
        if (fetched.IsArrayOf(VT_UI1)) plat::ReadByteArray(fetched.parray, bytes);
        if (const std::optional<VNodeMessage> m = UnwrapFetchedMessage(bytes)) {
            const std::vector<BYTE> payload = m->Payload();
            sent.append(payload.begin(), payload.end());
        }
        return Global(context, L"echoed") == static_cast<std::int64_t>(typed.size());
    }));
    EXPECT_EQ(sent, "Echo ready\r\n" + typed);

    const std::string program = BuildHex();
    ChipRun run(OnChip(0.05));
    run.WholeProgram(program);
    // After the greeting (twelve characters at 9600 baud, 12.5 ms).
    run.UartSend(typed, run.Cycles(20000));
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.UartText(), sent);
    EXPECT_EQ(run.Unsigned("QVV_ECHOED", 1), typed.size());
    EXPECT_TRUE(boxes.empty()) << boxes;
}

// --- The level meter: the ADC and the LED array --------------------------------------------------

TEST_F(ControlExamples, AKnobPositionLightsTheSameLedsInTheSimulationAndOnTheChip) {
    ASSERT_NO_FATAL_FAILURE(Open(L"LevelMeter.qvf"));
    BVComponent* knob = Placed(qvexamples::kAdcClass);
    BVComponent* bar = Placed(qvexamples::kLedArrayClass);
    ASSERT_TRUE(knob && bar);
    // Side by side on the panel.
    CPanelCreatorPane* pane = project->panel.GetPanelPane();
    ASSERT_NE(pane, nullptr);
    CPanelItem* knobItem = pane->FindItem(knob->FormatName(1));
    CPanelItem* barItem = pane->FindItem(bar->FormatName(1));
    ASSERT_TRUE(knobItem && barItem);
    const RECT k = knobItem->GetRect(), b = barItem->GetRect();
    EXPECT_TRUE(k.right <= b.left || b.right <= k.left || k.bottom <= b.top || b.bottom <= k.top)
        << k.left << "," << k.top << "," << k.right << "," << k.bottom << " and " << b.left << "," << b.top << ","
        << b.right << "," << b.bottom;
    EXPECT_GT(k.right - k.left, 0);
    EXPECT_GT(b.right - b.left, 0);
    const std::string program = BuildHex();
    // The knob's positions (0 to 100) and the LEDs lit, worked out by hand: the reading's top
    // eight bits, a LED for each 32 of them, rounded.
    const struct {
        int position;
        unsigned leds;
    } cases[] = {{0, 0x00}, {40, 0x07}, {63, 0x1F}, {100, 0xFF}};
    for (const auto& k : cases) {
        SCOPED_TRACE("knob at " + std::to_string(k.position));
        IQuorvaneComponentV5Ptr input = knob->GetInterface();
        for (int i = 0; i < 100; ++i) input.KeyDown(0);
        for (int i = 0; i < k.position; ++i) input.KeyDown(1);
        std::int64_t level = -1;
        LONG reading = -1;
        unsigned leds = 0;
        ASSERT_TRUE(Simulate(20000, [&](BVExecContext& context) {
            // The first pass over the eight LEDs is done.
            if (Global(context, L"i") != 8) return false;
            level = Global(context, L"level");
            reading = input.SimMacroCall(2, {}).result;  // ReadAsInt
            std::vector<bool> pins;
            plat::ReadBoolArray(bar->GetInterface().SimReadPins().parray, pins);
            for (size_t i = 0; i < pins.size(); ++i) leds |= pins[i] ? 1u << i : 0;
            return true;
        }));
        EXPECT_EQ(leds, k.leds) << "level " << level;

        // The voltage whose conversion is the simulated reading.
        ChipRun run(OnChip(0.01));
        run.WholeProgram(program);
        run.SetAnalogue(0, static_cast<std::uint32_t>((reading * 5000 + 1022) / 1023));
        ASSERT_TRUE(run.Run()) << run.Log();
        unsigned lit = 0;
        for (int bit = 0; bit < 8; ++bit) lit |= run.Level('D', bit) ? 1u << bit : 0;
        EXPECT_EQ(lit, leds);
        EXPECT_EQ(static_cast<std::int64_t>(run.Unsigned("QVV_LEVEL", 1)), level);
    }
    EXPECT_TRUE(boxes.empty()) << boxes;
}

}  // namespace
