/*
 * Edits the control's LinMessage text as a grid of eight rows. SelectionChanged parses the text
 * into m_table and fills the widgets from it; the handlers set up in the constructor write each
 * edit back into m_table. ApplyChanges checks the rows in use and is the one place here that puts
 * the rebuilt text into the property, so m_table is a working copy until then. Rows beyond the
 * chosen count are hidden but keep their values.
 */
#include "controls/linslave/ui/LinSlavePropertyPage.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/linslave/LinSlaveTexts.h"

using pagekit::At;
using pagekit::Size;

namespace {

// The rows' backgrounds: light grey for even rows, a shade darker for odd ones.
const wxColour kEvenRow(0xF0, 0xF0, 0xF0), kOddRow(0xE0, 0xE0, 0xE0);

// The identifier a box's text gives: "0x" (either case) and up to two hexadecimal digits
// after it (none gives 0), else a decimal number; nothing for a text that is no number.
std::optional<double> TypedId(const std::wstring& text) {
    if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        int value = 0;
        // Stops at the first character that is no hexadecimal digit and after two digits: "0x3F"
        // gives 3 * 16 + 15 = 63, "0x3F5" also 63 and "0x" 0. The result can reach 255, so the
        // caller has to check the range.
        for (size_t i = 2; i < text.size() && i < 4 && std::iswxdigit(text[i]); ++i)
            value = value * 16 + std::stoi(std::wstring(1, text[i]), nullptr, 16);
        return value;
    }
    if (!vb::IsNumeric(text)) return std::nullopt;
    return vb::CDbl(text);
}

wxFont BoldLabelFont() {
    wxFont font(wxFontInfo(8).Bold().FaceName("MS Sans Serif"));
    return font;
}

}  // namespace

LinSlavePropertyPage::LinSlavePropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(5910, 4470)) {
    lblVersion = pagekit::Label(
        this, 120, 120, 1935, 255,
        pagekit::VersionText(linslave::kVersionMajor, linslave::kVersionMinor, linslave::kVersionRevision));
    Label18 = pagekit::Label(this, 195, 555, 1365, 225, L"Message Count:", wxALIGN_RIGHT);
    Cmb_TotalMsg = new pagewidgets::ComboBox(this, wxID_ANY, At(1710, 480), Size(930, 315), false);
    Chk_HexDisplay = new pagewidgets::CheckBox(this, wxID_ANY, At(3525, 420), Size(1395, 405));
    Chk_HexDisplay->SetLabel(L"Display in HEX");
    Label4 = pagekit::Label(this, 705, 1140, 450, 255, L"Msg", wxALIGN_CENTRE_HORIZONTAL);
    Label1 = pagekit::Label(this, 1455, 1140, 300, 255, L"ID", wxALIGN_CENTRE_HORIZONTAL);
    Label2 = pagekit::Label(this, 2040, 1155, 1275, 255, L"No. of Bytes", wxALIGN_CENTRE_HORIZONTAL);
    Label3 = pagekit::Label(this, 3750, 1155, 900, 255, L"TX / RX", wxALIGN_CENTRE_HORIZONTAL);
    for (wxStaticText* bold : {Label4, Label1, Label2, Label3}) bold->SetFont(BoldLabelFont());
    pagekit::NameWindows({{lblVersion, "lblVersion"},
                          {Label18, "Label18"},
                          {Cmb_TotalMsg, "Cmb_TotalMsg"},
                          {Chk_HexDisplay, "Chk_HexDisplay"},
                          {Label4, "Label4"},
                          {Label1, "Label1"},
                          {Label2, "Label2"},
                          {Label3, "Label3"}});
    // A row's widgets are children of the page, not of the row's panel. Each is therefore placed
    // from top, given the row's colour and later shown or hidden on its own.
    for (int k = 0; k < kRows; ++k) {
        const int top = 1425 + 360 * k;
        const wxColour& back = k % 2 ? kOddRow : kEvenRow;
        shapeMsg[k] = new wxPanel(this, wxID_ANY, At(570, top), Size(4500, 375));
        shapeMsg[k]->SetBackgroundColour(back);
        lblMsgNo[k] = pagekit::Label(this, 630, top + 60, 600, 255, std::to_wstring(k + 1), wxALIGN_CENTRE_HORIZONTAL);
        lblMsgNo[k]->SetFont(BoldLabelFont());
        lblMsgNo[k]->SetBackgroundColour(back);
        txtMsgId[k] = new pagewidgets::TextBox(this, wxID_ANY, At(1200, top + 30), Size(690, 315));
        txtMsgId[k]->SetWindowStyleFlag(txtMsgId[k]->GetWindowStyleFlag() | wxTE_CENTRE);
        cboByteCount[k] = new pagewidgets::ComboBox(this, wxID_ANY, At(2205, top + 30), Size(945, 315), false);
        chkTx[k] = new pagewidgets::CheckBox(this, wxID_ANY, At(3570, top + 45), Size(585, 285));
        chkTx[k]->SetLabel(L"TX");
        chkTx[k]->SetBackgroundColour(back);
        chkRx[k] = new pagewidgets::CheckBox(this, wxID_ANY, At(4245, top + 45), Size(585, 285));
        chkRx[k]->SetLabel(L"RX");
        chkRx[k]->SetBackgroundColour(back);
        const std::string n = std::to_string(k);
        shapeMsg[k]->SetName("shapeMsg" + n);
        lblMsgNo[k]->SetName("lblMsgNo" + n);
        txtMsgId[k]->SetName("txtMsgId" + n);
        cboByteCount[k]->SetName("cboByteCount" + n);
        chkTx[k]->SetName("chkTx" + n);
        chkRx[k]->SetName("chkRx" + n);
        // The entries run from 0 to 8 in order, so that a list index is the byte count itself; the
        // Click handler below and FillMessageRows rely on this.
        for (int b = 0; b <= 8; ++b) cboByteCount[k]->AddItem(std::to_wstring(b));
        // The handlers capture k by value, as they run long after the loop variable is gone.
        txtMsgId[k]->Change = [this, k] { IdChanged(k); };
        cboByteCount[k]->Click = [this, k] {
            m_table.LinMsg[static_cast<size_t>(k)].ByteCount = static_cast<std::int16_t>(cboByteCount[k]->ListIndex());
            Edited();
        };
        chkTx[k]->Click = [this, k] { DirectionClicked(k, true); };
        chkRx[k]->Click = [this, k] { DirectionClicked(k, false); };
    }
    // This list starts at 1, so its index is the message count less one.
    for (int n = 1; n <= kRows; ++n) Cmb_TotalMsg->AddItem(std::to_wstring(n));
    Cmb_TotalMsg->Click = [this] { CountClicked(); };
    Chk_HexDisplay->Click = [this] { FillMessageRows(); };
}

// An object whose text is empty leaves the page and m_table as they were.
void LinSlavePropertyPage::SelectionChanged() {
    const std::wstring text = vb::GetStringProperty(Object(), L"LinMessage");
    if (text.empty()) return;
    m_table = linslave::ReadLinMessage(text);
    const int count = static_cast<int>(vb::Val(m_table.TotalMsg));
    // A count outside the list is brought to its nearest end: "0" selects one message, "12"
    // selects eight, and "3" gives index 2.
    Cmb_TotalMsg->SetListIndex(std::clamp(count, 1, kRows) - 1);
    CountClicked();
    FillMessageRows();
}

// Takes the count from the list and shows that many rows. The table is not touched, so raising the
// count again brings back what the hidden rows held.
void LinSlavePropertyPage::CountClicked() {
    m_count = Cmb_TotalMsg->ListIndex() + 1;
    for (int k = 0; k < kRows; ++k) {
        const bool shown = k < m_count;
        for (wxWindow* w : std::initializer_list<wxWindow*>{shapeMsg[k], lblMsgNo[k], txtMsgId[k], cboByteCount[k],
                                                            chkTx[k], chkRx[k]})
            w->Show(shown);
    }
    Edited();
}

// Writes all eight rows, hidden ones too, from m_table; also run when the hexadecimal display is
// switched, as only the identifier's text depends on it.
void LinSlavePropertyPage::FillMessageRows() {
    for (int k = 0; k < kRows; ++k) {
        // A copy, not a reference: setting the widgets below can run handlers that write m_table,
        // and the row must still be shown as it was read.
        const linslave::LinMsgRecord m = m_table.LinMsg[static_cast<size_t>(k)];
        txtMsgId[k]->SetText(Chk_HexDisplay->Value() ? linslave::Hex2(m.ID) : std::to_wstring(m.ID));
        // A byte count the list does not offer, such as 12, leaves the box's selection unchanged.
        if (m.ByteCount >= 0 && m.ByteCount < cboByteCount[k]->ListCount()) cboByteCount[k]->SetListIndex(m.ByteCount);
        const bool tx = m.TxRx == 0;
        chkTx[k]->SetValue(tx);
        chkRx[k]->SetValue(!tx);
    }
}

// Runs on each change of the text, so a half-typed entry is judged too.
void LinSlavePropertyPage::IdChanged(int k) {
    linslave::LinMsgRecord& m = m_table.LinMsg[static_cast<size_t>(k)];
    const std::wstring text = txtMsgId[k]->Text();
    // An emptied box counts as 0, which lets the user clear it before typing a new number without
    // getting the message.
    const std::optional<double> value = text.empty() ? std::optional<double>(0) : TypedId(text);
    // The range is tested before CInt rounds halves to even: 2.5 is stored as 2, while 63.4 is
    // refused although it would round to 63.
    if (value && *value >= 0 && *value <= 63) {
        m.ID = vb::CInt(*value);
    } else {
        ControlMessageBox(L"Invalid Message ID ...\r\n Message ID ranges between 0 and 63");
        // A refused entry falls back to the row's own number, as in the default table: 64 typed in
        // the second row becomes 2. Box and table are set alike.
        txtMsgId[k]->SetText(std::to_wstring(k + 1));
        txtMsgId[k]->SetFocus();
        m.ID = static_cast<std::int16_t>(k + 1);
    }
    Edited();
}

// TX and RX of a row act as two exclusive options; the changes the handler makes itself run
// it again, which then does nothing more.
void LinSlavePropertyPage::DirectionClicked(int k, bool tx) {
    if (!bChkUpdating) {
        bChkUpdating = true;
        m_table.LinMsg[static_cast<size_t>(k)].TxRx = tx ? 0 : 1;
        // Both boxes are set, the clicked one included: clicking a ticked TX clears it, and this
        // ticks it again, so that one direction stays chosen.
        if (tx) {
            chkTx[k]->SetValue(true);
            chkRx[k]->SetValue(false);
        } else {
            chkTx[k]->SetValue(false);
            chkRx[k]->SetValue(true);
        }
    }
    // A run started by SetValue skips the block above but still comes here, clearing the flag and
    // calling Edited as well.
    bChkUpdating = false;
    Edited();
}

// Checks the rows in use in order and stops at the first fault with a message; KeepChanged is then
// called and the property is not written.
void LinSlavePropertyPage::ApplyChanges() {
    m_count = Cmb_TotalMsg->ListIndex() + 1;
    for (int i = 1; i <= m_count; ++i) {
        const int id = m_table.LinMsg[static_cast<size_t>(i - 1)].ID;
        // Needed besides the check in IdChanged, because ReadLinMessage limits identifiers only to
        // 16 bits.
        if (id < 0 || id > 63) {
            ControlMessageBox(L"Error: ID of message " + std::to_wstring(i) + L" must be between 0 and 63.");
            KeepChanged();
            return;
        }
        // Compares with the earlier rows only, so each pair is tested once: identifiers 5, 7, 5
        // are reported as messages 1 and 3.
        for (int j = 1; j < i; ++j) {
            if (id != m_table.LinMsg[static_cast<size_t>(j - 1)].ID) continue;
            ControlMessageBox(L"Error: ID of message " + std::to_wstring(j) + L" and " + std::to_wstring(i) +
                              L" must not be the same.");
            KeepChanged();
            return;
        }
    }
    // The whole table goes into the text, so the values of rows not in use, which were not
    // checked, are stored with it.
    vb::PutStringProperty(Object(), L"LinMessage", linslave::BuildLinMessage(m_count, m_table));
}
