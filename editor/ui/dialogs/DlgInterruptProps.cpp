/*
 * Edits an interrupt's options in up to five rows, each with a plain list and an editable box of
 * which at most one is shown. Below them it displays either a timer rate or the falling and rising
 * pin masks. Changes to the rows and the closing of the pin picker lead to Recompute, which
 * derives these texts afresh but waits until OnInitDialog has finished filling. Option values are
 * stored only in OnOK, while the picker writes pin edges into the same settings at each click.
 */
#include "editor/ui/dialogs/DlgInterruptProps.h"

#include <wx/combobox.h>
#include <wx/stattext.h>

#include "editor/InterruptDialogRules.h"
#include "editor/ui/dialogs/DlgInterruptIOCSel.h"
#include "editor/ui/dialogs/IconDialogFrame.h"
#include "model/BVProject.h"
#include "support/LanguageText.h"
#include "support/ui/CMenuDDown.h"
#include "targets/BVPICDevice.h"

namespace icondlg {

namespace {
constexpr UINT kTextHz = 175;
constexpr UINT kTextFallingEdges = 33580;
constexpr UINT kTextRisingEdges = 33581;
constexpr UINT kTextPinMasks = 33582;
}  // namespace

DlgInterruptProps::DlgInterruptProps(BVProject* document, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_document(document) {
    for (int id : kListIds)
        Bind(
            wxEVT_COMBOBOX, [this](wxCommandEvent&) { Recompute(false); }, id);
    for (int id : kEditIds) {
        // Picking from the list passes true, because the edit part may still hold the old text
        // while this event runs; typing passes false and the text itself is read.
        Bind(
            wxEVT_COMBOBOX, [this](wxCommandEvent&) { Recompute(true); }, id);
        Bind(
            wxEVT_TEXT, [this](wxCommandEvent&) { Recompute(false); }, id);
    }
    Commands().On(kPickerClosedId, [this] { Recompute(false); });
    Commands().On(kPinButtonId, [this] { ShowPinPicker(); });
    Commands().On(kHelpId, [] { AskForHelp(kHelpContext); });
    Bind(wxEVT_HELP, [](wxHelpEvent&) { AskForHelp(kHelpContext); });
}

DlgInterruptProps::~DlgInterruptProps() {
    if (m_picker) m_picker->Destroy();
}

wxComboBox* DlgInterruptProps::RowCombo(int row) const {
    if (row < 0 || row >= 5) return nullptr;
    // A rollover row works with its editable box, the others with their list, matching what
    // FillRow leaves visible.
    return dynamic_cast<wxComboBox*>(GetDlgItem(IsRolloverRow(row) ? kEditIds[row] : kListIds[row]));
}

void DlgInterruptProps::SetText(int id, const std::wstring& text) {
    if (wxWindow* w = GetDlgItem(id)) w->SetLabel(text);
}

void DlgInterruptProps::FillRow(int row, int groupCount) {
    wxWindow* label = GetDlgItem(kLabelIds[row]);
    auto* list = dynamic_cast<wxComboBox*>(GetDlgItem(kListIds[row]));
    auto* edit = dynamic_cast<wxComboBox*>(GetDlgItem(kEditIds[row]));
    // Rows beyond the interrupt's groups are hidden and also disabled; OnOK goes by the disabled
    // state and stores -1 for them.
    if (row >= groupCount || row >= InterruptDef::kMaxOptionGroups) {
        if (label) {
            label->Hide();
            label->SetLabel(wxString());
        }
        for (wxComboBox* c : {list, edit})
            if (c) {
                c->Disable();
                c->Hide();
            }
        return;
    }
    const bool rollover = IsRolloverRow(row);
    wxComboBox* used = rollover ? edit : list;
    wxComboBox* other = rollover ? list : edit;
    if (label) {
        label->Enable();
        label->SetLabel(m_interrupt.options[row].name);
    }
    if (other) {
        other->Disable();
        other->Hide();
    }
    if (!used) return;
    used->Enable();
    used->Show();
    used->Clear();
    const RowItems items = OptionRowItems(m_interrupt.options[row]);
    for (const std::wstring& t : items.texts) used->Append(t);
    const int slot = m_settings.optionValues[row];
    if (rollover) {
        const std::wstring value = std::to_wstring(ClampRollover(slot, m_interrupt.MaxTimerOverflow));
        int at = used->FindString(value, true);
        // The box offers set values but accepts others, so a stored number missing from the items
        // is added and can then be selected like the rest.
        if (at == wxNOT_FOUND) at = used->Append(value);
        used->SetSelection(at);
    } else {
        // Stored choices and list positions are converted through RowItems, and OnOK uses the
        // reverse, ChoiceOfItem. A negative item leaves the row without a selection.
        const int item = items.ItemOfChoice(slot, m_interrupt.options[row].count);
        if (item >= 0) used->SetSelection(item);
    }
}

bool DlgInterruptProps::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    for (int r = 0; r < 5; ++r) FillRow(r, m_interrupt.OptCnt);
    wxWindow* pinLabel = GetDlgItem(kPinLabelId);
    if (IsPinSelection(m_interrupt) && pinLabel) {
        // The pin label takes the place of the first unused row: with two option groups, row 2.
        // The clamp keeps the index inside the five rows when all are used.
        const int row = std::clamp<int>(m_interrupt.OptCnt, 0, 4);
        wxWindow* rowList = GetDlgItem(kListIds[row]);
        const wxRect at = pinLabel->GetRect();
        const int top = rowList ? rowList->GetPosition().y : at.y;
        pinLabel->Move(at.x - 4, top);
        pinLabel->Show();
        const int side = at.height + 2;
        m_pinButton = new CMenuDDown;
        // The rectangle was read before the label moved 4 pixels left. A label at x = 10 and 60
        // wide has its right edge at 69; it now covers 6 to 65, and the button starts at 67.
        m_pinButton->Create(this, kPinButtonId, 0, wxRect(at.GetRight() - 2, top - 1, side, side));
        m_pinButton->SetNotifyParent(true);
        m_pinButton->Show();
    } else if (pinLabel) {
        pinLabel->Hide();
    }
    const std::uint32_t clock = m_document ? m_document->GetClockSpeed() : 0;
    // For a pin interrupt Recompute replaces this clock text with the falling-edge mask.
    SetText(kFirstValueId, ClockText(clock, LanguageText(kTextHz)));
    SetText(kTitleId, L" " + m_interrupt.Name);
    // Has to be set before the call below, which would otherwise return at once.
    m_initialised = true;
    Recompute(false);
    return true;
}

void DlgInterruptProps::Recompute(bool fromList) {
    if (!m_initialised) return;
    const bool timer = HasRate(m_interrupt);
    const bool pins = IsPinSelection(m_interrupt);
    for (int id : {kGroupBoxId, kFirstLabelId, kSecondLabelId, kFirstValueId, kSecondValueId})
        if (wxWindow* w = GetDlgItem(id)) w->Enable(timer || pins);
    BVPICDevice* chip = m_document ? m_document->GetDevice() : nullptr;
    if (pins) {
        const PinMaskTexts texts = MakePinMaskTexts(m_interrupt, m_settings, chip ? chip->GetPortCount() : 0);
        SetText(kFirstLabelId, LanguageText(kTextFallingEdges));
        SetText(kSecondLabelId, LanguageText(kTextRisingEdges));
        SetText(kFirstValueId, texts.falling);
        SetText(kSecondValueId, texts.rising);
        SetText(kGroupBoxId, LanguageText(kTextPinMasks));
    }
    if (!timer) return;
    std::vector<std::wstring> rowTexts(InterruptDef::kMaxOptionGroups);
    for (int r = 0; r < InterruptDef::kMaxOptionGroups; ++r)
        if (wxComboBox* c = RowCombo(r)) rowTexts[r] = c->GetValue().ToStdWstring();
    // RolloverOpt counts from 1, so 3 means row index 2, and 0 gives -1, meaning that there is no
    // rollover row.
    const int rolloverRow = m_interrupt.RolloverOpt - 1;
    wxComboBox* rollover = rolloverRow >= 0 && rolloverRow < 4 ? RowCombo(rolloverRow) : nullptr;
    if (rollover && fromList) {
        const int sel = rollover->GetSelection();
        rowTexts[rolloverRow] = sel >= 0 ? rollover->GetString(sel).ToStdWstring() : L"0";
    }
    const RateInputs in = ReadRateInputs(m_interrupt, rowTexts);
    // The count used for the rate is compared with the number in the box. If 300 was typed and 255
    // comes back, the two differ and the box is set to 255, so the display matches the
    // calculation.
    if (rollover &&
        static_cast<std::uint32_t>(LeadingInt(rowTexts[rolloverRow])) != static_cast<std::uint32_t>(in.count)) {
        // Out of range: the maximum is shown and chosen instead.
        const wxString value = std::to_wstring(static_cast<std::uint32_t>(in.count));
        int at = rollover->FindString(value, true);
        if (at == wxNOT_FOUND) at = rollover->Append(value);
        // ChangeValue sends no wxEVT_TEXT, whereas SetValue would send one and enter Recompute
        // again.
        rollover->ChangeValue(value);
        rollover->SetSelection(at);
    }
    // A chip can only have come from the document, so m_document is not null in that branch;
    // without a chip the rate is shown as 0.
    const double rate =
        chip ? chip->GetTimerRate(m_document->GetClockSpeed(), in.prescaler, in.counterBits, in.postscaler, in.count)
             : 0.0;
    SetText(kSecondValueId, RateText(rate, LanguageText(kTextHz)));
}

void DlgInterruptProps::OnOK() {
    for (int r = 0; r < InterruptDef::kMaxOptionGroups; ++r) {
        wxComboBox* c = RowCombo(r);
        if (!c || !c->IsEnabled()) {
            m_settings.optionValues[r] = -1;
        } else if (IsRolloverRow(r)) {
            // A rollover row stores the number itself, the other rows the choice behind the
            // selected item.
            m_settings.optionValues[r] = LeadingInt(c->GetValue().ToStdWstring());
        } else {
            m_settings.optionValues[r] = OptionRowItems(m_interrupt.options[r]).ChoiceOfItem(c->GetSelection());
        }
    }
    plat::ui::Dialog::OnOK();
}

void DlgInterruptProps::ShowPinPicker() {
    if (!m_pinButton) return;
    const wxRect button = m_pinButton->GetScreenRect();
    if (!m_picker) {
        m_picker = new DlgInterruptIOCSel;
        m_picker->SetChip(m_document ? m_document->GetDevice() : nullptr);
        m_picker->SetTarget(&m_interrupt, &m_settings);
        if (!m_picker->Recreate(this, kPickerClosedId, false)) {
            // No window came into being, so the object is deleted directly; with the pointer back
            // at null the next press tries again. A picker that was created is kept for later
            // presses.
            delete m_picker;
            m_picker = nullptr;
            return;
        }
    }
    m_picker->SetTarget(&m_interrupt, &m_settings);
    // Lines up the right edges and opens just below the button: with the button's last pixel at
    // 299 and a picker 200 wide, x is 300 - 200 = 100.
    m_picker->ShowAt(wxPoint(button.GetRight() + 1 - m_picker->GetSize().x, button.GetBottom() + 1));
}

}  // namespace icondlg
