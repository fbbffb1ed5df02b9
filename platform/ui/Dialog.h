#pragma once
// A dialog made from a numbered template of the resource module: its layout comes from the
// template, its behaviour from the derived class (data exchange, command handlers). Buttons 1
// (OK) and 2 (Cancel) end it; the close box and Escape count as Cancel.
#include <wx/dialog.h>

#include "platform/PlatformApi.h"
#include "platform/types.h"
#include "platform/ui/Commands.h"
#include "platform/ui/DataExchange.h"

namespace plat::ui {

class ResourceModule;

class QV_PLATFORM_API Dialog : public wxDialog {
public:
    explicit Dialog(UINT templateId, wxWindow* parent = nullptr);

    UINT GetTemplateId() const { return m_templateId; }
    // Creates the window from the template (of the current resource module, or the one given);
    // false when there is no such template.
    bool CreateFromTemplate(const ResourceModule* module = nullptr);
    // Creates the window if needed, shows it modally and returns how it ended (IDOK, IDCANCEL
    // or the value given to EndDialog); -1 when the template is missing.
    int DoModal();
    // Ends a modal dialog with that result (hides a modeless one).
    void EndDialog(int result);

    // Called once before the dialog is first shown: moves the members to the controls.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange& dx) {}
    // Runs the data exchange; false (nothing changed beyond the failing control) on a failure.
    bool UpdateData(bool saveAndValidate = true);
    // OK: saves and validates, then ends with IDOK. Cancel: ends with IDCANCEL.
    virtual void OnOK();
    virtual void OnCancel();

    wxWindow* GetDlgItem(int id) const;
    CommandMap& Commands() { return m_commands; }

private:
    void OnInitDialogEvent(wxInitDialogEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    UINT m_templateId;
    wxWindow* m_parent;
    CommandMap m_commands;
    bool m_initialised = false;
};

}  // namespace plat::ui
