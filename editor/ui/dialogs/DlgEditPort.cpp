/*
 * Runs the dialog behind the input and output icons, which joins a port of the chip to an
 * expression field. The text of the port list decides the rest: it is parsed into a port
 * reference, and from that come the existing bits, the width of the cell strip and the items of
 * the bit list. Changes of mode, mask or port go through UpdateControls, which does nothing until
 * OnInitDialog has filled the controls. OnOK checks the field, then the port and bit, and then
 * stores the resulting choice for the caller.
 */
#include "editor/ui/dialogs/DlgEditPort.h"

#include <wx/combobox.h>

#include "editor/InterruptDialogRules.h"
#include "model/BVProject.h"
#include "platform/ui/WindowTools.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/COptionStrip.h"
#include "targets/BVPICDevice.h"

namespace icondlg {

PortIconDialog::PortIconDialog(UINT templateId, BVProject* document, BVCommand* icon, wxWindow* parent, bool allSix,
                               bool force)
    : ExpressionFieldDialog(templateId, document, icon, parent), m_allSix(allSix), m_force(force) {
    for (int id : {kSingleBitId, kWholePortId})
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateControls(); }, id);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); }, kMaskCheckId);
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent&) { UpdateControls(); }, kPortId);
    Bind(
        wxEVT_COMBOBOX,
        [this](wxCommandEvent&) {
            // The pick is kept in m_bits because UpdateControls refills the bit list, and
            // FillBitCombo passes m_bits on when it selects an item again. Item 3 is kept as 1 <<
            // 3 = 8.
            if (wxComboBox* bits = Combo(kBitId); bits && bits->GetSelection() >= 0)
                m_bits = BitMaskOf(bits->GetSelection());
        },
        kBitId);
}

PortIconDialog::~PortIconDialog() = default;

DWORD PortIconDialog::BitMaskOf(int item) {
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such items,
    // wxNOT_FOUND (-1) included, give 0.
    return item >= 0 && item < 32 ? DWORD{1} << item : 0;
}

wxComboBox* PortIconDialog::Combo(int id) const {
    return dynamic_cast<wxComboBox*>(GetDlgItem(id));
}

void PortIconDialog::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

PortRef PortIconDialog::CurrentPortRef() const {
    BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
    wxComboBox* ports = Combo(kPortId);
    if (!chip || !ports) return PortRef();
    return chip->ParsePortRef(ports->GetValue().ToStdWstring());
}

DWORD PortIconDialog::ExistingBits() const {
    BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
    const PortRef port = CurrentPortRef();
    // Without a chip or a valid port the mask is 0, so callers need no test of their own.
    if (!chip || !port.IsValid(chip->GetPortCount())) return 0;
    return chip->GetPortMask(port);
}

bool PortIconDialog::OnInitDialog() {
    ExpressionFieldDialog::OnInitDialog();
    SetButtonOn(GetDlgItem(kWholePortId), !m_singleBit);
    SetButtonOn(GetDlgItem(kSingleBitId), m_singleBit);
    SetButtonOn(GetDlgItem(kMaskCheckId), m_maskMode);

    if (wxWindow* placeholder = GetDlgItem(kStripId)) {
        m_strip = new COptionStrip;
        if (m_strip->CreateOver(this, kStripId + 10000,
                                plat::ui::WS_CHILD | plat::ui::WS_VISIBLE | plat::ui::WS_CLIPCHILDREN, placeholder)) {
            m_strip->SetReversed(true);
            m_strip->SetRange(0, 8, 1, 0);
            // Flag 1 marks the cells chosen for the mask, and OnOK reads it back. Flag 2, set in
            // UpdateControls, marks the port's existing bits.
            m_strip->SetCellFlags(1, m_bits);
        } else {
            // Later code tests m_strip for null, so a strip that could not be created must not
            // stay behind; OnOK then takes 0 as its cells.
            delete m_strip;
            m_strip = nullptr;
        }
    }
    CreateCommentDropDown();

    BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
    if (wxComboBox* ports = Combo(kPortId); ports && chip) {
        ports->Clear();
        for (int i = 0; i < chip->GetPortCount(); ++i) {
            PortRef ref;
            ref.SetPort(i, false);
            const std::wstring name = chip->GetPortName(ref);
            // Ports without a name are left out, so an item's position can differ from the port's
            // index: if port 0 has no name, port 1 becomes item 0. The stored port is therefore
            // looked up by name below.
            if (!name.empty()) ports->Append(name);
        }
        PortRef whole;
        whole.SetPort(m_port.GetIndex(), false);
        const std::wstring stored = m_port.IsValid(chip->GetPortCount()) ? chip->GetPortName(whole) : std::wstring();
        int chosen = stored.empty() ? wxNOT_FOUND : ports->FindString(stored, true);
        if (chosen == wxNOT_FOUND && ports->GetCount() > 0) chosen = 0;
        if (chosen != wxNOT_FOUND) ports->SetSelection(chosen);
    }
    // The port has to be selected by now, since the bit items come from ExistingBits, which reads
    // the port list.
    FillBitCombo();
    SetUpField(kFieldId, false, m_allSix);
    LimitDescription();
    m_initialised = true;
    UpdateControls();
    return true;
}

void PortIconDialog::FillBitCombo() {
    wxComboBox* bits = Combo(kBitId);
    if (!bits) return;
    bits->Clear();
    const DWORD existing = ExistingBits();
    for (const std::wstring& item : BitChoiceItems(existing)) bits->Append(item);
    if (bits->GetCount() > 0) bits->SetSelection(InitialBitItem(existing, m_singleBit, m_bits));
}

void PortIconDialog::UpdateControls() {
    if (!m_initialised) return;
    const bool single = IsButtonOn(GetDlgItem(kSingleBitId));
    const bool whole = IsButtonOn(GetDlgItem(kWholePortId));
    if (wxWindow* w = GetDlgItem(kBitId)) w->Enable(single);
    wxWindow* maskCheck = GetDlgItem(kMaskCheckId);
    if (maskCheck) maskCheck->Enable(whole);
    const DWORD existing = ExistingBits();
    // The box counts only while enabled, which means whole-port mode; a tick left over from before
    // is ignored for a single bit.
    const bool maskOn = maskCheck && IsButtonOn(maskCheck) && maskCheck->IsEnabled();
    if (m_strip) {
        const int width = CurrentPortRef().GetWidth();
        // The third argument is the width rounded up to whole bytes: 8 cells give 1, 12 give (12 +
        // 7) / 8 = 2.
        m_strip->SetRange(0, width, (width + 7) / 8, 0);
        m_strip->SetCellFlags(2, maskOn ? existing : 0);
        m_strip->Refresh();
    }
    FillBitCombo();
    BuildValidators();
}

void PortIconDialog::OnOK() {
    if (!CheckAndParse(m_force)) return;
    const DWORD existing = ExistingBits();
    const bool single = IsButtonOn(GetDlgItem(kSingleBitId));
    wxComboBox* bits = Combo(kBitId);
    const int item = bits ? bits->GetSelection() : -1;
    // An item with empty text counts as no choice, the same as no selection at all.
    const int chosen = item >= 0 && bits && !bits->GetString(item).empty() ? item : -1;
    switch (PortSelectionProblem(existing, single, chosen)) {
        case 604:
            ShowMessageBoxId(604);
            return;
        case 376: {
            wxComboBox* ports = Combo(kPortId);
            ShowMessageBox(FormatMessageText(LanguageText(376), {ports ? ports->GetValue().ToStdWstring() : L""}));
            return;
        }
        default:
            break;
    }
    wxWindow* maskCheck = GetDlgItem(kMaskCheckId);
    m_singleBit = single;
    m_maskMode = maskCheck && IsButtonOn(maskCheck) && maskCheck->IsEnabled();
    m_bits = StoredPortBits(m_singleBit, chosen, m_maskMode, m_strip ? m_strip->GetCellBits(1) : 0, existing);
    m_port = CurrentPortRef();
    ExpressionFieldDialog::OnOK();
}

}  // namespace icondlg
