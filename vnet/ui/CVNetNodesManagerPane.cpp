/*
 * Shows the document's nodes in two lists and moves the selected one across on request. CreatePane
 * loads the panel, binds the events and starts a timer; each tick refills both lists from the
 * document, which holds the actual state. A move goes to the document first and, if accepted
 * there, to the client when one exists.
 */
#include "vnet/ui/CVNetNodesManagerPane.h"

#include <wx/button.h>
#include <wx/listbox.h>

#include "platform/ui/Commands.h"
#include "platform/ui/ResourceModule.h"
#include "vnet/client/CQuorClientManager.h"
#include "vnet/ui/CVNetDialogs.h"

CVNetNodesManagerPane::~CVNetNodesManagerPane() {
    m_timer.Stop();
}

// If the resource module or the panel template is unavailable, this returns false before any event
// is bound or the timer started.
bool CVNetNodesManagerPane::CreatePane(wxWindow* parent) {
    auto module = plat::ui::GetResourceModule();
    if (!module || !module->LoadPanel(this, parent, kTemplate)) return false;
    SetId(plat::ui::WxIdOf(kPaneId));
    SetName("VNetNodes");
    // Either pointer is null if the template lacks a list box with that id; OnTimer and MoveNode
    // check for this.
    m_offList = dynamic_cast<wxListBox*>(FindWindow(kOffList));
    m_onList = dynamic_cast<wxListBox*>(FindWindow(kOnList));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddNode(); }, kAddButton);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveNode(); }, kRemoveButton);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, 1136);
    Bind(
        wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnAddNode(); }, kOffList);
    Bind(
        wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnRemoveNode(); }, kOnList);
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { OnHelp(); });
    m_timer.SetOwner(this, kTimerId);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); }, kTimerId);
    m_timer.Start(kRefreshMs, wxTIMER_ONE_SHOT);
    return true;
}

void CVNetNodesManagerPane::OnHelp() {
    ShowVNetHelp(0x20000 + kTemplate);
}

// Restores the selection by text, since positions can shift: B at index 1 of A, B is found again
// at index 2 of A, A2, B. The match is case-sensitive, and a name that has gone leaves nothing
// selected.
void CVNetNodesManagerPane::FillList(wxListBox& list, const std::vector<std::wstring>& names) {
    const int selected = list.GetSelection();
    const wxString remembered = selected == wxNOT_FOUND ? wxString() : list.GetString(static_cast<unsigned>(selected));
    list.Clear();
    for (const std::wstring& name : names) list.Append(wxString(name));
    if (selected != wxNOT_FOUND) {
        const int again = list.FindString(remembered, true);
        if (again != wxNOT_FOUND) list.SetSelection(again);
    }
}

void CVNetNodesManagerPane::OnTimer() {
    m_timer.Stop();
    if (m_document && m_offList && m_onList) {
        FillList(*m_offList, m_document->ListNetNodes(false));
        FillList(*m_onList, m_document->ListNetNodes(true));
    }
    // The one-shot timer is started again after the lists are filled, so a slow fill cannot make
    // ticks pile up. It restarts without a document too, so one set later is picked up.
    m_timer.Start(kRefreshMs, wxTIMER_ONE_SHOT);
}

// The entry leaves its source list at once but appears in the other list only when OnTimer next
// refills it. If the document refuses, both lists stay as they are.
void CVNetNodesManagerPane::MoveNode(bool toNet) {
    wxListBox* list = toNet ? m_offList : m_onList;
    if (!list || !m_document) return;
    const int selected = list->GetSelection();
    if (selected == wxNOT_FOUND) return;
    const std::wstring name = list->GetString(static_cast<unsigned>(selected)).ToStdWstring();
    LONG protocol = 0;
    if (!m_document->SetNodeOnNet(name, toNet, protocol)) return;
    list->Delete(static_cast<unsigned>(selected));
    // The document's change stands even when there is no client to tell.
    if (CQuorClientManager* client = CQuorClientManager::GetInstance()) {
        if (toNet)
            client->AddNode(name, protocol);
        else
            client->RemoveNode(name);
    }
}

void CVNetNodesManagerPane::OnAddNode() {
    MoveNode(true);
}

void CVNetNodesManagerPane::OnRemoveNode() {
    MoveNode(false);
}
