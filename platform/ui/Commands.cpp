#include "platform/ui/Commands.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/radiobut.h>
#include <wx/tglbtn.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

namespace plat::ui {

int WxIdOf(UINT command) {
    if (command < 0x7FFF) return static_cast<int>(command);
    return wxXmlResource::GetXRCID(wxString::Format("cmd%u", command));
}

UINT CommandOf(int wxId) {
    if (wxId >= 0 && wxId < 0x7FFF) return static_cast<UINT>(wxId);
    const wxString name = wxXmlResource::FindXRCIDById(wxId);
    unsigned long value = 0;
    if (!name.StartsWith("cmd") || !name.Mid(3).ToULong(&value) || value > 0xFFFF) return 0;
    return static_cast<UINT>(value);
}

CmdUI::CmdUI(int id, wxUpdateUIEvent& event) : m_nID(id), m_event(&event) {}
CmdUI::CmdUI(int id, wxWindow& control) : m_nID(id), m_control(&control) {}

void CmdUI::Enable(bool enable) {
    m_enableChanged = true;
    if (m_event)
        m_event->Enable(enable);
    else if (m_control->IsThisEnabled() != enable)
        m_control->Enable(enable);
}

void CmdUI::SetCheck(int check) {
    if (m_event) {
        m_event->Check(check != 0);
        return;
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(m_control))
        box->SetValue(check != 0);
    else if (auto* radio = dynamic_cast<wxRadioButton*>(m_control))
        radio->SetValue(check != 0);
    else if (auto* toggle = dynamic_cast<wxToggleButton*>(m_control))
        toggle->SetValue(check != 0);
}

void CmdUI::SetText(const wxString& text) {
    if (m_event)
        m_event->SetText(text);
    else if (m_control->GetLabel() != text)
        m_control->SetLabel(text);
}

void CommandMap::On(int id, std::function<void()> handler) {
    m_commands[id] = [handler = std::move(handler)](int) { handler(); };
}

void CommandMap::OnRange(int first, int last, Handler handler) {
    m_commandRanges.push_back({first, last, std::move(handler)});
}

void CommandMap::OnUpdate(int id, UpdateHandler handler) {
    m_updates[id] = std::move(handler);
}

void CommandMap::OnUpdateRange(int first, int last, UpdateHandler handler) {
    m_updateRanges.push_back({first, last, std::move(handler)});
}

const CommandMap::Handler* CommandMap::FindCommand(int id) const {
    if (const auto it = m_commands.find(id); it != m_commands.end()) return &it->second;
    for (const Range& r : m_commandRanges)
        if (id >= r.first && id <= r.last) return &r.handler;
    return nullptr;
}

const CommandMap::UpdateHandler* CommandMap::FindUpdate(int id) const {
    if (const auto it = m_updates.find(id); it != m_updates.end()) return &it->second;
    for (const UpdateRange& r : m_updateRanges)
        if (id >= r.first && id <= r.last) return &r.handler;
    return nullptr;
}

bool CommandMap::HasCommand(int id) const {
    return FindCommand(id) != nullptr;
}

bool CommandMap::HasUpdate(int id) const {
    return FindUpdate(id) != nullptr;
}

bool CommandMap::Execute(int id) const {
    const Handler* handler = FindCommand(id);
    if (!handler) return false;
    (*handler)(id);
    return true;
}

bool CommandMap::Update(CmdUI& cmdUI) const {
    const UpdateHandler* handler = FindUpdate(cmdUI.m_nID);
    if (!handler) return false;
    (*handler)(cmdUI);
    return true;
}

void CommandMap::Attach(wxEvtHandler& window) {
    auto command = [this](wxCommandEvent& event) {
        if (!Execute(event.GetId())) event.Skip();
    };
    window.Bind(wxEVT_MENU, command);
    window.Bind(wxEVT_BUTTON, command);
    window.Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        CmdUI cmdUI(event.GetId(), event);
        if (!Update(cmdUI)) event.Skip();
    });
}

namespace {

// Push buttons only: check boxes, radio buttons and toggles are buttons of another kind.
bool IsPushButton(const wxWindow& window) {
    return dynamic_cast<const wxButton*>(&window) != nullptr;
}

}  // namespace

void UpdateDialogControls(wxWindow& window, const CommandMap& target, bool disableIfNoHandler) {
    for (wxWindow* child : window.GetChildren()) {
        const int id = child->GetId();
        if (id == wxID_ANY || id < 0 || child->IsTopLevel()) continue;
        CmdUI cmdUI(id, *child);
        if (target.Update(cmdUI)) continue;
        if (disableIfNoHandler && IsPushButton(*child) && !target.HasCommand(id)) cmdUI.Enable(false);
    }
}

}  // namespace plat::ui
