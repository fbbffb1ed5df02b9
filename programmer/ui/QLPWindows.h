#pragma once
// The programmer's windows: the main form's frame with its menus, tool bar, progress and status
// bar, the splash window, the about box, the chip-choice dialog and the options screen.
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>

#include "programmer/forms/ConfigScreenForm.h"
#include "programmer/forms/DebugConsole.h"
#include "programmer/forms/HexViewModel.h"
#include "programmer/forms/OptionsScreenModel.h"
#include "programmer/forms/QLPMainForm.h"
#include "programmer/forms/SelectPicDlg.h"
#include "programmer/forms/SimpleConfigForm.h"
#include "programmer/transports/UpgradeFirmware.h"

class wxGauge;
class wxStaticText;
class wxButton;
class wxRadioButton;
class wxCheckBox;
class wxTextCtrl;
class wxComboBox;
class wxStaticBox;
class wxSizer;

// The address that opens the help page at the section of a help context (0: the page's top).
std::string QLPHelpAddress(const std::string& helpFile, int context);

// Menu and tool ids of the main form's actions.
int QLPActionId(QLPAction action);

// The engine's runtime in the program: its message pump dispatches the window events that are
// pending (painting, input, timers) for a bounded slice and returns, so that a long chip
// operation keeps the window painted and its Cancel button answering.
class QLPWindowRuntime : public KtEngineRuntime {
public:
    void ProcessMessages() override;
};

// Message boxes and questions of the forms, owned by the application's top window. A test may
// replace the answers (a box would wait for a user).
class QLPDialogHost : public QLPHost, public TktUpgradeFirmwareHost {
public:
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& defaultText) override;
    std::optional<std::string> SaveHexFileName() override;
    std::optional<std::string> OpenHexFileName() override;
    int AskYesNoCancel(const std::string& caption, const std::string& text) override;
};

class TAboutBox : public wxDialog {
public:
    TAboutBox(wxWindow* parent, KtQLPComms& engine, std::function<void()> visitWebsite);
    void FormShow();
    void TimerFirmwareVersion();
    wxStaticText* Version = nullptr;
    wxStaticText* lblFirmwareVersion = nullptr;

private:
    KtQLPComms& m_engine;
    wxTimer m_timer;
};

// The chip-choice dialog's window.
class SelectPicDialog : public wxDialog, public SelectPicPresenter {
public:
    explicit SelectPicDialog(wxWindow* parent, std::function<void(int)> help);
    bool ShowModal(TfrmSelectPic& form) override;
    using wxDialog::ShowModal;
    wxRadioButton* Onboard = nullptr;
    wxRadioButton* Selected = nullptr;

private:
    std::function<void(int)> m_help;
};

class TfrmOptions : public wxDialog {
public:
    TfrmOptions(wxWindow* parent, OptionsScreenModel& model, std::function<void(int)> help);
    // Loads the boxes and shows the dialog modally.
    int Run();
    // The controls from the model's boxes, and back.
    void ShowBoxes();
    void ReadBoxes();
    void PressOK();

    wxRadioButton* rdoVersion[3] = {};
    wxComboBox* comboLPTPort = nullptr;
    wxCheckBox* chkUseDelayValue = nullptr;
    wxTextCtrl* edtDelayValue = nullptr;
    wxCheckBox* chkUseRead48Cmds = nullptr;
    wxCheckBox* chkUseIncXCmd = nullptr;
    wxCheckBox* chkVddOverride = nullptr;
    wxRadioButton* rdoVdd[3] = {};
    wxCheckBox* chkCheckForCable = nullptr;
    wxCheckBox* chkAskHexFileFormat = nullptr;
    wxCheckBox* chkIgnoreHEXFuseData = nullptr;
    wxCheckBox* chkVerifyPIC = nullptr;
    wxCheckBox* chkFullVerify = nullptr;
    wxCheckBox* chkErasePIC = nullptr;
    wxCheckBox* chkCheckErased = nullptr;
    wxCheckBox* chkRetainEEPROM = nullptr;
    wxCheckBox* chkRetainOscCal = nullptr;
    wxCheckBox* chkRetainBandGap = nullptr;
    wxTextCtrl* edtRetryCount = nullptr;
    wxStaticText* lblRetryCount = nullptr;
    wxStaticBox* grpLpt = nullptr;
    wxStaticBox* grpUsb = nullptr;

private:
    void ApplyEnables();
    OptionsScreenModel& m_model;
    std::function<void(int)> m_help;
};

class wxChoice;
class wxScrolledWindow;

// The expert configuration screen's window.
class TfrmConfigScreen : public wxDialog {
public:
    TfrmConfigScreen(wxWindow* parent, ConfigScreenForm& form, QLPHost& host, std::function<void()> options,
                     std::function<void()> about, std::function<void(int)> help);
    // Shows the screen modally; wxID_OK when it closed with OK.
    int Run();
    void PressOK();
    // Shows the form's rows and buttons.
    void Refresh();
    void EditWord(int button);

    wxChoice* Rows[MAX_CONFIG_FIELDS] = {};
    wxStaticText* RowLabels[MAX_CONFIG_FIELDS] = {};
    wxButton* WordButtons[MAX_CONFIG_WORDS] = {};
    wxStaticText* WordLabels[MAX_CONFIG_WORDS] = {};
    wxChoice* RangeList = nullptr;
    wxChoice* ChipList = nullptr;
    wxButton* AutodetectButton = nullptr;
    wxButton* OptionsButton = nullptr;
    wxRadioButton* Modes[3] = {};
    wxStaticText* Info[13] = {};

private:
    // Runs a handler; an error is shown as the application's error display shows it.
    void Guarded(const std::function<void()>& handler);
    ConfigScreenForm& m_form;
    QLPHost& m_host;
    wxScrolledWindow* m_registerList = nullptr;
    wxWindow* m_wordPanel = nullptr;
    std::function<void(int)> m_help;
};

// The simple configuration screen's window. No command of the program opens it.
class TfrmSimpleConfig : public wxDialog {
public:
    TfrmSimpleConfig(wxWindow* parent, SimpleConfigForm& form, QLPHost& host, std::function<void()> expert,
                     std::function<void()> options, std::function<void()> about, std::function<void(int)> help);
    // Shows the screen modally; wxID_OK when it closed with OK.
    int Run();
    void PressOK();
    // Shows the form's chip list and choices.
    void Refresh();

    wxChoice* ChipList = nullptr;
    wxButton* AutodetectButton = nullptr;
    wxButton* ExpertButton = nullptr;
    wxButton* OptionsButton = nullptr;
    // RC, XTAL, Internal, then watchdog On, Off.
    wxRadioButton* Choices[5] = {};

private:
    void Guarded(const std::function<void()>& handler);
    SimpleConfigForm& m_form;
    QLPHost& m_host;
    std::function<void(int)> m_help;
};

// The developer console: the program's log and the hand-operated board commands.
class TfrmDebugScreen : public wxDialog {
public:
    TfrmDebugScreen(wxWindow* parent, TQLPMainForm& form, QLPHost& host);
    ~TfrmDebugScreen() override;

    void ClearMemo();
    void CopyMemo();
    void CheckCfgFile();
    void EraseWithVdd();
    DebugConsole& Console() { return *m_console; }

    wxTextCtrl* memoDebug = nullptr;
    // The panels' controls that showing the window resets or a handler reads.
    wxRadioButton* FamilyRadios[5] = {};
    wxComboBox* FamilyLists[5] = {};
    wxTextCtrl* edtCmdLoadData = nullptr;
    wxCheckBox* chkNewFirmware = nullptr;
    wxButton* btnUSBTimeout = nullptr;
    wxRadioButton* LatchOff[5] = {};
    wxCheckBox* chkDevBoard = nullptr;
    wxComboBox* cbxAddress = nullptr;
    wxTextCtrl* edtData = nullptr;
    wxComboBox* cbxProgCmd = nullptr;
    wxTextCtrl* edtByte1 = nullptr;
    wxTextCtrl* edtByte2 = nullptr;

private:
    void Guarded(const std::function<void()>& handler);
    // The panels (DebugPanels.cpp): their messages go through the program state.
    void BuildPanels(wxSizer* outer);
    void PanelsShown();
    void PanelGuarded(const std::function<void()>& handler);
    wxButton* PanelButton(wxWindow* parent, wxSizer* sizer, const char* caption, const char* name,
                          std::function<void()> action);
    wxCheckBox* PanelCheck(wxWindow* parent, wxSizer* sizer, const char* caption, const char* name,
                           std::function<void(bool)> action);
    ConsoleFamily TickedFamily() const;
    std::string TickedItem() const;
    TQLPMainForm& m_form;
    QLPHost& m_host;
    std::unique_ptr<DebugConsole> m_console;
};

class wxGrid;

// The HEX viewer and editor's window.
class TfrmHEXView : public wxDialog {
public:
    TfrmHEXView(wxWindow* parent, HexViewModel& model, QLPHost& host, std::function<void(int)> help);
    // Shows the image modally.
    int Run(KtHexFile& image, const std::string& chipName);
    // Shows the model's grids, caption and Apply state.
    void Refresh();
    // A double-click on a grid's cell.
    void EditCell(int tag, int column, int row);
    // Runs a command of the pop-up menu by its caption.
    bool RunMenuCommand(const std::string& caption);

    wxGrid* Grids[4] = {};
    wxButton* ApplyButton = nullptr;

private:
    void Guarded(const std::function<void()>& handler);
    void ShowMenu();
    HexViewModel& m_model;
    QLPHost& m_host;
    std::function<void(int)> m_help;
};

class TfrmQLPSplash : public wxFrame {
public:
    explicit TfrmQLPSplash(wxWindow* parent);
};

// The main form's window.
class QLPMainWindow : public wxFrame, public QLPMainView {
public:
    QLPMainWindow(TQLPMainForm& form, QLPDialogHost& host);
    ~QLPMainWindow() override;

    // --- QLPMainView ---
    void ShowStatus(const std::string& text) override;
    void ShowProgress(int maximum, int position) override;
    void SetFileLabel(const std::string& text) override;
    std::string FitPath(const std::string& path) override;
    void SetAction(QLPAction action, QLPActionState state) override;
    std::optional<std::string> ChooseHexFile() override;
    void ShowHexViewer(KtHexFile& image, const std::string& title) override;
    void ShowConfigScreen() override;
    void ShowOptions() override;
    void ShowAbout(bool modal) override;
    void ShowDebugScreen() override;
    void ShowSplash(bool show) override;
    void StartTimer(int tag, int milliseconds) override;
    void Minimise() override;
    void HideWindow() override;
    void CloseWindow() override;
    void OpenHelp(const std::string& file, int context) override;
    void OpenWebsite() override;

    // The web address of the maker (a setting).
    static std::string WebsiteAddress();

    // Runs a menu or tool action as its command would.
    void RunAction(QLPAction action);
    wxButton* CancelButton() const { return m_cancel; }

    wxStaticText* FileLabel() const { return m_fileLabel; }
    wxGauge* Progress() const { return m_progress; }
    SelectPicDialog* SelectPic() const { return m_selectPic; }
    TfrmOptions* OptionsScreen() const { return m_options.get(); }
    TfrmConfigScreen* ConfigScreenWindow() const { return m_configScreen.get(); }
    // The simple configuration screen, shown modally.
    void ShowSimpleConfigScreen();
    TfrmSimpleConfig* SimpleConfigScreenWindow() const { return m_simpleScreen.get(); }
    TfrmDebugScreen* DebugScreen() const { return m_debugScreen; }
    TfrmHEXView* HexView() const { return m_hexView.get(); }
    TAboutBox* AboutBox() const { return m_about; }
    TfrmQLPSplash* Splash() const { return m_splash; }
    bool TimerRunning() const { return m_timer.IsRunning(); }

private:
    void OnCommand(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnShowEvent(wxShowEvent& event);
    void OnHelpKey(wxKeyEvent& event);
    void RunActionNow(QLPAction action);
    // Runs a command of the window; a close asked for meanwhile follows its end.
    void RunCommand(const std::function<void()>& command);

    TQLPMainForm& m_form;
    QLPDialogHost& m_host;
    wxStaticText* m_fileLabel = nullptr;
    wxGauge* m_progress = nullptr;
    wxButton* m_cancel = nullptr;
    wxTimer m_timer;
    TfrmQLPSplash* m_splash = nullptr;
    TAboutBox* m_about = nullptr;
    SelectPicDialog* m_selectPic = nullptr;
    std::unique_ptr<OptionsScreenModel> m_optionsModel;
    std::unique_ptr<TfrmOptions> m_options;
    std::unique_ptr<ConfigScreenForm> m_configForm;
    std::unique_ptr<TfrmConfigScreen> m_configScreen;
    std::unique_ptr<SimpleConfigForm> m_simpleForm;
    std::unique_ptr<TfrmSimpleConfig> m_simpleScreen;
    TfrmDebugScreen* m_debugScreen = nullptr;
    std::unique_ptr<HexViewModel> m_hexModel;
    std::unique_ptr<TfrmHEXView> m_hexView;
    bool m_shown = false;
    int m_running = 0;
    bool m_closeAfterRun = false;
};

// The program: the main form and its window, the message loop, the exit code. args[0] is the
// program. A test passes its own setup and host.
int RunProgrammer(int argc, char** argv, QLPMainFormSetup setup, QLPDialogHost* host = nullptr);
