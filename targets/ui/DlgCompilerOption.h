#pragma once
// The settings of the outside tools: compiler, linker, programmer (with the chip's
// configuration program) and viewer, each a path and its switches. They can be kept as named
// sets in the profile, reset to the installed defaults, and exchanged as ".qvs" files.
#include <functional>
#include <string>

#include "platform/ui/Dialog.h"
#include "support/ProfileNamedSets.h"
#include "support/ui/CChildDialog.h"
#include "targets/CompilerOptionSet.h"

class wxComboBox;

class DlgCompilerOption : public plat::ui::Dialog {
public:
    // programmerLocked: the target chip names its own programmer; configLocked: it fixes its
    // configuration.
    DlgCompilerOption(bool programmerLocked, bool configLocked, wxWindow* parent);

    // The values exchanged with the caller, and the installed defaults ("<default>").
    CompilerOptionValues values;
    CompilerOptionValues defaults;
    // The file chooser of import (open) and export; false when cancelled. The file dialogs
    // unless set.
    std::function<bool(bool open, std::wstring& path)> chooseFile;
    std::function<void(UINT context)> showHelp;

    bool OnInitDialog() override;
    void OnOK() override;

    std::wstring BuildOptionText() const;
    bool ApplyOptionText(const std::wstring& text);
    // The option-set operations of the buttons and the drop-down.
    void SaveSet();
    void DeleteSet();
    void ChooseSet(int index);
    void Import();
    void Export();
    // The set name of the drop-down (empty when it shows a label).
    std::wstring GetSetName() const;
    wxComboBox* GetSetList() const;
    // A control of the pages (or of the dialog).
    wxWindow* Control(int id) const;

private:
    CompilerOptionValues ReadControls() const;
    void WriteControls(const CompilerOptionValues& v);
    void ApplyCheckRules();
    void FillSets(bool withCurrent, const std::wstring& shown);
    bool ChooseFile(bool open, std::wstring& path);
    wxWindow* Ctl(int id) const { return FindWindow(plat::ui::WxIdOf(id)); }

    bool m_programmerLocked;
    bool m_configLocked;
    ProfileNamedSets m_sets;
    CDlgTabCtrl* m_tabs = nullptr;
};
