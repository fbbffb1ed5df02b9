#include "support/ui/DialogKeys.h"

#include <wx/dialog.h>
#include <wx/window.h>

#include <vector>

#include "platform/ui/Dialog.h"
#include "support/ui/CChildDialog.h"

bool IsDialogWindow(const wxWindow* window) {
    return dynamic_cast<const wxDialog*>(window) || dynamic_cast<const CChildDialog*>(window);
}

wxWindow* FindAncestorDialog(const wxWindow* window) {
    for (wxWindow* w = window ? window->GetParent() : nullptr; w; w = w->GetParent())
        if (IsDialogWindow(w)) return w;
    return nullptr;
}

namespace {

wxCommandEvent DialogCommand(wxWindow* dialog, int id) {
    // Our numbered dialogs and child dialogs take the platform's ids; a plain wx dialog its own.
    int wxId = id;
    if (!dynamic_cast<plat::ui::Dialog*>(dialog) && !dynamic_cast<CChildDialog*>(dialog) &&
        dynamic_cast<wxDialog*>(dialog))
        wxId = id == IDOK ? wxID_OK : wxID_CANCEL;
    wxCommandEvent event(wxEVT_BUTTON, wxId);
    event.SetEventObject(dialog);
    return event;
}

bool IsTabItem(wxWindow* w) {
    return w->IsShown() && w->IsEnabled();
}

void CollectTabItems(wxWindow* parent, std::vector<wxWindow*>& items) {
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel() || !IsTabItem(child)) continue;
        if (auto* stop = dynamic_cast<DialogTabStop*>(child); stop && stop->IsTabStop()) {
            items.push_back(child);
            continue;
        }
        const size_t before = items.size();
        CollectTabItems(child, items);
        if (items.size() == before && child->AcceptsFocusFromKeyboard()) items.push_back(child);
    }
}

bool Contains(const wxWindow* outer, const wxWindow* inner) {
    for (const wxWindow* w = inner; w; w = w->GetParent())
        if (w == outer) return true;
    return false;
}

}  // namespace

void SendDialogCommand(wxWindow* dialog, int id) {
    if (!dialog) return;
    if (auto* child = dynamic_cast<CChildDialog*>(dialog)) {
        if (id == IDOK)
            child->OnOK();
        else
            child->OnCancel();
        return;
    }
    wxCommandEvent event = DialogCommand(dialog, id);
    dialog->GetEventHandler()->ProcessEvent(event);
}

void PostDialogCommand(wxWindow* target, int id) {
    if (!target) return;
    target->GetEventHandler()->AddPendingEvent(DialogCommand(target, id));
}

wxWindow* NextDialogTabItem(wxWindow* dialog, wxWindow* current) {
    if (!dialog) return nullptr;
    std::vector<wxWindow*> items;
    CollectTabItems(dialog, items);
    if (items.empty()) return nullptr;
    for (size_t i = 0; i < items.size(); ++i)
        if (Contains(items[i], current) || Contains(current, items[i])) return items[(i + 1) % items.size()];
    return items.front();
}

void ForwardKey(wxWindow* target, const wxKeyEvent& key) {
    if (!target) return;
    wxKeyEvent copy(key);
    copy.SetEventObject(target);
    copy.SetId(target->GetId());
    target->GetEventHandler()->ProcessEvent(copy);
}

void PostCommand(wxWindow* target, int id, wxWindow* control) {
    if (!target) return;
    wxCommandEvent event(control ? wxEVT_BUTTON : wxEVT_MENU, id);
    event.SetEventObject(control ? control : target);
    target->GetEventHandler()->AddPendingEvent(event);
}

void BindDialogCommands(wxWindow& window, std::function<void()> onOk, std::function<void()> onCancel) {
    window.Bind(wxEVT_BUTTON, [onOk = std::move(onOk), onCancel = std::move(onCancel)](wxCommandEvent& event) {
        if (event.GetId() == IDOK)
            onOk();
        else if (event.GetId() == IDCANCEL)
            onCancel();
        else
            event.Skip();
    });
}

bool ForwardNavigationKey(wxWindow* target, const wxKeyEvent& key) {
    switch (key.GetKeyCode()) {
        case WXK_TAB:
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_UP:
        case WXK_DOWN:
            ForwardKey(target, key);
            return true;
        default:
            return false;
    }
}
