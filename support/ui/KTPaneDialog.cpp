#include "support/ui/KTPaneDialog.h"

#include "platform/ui/ResourceModule.h"
#include "support/ControlLayout.h"

wxIMPLEMENT_CLASS(KTPaneDialog, wxPanel);

bool KTPaneDialog::Create(wxWindow* parent, UINT templateId) {
    const std::shared_ptr<const plat::ui::ResourceModule> module = plat::ui::GetResourceModule();
    if (!module || !module->LoadPanel(this, parent, templateId)) return false;
    OnInitDialog();
    return true;
}

bool KTPaneDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

bool KTPaneDialog::UpdateData(bool saveAndValidate) {
    return plat::ui::ExchangeData(*this, saveAndValidate, [this](plat::ui::DataExchange& dx) { DoDataExchange(dx); });
}

void KTPaneDialog::OnUpdateCmdUI(const plat::ui::CommandMap& target, bool disableIfNoHandler) {
    plat::ui::UpdateDialogControls(*this, target, disableIfNoHandler);
}

void ResizeChildControl(wxWindow* control, bool keepTop, bool followVertically, bool keepLeft, bool followHorizontally,
                        int dx, int dy) {
    if (!control) return;
    // GetRect is already in the parent's client coordinates.
    const wxRect r = control->GetRect();
    const ChildRect moved =
        ResizedChildRect({r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()}, keepTop,
                         followVertically, keepLeft, followHorizontally, dx, dy);
    control->SetSize(moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top, wxSIZE_ALLOW_MINUS_ONE);
    control->Refresh();
}
