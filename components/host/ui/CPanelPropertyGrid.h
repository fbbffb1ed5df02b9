#pragma once
// The panel's property grid: wx properties built from the panel items' property entries
// (CPanelProperty). The entries belong to the items; the grid only shows them and reports an
// edit to its entry (SetValueFromUser, or the typed setter and NotifyChanged), which calls
// the item's OnPropertyChanged. Emptying the grid never deletes an entry.
#include <wx/propgrid/manager.h>

#include <vector>

#include "components/host/PanelProperty.h"

class CPanelPropertyGridCtrl : public wxPropertyGridManager {
public:
    CPanelPropertyGridCtrl(wxWindow* parent, wxWindowID id);

    // Adds an entry (a group with its members) at the top level, after the others.
    void AddEntry(CPanelProperty* entry);
    // Empties the grid; the entries stay with their items.
    void RemoveAll();
    // Every shown value, enabled and shown state again from the entries.
    void RefreshValues();
    // The number of properties shown, members included.
    int GetPropertyCount() const;
    const std::vector<CPanelProperty*>& GetEntries() const { return m_entries; }
    // The wx property of an entry; null when the grid does not show it.
    wxPGProperty* FindEntryProperty(const CPanelProperty* entry) const;

    // Groups collapsed or expanded (not in alphabetical order, where there are none).
    void ExpandAllGroups(bool expand);
    // Alphabetical order: the values without their groups, sorted by name.
    void SetAlphabeticMode(bool on);
    bool IsAlphabeticMode() const { return m_alphabetic; }
    void SetFlatLook(bool on);
    bool IsFlatLook() const { return m_flat; }

    // A changed wx value is handed to its entry.
    void OnChanged(wxPropertyGridEvent& event);
    // An edit committed with its value unchanged is reported to its entry all the same.
    void CommitUnchanged(wxPGProperty* property);

private:
    void OnKey(wxKeyEvent& key);
    // The description box keeps a few lines while the grid has room for its rows; squeezed,
    // the grid keeps its least height first.
    void OnSize(wxSizeEvent& event);
    void Rebuild();
    void Append(wxPGProperty* parent, CPanelProperty* entry, bool flatten);
    wxPGProperty* MakeProperty(CPanelProperty* entry) const;
    void ShowValue(wxPGProperty* property, const CPanelProperty* entry) const;
    void RefreshTree(wxPGProperty* property);

    std::vector<CPanelProperty*> m_entries;
    bool m_alphabetic = false;
    bool m_flat = false;
    bool m_inChange = false;
};
