#pragma once
// The base of the program's dockable dialog panes: a panel made from a numbered template,
// with data exchange, whose controls the frame updates while idle through the command
// target's update handlers. And the layout helper that moves or stretches a child control
// when its dialog is resized.
#include <wx/panel.h>

#include "platform/types.h"
#include "platform/ui/Commands.h"
#include "platform/ui/DataExchange.h"
#include "support/SupportApi.h"

class QV_SUPPORT_API KTPaneDialog : public wxPanel {
    wxDECLARE_CLASS(KTPaneDialog);

public:
    KTPaneDialog() = default;
    // Creates the pane from its template in the current resource module and runs
    // OnInitDialog; false when there is no such template.
    bool Create(wxWindow* parent, UINT templateId);

    // Moves the members to the controls; derived panes call it first from their own.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(plat::ui::DataExchange& dx) {}
    bool UpdateData(bool saveAndValidate = true);

    // The frame's idle update of its control bars: only the dialog controls are updated.
    virtual void OnUpdateCmdUI(const plat::ui::CommandMap& target, bool disableIfNoHandler);
};

QV_SUPPORT_API void ResizeChildControl(wxWindow* control, bool keepTop, bool followVertically, bool keepLeft,
                                       bool followHorizontally, int dx, int dy);
