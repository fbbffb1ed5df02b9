// The port and interrupt icon dialogs in the running program, in new projects on the shipped
// chips: a timer 0 interrupt set up through the interrupt dialog, its properties and a new
// handler macro simulates, and its generated C runs in simavr with the handler called at the
// rate the properties dialog showed; an output icon set to one bit of PORTB drives that bit
// in the simulation and in simavr; an input icon reads a pin toggled in the chip window. Bad
// input: a chip without interrupts, incomplete and very long custom interrupts. Every wait
// is bounded: a dialog still open after its time is ended and the test fails.
#include <gtest/gtest.h>
#include <simavr/avr_ioport.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/DialogLabels.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "app/ui/ChipWindows.h"
#include "cgen/AvrRun.h"
#include "common/TestSupport.h"
#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/FlowPainter.h"
#include "editor/InterruptDialogRules.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/dialogs/DlgCustomIntProps.h"
#include "editor/ui/dialogs/DlgEditInterrupt.h"
#include "editor/ui/dialogs/DlgEditPort.h"
#include "editor/ui/dialogs/DlgInterruptIOCSel.h"
#include "editor/ui/dialogs/DlgInterruptProps.h"
#include "explorer/ui/MacroTreeTool.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "model/BVCalculationCmd.h"
#include "model/BVFlowline.h"
#include "model/BVInterruptCmd.h"
#include "model/BVLoopCmd.h"
#include "model/BVPortCmds.h"
#include "model/CodeBuffer.h"
#include "model/Variable.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "platform/gfx/CairoDC.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/CMenuDDown.h"
#include "support/ui/COptionStrip.h"
#include "support/ui/MessageBoxUi.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"
#include "targets/ui/PICView.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;

using apptest::PumpUntil;
namespace fs = std::filesystem;

// Wraps a path for the shell command in BuildElf, so that a space in it doesn't split the
// argument. Nothing inside the path is escaped, so it must hold no single quote of its own.
std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Works on its own copy, so the caller's name keeps its case. The projects name a chip in capitals
// while avr-gcc and simavr are given small letters: ATMEGA328P becomes atmega328p.
std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// avr-gcc for the chip (its -mmcu name), the program folder's QVD and CAL on the include path.
bool BuildElf(const std::wstring& cText, const std::wstring& mcu, const fs::path& dir, fs::path& elf,
              std::string& log) {
    // Both file names are fixed, so a second build in the same folder replaces the first. A test
    // that builds for several chips has to pass a folder per chip.
    const fs::path c = dir / "program.c";
    elf = dir / "program.elf";
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the compiler reads it.
    std::ofstream(c, std::ios::binary) << plat::ToUtf8(cText);
    // The maths library comes after the source because the linker resolves symbols from left to
    // right. The compiler's errors are folded into the standard output so that they reach log.
    const std::string command =
        "avr-gcc -mmcu=" + plat::ToUtf8(mcu) + " -Os -std=gnu99 -I" + Quoted(plat::ToUtf8(plat::ProgramPath(L"QVD"))) +
        " -I" + Quoted(plat::ToUtf8(plat::ProgramPath(L"CAL"))) + " -o " + Quoted(elf) + " " + Quoted(c) + " -lm 2>&1";
    // An exit status of 0 counts as success. On failure elf still holds the path, so the caller
    // must look at the result before using it.
    return qvtest::RunCommand(command, &log) == 0;
}

// The writes that changed a port register of the chip, with their cycle.
struct PortWrite {
    // The chip's cycle counter at the moment of the write; the difference of two such values gives
    // the time between two changes.
    std::uint64_t cycle;
    std::uint32_t value;
};
// The outcome of one RunOnChip call. ok stays false until the run has ended without a crash, and
// log then tells why. A run that merely reached its cycle limit is ok too, so callers check the
// number of writes themselves.
struct ChipRun {
    bool ok = false;
    std::string log;
    std::vector<PortWrite> writes;
};

// Called by simavr during avr_run; param is the pair made in RunOnChip. A value equal to the last
// recorded one is dropped, while the first write is recorded whatever its value: writes of 0, 0,
// 1, 1 leave two entries, 0 and 1.
void OnPortWrite(avr_irq_t*, std::uint32_t value, void* param) {
    auto* run = static_cast<std::pair<ChipRun*, avr_t*>*>(param);
    std::vector<PortWrite>& writes = run->first->writes;
    if (writes.empty() || writes.back().value != value) writes.push_back({run->second->cycle, value});
}

// Runs the elf at the clock until it sleeps, until wanted changes of the port were seen, or
// for maxCycles.
ChipRun RunOnChip(const fs::path& elf, const std::wstring& mcu, std::uint32_t clock, char port, size_t wanted,
                  std::uint64_t maxCycles) {
    // ok is false from the start, so the early returns below report a failure by filling in log
    // alone.
    ChipRun run;
    elf_firmware_t firmware{};
    if (elf_read_firmware(elf.string().c_str(), &firmware) != 0) {
        run.log = "simavr could not read the program";
        return run;
    }
    avr_t* avr = avr_make_mcu_by_name(plat::ToUtf8(mcu).c_str());
    if (!avr) {
        run.log = "simavr has no " + plat::ToUtf8(mcu);
        return run;
    }
    avr_init(avr);
    avr->frequency = clock;
    avr->log = LOG_ERROR;
    avr_load_firmware(avr, &firmware);
    // The callback gets the address of this local pair, so the pair and run have to stay in place
    // until the last avr_run.
    std::pair<ChipRun*, avr_t*> hook{&run, avr};
    // Hooked up after the program is loaded and before the first instruction runs, so writes made
    // by the start-up code are recorded as well.
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(port), IOPORT_IRQ_REG_PORT), &OnPortWrite,
                            &hook);
    // Starting as running makes a call whose limits are already met, such as wanted being 0, end
    // as ok with no writes.
    int state = cpu_Running;
    // One avr_run at a time, so both limits are looked at between steps. The cycle limit is what
    // ends a program that loops for ever without changing the port often enough.
    while (avr->cycle < maxCycles && run.writes.size() < wanted) {
        state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) break;
    }
    // A program that went to its end, one that was cut off by the cycle limit and one that gave
    // all the wanted changes are treated alike here.
    run.ok = state != cpu_Crashed;
    if (!run.ok) run.log = "the chip crashed";
    // The chip is released after its state was read; run keeps its own copies of the cycles and
    // values.
    avrrun::FreeChip(avr, firmware);
    return run;
}

// Finds the chip picture through the frame's role handlers by the role's name, then by type. The
// result is null when no handler matches both, which the caller has to check.
PICView* ChipWindow() {
    for (const auto& role : Frame().GetRoleHandlers())
        if (std::string(role.role) == "BVChipPicture")
            if (auto* chip = dynamic_cast<const ChipViewRole*>(role.handler)) return chip->GetView();
    return nullptr;
}

// A new project's options with the chip chosen.
struct ChipChoosingFrame : HeadlessDocumentFrame {
    // Set before OnNewDocument is called, since RunProjectOptions copies it into the new project's
    // options and accepts them without a dialog.
    std::wstring chip;
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) override {
        data.chipName = chip;
        return true;
    }
};

// Joins the running program's project set-up with the dialog driver. A test calls NewProject
// first, adds icons straight to the macro, calls Relayout so that the view shows them, and then
// drives their dialogs with a list of steps through EditByDoubleClick.
class PortInterruptDialogs : public apptest::ProgramProjectTest, protected apptest::DialogDriver {
protected:
    // A test may end, or fail, with its simulation still running, so the run is stopped before the
    // base class takes the project down. The wait asks for the document anew each time and also
    // ends when there is none.
    void TearDown() override {
        if (CBrevantoDoc* d = CBrevantoApp::GetDocument(); d && d->IsSimulationRunning())
            apptest::ChooseCommand(Frame(), 32785);
        PumpUntil([] { return !CBrevantoApp::GetDocument() || !CBrevantoApp::GetDocument()->IsSimulationRunning(); });
        FrameDialogs::SetTextDialogRunner({});
        ProgramProjectTest::TearDown();
    }
    // The text and flags are ignored, so each question gets Yes and no test stands waiting for a
    // person.
    int Answer(const std::wstring&, UINT) override { return IDYES; }  // also: save before the C code is written

    // A new project on the chip, its main macro in view.
    CBrevantoDoc* NewProject(const std::wstring& chip) {
        // Made and saved without windows, then opened in the program.
        const fs::path file = dir / ("New" + std::to_string(++made) + ".qvf");
        {
            // The frame and the panel are declared before the document, so they are destroyed
            // after it and the pointers it was given stay valid for its whole life.
            ChipChoosingFrame frame;
            frame.chip = chip;
            CPanelHost panel;
            std::unique_ptr<CBrevantoDoc> fresh = CreateProjectDocument();
            fresh->SetRoles(frame.Roles());
            fresh->SetPanelHost(&panel);
            if (!fresh->OnNewDocument()) return Failed("no new project");
            // An empty image means the save failed; writing it would only move the failure to the
            // later opening.
            const std::vector<std::uint8_t> image = fresh->SaveToMemory();
            if (image.empty()) return Failed("not saved");
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            // Done while the document still exists, as that one goes at the end of this block.
            panel.DestroyPanel();
        }
        // Opened through the program's own document template, so that the views and windows the
        // dialogs need come with it.
        CBrevantoDoc* doc = CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile(plat::FromUtf8(file.string()));
        if (!doc) return Failed("not opened");
        // Checks that the chosen chip survived saving and reopening. Without this a test could go
        // on with another chip and fail far from the cause.
        if (doc->GetDevice()->GetRequestedName() != chip)
            return Failed("chip " + plat::ToUtf8(doc->GetDevice()->GetRequestedName()));
        // Kept for Relayout and EditByDoubleClick. A later NewProject in the same test replaces it
        // with the view of the newly opened project.
        view = ShownFlowView();
        if (!view) return Failed("no flowchart view");
        // The condition never holds, so the events are served for the full 200 ms and the new
        // windows can settle.
        PumpUntil([] { return false; }, 200);
        // Cleared last, so that a message shown while opening isn't taken for one caused by the
        // test's own steps.
        messages.clear();
        return doc;
    }
    // One message per line, meant for the text of a failed check.
    std::string Said() const {
        std::string all;
        for (const std::wstring& m : messages) all += plat::ToUtf8(m) + "\n";
        return all;
    }
    // The program's C file as the generation writes it (the project saved first).
    static bool GenerateC(CBrevantoDoc& doc, std::wstring& text) {
        // The text is read back from the file beside the project instead of from memory, so the
        // tests compile what a user would find there. An empty file counts as a failure.
        if (!doc.GenerateCCode(false, false, nullptr)) return false;
        const std::vector<unsigned char> bytes =
            qvtest::ReadAll(plat::ToUtf8(ProgramGenerator::CFilePath(doc.GetPathName())));
        text = plat::FromUtf8(std::string(bytes.begin(), bytes.end()));
        return !text.empty();
    }
    // Lets NewProject record a failure and return null in one statement. The fatal gtest checks
    // can't be used in a function that returns a value, so the test stops itself by checking the
    // pointer.
    static CBrevantoDoc* Failed(const std::string& why) {
        ADD_FAILURE() << why;
        return nullptr;
    }
    // The tests add icons to the macro directly, without the view's part in it. The view has to
    // lay them out before a double click can land on one, so this goes between adding icons and
    // editing them.
    void Relayout() {
        view->RefreshViewsOfSameFlowline(true);
        PumpUntil([] { return false; }, 200);
    }
    // Supplies the current view, so the tests name just the icon and the steps. NewProject must
    // have succeeded before, as view is dereferenced here.
    bool EditByDoubleClick(BVCommand* icon, const std::vector<Step>& steps, int timeoutMs = qvtest::kHangMs) {
        return DialogDriver::EditByDoubleClick(*view, icon, steps, timeoutMs);
    }
    // Types the text into the expression field with real keys.
    Step TypeIntoField(std::string text) {
        // The target is looked up when the step runs, because the dialog doesn't exist yet when
        // the list of steps is built.
        return FocusAndReplace(
            [](wxDialog& d) -> wxWindow* {
                // Gives null for another kind of dialog or one without a field, so no keys go to a
                // wrong window.
                auto* f = dynamic_cast<icondlg::ExpressionFieldDialog*>(&d);
                return f && f->GetField() ? static_cast<wxWindow*>(f->GetField()->GetEditor()) : nullptr;
            },
            std::move(text));
    }

    // Raised before use, so the files are New1.qvf, New2.qvf and so on, and a test that makes a
    // project per chip doesn't write over an earlier one.
    int made = 0;
    // Null until NewProject has set it.
    CBrevantoView* view = nullptr;
};

// The chips of the program folder's QVD folder.
std::vector<std::wstring> ShippedChips() {
    // The names come from the file names without their extension, so a chip added to the folder is
    // taken into the timer test by itself.
    std::vector<std::wstring> chips;
    for (const auto& entry : fs::directory_iterator(plat::ToUtf8(plat::ProgramPath(L"QVD"))))
        if (entry.path().extension() == ".qvd") chips.push_back(plat::FromUtf8(entry.path().stem().string()));
    // The order in which a folder is listed isn't specified; sorting makes the runs repeatable.
    std::sort(chips.begin(), chips.end());
    return chips;
}

}  // namespace

// Follows one setting through the dialogs, the simulation and the compiled program, for each chip
// in the folder. The rate the dialog displayed is compared with the chip model's, and that one
// with the cycles measured in simavr.
TEST_F(PortInterruptDialogs, ATimerInterruptFromTheDialogsRunsAtTheRateTheyShow) {
    const std::vector<std::wstring> chips = ShippedChips();
    // Guards against a missing or emptied folder, with which the loop below would pass without
    // testing anything.
    ASSERT_GE(chips.size(), 7u);
    for (const std::wstring& chipName : chips) {
        // Adds the chip's name to the failures inside this turn of the loop.
        SCOPED_TRACE(plat::ToUtf8(chipName));
        CBrevantoDoc* doc = NewProject(chipName);
        ASSERT_NE(doc, nullptr);
        BVPICDevice* chip = doc->GetDevice();
        ASSERT_GE(chip->FindInterrupt(L"TMR0"), 0);
        BVFlowline* main = doc->GetFirstMacro();
        qvexamples::Global(*doc, L"count", VAR_BYTE);
        auto* interrupt = qvexamples::Add(main, new BVInterruptCmd());
        // Comes after the interrupt icon, so the interrupt is enabled first and the endless loop
        // then keeps the program alive for the handler to break into.
        qvexamples::WhileLoop(main, L"1");
        Relayout();

        // Filled in by the steps below, since the labels are gone once the dialog closes.
        std::wstring rateShown, clockShown;
        // The prescaler is chosen before the labels are read, so they show the rate for 1:64. The
        // empty steps for DlgEditInterrupt wait until that dialog is in front again before the
        // next click is sent.
        ASSERT_TRUE(EditByDoubleClick(
            interrupt,
            {Choose(icondlg::DlgEditInterrupt::kInterruptId, L"TMR0"), Click(icondlg::DlgEditInterrupt::kPropertiesId),
             Choose(icondlg::DlgInterruptProps::kListIds[0], L"1:64"),
             On<icondlg::DlgInterruptProps>([&](icondlg::DlgInterruptProps& p) {
                 rateShown = p.FindWindow(icondlg::DlgInterruptProps::kSecondValueId)->GetLabel().ToStdWstring();
                 clockShown = p.FindWindow(icondlg::DlgInterruptProps::kFirstValueId)->GetLabel().ToStdWstring();
                 return true;
             }),
             Click(plat::ui::kIdOk), On<icondlg::DlgEditInterrupt>([](auto&) { return true; }),
             Click(icondlg::DlgEditInterrupt::kNewMacroId),
             // The new macro's name in the macro dialog.
             On<macrodlg::DlgNewMacro>([](macrodlg::DlgNewMacro& m) {
                 auto* name = dynamic_cast<wxTextCtrl*>(m.FindWindow(macrodlg::DlgNewMacro::kNameId));
                 if (!name) return false;
                 name->SetValue(wxT("Tick"));
                 m.OnOK();
                 return true;
             }),
             On<icondlg::DlgEditInterrupt>([](icondlg::DlgEditInterrupt& d) {
                 // The edit dialog must have taken over the new macro's name by itself before OK
                 // is pressed.
                 return d.Combo(icondlg::DlgEditInterrupt::kMacroId)->GetValue() == wxT("Tick");
             }),
             Click(plat::ui::kIdOk)}));
        const InterruptSettings& s = interrupt->GetSettings();
        EXPECT_EQ(s.sourceName, L"TMR0");
        EXPECT_EQ(s.handlerMacro, L"Tick");
        EXPECT_TRUE(s.isTimer);
        EXPECT_EQ(s.prescale, 64);
        EXPECT_EQ(s.isCustom, 0);
        BVFlowline* tick = doc->FindMacro(L"Tick", true);
        ASSERT_NE(tick, nullptr) << "the new macro is in the project";
        EXPECT_EQ(tick->GetParamCount(), 0);

        const std::uint32_t clock = doc->GetClockSpeed();
        EXPECT_EQ(clockShown, std::to_wstring(clock) + L" " + LanguageText(175));
        // The same calculation asked of the chip model directly, with the prescaler of 64 and 256
        // counts to an overflow. The displayed text must match it after formatting.
        const double rate = chip->GetTimerRate(clock, 64, -1, 1, 256);
        EXPECT_EQ(rateShown, icondlg::RateText(rate, LanguageText(175)));

        // The handler counts on PORTB.
        qvexamples::Calc(tick, {L"count = count + 1"});
        qvexamples::Output(tick, qvexamples::kPortB, L"count");

        // Simulated: the handler runs and PORTB counts.
        apptest::ChooseCommand(Frame(), 32783);
        // Also waits for the port state, which the next check reads.
        ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning() && doc->GetPortState(); }));
        // Port index 1 is PORTB. The handler raises count by one before each output, so a value of
        // 3 takes three calls and not just a single start-up event.
        EXPECT_TRUE(PumpUntil([&] { return doc->GetPortState() && doc->GetPortState()->GetPortValue(1) >= 3; },
                              qvtest::kHangMs))
            << "the simulated handler did not run";
        apptest::ChooseCommand(Frame(), 32785);
        ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));

        // On the chip: one PORTB change per overflow, at the rate shown.
        std::wstring cText;
        ASSERT_TRUE(GenerateC(*doc, cText)) << Said();
        fs::path elf;
        std::string log;
        const fs::path chipDir = dir / plat::ToUtf8(chipName);
        // BuildElf uses the same file names each time, so each chip gets a folder of its own.
        fs::create_directories(chipDir);
        ASSERT_TRUE(BuildElf(cText, Lower(chipName), chipDir, elf, log)) << log;
        // With a 16 MHz clock and a rate of 976.5625 a second this is 16384 cycles, which is 64 *
        // 256.
        const double periodCycles = clock / rate;
        // Six changes are wanted and ten periods allowed, so a handler that runs late or not at
        // all ends the run early enough for the count below to report it.
        const ChipRun run =
            RunOnChip(elf, Lower(chipName), clock, 'B', 6, static_cast<std::uint64_t>(periodCycles * 10));
        ASSERT_TRUE(run.ok) << run.log;
        ASSERT_GE(run.writes.size(), 6u) << "the handler ran " << run.writes.size() << " times";
        const double timerTick = 64.0 * chip->GetClockDivider();  // one timer count in cycles
        // Starts at 2, so the gap between the first two recorded changes isn't measured; it can
        // include the program's start. Six changes give four measured gaps.
        for (size_t i = 2; i < run.writes.size(); ++i) {
            // The mask follows the byte variable, which goes from 255 back to 0.
            EXPECT_EQ(run.writes[i].value, (run.writes[i - 1].value + 1) & 0xFF);
            // A call may come a few cycles late, depending on the instruction it interrupts, so
            // one timer count is allowed either way: 64 cycles where the clock divider is 1.
            EXPECT_NEAR(static_cast<double>(run.writes[i].cycle - run.writes[i - 1].cycle), periodCycles, timerTick)
                << "between calls " << i - 1 << " and " << i;
        }
        FrameDialogs::SetTextDialogRunner({});
        // With the flag cleared the project closes as unchanged, before the next chip's project is
        // opened.
        doc->SetModifiedFlag(false);
        CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
    }
}

// Sets the bit through the dialog and then looks for the same value, 0x08, in the stored
// selection, in the simulated port and in the first change of the port in simavr.
TEST_F(PortInterruptDialogs, AnOutputIconSetToOneBitOfPortBDrivesThatBit) {
    CBrevantoDoc* doc = NewProject(L"ATMEGA328P");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    auto* output = qvexamples::Add(main, new BVOutputCmd());
    qvexamples::WhileLoop(main, L"1");
    Relayout();
    using icondlg::PortIconDialog;
    // Bit 3 of PORTB set to 1; a port without bits is no choice (PORTA has none here).
    ASSERT_TRUE(EditByDoubleClick(
        output, {On<PortIconDialog>([](PortIconDialog& d) {
                     // PORTB, PORTC and PORTD are the ports this chip has, hence three entries.
                     auto* ports = dynamic_cast<wxComboBox*>(d.FindWindow(PortIconDialog::kPortId));
                     return ports && ports->FindString(wxT("PORTA")) == wxNOT_FOUND && ports->GetCount() == 3;
                 }),
                 Choose(PortIconDialog::kPortId, L"PORTB"), Click(PortIconDialog::kSingleBitId),
                 Choose(PortIconDialog::kBitId, L"3"), TypeIntoField("1"), Click(plat::ui::kIdOk)}));
    const BVPortSelection& s = output->GetSelection();
    EXPECT_TRUE(s.singleBit);
    // Bit 3 is stored as a mask, 1 << 3, and not as the bit's number.
    EXPECT_EQ(s.mask, 0x08u);
    EXPECT_EQ(s.port.GetIndex(), 1);
    EXPECT_EQ(output->GetValue().GetText(), L"1");

    apptest::ChooseCommand(Frame(), 32783);
    EXPECT_TRUE(
        PumpUntil([&] { return doc->GetPortState() && doc->GetPortState()->GetPortValue(1) == 0x08; }, qvtest::kHangMs))
        << "the simulation did not set PB3 " << Said();
    apptest::ChooseCommand(Frame(), 32785);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));

    std::wstring cText;
    ASSERT_TRUE(GenerateC(*doc, cText)) << Said();
    fs::path elf;
    std::string log;
    ASSERT_TRUE(BuildElf(cText, L"atmega328p", dir.path(), elf, log)) << log;
    // Stops at the first change of PORTB. The limit of 2000000 cycles is an eighth of a second at
    // 16 MHz, ample for a program that sets the bit right at its start.
    const ChipRun run = RunOnChip(elf, L"atmega328p", 16000000, 'B', 1, 2000000);
    ASSERT_TRUE(run.ok) << run.log;
    ASSERT_EQ(run.writes.size(), 1u);
    // As this is the first recorded value, the program must not have written anything else to
    // PORTB before it.
    EXPECT_EQ(run.writes[0].value, 0x08u);
}

// Makes the pin's level visible on another port: the loop reads PB2 into a variable and puts that
// on PD0, so a click on the pin can be checked through the simulated port state.
TEST_F(PortInterruptDialogs, AnInputIconReadsAPinToggledInTheChipWindow) {
    CBrevantoDoc* doc = NewProject(L"ATMEGA328P");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    qvexamples::Global(*doc, L"level", VAR_BYTE);
    BVFlowline* body = qvexamples::WhileLoop(main, L"1")->GetBody();
    auto* input = qvexamples::Add(body, new BVInputCmd());
    // The mask 0x01 limits the output to PD0 and leaves the other bits of PORTD alone.
    qvexamples::Output(body, qvexamples::kPortD, L"level", 0x01);
    Relayout();
    using icondlg::PortIconDialog;
    ASSERT_TRUE(EditByDoubleClick(
        input, {Choose(PortIconDialog::kPortId, L"PORTB"), Click(PortIconDialog::kSingleBitId),
                Choose(PortIconDialog::kBitId, L"2"), TypeIntoField("level"), Click(plat::ui::kIdOk)}));
    EXPECT_TRUE(input->GetSelection().singleBit);
    // Bit 2 as a mask: 1 << 2.
    EXPECT_EQ(input->GetSelection().mask, 0x04u);
    EXPECT_EQ(input->GetVariable().GetText(), L"level");

    PICView* chipView = ChipWindow();
    ASSERT_NE(chipView, nullptr);
    chipView->Show();
    // The point of the pin is taken from the drawn picture, so the window must be on screen and
    // the picture more than 224 high before PinPoint is asked.
    ASSERT_TRUE(PumpUntil([&] { return chipView->IsShownOnScreen() && chipView->GetPictureSize().y > 8 * 28; }));
    BVPICDevice* chip = doc->GetDevice();
    int pin = 0;
    // Pins count from 1, so 0 can stand for not found. The search looks inside the label because a
    // pin's label may carry further names beside PB2.
    for (int p = 1; p <= chip->GetPinCount() && !pin; ++p)
        if (chip->GetPinLabel(p).find(L"PB2") != std::wstring::npos) pin = p;
    ASSERT_GT(pin, 0);
    const wxPoint at = chipView->PinPoint(pin);
    // The mouse is brought over the pin before the run starts, so that the clicks below come from
    // a pointer already resting there.
    chipView->OnMouseMove(at, true);

    apptest::ChooseCommand(Frame(), 32783);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning() && doc->GetPortState(); }));
    PortRef portD;
    // Ports are numbered from A as 0, which makes PORTD 3, just as PORTB is 1 in the other tests.
    portD.SetPort(3, false);
    // Two clicks check both directions, the pin going to the other level and back. The run is left
    // going here; TearDown stops it.
    for (int click = 0; click < 2; ++click) {
        // Compared with the level before the click, so the test doesn't depend on which level the
        // pin starts at.
        const bool before = doc->GetPortState()->TestBit(portD, 0);
        chipView->OnLButtonDown(at, true);
        EXPECT_TRUE(PumpUntil([&] { return doc->GetPortState() && doc->GetPortState()->TestBit(portD, 0) != before; }))
            << "PD0 follows PB2, click " << click;
    }
}

// Goes through both modes of the dialog in one sitting: a single bit with an empty value, which is
// refused, and then the whole port with a mask that asks for more bits than the port has.
TEST_F(PortInterruptDialogs, OutputStoresOnlyThePortsBitsAndRefusesAnEmptyValue) {
    CBrevantoDoc* doc = NewProject(L"ATMEGA328P");
    ASSERT_NE(doc, nullptr);
    auto* output = qvexamples::Add(doc->GetFirstMacro(), new BVOutputCmd());
    Relayout();
    using icondlg::PortIconDialog;
    // PORTC has bits 0 to 6: no gap inside; whole port with a mask stores only existing bits.
    ASSERT_TRUE(EditByDoubleClick(
        output, {On<PortIconDialog>([](PortIconDialog& d) {
                     EXPECT_EQ(apptest::CutLabels(d), "") << "every label shown whole";
                     return true;
                 }),
                 Choose(PortIconDialog::kPortId, L"PORTC"), Click(PortIconDialog::kSingleBitId),
                 On<PortIconDialog>([](PortIconDialog& d) {
                     auto* bits = dynamic_cast<wxComboBox*>(d.FindWindow(PortIconDialog::kBitId));
                     // PORTC offers seven bits, 0 to 6, and the mask's tick box is out of use
                     // while a single bit is chosen.
                     return bits && bits->GetCount() == 7 && !d.FindWindow(PortIconDialog::kMaskCheckId)->IsEnabled();
                 }),
                 TypeIntoField(""), Click(plat::ui::kIdOk),
                 [this](wxDialog& d) {
                     // Returns false until a message newer than mark has come. The dialog must
                     // still be modal afterwards, as the next steps go on working in it.
                     if (messages.size() <= mark) return false;
                     EXPECT_TRUE(d.IsModal()) << "an empty value keeps the dialog open";
                     return true;
                 },
                 TypeIntoField("255"), Click(PortIconDialog::kWholePortId), Click(PortIconDialog::kMaskCheckId),
                 On<PortIconDialog>([](PortIconDialog& d) {
                     // Ticks all eight cells although PORTC has seven bits, so the stored mask
                     // shows whether the dialog cuts it down: 0xFF becomes 0x7F.
                     d.GetStrip()->SetCellFlags(1, 0xFF);  // every cell ticked
                     return d.FindWindow(PortIconDialog::kMaskCheckId)->IsEnabled() &&
                            !d.FindWindow(PortIconDialog::kBitId)->IsEnabled();
                 }),
                 Click(plat::ui::kIdOk)}));
    EXPECT_FALSE(output->GetSelection().singleBit);
    EXPECT_TRUE(output->GetSelection().masked);
    EXPECT_EQ(output->GetSelection().mask, 0x7Fu) << "only the bits PORTC has";
}

TEST_F(PortInterruptDialogs, AChipWithoutInterruptsOffersOnlyACustomOneWhichNeedsItsCode) {
    CBrevantoDoc* doc = NewProject(L"ATTINY85");
    ASSERT_NE(doc, nullptr);
    // The project's chip changed to a copy of its file without interrupts, beside the shipped
    // ones for the length of the test.
    const fs::path qvd = plat::ToUtf8(plat::ProgramPath(L"QVD"));
    // Deletes the made-up chip file when the test is left in any way, including the early return
    // of a failed ASSERT. Otherwise the file would stay in the folder and ShippedChips would list
    // it in the timer test.
    struct Remove {
        fs::path file;
        ~Remove() { fs::remove(file); }
    } removeAfterwards{qvd / "QVTESTNOINTS.qvd"};
    {
        std::ifstream in(plat::ToUtf8(plat::ProgramPath(L"QVD/ATTINY85.qvd")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // A file with Windows line ends leaves a carriage return on each line, and the
            // comparison with "[Interrupts]" below would then fail.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        // The interrupt list emptied, and the sections it named left out.
        std::set<std::string> named;
        // The names are collected in a pass of their own, so a section can be left out even when
        // it stands before the list that names it.
        std::string section;
        for (const std::string& line : lines) {
            if (!line.empty() && line[0] == '[') section = line;
            const size_t eq = line.find('=');
            if (section == "[Interrupts]" && eq != std::string::npos &&
                std::isdigit(static_cast<unsigned char>(line[0])))
                named.insert("[" + line.substr(eq + 1) + "]");
        }
        // Closed at the end of this block, so the file is complete before ChangeTargetChip reads
        // it.
        std::ofstream out(removeAfterwards.file);
        bool skipping = false;
        for (const std::string& line : lines) {
            if (!line.empty() && line[0] == '[') {
                section = line;
                // Decided anew at each heading, so the lines of a named section are dropped up to
                // the next heading and copying goes on from there.
                skipping = named.count(line) > 0;
            }
            if (skipping) continue;
            // The old count and the numbered entries go; other lines of the section are kept. The
            // new Count=0 is written right below the heading.
            if (section == "[Interrupts]" &&
                (line.rfind("Count=", 0) == 0 || (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))))
                continue;
            out << line << "\n";
            if (line == "[Interrupts]") out << "Count=0\n";
        }
    }
    // The chip goes by its file's name without the extension, so the copy must already be in the
    // QVD folder.
    ASSERT_TRUE(doc->ChangeTargetChip(L"QVTESTNOINTS"));
    ASSERT_EQ(doc->GetDevice()->GetInterruptCount(), 0);
    BVFlowline* main = doc->GetFirstMacro();
    qvexamples::NewMacro(*doc, L"Handler", L"");
    auto* interrupt = qvexamples::Add(main, new BVInterruptCmd());
    Relayout();
    using icondlg::DlgEditInterrupt;
    // 102400 characters, to show that neither the text field nor the settings cut a long handler
    // short.
    const std::wstring longCode(100 * 1024, L'x');
    ASSERT_TRUE(EditByDoubleClick(
        interrupt,
        {On<DlgEditInterrupt>([](DlgEditInterrupt& d) {
             wxComboBox* list = d.Combo(DlgEditInterrupt::kInterruptId);
             // The list holds nothing but the entry for a custom interrupt, and the properties
             // button stays out of use until something is chosen.
             EXPECT_EQ(list->GetCount(), 1u);
             EXPECT_EQ(list->GetString(0).ToStdWstring(), LanguageText(323));
             return !d.FindWindow(DlgEditInterrupt::kPropertiesId)->IsEnabled();
         }),
         // Disabling with no interrupt chosen (enabling, OK would ask for a new macro first).
         Click(DlgEditInterrupt::kDisableId), Click(plat::ui::kIdOk), ExpectMessage(LanguageText(377)),
         Click(DlgEditInterrupt::kEnableId), Choose(DlgEditInterrupt::kInterruptId, L""),
         Choose(DlgEditInterrupt::kMacroId, L"Handler"), Click(plat::ui::kIdOk),
         // Incomplete: the message, then the custom dialog, which refuses empty texts too.
         On<icondlg::DlgCustomIntProps>([this](auto&) {
             // The message has already been shown when the custom dialog appears, so it is the
             // last one in the list.
             EXPECT_EQ(messages.back(), LanguageText(379));
             return true;
         }),
         Click(plat::ui::kIdOk), ExpectMessage(LanguageText(366)),
         On<icondlg::DlgCustomIntProps>([&](icondlg::DlgCustomIntProps& c) {
             dynamic_cast<wxTextCtrl*>(c.Control(icondlg::DlgCustomIntProps::kNameEditId))->SetValue(wxT("SOFT"));
             dynamic_cast<wxTextCtrl*>(c.Control(icondlg::DlgCustomIntProps::kEnableCodeId))
                 ->SetValue(wxT("GIMSK |= 0;"));
             dynamic_cast<wxTextCtrl*>(c.Control(icondlg::DlgCustomIntProps::kHandlerCodeId))->SetValue(longCode);
             // The interrupt is being enabled, so the field for the disabling code is out of use
             // and just the other three texts are filled in.
             return !c.Control(icondlg::DlgCustomIntProps::kDisableCodeId)->IsEnabled();
         }),
         Click(plat::ui::kIdOk), On<DlgEditInterrupt>([](auto&) { return true; }), Click(plat::ui::kIdOk)}));
    const InterruptSettings& s = interrupt->GetSettings();
    EXPECT_EQ(s.isCustom, 1);
    EXPECT_EQ(s.customName, L"SOFT");
    EXPECT_EQ(s.customHandlerCode, longCode) << "100 KB of handler code kept whole";
    EXPECT_EQ(s.handlerMacro, L"Handler");
    // The icon's summary must carry the custom name, since the chip has no interrupt name to show
    // for it.
    EXPECT_EQ(interrupt->GetSummaryText().find(L"SOFT") != std::wstring::npos, true);
}

// Makes the handler from within the interrupt dialog, with a refused name on the way, and leaves
// through the button that also opens the macro.
TEST_F(PortInterruptDialogs, NewHandlerMacroThroughTheMacroDialog) {
    CBrevantoDoc* doc = NewProject(L"ATMEGA328P");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    auto* interrupt = qvexamples::Add(main, new BVInterruptCmd());
    qvexamples::WhileLoop(main, L"1");
    Relayout();
    using icondlg::DlgEditInterrupt;
    using macrodlg::DlgNewMacro;
    // A bad name is refused in the macro dialog; the typed one becomes the handler, and
    // "OK and open" shows the new macro.
    ASSERT_TRUE(EditByDoubleClick(
        interrupt, {Choose(DlgEditInterrupt::kInterruptId, L"TMR0"), Click(DlgEditInterrupt::kNewMacroId),
                    // An interrupt macro takes no parameters and returns nothing.
                    On<DlgNewMacro>([](DlgNewMacro& m) {
                        // Returns false until the dialog's explorer and its tree control exist, as
                        // the checks below rely on them.
                        if (!m.GetExplorer() || !m.GetExplorer()->GetViewCtrl()) return false;
                        EXPECT_FALSE(m.FindWindow(DlgNewMacro::kReturnTypeId)->IsEnabled());
                        EXPECT_EQ(
                            dynamic_cast<wxChoice*>(m.FindWindow(DlgNewMacro::kReturnTypeId))->GetStringSelection(),
                            wxString(LanguageText(356)));
                        EXPECT_TRUE(m.FindWindow(DlgNewMacro::kNameId)->IsEnabled());
                        EXPECT_EQ(m.GetExplorer()->GetStyleCount(), 2) << "no parameters' list";
                        return true;
                    }),
                    Type(DlgNewMacro::kNameId, "2nd"), Click(plat::ui::kIdOk),
                    ExpectMessage(FormatMessageText(LanguageText(159), {L"32"})), Type(DlgNewMacro::kNameId, "Handler"),
                    Type(DlgNewMacro::kDescriptionId, "counts"), Click(plat::ui::kIdOk),
                    On<DlgEditInterrupt>([](DlgEditInterrupt& d) {
                        return d.Combo(DlgEditInterrupt::kMacroId)->GetValue() == wxT("Handler");
                    }),
                    Click(DlgEditInterrupt::kOkAndOpenId)}));
    BVFlowline* handler = doc->FindMacro(L"Handler", true);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetDescription(), L"counts");
    EXPECT_EQ(interrupt->GetSettings().handlerMacro, L"Handler");
    // The view changes after the dialog has closed, so this is waited for and not checked at once.
    EXPECT_TRUE(PumpUntil([&] { return Frame().GetMacroViews().GetActiveMacro() == handler; }))
        << "the handler's view is shown";
}

// Replaces the help handler with one that notes the topic numbers, presses help in each dialog,
// and compares the whole sequence at the end.
TEST_F(PortInterruptDialogs, EachDialogAsksForItsOwnHelpTopic) {
    CBrevantoDoc* doc = NewProject(L"ATMEGA328P");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    auto* input = qvexamples::Add(main, new BVInputCmd());
    auto* output = qvexamples::Add(main, new BVOutputCmd());
    auto* interrupt = qvexamples::Add(main, new BVInterruptCmd());
    Relayout();
    std::vector<unsigned long> asked;
    // The handler refers to a local variable of this test, so it must be replaced again before the
    // test returns.
    icondlg::SetHelpHandler([&](unsigned long data, unsigned) { asked.push_back(data); });
    const int help = icondlg::IconDialogFrame::kHelpId;
    // These three use EXPECT and not ASSERT: a failed ASSERT would return at once and skip the
    // line that puts the program's help handler back.
    EXPECT_TRUE(EditByDoubleClick(input, {Click(help), Click(plat::ui::kIdCancel)}));
    EXPECT_TRUE(EditByDoubleClick(output, {Click(help), Key(WXK_F1), Click(plat::ui::kIdCancel)}));
    EXPECT_TRUE(EditByDoubleClick(
        interrupt, {Click(help), Choose(icondlg::DlgEditInterrupt::kInterruptId, L"TMR0"),
                    Click(icondlg::DlgEditInterrupt::kPropertiesId),
                    On<icondlg::DlgInterruptProps>([](auto&) { return true; }), Click(help), Click(plat::ui::kIdCancel),
                    On<icondlg::DlgEditInterrupt>([](auto&) { return true; }), Click(plat::ui::kIdCancel)}));
    icondlg::SetHelpHandler([](unsigned long data, unsigned command) { CBrevantoApp::Get()->ShowHelp(data, command); });
    // One request from the input dialog, two from the output dialog, by its button and by F1, and
    // two from the interrupt icon, where the edit dialog and the properties dialog give the same
    // topic.
    EXPECT_EQ(asked, (std::vector<unsigned long>{131234, 131235, 131235, 131209, 131209}));
}

// Takes PB0 out of a pin change interrupt through the pin picker and follows that to the labels,
// the stored settings and the generated C. The masks start with all eight pins of PORTB, 0xFF, and
// lose bit 0, which leaves 0xFE.
TEST_F(PortInterruptDialogs, ThePinPickerChoosesThePinsOfAPinChangeInterrupt) {
    CBrevantoDoc* doc = NewProject(L"ATMEGA328P");
    ASSERT_NE(doc, nullptr);
    BVFlowline* main = doc->GetFirstMacro();
    qvexamples::NewMacro(*doc, L"Changed", L"");
    auto* interrupt = qvexamples::Add(main, new BVInterruptCmd());
    qvexamples::WhileLoop(main, L"1");
    Relayout();
    BVPICDevice* chip = doc->GetDevice();
    int pb0 = 0;
    for (int p = 1; p <= chip->GetPinCount() && !pb0; ++p)
        if (chip->GetPinLabel(p).find(L"PB0") != std::wstring::npos) pb0 = p;
    ASSERT_GT(pb0, 0);

    using icondlg::DlgInterruptProps;
    std::wstring fallingBefore, fallingAfter, risingAfter;
    // These starting values differ from the expected ones, so the checks after the dialogs fail if
    // the picker step was never carried out.
    int statesSeen[2] = {-1, -1};
    int sunkenOverChosen = -2;
    ASSERT_TRUE(EditByDoubleClick(
        interrupt, {Choose(icondlg::DlgEditInterrupt::kInterruptId, L"PCINT0"),
                    Click(icondlg::DlgEditInterrupt::kPropertiesId), On<DlgInterruptProps>([&](DlgInterruptProps& p) {
                        // Read before the picker is opened, since a later step waits for this text
                        // to change.
                        fallingBefore = p.FindWindow(DlgInterruptProps::kFirstValueId)->GetLabel().ToStdWstring();
                        return p.GetPinButton() && p.GetPinButton()->IsShownOnScreen() &&
                               p.FindWindow(DlgInterruptProps::kPinLabelId)->IsShown();
                    }),
                    Click(DlgInterruptProps::kPinButtonId), On<DlgInterruptProps>([&](DlgInterruptProps& p) {
                        icondlg::DlgInterruptIOCSel* picker = p.GetPicker();
                        // The picker may not be on screen yet when this step is first tried.
                        if (!picker || !picker->IsShownOnScreen()) return false;
                        // Only "both" is allowed: a click takes PB0 from both edges to none and back.
                        const wxPoint at = picker->PinPoint(pb0);
                        // The states go 5, 0, 5, 0: a click forwards takes PB0 to none, one
                        // backwards returns it to both edges, and the last one leaves it at none,
                        // which is the state the picker closes with.
                        statesSeen[0] = picker->GetPicture().GetPinState(pb0);
                        EXPECT_EQ(picker->Click(at, +1), pb0);
                        statesSeen[1] = picker->GetPicture().GetPinState(pb0);
                        EXPECT_EQ(picker->Click(at, -1), pb0);
                        EXPECT_EQ(picker->GetPicture().GetPinState(pb0), 5);
                        EXPECT_EQ(picker->Click(at, +1), pb0);
                        // Over a chosen pin the legend sinks the swatch of its state.
                        plat::ImageDC dc(1, 1);
                        // Draws into an image of a single pixel, because what counts is the swatch
                        // that DrawPins marks as sunken for the pin under the pointer and not the
                        // picture. The neighbouring pin is used as PB0 itself is at none by now.
                        picker->GetPicture().DrawPins(dc, pb0 + 1);
                        sunkenOverChosen = picker->GetPicture().GetSunkenSwatch();
                        picker->Close(CWndMenu::kResultOk);
                        return true;
                    }),
                    On<DlgInterruptProps>([&](DlgInterruptProps& p) {
                        fallingAfter = p.FindWindow(DlgInterruptProps::kFirstValueId)->GetLabel().ToStdWstring();
                        risingAfter = p.FindWindow(DlgInterruptProps::kSecondValueId)->GetLabel().ToStdWstring();
                        // Holds the next steps back until the picker's choice has reached the
                        // labels; pressing OK earlier could store the old masks.
                        return fallingAfter != fallingBefore;
                    }),
                    Click(plat::ui::kIdOk), On<icondlg::DlgEditInterrupt>([](auto&) { return true; }),
                    Choose(icondlg::DlgEditInterrupt::kMacroId, L"Changed"), Click(plat::ui::kIdOk)}));
    EXPECT_EQ(statesSeen[0], 5) << "every pin starts with both edges";
    EXPECT_EQ(statesSeen[1], 0);
    EXPECT_EQ(sunkenOverChosen, 2) << "the pin next to PB0 has both edges";
    EXPECT_EQ(fallingBefore, L"0xff 0x00 0x00 0x00");
    EXPECT_EQ(fallingAfter, L"0xfe 0x00 0x00 0x00");
    EXPECT_EQ(risingAfter, L"0xfe 0x00 0x00 0x00");
    const InterruptSettings& s = interrupt->GetSettings();
    // The interrupt was chosen as PCINT0 but is stored under the name of its port.
    EXPECT_EQ(s.sourceName, L"PORTB");
    // Index 1 is PORTB, and the rising and falling masks must agree because a pin here has both
    // edges or none.
    EXPECT_EQ(s.risingPins[1], 0xFE);
    EXPECT_EQ(s.fallingPins[1], 0xFE);
    std::wstring cText;
    ASSERT_TRUE(GenerateC(*doc, cText)) << Said();
    // The enabled pins end up in the chip's mask register for this port, with PB0's bit cleared.
    EXPECT_NE(cText.find(L"PCMSK0 = 0xFE;"), std::wstring::npos) << plat::ToUtf8(cText);
}
