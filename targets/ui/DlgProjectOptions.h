#pragma once
// The project options: the target chip chosen from the chip list by category (Target page),
// the clock, the simulation speed, the supplementary code and the chip's configuration
// (General page), the in-circuit debugging settings (ICD page) and the project's title and
// description (Description page). The caller fills the fields, runs the dialog and reads
// them back after OK; the chip chosen is loaded by the dialog (its working chip).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "support/ProgrammerHandshake.h"
#include "support/ui/CChildDialog.h"
#include "targets/ChipCategories.h"
#include "targets/CompilerOptionSet.h"

class BVPICDevice;
class DlgProjectOptions;
class wxChoice;
class wxTreeCtrl;
class wxTreeEvent;

// What the dialog asks of the program around it.
struct ProjectOptionsHost {
    // The application's known chips, and the categories file of the chip list.
    std::vector<std::wstring> knownChips;
    std::wstring categoriesFile;
    // Loads a chip (the document's loader); null with the loader's error number on failure.
    std::function<std::unique_ptr<BVPICDevice>(const std::wstring& name, int& error)> loadDevice;
    // The lowest debug delay for a clock.
    std::function<long(long clockHz)> defaultIcdDelay;
    // The placeholders of a switches text expanded for a chip.
    std::function<std::wstring(const BVPICDevice* chip, const std::wstring& text, bool configuration)> expandSwitches;
    // The supplementary-code dialog (texts with CR LF); false when cancelled.
    std::function<bool(std::wstring& definitions, std::wstring& functions)> editSupplementary;
    // A programming run of the configuration after the configuration dialog's program button.
    std::function<void(BVPICDevice& chip)> programConfiguration;
    std::function<void(UINT context)> showHelp;
    // The installed defaults of the outside tools (the configuration program's settings).
    CompilerOptionValues toolDefaults;
    int configProgramWaitMs = kHandshakeWaitMs;
};

class DlgProjectOptions_Target : public CChildDialog {
public:
    explicit DlgProjectOptions_Target(DlgProjectOptions* owner) : CChildDialog(364), m_owner(owner) {}

    void BuildChipTree();
    void OnChipSelected(bool keep);
    void SelectChip(const std::wstring& name);
    void RunDefinitionCheck();

    // The views (titles) and the current one, and the chips the current view lists.
    const ChipListViews& GetViews() const { return m_views; }
    int GetCurrentView() const { return m_current; }
    std::vector<std::wstring> GetListedChips() const;
    // The chip selected in the current view (empty for none).
    std::wstring GetSelectedChip() const;
    // Selects the chip in the current view as a click does (selection events included).
    bool ClickChip(const std::wstring& name);
    void ChooseView(int view);
    wxTreeCtrl* GetTree() const { return m_tree; }
    wxChoice* GetViewChooser() const { return m_chooser; }

private:
    // Shows the view's chips and selects its remembered one, with the page not ready.
    void ShowView(int view);
    int FindViewWithChip(const std::wstring& name) const;
    void OnTreeSelection();
    void OnTreeActivated(wxTreeEvent& event);

    DlgProjectOptions* m_owner;
    wxTreeCtrl* m_tree = nullptr;
    wxChoice* m_chooser = nullptr;
    ChipListViews m_views;
    std::vector<std::wstring> m_selectedInView;
    int m_current = -1;
    bool m_pageReady = false;
};

class DlgProjectOptions_Description : public CChildDialog {
public:
    DlgProjectOptions_Description() : CChildDialog(365) {}
};
class DlgProjectOptions_General : public CChildDialog {
public:
    DlgProjectOptions_General() : CChildDialog(366) {}
};
class DlgProjectOptions_ICD : public CChildDialog {
public:
    DlgProjectOptions_ICD() : CChildDialog(367) {}
};

class DlgProjectOptions : public plat::ui::Dialog {
public:
    // The fields the caller sets and reads back.
    struct Fields {
        std::wstring chipName;
        long clock = 0;
        long speed = 0;
        bool supplementaryOn = false, codeOption1 = false, icdMode = false, codeOption2 = false;
        long icdBreakpoints = 8, icdStackSize = 8, icdDelay = 50;
        bool icdCustomPins = false;
        std::array<long, 4> icdPins{1, 6, 1, 7};  // clock port, clock pin, data port, data pin
        std::array<std::int32_t, 18> configValues{};
        std::array<std::wstring, 18> configNames;
        bool hasConfig = false;
        std::vector<std::wstring> configOptions;
        std::wstring title, description;
        std::wstring supplementaryDefinitions, supplementaryFunctions;  // lines end in LF
    };

    DlgProjectOptions(ProjectOptionsHost host, long clockOverride, wxWindow* parent);
    ~DlgProjectOptions() override;

    Fields fields;
    // Handed to the first chip-changed update (the project already has a chip).
    bool keepSettings = false;
    // The tab shown first.
    int startPage = 0;

    bool OnInitDialog() override;
    void OnOK() override;

    void OnChipChanged(bool keep);
    void UpdateEnables();
    // The configure button: the configuration program's hand-shake or the text dialog.
    void ConfigureChip();
    HandshakeResult RunConfigProgram();

    BVPICDevice* GetWorkingChip() const { return m_chip.get(); }
    void SetWorkingChip(std::unique_ptr<BVPICDevice> chip) { m_chip = std::move(chip); }
    long GetClockOverride() const { return m_clockOverride; }
    const ProjectOptionsHost& GetHost() const { return m_host; }
    DlgProjectOptions_Target* GetTargetPage() const { return m_target; }
    CDlgTabCtrl* GetTabs() const { return m_tabs; }
    std::unique_ptr<BVPICDevice> LoadChip(const std::wstring& name, int& error) const;

private:
    void FillClockList();
    void FillSpeedList();
    void FillDebugLists();
    void FillPortLists();
    void FillPinList(int portList, int pinList, long& pin);
    void DebugDefaults();
    void OnClockChanged();
    void OnConfigSetClicked();
    void TakeChipConfiguration();
    long ClockDefaultDelay(long clock) const;
    template <class T>
    T* Item(int id) const {
        return dynamic_cast<T*>(Ctl(id));
    }
    wxWindow* Ctl(int id) const { return FindWindow(plat::ui::WxIdOf(id)); }

    ProjectOptionsHost m_host;
    long m_clockOverride;
    std::unique_ptr<BVPICDevice> m_chip;
    CDlgTabCtrl* m_tabs = nullptr;
    DlgProjectOptions_Target* m_target = nullptr;
    std::vector<std::wstring> m_portNames;  // the port lists' entries
};

// The chip's configuration as text lines (template 188); the program button asks for a
// programming run as well.
class DlgPICConfigure : public plat::ui::Dialog {
public:
    explicit DlgPICConfigure(wxWindow* parent);
    bool OnInitDialog() override;
    void OnOK() override;

    std::wstring text;
    bool programRequested = false;
    std::function<void(UINT)> showHelp;

private:
    wxWindow* Ctl(int id) const { return FindWindow(plat::ui::WxIdOf(id)); }
};
