/*
 * Runs the programmer's main form without a window of its own: it owns the images, engine,
 * registry store and upgrade object, and reports through an optional view. The constructor builds
 * these, parses the command line and reads the stored settings; OnShow then picks a start-up mode,
 * and OnStartupTimer finishes it. A file named on the command line leads to an unattended load,
 * program and close, with the result in ExitCode. Menu actions share the engine's CancelRequested
 * and Failed flags, which they reset before a run, and the EVantrel errors they catch become
 * messages.
 */
#include "programmer/forms/QLPMainForm.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/usb/UsbPipe.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/data/KtPicChip.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/forms/ConfigScreenModel.h"
#include "programmer/rtl/Rtl.h"
#include "programmer/transports/BoardTransports.h"
#include "programmer/transports/KtQLPComms_LPT.h"
#include "programmer/transports/KtQLPComms_usb2.h"
#include "programmer/transports/UpgradeFirmware.h"

namespace {

constexpr const char* kHelpFileName = "QLPv3.html";

// The error_code overload makes an inaccessible path count as "no file" instead of throwing.
// Directories and empty paths give false too.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

TQLPMainForm::TQLPMainForm(const std::vector<std::string>& args, QLPMainFormSetup setup, QLPHost* host)
    : m_state(setup.programFolder) {
    // The declaration order of the members matters here: m_state is built first and destroyed
    // last, so the owned objects that are handed a reference to it can use it for their whole
    // life.
    m_state.SetHost(host);
    m_state.SetSink(this);
    // 1. Defaults.
    m_state.ConfigSlot = 0;
    m_state.ChipName = "PIC16F84A";
    m_state.bAskHexFileFormat = false;
    m_state.ConfigWords.fill(0xFFFF);
    // 2. The objects the form owns.
    m_loaded = std::make_unique<KtHexFile>(m_state);
    m_readBack = std::make_unique<KtHexFile>(m_state);
    plat::usb::UsbPipeBackend& pipes = setup.pipes ? *setup.pipes : plat::usb::SystemUsbPipeBackend();
    // Must exist before the transports, because both ways of making them take a reference to it.
    m_upgrade = std::make_unique<TktUpgradeFirmware>(m_state, pipes);
    KtTransportSet transports =
        setup.transports ? setup.transports(m_state, *m_upgrade) : MakeBoardTransports(m_state, *m_upgrade);
    m_engine = std::make_unique<KtQLPComms>(m_state, std::move(transports), setup.runtime);
    // Only the transports made by MakeBoardTransports are attached here. A caller that supplies
    // its own factory gets no AttachEngine call.
    if (!setup.transports) AttachEngine(*m_engine, *m_upgrade);
    // The cast gives null when the parallel-port transport is absent or of another class, and the
    // registry object is then built with that null.
    m_registry =
        std::make_unique<TKtQLPregistry>(m_state, *m_engine, dynamic_cast<KtQLPComms_LPT*>(m_engine->LptTransport()));
    DebugMode = false;
    // 3. The command line.
    ParseCommandLine(args);
    // 4. The stored settings of the slot.
    m_registry->ReadConfiguration(m_state.ConfigSlot);
    // 5. The memory map of both images.
    if (m_state.ChipName.compare(0, 6, "PIC18F") == 0) {
        m_loaded->SetMap18F();
        m_readBack->SetMap18F();
    } else {
        m_loaded->SetMap16F();
        m_readBack->SetMap16F();
    }
    // 6.-7. The command line's chip and configuration words.
    if (ChipGiven) m_state.ChipName = CommandLineChip;
    // A negative number means the option was not given. Otherwise the low 14 bits are kept, so
    // 0xFFFF becomes 0x3FFF.
    if (CommandLineConfig1 >= 0) m_state.ConfigWords[0] = CommandLineConfig1 & 0x3FFF;
    if (CommandLineConfig2 >= 0) m_state.ConfigWords[1] = CommandLineConfig2 & 0x3FFF;
    // 8.-9.
    m_state.EnableControls();
    // Made absolute once, so a later change of the working directory does not affect where help is
    // looked for.
    m_state.HelpFile = std::filesystem::absolute(m_state.ProgramFile(kHelpFileName)).lexically_normal().string();
    if (!IsFile(m_state.HelpFile)) Show("Help file not found:\n" + m_state.HelpFile);
}

// The sink is cleared first so that m_state, which outlives the other members, holds no pointer to
// a form being destroyed.
TQLPMainForm::~TQLPMainForm() {
    m_state.SetSink(nullptr);
    m_configScreen.reset();
}

// The form works before a window is attached: label and action states are kept here and replayed
// to the new view. The loop relies on the QLPAction values running from 0 to kQLPActionCount - 1.
void TQLPMainForm::SetView(QLPMainView* view) {
    m_view = view;
    if (!m_view) return;
    m_view->SetFileLabel(m_fileLabel);
    for (int i = 0; i < kQLPActionCount; ++i) m_view->SetAction(static_cast<QLPAction>(i), m_actions[i]);
}

// Creates the model on first use and keeps it afterwards, so callers may call this before every
// access. Flags set on the model survive from one showing to the next.
void TQLPMainForm::CreateConfigScreen() {
    if (!m_configScreen) m_configScreen = std::make_unique<ConfigScreenModel>(m_state);
}

void TQLPMainForm::Show(const std::string& text) {
    m_state.ShowMessage(text);
}

// --- Command line --------------------------------------------------------------------------------

void TQLPMainForm::ParseCommandLine(const std::vector<std::string>& args) {
    // Every option field is reset first, so a second call does not inherit values from the first.
    // Words that are not options are joined with spaces into one file name, which lets an unquoted
    // path with blanks work: "my" "file.hex" becomes "my file.hex".
    ShowSplash = true;
    ProgTest18F = false;
    DebugMode = false;
    ChipGiven = false;
    CommandLineChip.clear();
    CommandLineConfig1 = -1;
    CommandLineConfig2 = -1;
    std::string name;
    bool valueTaken = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Skips the argument that the option before it has consumed. For "-cs 2 a.hex" the "2"
        // sets the slot, is passed over here, and only "a.hex" reaches the file name.
        if (valueTaken) {
            valueTaken = false;
            continue;
        }
        const std::string& arg = args[i];
        if (!arg.empty() && arg[0] == '-') {
            std::string word = arg.substr(1);
            // An option at the very end has no following argument and sees an empty value; the
            // numeric options then fall back to their defaults.
            const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
            bool negated = false;
            // A "!" after the dash negates, as in "-!debug". Only the debug option looks at the
            // result.
            if (!word.empty() && word[0] == '!') {
                negated = true;
                word.erase(0, 1);
            }
            if (word == "d" || word == "debug") {
                DebugMode = !negated;
            } else if (word == "cfg" || word == "cfg1") {
                // Text that is not a number gives -1, the same as leaving the option out, so the
                // stored word stays in force.
                CommandLineConfig1 = vcl::StrToIntDef(value, -1);
                valueTaken = true;
            } else if (word == "cfg2") {
                CommandLineConfig2 = vcl::StrToIntDef(value, -1);
                valueTaken = true;
            } else if (word == "cs") {
                m_state.ConfigSlot = vcl::StrToIntDef(value, 0);
                valueTaken = true;
            } else if (word == "chip") {
                CommandLineChip = value;
                ChipGiven = true;
                valueTaken = true;
            } else if (word == "config") {
                m_state.ConfigOnly = true;
            } else if (word == "nosplash") {
                ShowSplash = false;
            } else if (word == "18F_progtest") {
                ProgTest18F = true;
            } else if (word == "nogui") {
                m_state.NoGui = true;
            }
        } else {
            name += arg;
            if (i + 1 < args.size()) name += ' ';
        }
    }
    std::string trimmed = vcl::Trim(name);
    if (trimmed.empty()) {
        // The label and FileSet need no update here, as they start out in the "no file" state.
        m_state.FileName = kNoFileName;
    } else {
        SetFileName(name);
    }
}

// --- Start-up ------------------------------------------------------------------------------------

void TQLPMainForm::OnShow() {
    // The controls are refreshed on every showing, but the start-up mode below is chosen only on
    // the first one.
    m_state.EnableControls();
    if (m_timerStarted) return;
    m_timerStarted = true;
    // Without a file the order of preference is configuration only, splash, plain start. A file
    // name outranks all of them and selects the unattended run.
    if (!m_state.FileSet) {
        if (m_state.ConfigOnly) {
            m_timerTag = kConfigOnlyStart;
            CreateConfigScreen();
            // No timer runs in this mode: the configuration screen is modal, and the window closes
            // as soon as it returns.
            m_configScreen->ConfigOnly = true;
            m_configScreen->FromHexView = false;
            if (m_view) {
                m_view->ShowConfigScreen();
                m_view->CloseWindow();
            }
        } else if (ShowSplash) {
            m_timerTag = kHideSplash;
            if (m_view) {
                m_view->StartTimer(kHideSplash, 2000);
                m_view->ShowSplash(true);
            }
        } else {
            m_timerTag = kPlainStart;
            if (m_view) m_view->StartTimer(kPlainStart, 100);
        }
        return;
    }
    // The work is left to the timer instead of being done here, so OnShow can return before
    // loading and programming begin.
    m_timerTag = kUnattendedRun;
    if (m_view) {
        m_view->StartTimer(kUnattendedRun, 10);
        if (m_state.NoGui) m_view->Minimise();
    }
}

void TQLPMainForm::CheckHelpFile() {
    if (!IsFile(m_state.HelpFile)) {
        Show("Help file not found:\n" + m_state.HelpFile);
        SetAction(QLPAction::HelpContents, false);
    } else {
        SetAction(QLPAction::HelpContents, true);
    }
}

void TQLPMainForm::OnStartupTimer() {
    // The tag set by OnShow decides what follows. A plain start needs nothing beyond this help
    // check.
    CheckHelpFile();
    if (m_timerTag == kHideSplash) {
        if (m_view) m_view->ShowSplash(false);
    } else if (m_timerTag == kUnattendedRun) {
        if (m_state.NoGui && m_view) m_view->HideWindow();
        // A file that cannot be read at all ends the run as a failed Send: an unattended run
        // always ends, and the caller learns of the failure from the exit code.
        bool readable = true;
        try {
            LoadHEXFile();
        } catch (const vcl::Exception& e) {
            Show("Programming failed:\n\n" + e.Message());
            readable = false;
        }
        if (!readable) {
            m_state.ExitCode = 1;
        } else if (ProgTest18F) {
            Run18FProgTest();
        } else {
            Send();
        }
        // Closes the window after success and failure alike, so an unattended run does not wait
        // for a user.
        if (m_view) m_view->CloseWindow();
    }
}

// --- Services ------------------------------------------------------------------------------------

void TQLPMainForm::SetFileName(const std::string& name) {
    // kNoFileName is the marker for "no file"; FileSet and the Send action follow from it. Only
    // the label gets the shortened path, while m_state.FileName keeps the full one for loading and
    // saving.
    m_state.FileName = name;
    if (name == kNoFileName) {
        m_fileLabel = "Filename: <none>";
        m_state.FileSet = false;
    } else {
        m_fileLabel = "Filename: <" + (m_view ? m_view->FitPath(name) : name) + ">";
        m_state.FileSet = true;
    }
    if (m_view) m_view->SetFileLabel(m_fileLabel);
    // Send needs a file and an idle form, the same rule that SetControlsEnabled applies.
    SetAction(QLPAction::Send, m_state.FileSet && !m_state.Busy);
}

bool TQLPMainForm::LoadHEXFile() {
    // A missing name or a file that cannot be opened raises an exception, while an import error is
    // shown here and returned as false. Callers have to handle both.
    if (!m_state.FileSet) throw EVantrel("No HEXfile is loaded", "TQLPMainForm::LoadHEXFile");
    std::ifstream in(m_state.FileName, std::ios::binary);
    if (!in) throw vcl::EFOpenError("Cannot open file " + m_state.FileName);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw vcl::EFOpenError("Cannot read file " + m_state.FileName);
    bool ok = false;
    try {
        ok = m_loaded->ImportHEXFile(vcl::SplitLines(text.str()));
    } catch (const EVantrel& e) {
        // The importer's error ends here as a message; execution goes on so that the source age is
        // cleared below.
        Show(e.BareMessage());
        ok = false;
    }
    if (ok) {
        // The engine gets a plain pointer; the form remains the owner. The age is recorded only
        // after a successful import, because Send and ViewHexFile use SourceFileChanged to decide
        // whether to read the file again.
        m_engine->HexImage = m_loaded.get();
        m_loaded->StoreSourceAge(m_state.FileName);
    } else {
        m_loaded->ClearSourceAge();
    }
    return ok;
}

bool TQLPMainForm::SaveHEXFile(KtHexFile& image) {
    try {
        std::vector<std::string> lines;
        // The whole text is built before the disk is touched, so an EVantrel raised by the export
        // leaves the existing file as it was.
        bool ok = image.ExportHEXFile(lines);
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        // Written beside and renamed over: the file is the old one or the whole new one.
        vcl::SaveTextReplacing(m_state.FileName, text);
        return ok;
    } catch (const EVantrel& e) {
        Show(e.BareMessage());
        return false;
    }
}

// The state is stored before the view is told, so a window attached later receives it through
// SetView. Leaving out the visible argument makes the action visible.
void TQLPMainForm::SetAction(QLPAction action, bool enabled, bool visible) {
    QLPActionState& state = m_actions[static_cast<int>(action)];
    state.enabled = enabled;
    state.visible = visible;
    if (m_view) m_view->SetAction(action, state);
}

// False marks the start of an operation, true its end. Send additionally needs a file, About stays
// enabled throughout, and the debug screen and firmware update are visible only in debug mode.
void TQLPMainForm::SetControlsEnabled(bool v) {
    for (QLPAction a : {QLPAction::Open, QLPAction::SendFuses, QLPAction::Erase, QLPAction::Exit, QLPAction::ViewHex,
                        QLPAction::ViewPic, QLPAction::Configure, QLPAction::Options, QLPAction::HelpContents,
                        QLPAction::VisitWebsite})
        SetAction(a, v);
    SetAction(QLPAction::Send, v && m_state.FileSet);
    SetAction(QLPAction::About, true);
    SetAction(QLPAction::DebugScreen, v, DebugMode);
    SetAction(QLPAction::UpdateFirmware, v, DebugMode);
    // SetFileName and About read Busy, so it has to change together with the controls.
    m_state.Busy = !v;
}

void TQLPMainForm::ShowStatus(const std::string& text) {
    if (m_view) m_view->ShowStatus(text);
}

void TQLPMainForm::ShowProgress(int maximum, int position) {
    if (m_view) m_view->ShowProgress(maximum, position);
}

void TQLPMainForm::RearmBoardWarning() {
    // WarnOnce is set before board operations so that each one starts with it true. With no pipe
    // transport, or one of another class, this does nothing.
    if (auto* usb2 = dynamic_cast<KtQLPComms_usb2*>(m_engine->PipeTransport())) usb2->WarnOnce = true;
}

// --- Actions -------------------------------------------------------------------------------------

void TQLPMainForm::Open() {
    std::optional<std::string> file = m_view ? m_view->ChooseHexFile() : std::nullopt;
    if (!file) return;
    // The name must be set before loading, since LoadHEXFile reads it from m_state and refuses to
    // run while FileSet is false.
    SetFileName(*file);
    bool ok = false;
    try {
        ok = LoadHEXFile();
    } catch (const vcl::Exception& e) {
        Show(e.Message());
    }
    // A file that failed to load is not kept as the current one; this also disables Send.
    if (!ok) SetFileName(kNoFileName);
}

void TQLPMainForm::Send() {
    bool failed = false;
    try {
        // Reloads a file edited since the last load, so the current contents are programmed. The
        // pointer test leaves an engine image other than the loaded one alone.
        if (m_engine->HexImage == m_loaded.get() && m_loaded->SourceFileChanged()) LoadHEXFile();
        m_state.DisableControls();
        // Both flags may be left over from an earlier action; an old cancel request must not carry
        // over into this run.
        m_engine->CancelRequested = false;
        m_engine->Failed = false;
        RearmBoardWarning();
        m_engine->SendToPIC();
    } catch (const EVantrel& e) {
        Show("Programming failed:\n\n" + e.BareMessage());
        failed = true;
    }
    // This clean-up lies after the try block so that it follows a failed run too: the progress is
    // reset, the controls return and program mode is left.
    m_state.StartProgress(0);
    m_state.EnableControls();
    try {
        m_engine->LeaveProgramMode();
    } catch (const EVantrel& e) {
        // A second message is suppressed when programming has already failed and been reported.
        if (!failed) Show("Failed to turn program mode off:\n\n" + e.BareMessage());
    }
    // A chip that did not verify failed too, though the engine reports it without raising:
    // whoever started the run reads the outcome from the exit code.
    m_state.ExitCode = failed || m_engine->Failed ? 1 : 0;
}

void TQLPMainForm::SendFuseData() {
    // Clears leftovers of an earlier action, then writes only the configuration through
    // ConfigurePIC. The closing calls stand outside the try block, so the second ShowV1Message
    // follows a failure as well.
    m_engine->CancelRequested = false;
    m_engine->Failed = false;
    try {
        m_engine->ShowV1Message(0, "");
        RearmBoardWarning();
        m_engine->ConfigurePIC();
    } catch (const EVantrel& e) {
        Show("Configure failed:\n\n" + e.BareMessage());
    }
    m_state.StartProgress(0);
    m_state.SetStatus("Done");
    m_engine->ShowV1Message(2, "");
}

void TQLPMainForm::Erase() {
    // Follows the same frame as SendFuseData, with ErasePIC as the operation.
    m_engine->CancelRequested = false;
    m_engine->Failed = false;
    try {
        m_engine->ShowV1Message(0, "");
        RearmBoardWarning();
        m_engine->ErasePIC();
    } catch (const EVantrel& e) {
        Show("Erase failed:\n\n" + e.BareMessage());
    }
    m_state.StartProgress(0);
    m_state.SetStatus("Done");
    m_engine->ShowV1Message(2, "");
}

void TQLPMainForm::Exit() {
    if (m_view) m_view->CloseWindow();
}

void TQLPMainForm::ViewHexFile() {
    // Rereads a file that has changed on disk, so the viewer shows its current contents.
    if (m_loaded->SourceFileChanged()) LoadHEXFile();
    if (m_view) m_view->ShowHexViewer(*m_loaded, "");
}

void TQLPMainForm::ViewPICmicro() {
    if (!m_engine->bCanReadBack) {
        Show("V1 board cannot read back info from the PICmicro");
        return;
    }
    // Becomes false only when the board check fails and the user declines to continue. Nothing has
    // been disabled by then, so the clean-up at the end is skipped. An exception from the check
    // leaves it true, and the clean-up runs.
    bool proceed = true;
    bool failed = false;
    // Owns the definition of a detected chip. The plain chip pointer below refers either to this
    // object or to the one held by the configuration screen.
    std::unique_ptr<KtPicChip> ownChip;
    RearmBoardWarning();
    try {
        std::string reason;
        if (!m_engine->CheckBoardWithRedetect(reason)) proceed = m_engine->AskContinue(reason);
        if (proceed) {
            // Timing starts after the board check and its question, so a wait for the user's
            // answer is not counted.
            std::int64_t start = m_engine->Runtime().TickMs();
            m_engine->CancelRequested = false;
            m_engine->Failed = false;
            m_state.DisableControls();
            std::string chipName;
            int deviceId = 0;
            KtPicChip* chip = nullptr;
            // The board check above asked already.
            if (!m_engine->AutodetectPIC(chipName, deviceId, false)) {
                // When detection fails, the chip selected on the expert screen is assumed and the
                // user is told which one. The model may not exist yet, and it may have no current
                // chip, hence the null checks.
                CreateConfigScreen();
                chip = m_configScreen->CurrentChip.get();
                m_engine->ShowAssumedChipMessage(chip ? chip->Name : std::string());
            } else {
                ownChip = std::make_unique<KtPicChip>(m_state, deviceId, m_engine->Is18F);
                chip = ownChip.get();
            }
            if (!chip) throw EVantrel("No chip definition", "TQLPMainForm::ViewPICmicro");
            m_engine->ReadHexFileFromPic(*m_readBack, *chip, -99, -99);
            // A cancelled read leaves an incomplete image, so it is not passed to the viewer.
            if (m_engine->CancelRequested) {
                Show("Operation cancelled");
            } else {
                double seconds = static_cast<double>(m_engine->Runtime().TickMs() - start) * 0.001;
                // At least one and at most three decimals are shown: 2500 ms reads "2.5" and 1234
                // ms "1.234".
                m_state.SetStatus("That took " + vcl::FormatFloat("0.0##", seconds) + " seconds");
                if (m_view) m_view->ShowHexViewer(*m_readBack, chip->Name);
            }
        }
    } catch (const EVantrel& e) {
        Show("Read operation failed:\n\n" + e.BareMessage());
        failed = true;
    }
    if (proceed) {
        // Released only now because the viewer call above still uses the chip's name.
        ownChip.reset();
        m_state.StartProgress(0);
        m_state.EnableControls();
        try {
            m_engine->LeaveProgramMode();
        } catch (const EVantrel& e) {
            if (!failed) Show("Failed to turn program mode off:\n\n" + e.BareMessage());
        }
    }
}

void TQLPMainForm::OpenDebugScreen() {
    if (m_view) m_view->ShowDebugScreen();
}

void TQLPMainForm::ConfigurePICmicro() {
    CreateConfigScreen();
    // The model is reused between showings, so both flags are set again here to drop what a
    // start-up or viewer call left in them.
    m_configScreen->ConfigOnly = false;
    m_configScreen->FromHexView = false;
    if (m_view) m_view->ShowConfigScreen();
}

void TQLPMainForm::Options() {
    if (m_view) m_view->ShowOptions();
}

void TQLPMainForm::UpdateFirmware() {
    // The device is looked for before the question, so the user is asked to confirm only when an
    // update can be attempted.
    bool allowed = m_upgrade->AnyDeviceAttached();
    m_engine->CancelRequested = false;
    if (allowed) {
        if (m_state.AskYesNo("Are you sure?")) {
            m_state.SetStatus("Reflashing the firmware...");
            m_upgrade->UpgradeFirmware();
        }
    } else {
        Show("Attached device does not allow firmware to be updated, or no device is attached");
    }
    m_state.StartProgress(0);
    m_state.SetStatus("Done");
}

void TQLPMainForm::HelpContents() {
    // The file is tested at each request, since it may have appeared or vanished after start-up.
    if (m_view) m_view->OpenHelp(IsFile(m_state.HelpFile) ? m_state.HelpFile : std::string(), 0);
}

void TQLPMainForm::HelpContext(int context) {
    if (m_view) m_view->OpenHelp(m_state.HelpFile, context);
}

void TQLPMainForm::About() {
    // Modal only while the form is idle. During an operation the box opens without blocking the
    // main window.
    if (m_view) m_view->ShowAbout(!m_state.Busy);
}

void TQLPMainForm::VisitWebsite() {
    if (m_view) m_view->OpenWebsite();
}

void TQLPMainForm::Cancel() {
    // Only raises a flag and does not interrupt the call in progress; ViewPICmicro, for one, tests
    // it after the read returns. The next action that starts a run clears it.
    m_engine->CancelRequested = true;
    m_state.EnableControls();
}

void TQLPMainForm::Run18FProgTest() {
    m_state.DisableControls();
    m_engine->CancelRequested = false;
    m_engine->Failed = false;
    try {
        // This test exists only on the KtQLPComms_usb2 transport. If the pipe transport is missing
        // or of another class, the cast gives null and the exception below turns that into the
        // failure message.
        auto* usb2 = dynamic_cast<KtQLPComms_usb2*>(m_engine->PipeTransport());
        if (!usb2) throw EVantrel("The newer USB board is not available", "TQLPMainForm::Run18FProgTest");
        usb2->ProgTest18F(*m_loaded);
    } catch (const EVantrel& e) {
        Show("Programming failed:\n\n" + e.BareMessage());
    }
}
