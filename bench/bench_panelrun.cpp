// Loops of component-macro calls run by the program's own run loop with the panel painting: the
// program's application, main frame and panel in this process (on a virtual display of its own
// when there is none), a new project on the ATmega328P at 16 MHz, the controls placed from the
// components bar's commands, a run started by the run command and timed by the program's own
// stop report. The reference of each loop is the same project's C, built by the program's own
// build command and run on simavr, timed in chip cycles at 16 MHz, in the same rounds; a loop
// that does not call its placed control is set against the same loop with no control placed.
// Projects of many controls (the components bar's items placed in turn): the open of 30 set
// against the open of one in interleaved rounds, the run's start of the 30, the generation of
// the C and the save of 400, each in processor time.
// Goals: every control's loop at least as fast as the chip (the LCD's, the gLCD's and the CAN's
// at least 10 times), the loop with a control that it does not call within 2 times the loop
// without one; the open of 30 controls within 3 times the open of one, the run's start with 30
// under 100 ms, the generation and the save of 400 each under 1 s; a missed goal fails the
// program.
#include <simavr/avr_ioport.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_irq.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchDisplay.h"
#include "BenchGoal.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "app/CBrevantoApp.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/FrameDialogs.h"
#include "components/host/BVComponent.h"
#include "components/host/ComponentsToolbarContent.h"
#include "components/host/ui/BVComponentsToolbar.h"
#include "controls/7seg4/7seg4Texts.h"
#include "controls/can/CANTexts.h"
#include "controls/glcd/GlcdTexts.h"
#include "controls/lcddisplay/LcdTexts.h"
#include "controls/ledarray/LedArrayTexts.h"
#include "controls/pwm/PWMTexts.h"
#include "controls/rs232/RS232Texts.h"
#include "document/CBrevantoDoc.h"
#include "document/ProgramGenerator.h"
#include "document/ProjectDocumentFactory.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/Variable.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Gui.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"
#include "targets/ui/DlgProjectOptions.h"
#include "tools/ProjectBuilder.h"

namespace {

constexpr unsigned kCmdRun = 32783, kCmdStop = 32785, kCmdBuildHex = 32959;
constexpr int kRounds = 5;
constexpr double kClockHz = 16e6;
// The value the program writes to port D once its loop is done (the chip run's end).
constexpr unsigned kDoneValue = 0xA5;

CMainFrame& Frame() {
    return *CBrevantoApp::Get()->GetMainFrame();
}

// The toolkit's event loop, as the program's main loop runs it, until the condition holds or
// the time is up; whether it held.
bool LoopUntil(const std::function<bool()>& condition, int timeoutMs) {
    if (condition()) return true;
    wxGUIEventLoop loop;
    wxStopWatch watch;
    bool met = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        met = met || condition();
        if (met || watch.Time() > timeoutMs) loop.Exit();
    });
    timer.Start(50);
    loop.Run();
    timer.Stop();
    return met;
}

void Choose(unsigned command) {
    wxCommandEvent event(wxEVT_MENU, plat::ui::WxIdOf(command));
    event.SetEventObject(&Frame());
    Frame().GetEventHandler()->ProcessEvent(event);
}

// A new project on the default chip, its options taken as proposed.
CBrevantoDoc* NewProject() {
    FrameDialogs::SetTextDialogRunner([](wxDialog& d) {
        auto* options = dynamic_cast<DlgProjectOptions*>(&d);
        if (!options) return static_cast<int>(wxID_OK);
        wxTimer timer;
        int ticks = 0;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!options->IsModal()) return;
            if (++ticks > 200) return options->EndModal(wxID_CANCEL);
            options->OnOK();
        });
        timer.Start(20);
        const int result = options->ShowModal();
        timer.Stop();
        return result;
    });
    CBrevantoDoc* doc = CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile({});
    FrameDialogs::SetTextDialogRunner(nullptr);
    return doc;
}

// The control of the class placed through its components-bar command, its pins connected as
// the document proposes; null when it could not be.
BVComponent* Place(CBrevantoDoc& doc, const CLSID& clsid) {
    BVComponentsToolbar* bar = Frame().GetComponents().GetToolBar();
    if (!bar) return nullptr;
    for (const BVComponentBarItem& item : bar->GetContent().GetItems()) {
        if (item.clsid != clsid) continue;
        const int before = doc.GetComponentCount();
        doc.OnAddComponent(item.commandId);
        if (doc.GetComponentCount() != before + 1) return nullptr;
        BVComponent* placed = doc.GetComponent(before);
        doc.AutoConnectPins(placed);
        return placed;
    }
    return nullptr;
}

BVMacroCallCmd* CallMacro(BVFlowline* flowline, BVComponent* component, const std::wstring& macro,
                          const std::vector<std::wstring>& arguments) {
    auto* call = new BVMacroCallCmd(true);
    call->SetComponentName(component->FormatName(1));
    call->SetCall(macro, arguments, L"");
    return qvexamples::Add(flowline, call);
}

struct Case {
    std::string name;
    std::vector<CLSID> controls;  // placed in this order
    long iterations;
    // The loop's body (the counter i is counted after it); component i of controls.
    std::function<void(BVFlowline* body, const std::vector<BVComponent*>&)> body;
    std::function<void(BVFlowline* main, const std::vector<BVComponent*>&)> before;
    double atLeast = 1.0;  // the goal: the chip's time over the program's at least this
};

// The chip's cycles from its reset to the program's write of the done value to port D.
struct ChipEnd {
    bool done = false;
};
void OnPortD(avr_irq_t*, std::uint32_t value, void* param) {
    if ((value & 0xFF) == kDoneValue) static_cast<ChipEnd*>(param)->done = true;
}

// The built program run on simavr; the seconds at 16 MHz it took, or -1.
double ChipSeconds(const std::string& elf) {
    elf_firmware_t firmware{};
    if (elf_read_firmware(elf.c_str(), &firmware) != 0) return -1;
    avr_t* avr = avr_make_mcu_by_name("atmega328p");
    if (!avr) return -1;
    avr_init(avr);
    avr_load_firmware(avr, &firmware);
    avr->frequency = static_cast<std::uint32_t>(kClockHz);
    avr->log = 0;
    ChipEnd end;
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('D'), IOPORT_IRQ_PIN_ALL), &OnPortD, &end);
    const avr_cycle_count_t limit = static_cast<avr_cycle_count_t>(kClockHz * 600);
    int state = cpu_Running;
    while (!end.done && avr->cycle < limit && state != cpu_Done && state != cpu_Crashed) state = avr_run(avr);
    const double seconds = end.done ? static_cast<double>(avr->cycle) / kClockHz : -1;
    avr_terminate(avr);
    std::free(avr);
    return seconds;
}

struct Measured {
    bool ok = false;
    std::vector<double> ratios;  // chip seconds / program seconds, per round
};

// The program's run of the case's project, timed by its stop report, and the chip's run of
// its C, round by round.
Measured Measure(const Case& c, const std::filesystem::path& folder, std::vector<double>* programMs = nullptr) {
    Measured m;
    CBrevantoDoc* doc = NewProject();
    if (!doc) {
        std::printf("bench_panelrun: %s: no new project\n", c.name.c_str());
        return m;
    }
    std::vector<BVComponent*> placed;
    for (const CLSID& clsid : c.controls) {
        placed.push_back(Place(*doc, clsid));
        if (!placed.back()) {
            std::printf("bench_panelrun: %s: a control was not placed\n", c.name.c_str());
            return m;
        }
    }
    qvexamples::Global(*doc, L"i", VAR_LONG);
    qvexamples::Global(*doc, L"d", VAR_BYTE);
    BVFlowline* main = doc->GetFirstMacro();
    if (c.before) c.before(main, placed);
    BVFlowline* body = qvexamples::WhileLoop(main, (L"i < " + std::to_wstring(c.iterations)).c_str())->GetBody();
    c.body(body, placed);
    qvexamples::Calc(body, {L"d = d + 1", L"i = i + 1"});
    qvexamples::Output(main, qvexamples::kPortD, std::to_wstring(kDoneValue).c_str());
    const std::filesystem::path file = folder / (c.name + ".qvf");
    if (!doc->OnSaveDocument(plat::FromUtf8(file.string()))) {
        std::printf("bench_panelrun: %s: not saved\n", c.name.c_str());
        return m;
    }
    // The program's own build of the HEX (and the elf beside it).
    const std::filesystem::path c_file = plat::ToUtf8(ProgramGenerator::CFilePath(doc->GetPathName()));
    std::filesystem::path elf = c_file;
    elf.replace_extension(".elf");
    std::filesystem::path hex = c_file;
    hex.replace_extension(".hex");
    std::filesystem::remove(hex);
    Choose(kCmdBuildHex);
    if (!LoopUntil([&] { return std::filesystem::exists(hex) && std::filesystem::exists(elf); }, 120000)) {
        std::printf("bench_panelrun: %s: the build made no HEX and elf\n", c.name.c_str());
        return m;
    }
    LoopUntil([] { return false; }, 300);
    Frame().Raise();
    for (int round = 0; round < kRounds; ++round) {
        const double cpuBefore = ClockMs(CLOCK_PROCESS_CPUTIME_ID), wallBefore = ClockMs(CLOCK_MONOTONIC);
        Choose(kCmdRun);
        if (!doc->IsSimulationRunning() || !LoopUntil([&] { return !doc->IsSimulationRunning(); }, 300000)) {
            std::printf("bench_panelrun: %s: the run did not start or end\n", c.name.c_str());
            return m;
        }
        const double cpuShare =
            (ClockMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore) / std::max(ClockMs(CLOCK_MONOTONIC) - wallBefore, 1.0);
        const double program = std::max<double>(doc->GetElapsed(), 1) / 1000.0;
        const double chip = ChipSeconds(elf.string());
        if (chip <= 0) {
            std::printf("bench_panelrun: %s: the chip did not reach the loop's end\n", c.name.c_str());
            return m;
        }
        m.ratios.push_back(chip / program);
        if (programMs) programMs->push_back(program * 1000.0);
        std::printf(
            "bench_panelrun:   %s round %d: program %.1f ms (%.0f it/s, %.0f%% of a core), chip %.1f ms (%.0f it/s)\n",
            c.name.c_str(), round + 1, program * 1000.0, c.iterations / program, cpuShare * 100.0, chip * 1000.0,
            c.iterations / chip);
    }
    doc->SetModifiedFlag(false);
    CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
    m.ok = true;
    return m;
}

void Spread(const std::string& name, const std::vector<double>& values) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::printf("bench_panelrun: %s: median %.2f, from %.2f to %.2f over %zu rounds\n", name.c_str(), Median(values),
                *lo, *hi, values.size());
}

// A project of the given number of controls, the items of the components bar placed in turn
// (those a new project refuses skipped), its main macro an endless loop of a calculation;
// saved to the file and closed. Whether it was made.
bool SaveProjectOfControls(int count, const std::filesystem::path& file) {
    CBrevantoDoc* doc = NewProject();
    BVComponentsToolbar* bar = Frame().GetComponents().GetToolBar();
    if (!doc || !bar) return false;
    const std::vector<BVComponentBarItem>& items = bar->GetContent().GetItems();
    for (size_t next = 0, refused = 0; doc->GetComponentCount() < count && refused < items.size(); ++next) {
        const BVComponentBarItem& item = items[next % items.size()];
        const int before = doc->GetComponentCount();
        doc->OnAddComponent(item.commandId);
        if (doc->GetComponentCount() == before) {
            ++refused;
            continue;
        }
        refused = 0;
        doc->AutoConnectPins(doc->GetComponent(before));
    }
    qvexamples::Global(*doc, L"d", VAR_BYTE);
    qvexamples::Calc(qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody(), {L"d = d + 1"});
    const bool made = doc->GetComponentCount() == count && doc->OnSaveDocument(plat::FromUtf8(file.string()));
    doc->SetModifiedFlag(false);
    CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
    return made;
}

// The project opened by the program's document template, its processor time (ms) given back
// in openMs; null when it did not open.
CBrevantoDoc* OpenTimed(const std::filesystem::path& file, double& openMs) {
    const double before = ClockMs(CLOCK_PROCESS_CPUTIME_ID);
    CBrevantoDoc* doc = CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile(plat::FromUtf8(file.string()));
    openMs = ClockMs(CLOCK_PROCESS_CPUTIME_ID) - before;
    return doc;
}

void CloseProject(CBrevantoDoc& doc) {
    if (doc.IsSimulationRunning()) {
        Choose(kCmdStop);
        LoopUntil([&] { return !doc.IsSimulationRunning(); }, 30000);
    }
    doc.SetModifiedFlag(false);
    CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
}

// The run's start through the run command, its processor time (ms) given back in startMs, and
// its stop; whether it started and stopped.
bool StartTimed(CBrevantoDoc& doc, double& startMs) {
    const double before = ClockMs(CLOCK_PROCESS_CPUTIME_ID);
    Choose(kCmdRun);
    startMs = ClockMs(CLOCK_PROCESS_CPUTIME_ID) - before;
    if (!doc.IsSimulationRunning()) return false;
    LoopUntil([] { return false; }, 100);
    Choose(kCmdStop);
    return LoopUntil([&] { return !doc.IsSimulationRunning(); }, 30000);
}

// Projects of many controls: the open of 30 against the open of one, in interleaved rounds,
// and the run's start of the 30; the generation of the C and the save of 400. Whether each
// was measured.
bool MeasureManyControls(const std::filesystem::path& folder) {
    const std::filesystem::path one = folder / "one control.qvf", thirty = folder / "30 controls.qvf";
    const std::filesystem::path many = folder / "400 controls.qvf";
    if (!SaveProjectOfControls(1, one) || !SaveProjectOfControls(30, thirty) || !SaveProjectOfControls(400, many)) {
        std::printf("bench_panelrun: the projects of many controls were not made\n");
        return false;
    }
    bench::RoundRatios opens("bench_panelrun: open of 30 controls over the open of one");
    std::vector<double> starts, oneStarts;
    for (int round = 0; round < kRounds; ++round) {
        double ms[2] = {0, 0}, startMs[2] = {0, 0};
        // Which project goes first alternates from round to round.
        for (int k = 0; k < 2; ++k) {
            const bool isThirty = (k == 0) == (round % 2 == 0);
            CBrevantoDoc* doc = OpenTimed(isThirty ? thirty : one, ms[isThirty]);
            if (!doc || doc->GetComponentCount() != (isThirty ? 30 : 1)) {
                std::printf("bench_panelrun: a project of controls did not open\n");
                return false;
            }
            LoopUntil([] { return false; }, 100);
            const bool ran = StartTimed(*doc, startMs[isThirty]);
            CloseProject(*doc);
            if (!ran) {
                std::printf("bench_panelrun: a project of controls did not start or stop its run\n");
                return false;
            }
        }
        opens.Add(ms[1], ms[0]);
        starts.push_back(startMs[1]);
        oneStarts.push_back(startMs[0]);
        std::printf(
            "bench_panelrun:   controls round %d: open of 30 %.1f ms, of one %.1f ms; start of 30 %.1f ms, of one "
            "%.1f ms (processor time)\n",
            round + 1, ms[1], ms[0], startMs[1], startMs[0]);
    }
    opens.Print();
    bench::RatioAtMost("bench_panelrun: open of a project of 30 controls over the open of one (processor time)",
                       opens.Figure(), 3.0);
    std::printf("bench_panelrun: start of 30 controls %.1f ms, of one %.1f ms (medians)\n", Median(starts),
                Median(oneStarts));
    Goals().AtMost("bench_panelrun: a run's start with 30 controls placed, processor time", Median(starts), 100, " ms");

    double openMs = 0;
    CBrevantoDoc* doc = OpenTimed(many, openMs);
    if (!doc || doc->GetComponentCount() != 400) {
        std::printf("bench_panelrun: the project of 400 controls did not open\n");
        return false;
    }
    std::vector<double> generations, saves;
    bool ok = true;
    for (int round = 0; round < kRounds && ok; ++round) {
        double before = ClockMs(CLOCK_PROCESS_CPUTIME_ID);
        ok = doc->GenerateCCode(false, false, nullptr);
        generations.push_back(ClockMs(CLOCK_PROCESS_CPUTIME_ID) - before);
        doc->SetModifiedFlag(true);
        before = ClockMs(CLOCK_PROCESS_CPUTIME_ID);
        ok = ok && doc->OnSaveDocument(plat::FromUtf8(many.string()));
        saves.push_back(ClockMs(CLOCK_PROCESS_CPUTIME_ID) - before);
        std::printf("bench_panelrun:   400 controls round %d: generation %.1f ms, save %.1f ms (processor time)\n",
                    round + 1, generations.back(), saves.back());
    }
    std::printf("bench_panelrun: 400 controls: open %.1f ms\n", openMs);
    CloseProject(*doc);
    if (!ok) {
        std::printf("bench_panelrun: the project of 400 controls did not generate its C or save\n");
        return false;
    }
    Goals().AtMost("bench_panelrun: generation of the C of 400 controls, processor time", Median(generations), 1000,
                   " ms");
    Goals().AtMost("bench_panelrun: save of a project of 400 controls, processor time", Median(saves), 1000, " ms");
    return true;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::VirtualDisplay display;
    if (!display.Ok()) {
        std::printf("bench_panelrun: no display and Xvfb could not be started\n");
        return kBenchWrongResult;
    }
    char settings[] = "/tmp/qv-bench-panelrun-XXXXXX";
    if (!mkdtemp(settings)) return kBenchWrongResult;
    setenv("QV_SETTINGS_DIR", settings, 1);
    const std::filesystem::path folder = std::filesystem::path(settings) / "projects";
    std::filesystem::create_directories(folder);

    plat::ui::PrepareGuiEnvironment();
    auto* app = new CBrevantoApp;
    app->SetStartedByCaller(true);
    plat::ui::GuiSession session(app);
    if (!session.IsOk()) {
        std::printf("bench_panelrun: wxWidgets did not start\n");
        return kBenchWrongResult;
    }
    wxInitAllImageHandlers();
    auto* mainLoop = new wxGUIEventLoop;
    wxEventLoopBase::SetActive(mainLoop);
    KT_ATE::SetRunning(false);
    std::vector<std::wstring> boxes;
    SetMessageBoxHook([&](const std::wstring& text, UINT, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    if (!app->InitInstance({}) || !app->GetMainFrame()) {
        std::printf("bench_panelrun: the program did not start\n");
        return kBenchWrongResult;
    }
    // The program puts its own answer to message boxes in place at its start: the boxes are
    // answered and noted here instead.
    SetMessageBoxHook([&](const std::wstring& text, UINT, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    app->SetDocumentFactory([] { return CreateProjectDocument(); });
    Frame().Show();
    Frame().Raise();
    Frame().GetComponents().ReloadToolBar();
    LoopUntil([] { return false; }, 500);

    const std::vector<Case> controls = {
        {"quad 7-segment, four SHOW_DIGIT",
         {sevenseg4::kClsidled7seg4},
         2000,
         [](BVFlowline* body, const std::vector<BVComponent*>& p) {
             for (int digit = 0; digit < 4; ++digit)
                 CallMacro(body, p[0], L"SHOW_DIGIT", {std::to_wstring(digit), L"d", L"0"});
         },
         {}},
        {"PWM, PWM_SetDutyCycle",
         {pwm::kClsidPWM},
         100000,
         [](BVFlowline* body, const std::vector<BVComponent*>& p) {
             CallMacro(body, p[0], L"PWM_SetDutyCycle", {L"d"});
         },
         [](BVFlowline* main, const std::vector<BVComponent*>& p) { CallMacro(main, p[0], L"PWM_Enable", {}); }},
        {"LED array, LED_ON and LED_OFF",
         {ledarray::kClsidLEDarray},
         50000,
         [](BVFlowline* body, const std::vector<BVComponent*>& p) {
             CallMacro(body, p[0], L"LED_ON", {L"0"});
             CallMacro(body, p[0], L"LED_OFF", {L"0"});
         },
         {}},
        {"RS232, SendRS232Char",
         {rs232::kClsidRS232},
         500,
         [](BVFlowline* body, const std::vector<BVComponent*>& p) { CallMacro(body, p[0], L"SendRS232Char", {L"d"}); },
         {}},
        {"LCD, CURSOR and PRINT_NUM",
         {lcd::kClsidLCDDisplay},
         1000,
         [](BVFlowline* body, const std::vector<BVComponent*>& p) {
             CallMacro(body, p[0], L"CURSOR", {L"0", L"0"});
             CallMacro(body, p[0], L"PRINT_NUM", {L"d"});
         },
         [](BVFlowline* main, const std::vector<BVComponent*>& p) { CallMacro(main, p[0], L"START", {}); },
         10.0},
        {"gLCD, PRINT_NUMBER",
         {glcd::kClsidgLCD},
         500,
         [](BVFlowline* body, const std::vector<BVComponent*>& p) {
             CallMacro(body, p[0], L"PRINT_NUMBER", {L"d", L"0", L"0", L"0", L"0"});
         },
         [](BVFlowline* main, const std::vector<BVComponent*>& p) { CallMacro(main, p[0], L"START", {}); },
         10.0},
        {"CAN, SetTxData and SendBuffer",
         {canbus::kClsidCAN},
         500,
         [](BVFlowline* body, const std::vector<BVComponent*>& p) {
             CallMacro(body, p[0], L"SetTxData", {L"0", L"1", L"d", L"0", L"0", L"0", L"0", L"0", L"0", L"0"});
             CallMacro(body, p[0], L"SendBuffer", {L"0"});
         },
         [](BVFlowline* main, const std::vector<BVComponent*>& p) { CallMacro(main, p[0], L"Init", {}); },
         10.0},
    };
    // QV_BENCH_CASE: only the cases whose name holds the text.
    const char* only = std::getenv("QV_BENCH_CASE");
    const auto wanted = [only](const Case& c) { return !only || c.name.find(only) != std::string::npos; };
    bool ok = true;
    for (const Case& c : controls) {
        if (!wanted(c)) continue;
        const Measured m = Measure(c, folder);
        ok = ok && m.ok;
        if (!m.ok) continue;
        Spread(c.name + ": chip time / program time", m.ratios);
        bench::RatioAtLeast(c.name + ": the program's loop against the chip's (time ratio)",
                            bench::FigureOfRatios(m.ratios), c.atLeast);
    }

    // QV_BENCH_CASE=controls: only the projects of many controls.
    if (!only || std::string("controls").find(only) != std::string::npos) {
        const size_t before = boxes.size();
        ok = MeasureManyControls(folder) && ok;
        // Their placing and starting answer many boxes (a second one of a single-use control,
        // pins left unconnected): counted, not shown.
        std::printf("bench_panelrun: the projects of many controls answered %zu boxes\n", boxes.size() - before);
        boxes.resize(before);
    }

    // The same loop of plain icons with a control placed that it never calls, and with none,
    // in interleaved rounds.
    const auto plain = [](BVFlowline* body, const std::vector<BVComponent*>&) {
        qvexamples::Calc(body, {L"d = d * 3 + 1"});
    };
    const Case alone{"plain loop, no control", {}, 200000, plain, {}};
    const Case beside{"plain loop, a PWM placed", {pwm::kClsidPWM}, 200000, plain, {}};
    std::vector<double> aloneMs, besideMs;
    for (int round = 0; round < 3 && ok && wanted(alone); ++round) {
        ok = Measure(alone, folder, &aloneMs).ok && Measure(beside, folder, &besideMs).ok;
    }
    if (ok && !aloneMs.empty()) {
        std::vector<double> ratios;
        for (size_t k = 0; k < std::min(aloneMs.size(), besideMs.size()); ++k)
            ratios.push_back(besideMs[k] / aloneMs[k]);
        Spread("plain loop: with a PWM placed / without", ratios);
        bench::RatioAtMost("a loop beside a control it does not call against the loop alone (time ratio)",
                           bench::FigureOfRatios(ratios), 2.0);
    }
    for (const std::wstring& box : boxes) std::printf("bench_panelrun: a box said: %s\n", plat::ToUtf8(box).c_str());

    // A case that failed half-way leaves its project open, perhaps running.
    if (CBrevantoDoc* doc = CBrevantoApp::GetDocument()) {
        if (doc->IsSimulationRunning()) Choose(kCmdStop);
        doc->SetModifiedFlag(false);
        CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
    }
    for (wxWindow* w : wxTopLevelWindows) w->Destroy();
    wxTheApp->ProcessIdle();
    wxEventLoopBase::SetActive(nullptr);
    delete mainLoop;
    std::filesystem::remove_all(settings);
    if (!ok) {
        std::printf("bench_panelrun: a case could not be measured\n");
        return Goals().Status(true);
    }
    return Goals().Status();
}
