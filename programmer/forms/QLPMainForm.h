#pragma once
// The programmer's main form apart from its window: the start-up fields and the command line,
// the objects it owns for the life of the process (both HEX images, the registry store, the
// engine, the firmware-upgrade object, the expert configuration screen's model), the start-up
// modes and timer, and the actions of its menus. The window (programmer/ui) shows it through a
// QLPMainView and turns its timer and menu events into calls of this class.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"

class KtHexFile;
class TKtQLPregistry;
class TktUpgradeFirmware;
class ConfigScreenModel;
namespace plat::usb {
class UsbPipeBackend;
}

// The actions of the menus and the tool bar.
enum class QLPAction {
    Open,
    Send,
    SendFuses,
    Erase,
    Exit,
    ViewHex,
    ViewPic,
    DebugScreen,
    Configure,
    Options,
    UpdateFirmware,
    HelpContents,
    About,
    VisitWebsite,
};
inline constexpr int kQLPActionCount = 14;

struct QLPActionState {
    bool enabled = true;
    bool visible = true;
};

// Start-up timer tags.
enum QLPStartupTag { kHideSplash = 0, kPlainStart = 1, kConfigOnlyStart = 2, kUnattendedRun = 4 };

// What the main window does for the form.
class QLPMainView {
public:
    virtual ~QLPMainView() = default;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void ShowProgress(int maximum, int position) = 0;
    virtual void SetFileLabel(const std::string& text) = 0;
    // The path shortened with an ellipsis to the width the label leaves between "Filename: <"
    // and ">".
    virtual std::string FitPath(const std::string& path) = 0;
    virtual void SetAction(QLPAction action, QLPActionState state) = 0;
    // The Open dialog; nothing when it is cancelled.
    virtual std::optional<std::string> ChooseHexFile() = 0;
    // Modal windows of the other forms.
    virtual void ShowHexViewer(KtHexFile& image, const std::string& title) = 0;
    virtual void ShowConfigScreen() = 0;
    virtual void ShowOptions() = 0;
    virtual void ShowAbout(bool modal) = 0;
    virtual void ShowDebugScreen() = 0;
    virtual void ShowSplash(bool show) = 0;
    virtual void StartTimer(int tag, int milliseconds) = 0;
    virtual void Minimise() = 0;
    virtual void HideWindow() = 0;
    virtual void CloseWindow() = 0;
    // Help at its default topic (context 0) or at a context id.
    virtual void OpenHelp(const std::string& file, int context) = 0;
    virtual void OpenWebsite() = 0;
};

// How the process makes the form's outside parts. Empty members use the real ones.
struct QLPMainFormSetup {
    std::string programFolder;
    // The board transports (empty: the real boards over hidapi, libusb and ppdev).
    std::function<KtTransportSet(QLPState&, TktUpgradeFirmware&)> transports;
    // The USB pipes of the firmware-upgrade object (null: libusb).
    plat::usb::UsbPipeBackend* pipes = nullptr;
    // Time and the message pump of the engine (null: the engine's own).
    KtEngineRuntime* runtime = nullptr;
};

class TQLPMainForm : public QLPStatusSink {
public:
    // Creation: defaults, owned objects, the command line (args[0] is the program), the stored
    // settings of the slot, the HEX images' memory map, the command line's chip and words.
    TQLPMainForm(const std::vector<std::string>& args, QLPMainFormSetup setup, QLPHost* host = nullptr);
    ~TQLPMainForm() override;
    TQLPMainForm(const TQLPMainForm&) = delete;
    TQLPMainForm& operator=(const TQLPMainForm&) = delete;

    // The window; set before Show. Null: nothing is shown.
    void SetView(QLPMainView* view);
    // The expert configuration screen's model, made after the main form as the forms are.
    void CreateConfigScreen();

    // --- Start-up fields ---
    bool ShowSplash = true;
    bool ProgTest18F = false;
    bool DebugMode = false;
    bool ChipGiven = false;
    std::string CommandLineChip;
    int CommandLineConfig1 = -1;
    int CommandLineConfig2 = -1;

    void ParseCommandLine(const std::vector<std::string>& args);

    // --- Start-up ---
    void OnShow();
    void OnStartupTimer();
    int StartupTag() const { return m_timerTag; }

    // --- Services ---
    void SetFileName(const std::string& name);
    bool LoadHEXFile();
    bool SaveHEXFile(KtHexFile& image);
    void SetControlsEnabled(bool enabled) override;
    void ShowStatus(const std::string& text) override;
    void ShowProgress(int maximum, int position) override;

    // --- Actions ---
    void Open();
    void Send();
    void SendFuseData();
    void Erase();
    void Exit();
    void ViewHexFile();
    void ViewPICmicro();
    void OpenDebugScreen();
    void ConfigurePICmicro();
    void Options();
    void UpdateFirmware();
    void HelpContents();
    // A context-help request of the application.
    void HelpContext(int context);
    void About();
    void VisitWebsite();
    void Cancel();
    void Run18FProgTest();

    QLPActionState Action(QLPAction action) const { return m_actions[static_cast<int>(action)]; }
    const std::string& FileLabel() const { return m_fileLabel; }

    QLPState& State() { return m_state; }
    KtQLPComms& Engine() { return *m_engine; }
    KtHexFile& LoadedImage() { return *m_loaded; }
    KtHexFile& ReadBackImage() { return *m_readBack; }
    TKtQLPregistry& Registry() { return *m_registry; }
    TktUpgradeFirmware& Upgrade() { return *m_upgrade; }
    ConfigScreenModel* ConfigScreen() { return m_configScreen.get(); }
    int ExitCode() const { return m_state.ExitCode; }

private:
    void SetAction(QLPAction action, bool enabled, bool visible = true);
    void RearmBoardWarning();
    void CheckHelpFile();
    void Show(const std::string& text);

    QLPState m_state;
    QLPMainView* m_view = nullptr;
    std::unique_ptr<KtHexFile> m_loaded;
    std::unique_ptr<KtHexFile> m_readBack;
    std::unique_ptr<TktUpgradeFirmware> m_upgrade;
    std::unique_ptr<KtQLPComms> m_engine;
    std::unique_ptr<TKtQLPregistry> m_registry;
    std::unique_ptr<ConfigScreenModel> m_configScreen;
    std::array<QLPActionState, kQLPActionCount> m_actions{};
    std::string m_fileLabel = "Filename: <none>";
    int m_timerTag = -1;
    bool m_timerStarted = false;
};
