#pragma once
// The start dialog: a new project, or open one (the open dialog or one of the recent files).
#include <string>

#include "platform/ui/Dialog.h"

class DlgStartApp : public plat::ui::Dialog {
public:
    // Its section of the help: the template number in the dialogs' range.
    static constexpr DWORD kHelpContext = 0x20082;

    explicit DlgStartApp(wxWindow* owner);

    bool OnInitDialog() override;
    void OnOK() override;

    // After OK: whether an open was chosen, and the command to run (the file-open command for
    // the first entry, a recent-file command for the others).
    bool IsOpenChosen() const { return m_openChosen; }
    int GetCommand() const { return m_command; }

    // The recent files the list shows (full paths), in list order after the first entry.
    const std::vector<std::wstring>& GetListedFiles() const { return m_files; }

private:
    void TickOpen();

    bool m_openChosen = false;
    int m_command = 0xE101;
    std::vector<std::wstring> m_files;
};
