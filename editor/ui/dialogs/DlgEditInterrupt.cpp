/*
 * Lets the user pick an interrupt of the target chip, or a custom one, and the macro that handles
 * it. The interrupt list holds the chip's interrupts in their own order with the custom entry
 * last, and the other methods rely on that order to turn a selection into a chip index. m_settings
 * is the shared working state: the property dialogs edit copies of it, a change of interrupt
 * resets it, and OnOK completes it before closing. UpdateControls follows the radio buttons and
 * the list.
 */
#include "editor/ui/dialogs/DlgEditInterrupt.h"

#include <wx/combobox.h>

#include "editor/InterruptDialogRules.h"
#include "editor/ui/dialogs/DlgCustomIntProps.h"
#include "editor/ui/dialogs/DlgInterruptProps.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"

namespace icondlg {

namespace {
constexpr UINT kTextCustomEntry = 323;
constexpr UINT kTextNoInterrupt = 377;
constexpr UINT kTextNoMacro = 378;
constexpr UINT kTextCustomIncomplete = 379;
}  // namespace

DlgEditInterrupt::DlgEditInterrupt(BVProject* document, BVCommand* icon, wxWindow* parent,
                                   InterruptDialogDocument* links)
    : IconDialogFrame(kTemplate, document, icon, parent), m_links(links) {
    for (int id : {kEnableId, kDisableId})
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateControls(); }, id);
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnInterruptChanged(); }, kInterruptId);
    Commands().On(kNewMacroId, [this] { OnNewMacro(); });
    Commands().On(kPropertiesId, [this] { OnProperties(); });
    Commands().On(kOkAndOpenId, [this] { OnOKAndOpen(); });
}

wxComboBox* DlgEditInterrupt::Combo(int id) const {
    return dynamic_cast<wxComboBox*>(GetDlgItem(id));
}

void DlgEditInterrupt::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

int DlgEditInterrupt::ChipInterruptCount() const {
    BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
    // Without a document or a chip the count is 0, so loops over the interrupts do not run and the
    // chip pointer is not used.
    return chip ? chip->GetInterruptCount() : 0;
}

bool DlgEditInterrupt::IsCustomSelected() const {
    wxComboBox* list = Combo(kInterruptId);
    // The custom entry is the last one. With five chip interrupts the list has six entries, and
    // index 5 is custom because 5 + 1 equals 6. Without a chip the custom entry is alone at index
    // 0.
    return list && list->GetSelection() >= 0 && list->GetSelection() + 1 == static_cast<int>(list->GetCount());
}

void DlgEditInterrupt::FillMacroList() {
    wxComboBox* macros = Combo(kMacroId);
    if (!macros) return;
    macros->Clear();
    if (!m_document) return;
    for (int i = 0; i < m_document->GetMacroCount(); ++i) {
        BVFlowline* macro = m_document->GetMacro(i);
        // Only macros without parameters are offered as handlers.
        if (macro && macro->GetParamCount() == 0) macros->Append(macro->GetName());
    }
}

void DlgEditInterrupt::FillInterruptCombo() {
    wxComboBox* list = Combo(kInterruptId);
    if (!list) return;
    list->Clear();
    BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
    for (int i = 0; i < ChipInterruptCount(); ++i) list->Append(chip->GetInterrupt(i).Name);
    list->Append(LanguageText(kTextCustomEntry));
}

bool DlgEditInterrupt::OnInitDialog() {
    IconDialogFrame::OnInitDialog();
    FillMacroList();
    FillInterruptCombo();
    SetButtonOn(GetDlgItem(kEnableId), m_enable);
    SetButtonOn(GetDlgItem(kDisableId), !m_enable);
    CreateCommentDropDown();
    if (wxComboBox* list = Combo(kInterruptId)) {
        // Setting the selection from code raises no combo box event, so OnInterruptChanged does
        // not run here and the settings passed in survive.
        if (m_settings.isCustom == 1) {
            list->SetSelection(static_cast<int>(list->GetCount()) - 1);
        } else {
            BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
            // The saved interrupt is matched by its section, not by the name shown in the list. If
            // the chip has no such section, nothing is selected and Validate asks for an
            // interrupt.
            for (int i = 0; i < ChipInterruptCount(); ++i)
                if (chip->GetInterrupt(i).section == m_settings.sourceName) {
                    list->SetSelection(i);
                    break;
                }
        }
    }
    if (wxComboBox* macros = Combo(kMacroId)) {
        const int at = m_settings.handlerMacro.empty() ? wxNOT_FOUND : macros->FindString(m_settings.handlerMacro);
        if (at != wxNOT_FOUND) macros->SetSelection(at);
    }
    LimitDescription();
    // This must come before UpdateControls, which returns at once while the flag is false.
    m_initialised = true;
    UpdateControls();
    return true;
}

void DlgEditInterrupt::UpdateControls() {
    if (!m_initialised) return;
    const bool enable = IsButtonOn(GetDlgItem(kEnableId));
    wxComboBox* list = Combo(kInterruptId);
    const int selected = list ? list->GetSelection() : -1;
    auto enableIds = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            if (wxWindow* w = GetDlgItem(id)) w->Enable(on);
    };
    // Without an interrupt there is nothing to handle or set, so the macro controls and the
    // properties button are off whichever radio button is on.
    if (selected < 0) {
        enableIds({kMacroLabelId, kMacroId, kNewMacroId, kPropertiesId}, false);
        return;
    }
    enableIds({kMacroLabelId, kMacroId, kNewMacroId}, enable);
    // A custom interrupt keeps its properties open even when the icon disables it, since its
    // completeness is checked in that case too. A chip interrupt needs the enable button on, and
    // either options of its own or a pin selection.
    bool properties = true;
    if (!IsCustomSelected()) {
        BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
        const InterruptDef def = chip ? chip->GetInterrupt(selected) : InterruptDef();
        properties = enable && (def.OptCnt > 0 || IsPinSelection(def));
    }
    enableIds({kPropertiesId}, properties);
}

void DlgEditInterrupt::OnInterruptChanged() {
    // The options belong to the interrupt that was chosen before, so they are dropped rather than
    // carried over to the new one.
    m_settings.Reset();
    UpdateControls();
}

void DlgEditInterrupt::OnNewMacro() {
    if (!m_links) return;
    const std::wstring name = m_links->AddNewMacro();
    // An empty name means that no macro was added, so the list and its selection stay as they are.
    if (name.empty()) return;
    FillMacroList();
    if (wxComboBox* macros = Combo(kMacroId)) {
        const int at = macros->FindString(name, true);
        if (at != wxNOT_FOUND) macros->SetSelection(at);
    }
}

void DlgEditInterrupt::OnProperties() {
    wxComboBox* list = Combo(kInterruptId);
    if (!list || list->GetSelection() < 0) return;
    if (IsCustomSelected()) {
        DlgCustomIntProps dialog(m_document, this);
        // The property dialog works on a copy, and only its OK brings the copy back, so a cancel
        // changes nothing here.
        dialog.m_settings = m_settings;
        dialog.m_enable = IsButtonOn(GetDlgItem(kEnableId));
        if (dialog.DoModal() == plat::ui::kIdOk) m_settings = dialog.m_settings;
        return;
    }
    BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
    if (!chip) return;
    DlgInterruptProps dialog(m_document, this);
    dialog.m_settings = m_settings;
    dialog.m_interrupt = chip->GetInterrupt(list->GetSelection());
    if (dialog.DoModal() == plat::ui::kIdOk) m_settings = dialog.m_settings;
}

bool DlgEditInterrupt::Validate() {
    wxComboBox* list = Combo(kInterruptId);
    wxComboBox* macros = Combo(kMacroId);
    const bool enable = IsButtonOn(GetDlgItem(kEnableId));
    if (!list || list->GetValue().empty()) {
        ShowMessageBoxId(kTextNoInterrupt);
        return false;
    }
    if (enable && (!macros || macros->GetValue().empty())) {
        ShowMessageBoxId(kTextNoMacro);
        return false;
    }
    // The flag is set before the completeness check, which applies to custom interrupts only.
    m_settings.isCustom = IsCustomSelected() ? 1 : 0;
    if (m_settings.isCustom && !CustomInterruptComplete(enable, m_settings.customName, m_settings.customEnableCode,
                                                        m_settings.customDisableCode, m_settings.customHandlerCode)) {
        ShowMessageBoxId(kTextCustomIncomplete);
        // The custom properties open at once so the gaps can be filled. The result is still false,
        // and the user has to confirm this dialog again.
        OnProperties();
        return false;
    }
    return true;
}

void DlgEditInterrupt::OnOK() {
    wxComboBox* macros = Combo(kMacroId);
    const bool enable = IsButtonOn(GetDlgItem(kEnableId));
    // Enabling without a chosen macro starts a new one instead of showing an error. The dialog
    // stays open afterwards, so the new handler is confirmed by a second OK.
    if (enable && macros && macros->GetSelection() < 0) {
        OnNewMacro();
        return;
    }
    if (!Validate()) return;
    m_enable = enable;
    m_settings.handlerMacro = macros ? macros->GetValue().ToStdWstring() : std::wstring();
    wxComboBox* list = Combo(kInterruptId);
    const int selected = list ? list->GetSelection() : -1;
    // An index below the chip's count is a chip interrupt, and the one after it is the custom
    // entry. A count above 0 also proves that the document and its device exist, so they are used
    // here without another test.
    if (selected >= 0 && selected < ChipInterruptCount()) {
        m_settings.isCustom = 0;
        ComputeTiming(m_document->GetDevice()->GetInterrupt(selected), m_settings);
    } else {
        m_settings.isCustom = 1;
    }
    m_openMacro = m_openAfterOk;
    IconDialogFrame::OnOK();
}

void DlgEditInterrupt::OnOKAndOpen() {
    // The flag is raised only for the length of this call. If OnOK refuses to close, a later plain
    // OK does not open the macro.
    m_openAfterOk = true;
    OnOK();
    m_openAfterOk = false;
}

}  // namespace icondlg
