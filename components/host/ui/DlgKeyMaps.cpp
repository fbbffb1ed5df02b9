/*
 * Assigns to each of ten slots a placed component whose control reports a positive SupportsKeys,
 * and one of its element numbers. Opening shows the document's key map in ten pairs of choices;
 * later changes stay in the choices until OnOK copies them into the map. Slots refer to components
 * by their FormatName(1) text, not by index or pointer. The map stores the element plus one, which
 * leaves 0 for none.
 */
#include "components/host/ui/DlgKeyMaps.h"

#include <wx/button.h>
#include <wx/choice.h>

#include "components/host/BVComponent.h"
#include "components/host/ui/ComponentDialogHelp.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "document/CBrevantoDoc.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"

namespace {

std::wstring Text(const wxChoice* c) {
    // GetString needs a valid index, so a choice without a selection is read as empty text.
    const int i = c->GetSelection();
    return i == wxNOT_FOUND ? std::wstring() : plat::FromUtf8(c->GetString(static_cast<unsigned>(i)).utf8_string());
}

}  // namespace

DlgKeyMaps::DlgKeyMaps(CBrevantoDoc& document, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_document(document) {}

bool DlgKeyMaps::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    const wxFont font(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma");
    for (int slot = 0; slot < 10; ++slot) {
        m_components[slot] = dynamic_cast<wxChoice*>(GetDlgItem(kFirstComponentCombo + slot));
        m_elements[slot] = dynamic_cast<wxChoice*>(GetDlgItem(kFirstElementCombo + slot));
        if (!m_components[slot] || !m_elements[slot]) return true;
        m_components[slot]->SetFont(font);
        m_elements[slot]->SetFont(font);
    }
    std::vector<std::wstring> names;
    for (int i = 0; i < m_document.GetComponentCount(); ++i) {
        BVComponent* c = m_document.GetComponent(i);
        if (c->GetInterface().SupportsKeys() > 0) names.push_back(c->FormatName(1));
    }
    BVKeyMap& map = m_document.GetKeyMap();
    for (int slot = 0; slot < 10; ++slot) {
        wxChoice* component = m_components[slot];
        // This text takes entry 0, so names[i] sits at entry i + 1; OnComponentChange and OnOK
        // treat entry 0 as no component.
        component->Append(wxString(LanguageText(266)));
        for (const std::wstring& name : names) component->Append(wxString(name));
        const std::wstring mapped = map.GetName(slot);
        if (mapped.empty()) {
            component->SetSelection(0);
            m_elements[slot]->Clear();
            m_elements[slot]->Disable();
        } else {
            for (size_t i = 0; i < names.size(); ++i) {
                if (plat::MakeUpper(names[i]) != plat::MakeUpper(mapped)) continue;
                component->SetSelection(static_cast<int>(i) + 1);
                // SetSelection raises no choice event, so the elements are filled by a direct
                // call. It must come before the stored element is selected, because filling resets
                // the choice to its first entry.
                OnComponentChange(slot);
                const LONG v = map.GetValue(slot);
                // Stored values count from 1: a 3 selects entry 2, labelled "2". A value of 0, or
                // one beyond the component's elements, leaves the first entry selected.
                if (v > 0 && static_cast<LONG>(m_elements[slot]->GetCount()) >= v)
                    m_elements[slot]->SetSelection(static_cast<int>(v) - 1);
                break;
            }
        }
        component->Bind(wxEVT_CHOICE, [this, slot](wxCommandEvent&) { OnComponentChange(slot); });
    }
    BindComponentDialogHelp(*this, 0x20000 + DlgKeyMaps::kTemplate);
    return true;
}

void DlgKeyMaps::OnComponentChange(int slot) {
    wxChoice* elements = m_elements[slot];
    if (m_components[slot]->GetSelection() == 0) {
        elements->Clear();
        elements->Disable();
        return;
    }
    const std::wstring text = Text(m_components[slot]);
    BVComponent* component = nullptr;
    // An exact comparison is enough, as the entries were made from FormatName(1); when two
    // components share a name the first one is used.
    for (int i = 0; i < m_document.GetComponentCount() && !component; ++i)
        if (m_document.GetComponent(i)->FormatName(1) == text) component = m_document.GetComponent(i);
    if (!component) return;
    elements->Clear();
    elements->Enable();
    const LONG count = component->GetInterface().SupportsKeys();
    for (LONG e = 0; e < count; ++e) elements->Append(wxString::Format("%d", static_cast<int>(e)));
    elements->SetSelection(0);
}

void DlgKeyMaps::OnOK() {
    BVKeyMap& map = m_document.GetKeyMap();
    for (int slot = 0; slot < 10; ++slot) {
        const int selection = m_components[slot] ? m_components[slot]->GetSelection() : 0;
        // A slot whose component has gone has no selection: it is cleared too.
        if (selection > 0) {
            map.SetName(slot, Text(m_components[slot]));
            const int element = m_elements[slot]->GetSelection();
            // The reverse of the reading in OnInitDialog: entry 2 is stored as 3, and no selected
            // element as 0.
            map.SetValue(slot, element == wxNOT_FOUND ? 0 : element + 1);
        } else {
            map.SetName(slot, L"");
            map.SetValue(slot, 0);
        }
    }
    plat::ui::Dialog::OnOK();
}
