/*
 * Builds two modal dialogs that explain raw CAN settings: one prints a transmit frame as a line of
 * bits under headings, the other lists what up to four acceptance filters let through. The caller
 * fills the public inputs first and then calls ShowModal, which runs Form_Update so that the
 * widgets match those inputs. The bit layout and the filter arithmetic come from FrameLayout,
 * FullId and Accepted; the code here places the windows and copies the results into them.
 */
#include "controls/can2/ui/Can2Details.h"

#include <wx/font.h>

#include "controls/can2/Can2Registers.h"
#include "controls/framework/can/CanEntry.h"
#include "controls/framework/ui/PageKit.h"
#include "platform/com/ComError.h"

using pagekit::At;
using pagekit::Size;

namespace can2 {

TX0Details::TX0Details(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, L"TX Buffer Details", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetClientSize(Size(7155, 2595));
    lblMSG = new wxStaticText(this, wxID_ANY, L"CAN Message string:", At(120, 120), Size(1695, 255));
    CANtext = new wxTextCtrl(this, wxID_ANY, L"", At(120, 480), Size(6900, 975),
                             wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP);
    // The headings and the bits are two lines of one text, so their columns line up only in a
    // fixed-width font with wrapping turned off.
    CANtext->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    Label3 = new wxStaticText(this, wxID_ANY, L"CCC etc. = checksum digits", At(120, 1800), Size(2775, 255));
    Label2 = new wxStaticText(this, wxID_ANY, L"X = ACK bit - sent as 0, but reset by the node", At(120, 2040),
                              Size(3375, 255));
    Label1 = new wxStaticText(this, wxID_ANY, L"DLC = Data Length Code", At(120, 2295), Size(3375, 255));
    btnClose = new wxButton(this, wxID_ANY, L"Close", At(5805, 2055), Size(1215, 375));
    QV_NAME_WINDOWS(lblMSG, CANtext, Label1, Label2, Label3, btnClose);
    btnClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
    // The text field follows the width, the button its right edge; never narrower than nothing.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        const wxSize spacer = Size(135, 645);
        // In the units Size takes, a client width of 7155 leaves 7155 - 3 * 135 = 6750 for the
        // text; the button then starts at 120 + 6750 - 1215 = 5655, flush with the text's right
        // edge.
        const int width = std::max(0, GetClientSize().x - 3 * spacer.x);
        CANtext->SetSize(width, CANtext->GetSize().y);
        btnClose->Move(std::max(0, CANtext->GetPosition().x + width - btnClose->GetSize().x),
                       CANtext->GetPosition().y + CANtext->GetSize().y + spacer.y);
    });
}

void TX0Details::Form_Update() {
    const FrameLines f = FrameLayout(bUseExtended, dTXB0SID, dTXB0EID, dTXB0DLC, dTXB0DB);
    CANtext->SetValue(f.heading + L"\r\n" + f.bits);
}

int TX0Details::ShowModal() {
    Form_Update();
    return wxDialog::ShowModal();
}

// Lays out four groups, two above two, before the number of filters is known; Form_Update adapts
// the dialog to the buffer. The fields are children of the dialog and not of the box around them,
// so hiding a box leaves its fields showing.
RX0Details::RX0Details(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, L"RX0 Mask Details", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    SetClientSize(Size(6465, 6225));
    static const int kLeft[] = {90, 3300, 105, 3300}, kTop[] = {90, 90, 2925, 2910};
    for (size_t i = 0; i < 4; ++i) {
        const int l = kLeft[i], t = kTop[i];
        const std::wstring n = std::to_wstring(i);
        frameFilter[i] = new wxStaticBox(this, wxID_ANY, L"RX Filter " + n, At(l, t), Size(3090, 2805));
        new wxStaticText(this, wxID_ANY, L"Mask:", At(l + 105, t + 255), Size(840, 255), wxALIGN_RIGHT);
        txtRXMask[i] = new wxTextCtrl(this, wxID_ANY, L"0", At(l + 1050, t + 225), Size(1110, 285), wxTE_READONLY);
        new wxStaticText(this, wxID_ANY, L"Filter:", At(l + 105, t + 600), Size(810, 255), wxALIGN_RIGHT);
        txtRXFilter[i] = new wxTextCtrl(this, wxID_ANY, L"0", At(l + 1035, t + 585), Size(1095, 285), wxTE_READONLY);
        new wxStaticText(this, wxID_ANY, L"Message ID's:", At(l + 90, t + 915), Size(2055, 255));
        listFilter[i] = new wxListBox(this, wxID_ANY, At(l + 90, t + 1185), Size(2925, 1230));
        txtAcceptedMsg[i] =
            new wxTextCtrl(this, wxID_ANY, L"", At(l + 90, t + 2475), Size(2940, 270), wxTE_READONLY | wxTE_CENTRE);
        frameFilter[i]->SetName(L"frameFilter" + n);
        txtRXMask[i]->SetName(L"txtRXMask" + n);
        txtRXFilter[i]->SetName(L"txtRXFilter" + n);
        listFilter[i]->SetName(L"listFilter" + n);
        txtAcceptedMsg[i]->SetName(L"txtAcceptedMsg" + n);
    }
    btnClose = new wxButton(this, wxID_ANY, L"Close", At(2595, 5805), Size(1215, 360));
    btnClose->SetName(L"btnClose");
    btnClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
}

RX0Details::Row& RX0Details::RowAt(int row) {
    // The check comes before the cast because a negative row would turn into a huge size_t. The
    // four setters reach m_rows through here, so they share this one range check.
    if (row < 0 || row > 3) plat::ComIssueError(DISP_E_BADINDEX);
    return m_rows[static_cast<size_t>(row)];
}
void RX0Details::Set_bRXFxENG(int row, bool value) {
    RowAt(row).enabled = value;
}
void RX0Details::Set_RXFxSID(int row, std::int16_t value) {
    RowAt(row).sid = value;
}
void RX0Details::Set_RXFxEID(int row, std::int32_t value) {
    RowAt(row).eid = value;
}
void RX0Details::Set_bRXFxExt(int row, bool value) {
    RowAt(row).extended = value;
}

void RX0Details::Form_Update() {
    // A first filter number of zero stands for the buffer with two filters; any other number means
    // that the lower pair of groups is needed too.
    const bool four = iBufLo != 0;
    for (size_t i = 2; i < 4; ++i) {
        frameFilter[i]->Show(four);
        for (wxWindow* w :
             std::initializer_list<wxWindow*>{txtRXMask[i], txtRXFilter[i], listFilter[i], txtAcceptedMsg[i]})
            w->Show(four);
    }
    // Group 2 ends lower than group 3 (2925 + 2805 = 5730 against 5715), so the button is placed
    // below group 2. GetBottom gives the last row inside the rectangle, hence the + 1.
    const wxRect last = frameFilter[four ? 2 : 0]->GetRect();
    const int closeHeight = btnClose->GetSize().y;
    btnClose->Move(btnClose->GetPosition().x, last.GetBottom() + 1 + closeHeight / 4);
    SetClientSize(GetClientSize().x, btnClose->GetRect().GetBottom() + 1 + closeHeight / 4);
    // This is the last row's index, not a count: filters 2 to 5 give 3 and so rows 0 to 3. The cap
    // keeps r inside the four-element arrays, and an upper number below the lower one fills no
    // row.
    const int rows = std::min(iBufHi - iBufLo, 3);
    for (int r = 0; r <= rows; ++r) {
        const Row& row = m_rows[static_cast<size_t>(r)];
        long mask = RXMxSID, filter = row.sid;
        // A standard row compares just the 11-bit parts. An extended row joins both parts, with a
        // zero mask extension when the mask itself is not extended.
        if (row.extended) {
            mask = FullId(RXMxSID, bRXMxExt ? RXMxEID : 0);
            filter = FullId(row.sid, row.eid);
        }
        const size_t i = static_cast<size_t>(r);
        frameFilter[i]->SetLabel(L"RX Filter " + std::to_wstring(iBufLo + r));
        txtRXMask[i]->SetValue(can::ShowNumber(mask, UseHex));
        txtRXFilter[i]->SetValue(can::ShowNumber(filter, UseHex));
        listFilter[i]->Clear();
        // Cleared before the enabled test, so that a disabled row does not keep a pattern from an
        // earlier update.
        txtAcceptedMsg[i]->SetValue(L"");
        if (!row.enabled) {
            listFilter[i]->Append(L"Filter disabled");
            continue;
        }
        const Acceptance a = Accepted(mask, filter, row.extended, UseHex);
        txtAcceptedMsg[i]->SetValue(a.pattern);
        wxArrayString items;
        for (const std::wstring& s : a.ids) items.Add(s);
        listFilter[i]->Set(items);
    }
}

int RX0Details::ShowModal() {
    Form_Update();
    // Centring follows Form_Update because that call changes the dialog's height.
    CentreOnParent();
    return wxDialog::ShowModal();
}

}  // namespace can2
