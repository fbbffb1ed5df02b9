/*
 * Implements the property pages for a CAN controller's settings: transmit buffers, receive buffers
 * with their mask and filters, and bus timing. SelectionChanged reads the control's named
 * properties into entries and widgets, user edits change those and call Edited, and ApplyChanges
 * writes them back under the same names. On the buffer pages the full identifier is not a
 * property: it is joined from the standard and extended parts for display, and split back into
 * them when typed. List positions double as the stored numbers, so the order of the list items
 * matters. The Details methods copy the page's present state into a modal dialog, whether it has
 * been applied or not.
 */
#include "controls/can2/ui/Can2Pages.h"

#include <algorithm>

#include "controls/can2/CAN2Texts.h"
#include "controls/can2/Can2Registers.h"
#include "controls/can2/ui/Can2Details.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/can/CanTiming.h"
#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Label;
using pagekit::Size;

namespace {

// Turns an offset within a group box into a page position. The controls are children of the page
// and not of the box, so the box's own position has to be added: offset (165, 330) in a box at (0,
// 390) lands at about (165, 720).
wxPoint Inside(const wxStaticBox* frame, int left, int top) {
    return frame->GetPosition() + At(left, top);
}

}  // namespace

// --- TX Buffer pages ------------------------------------------------------------------------

TxBufferPage::TxBufferPage(wxWindow* parent, int buffer)
    : CanPage(parent, Size(5925, 3585), Fields::Long, At(3510, 60), Size(2295, 255)), m_buffer(buffer) {
    // The priority list stays hidden, yet it is still filled, read and written, so the stored
    // priority passes through this page and must keep a matching list entry.
    Label1 = Label(this, 750, 60, 855, 255, L"Priority:", wxALIGN_RIGHT);
    cmbPriority = new pagewidgets::ComboBox(this, wxID_ANY, At(1710, 0), Size(1335, 315), false);
    Label1->Hide();
    cmbPriority->Hide();
    frameId = new wxStaticBox(this, wxID_ANY, L"Frame Identifier", At(0, 390), Size(2505, 2625));
    optFrameFormat[0] = new wxRadioButton(this, wxID_ANY, L"Standard frame (11-bits)", Inside(frameId, 165, 330),
                                          Size(2085, 195), wxRB_GROUP);
    optFrameFormat[1] =
        new wxRadioButton(this, wxID_ANY, L"Extended frame (29-bits)", Inside(frameId, 165, 630), Size(2130, 195));
    // Widened where the platform's font needs more room than the fixed layout gives; the -1 keeps
    // the present height.
    for (wxRadioButton* o : optFrameFormat) o->SetSize(std::max(o->GetSize().x, o->GetBestSize().x), -1);
    lblStandardID = Label(this, 0, 0, 1005, 255, L"Standard ID:", wxALIGN_RIGHT);
    lblStandardID->Move(Inside(frameId, 90, 1110));
    // Passed to each AddEntry call on this page as the handler for refused text. It redraws the
    // fields from the stored values, and ShowFullId is called as well because ShowValues leaves
    // the full identifier out.
    auto refused = [this] {
        ShowValues();
        ShowFullId();
    };
    auto idAccepted = [this] { ShowFullId(); };
    txtTXBxSID_VAL =
        AddEntry(m_sid, 2047, Inside(frameId, buffer == 1 ? 1155 : 1140, 1050), Size(1260, 330), idAccepted, refused);
    lblExtendedId = Label(this, 0, 0, 1005, 255, L"Extended ID:", wxALIGN_RIGHT);
    lblExtendedId->Move(Inside(frameId, 90, 1545));
    txtExtendedId =
        AddEntry(m_eid, can2::kMaxExtension, Inside(frameId, 1140, 1485), Size(1260, 330), idAccepted, refused);
    lblFullID = Label(this, 0, 0, 1005, 255, L"Full ID:", wxALIGN_RIGHT);
    lblFullID->Move(Inside(frameId, 90, 2100));
    // The data runs the other way here: an accepted full identifier is split into the two parts,
    // whereas an accepted part rebuilds the full one. Neither handler calls the other, so they
    // cannot loop.
    txtFullId = AddEntry(
        m_full, can2::kMaxFullId, Inside(frameId, 1140, 2040), Size(1260, 330), [this] { SplitFullId(m_full.value); },
        refused);
    frameData = new wxStaticBox(this, wxID_ANY, L"Data fields", At(2655, 390), Size(3120, 2625));
    Label3 = Label(this, 0, 0, 1215, 255, L"Data length:", wxALIGN_RIGHT);
    Label3->Move(Inside(frameData, 255, 300));
    // Pick-only: a typed length would leave no entry chosen.
    cmboDataLength = new pagewidgets::ComboBox(this, wxID_ANY, Inside(frameData, 1575, 255), Size(1335, 315), false);
    static const int kLeft[] = {225, 105, 225, 225, 1755, 1710, 1755, 1755};
    static const int kLabelTop[] = {750, 1230, 1695, 2175, 750, 1230, 1710, 2190};
    static const int kBoxTop[] = {690, 1170, 1635, 2115, 690, 1170, 1650, 2130};
    // D0 to D3 form the left column and D4 to D7 the right one, with positions taken from the
    // three tables above.
    for (size_t k = 0; k < 8; ++k) {
        const int width = k < 4 ? (k == 1 ? 540 : 420) : (k == 5 ? 345 : 300);
        wxStaticText* label = Label(this, 0, 0, width, 240, L"D" + std::to_wstring(k) + L":", wxALIGN_RIGHT);
        label->Move(Inside(frameData, kLeft[k], kLabelTop[k]));
        label->SetName(L"lblTXB0DB" + std::to_wstring(k));
        txtTXBxDB[k] =
            AddEntry(m_db[k], 255, Inside(frameData, k < 4 ? 705 : 2115, kBoxTop[k]), Size(780, 330), {}, refused);
        txtTXBxDB[k]->SetName(L"txtTXBxDB" + std::to_wstring(k));
    }
    Command1 = new wxButton(this, wxID_ANY, L"Transmit buffer details", At(1650, 3090), Size(2505, 375));
    txtTXBxSID_VAL->SetName(L"txtTXBxSID_VAL");
    optFrameFormat[0]->SetName(L"optFrameFormat0");
    optFrameFormat[1]->SetName(L"optFrameFormat1");
    QV_NAME_WINDOWS(cmboDataLength, cmbPriority, txtExtendedId, txtFullId, lblStandardID, lblExtendedId, lblFullID,
                    Label1, Label3, frameId, frameData, Command1);
    // Both lists are filled from zero upwards so that an item's index is the number itself: index
    // 8 means eight data bytes, index 3 the highest priority. Reordering the items would change
    // what is stored.
    for (int k = 0; k <= 8; ++k) cmboDataLength->AddItem(std::to_wstring(k));
    for (const wchar_t* item : {L"0 (lowest)", L"1", L"2", L"3 (highest)"}) cmbPriority->AddItem(item);
    cmboDataLength->Click = [this] {
        EnableDataFields();
        Edited();
    };
    cmbPriority->Click = [this] { Edited(); };
    // Standard frames until the control says otherwise.
    for (wxWindow* w : std::initializer_list<wxWindow*>{txtExtendedId, lblExtendedId, txtFullId, lblFullID})
        w->Disable();
    // The index is captured by value, since the loop variable is gone by the time a button is
    // clicked.
    for (int i = 0; i < 2; ++i)
        optFrameFormat[static_cast<size_t>(i)]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { FrameFormat(i); });
    chkHex->Click = [this] {
        ShowValues();
        Edited();
    };
    Command1->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Details(); });
}

// Runs after the format has changed, by the user or through SelectFormat. ShowFullId relies on the
// radio buttons already showing the new choice, because it asks Extended() and does nothing for a
// standard frame.
void TxBufferPage::FrameFormat(int option) {
    const bool extended = option == 1;
    for (wxWindow* w : std::initializer_list<wxWindow*>{txtExtendedId, lblExtendedId, txtFullId, lblFullID})
        w->Enable(extended);
    ShowFullId();
    Edited();
}

// The page's own choice of an option runs its click handling when it changes it.
void TxBufferPage::SelectFormat(bool extended) {
    // SetValue on a radio button raises no event, so FrameFormat has to be called by hand. Leaving
    // early when the format already matches also avoids a needless Edited call while properties
    // are being read.
    if (Extended() == extended) return;
    optFrameFormat[extended ? 1 : 0]->SetValue(true);
    FrameFormat(extended ? 1 : 0);
}

void TxBufferPage::ShowValues() {
    // The index is unsigned, so the test and the decrement are joined: k runs from 7 down to 0 and
    // the loop ends before using a wrapped value.
    for (size_t k = 8; k-- > 0;) Show(m_db[k]);
    Show(m_sid);
    Show(m_eid);
}

void TxBufferPage::ShowFullId() {
    // For a standard frame the full field is disabled and m_full keeps its last value. Switching
    // to extended recomputes it through FrameFormat, so it is not stale when it becomes editable.
    if (!Extended()) return;
    m_full.value = static_cast<std::int32_t>(can2::FullId(m_sid.value, m_eid.value));
    Show(m_full);
}

// Stores both parts of a full identifier typed by the user and redraws them. From here on m_sid
// and m_eid hold the identifier; m_full is just another view of it.
void TxBufferPage::SplitFullId(long full) {
    m_sid.value = can2::SidOf(full);
    m_eid.value = can2::EidOf(full);
    ShowValues();
}

void TxBufferPage::EnableDataFields() {
    // With a length of 3, D0 to D2 are enabled and D3 to D7 disabled. Disabled bytes keep their
    // values and are still written by ApplyChanges. When no length is chosen the index is negative
    // and the fields stay as they were.
    const int n = cmboDataLength->ListIndex();
    if (n < 0 || n > 8) return;
    for (int k = 0; k < 8; ++k) txtTXBxDB[static_cast<size_t>(k)]->Enable(k < n);
}

// The order matters. Both identifier parts are loaded before SelectFormat, which may join them at
// once through FrameFormat; the length is chosen before EnableDataFields reads it; and the hex box
// is set before the values are shown, as it governs how they are written out.
void TxBufferPage::SelectionChanged() {
    for (size_t k = 8; k-- > 0;) m_db[k].value = ReadInteger(Name(L"DB" + std::to_wstring(k)));
    Choose(cmbPriority, ReadInteger(Name(L"CTRL")));
    Choose(cmboDataLength, ReadInteger(Name(L"DLC")));
    m_sid.value = ReadInteger(Name(L"SID_VAL"));
    m_eid.value = ReadLong(Name(L"EID_VAL"));
    SelectFormat(ReadFlag(Name(L"IsExtended")));
    EnableDataFields();
    chkHex->SetValue(ReadFlag(L"UseHex"));
    ShowValues();
    ShowFullId();
    FollowHexOnTab();
}

void TxBufferPage::ApplyChanges() {
    for (size_t k = 8; k-- > 0;) WriteInteger(Name(L"DB" + std::to_wstring(k)), m_db[k].value);
    // A negative index means that no entry is chosen, and writing it would replace the stored
    // priority with -1.
    if (cmbPriority->ListIndex() >= 0) WriteInteger(Name(L"CTRL"), cmbPriority->ListIndex());
    // No length chosen (the control held one beyond the list): the control keeps its own.
    if (cmboDataLength->ListIndex() >= 0) WriteInteger(Name(L"DLC"), cmboDataLength->ListIndex());
    WriteInteger(Name(L"SID_VAL"), m_sid.value);
    // The extended part is written for standard frames too, so switching the format back and forth
    // does not lose it.
    WriteLong(Name(L"EID_VAL"), m_eid.value);
    WriteFlag(Name(L"IsExtended"), Extended());
    WriteFlag(L"UseHex", Hex());
}

// Opens the frame view on what the page holds now, including edits not yet applied. The dialog
// works on copies and nothing is read back from it. With no length chosen, dTXB0DLC is passed as
// -1.
void TxBufferPage::Details() {
    can2::TX0Details dialog(this);
    dialog.dTXB0SID = static_cast<std::int16_t>(m_sid.value);
    dialog.dTXB0EID = m_eid.value;
    dialog.dTXB0CTRL = static_cast<std::int16_t>(cmbPriority->ListIndex());
    dialog.dTXB0DLC = static_cast<std::int16_t>(cmboDataLength->ListIndex());
    for (size_t k = 0; k < 8; ++k) dialog.dTXB0DB[k] = static_cast<std::int16_t>(m_db[k].value);
    dialog.UseHex = Hex();
    dialog.bUseExtended = Extended();
    dialog.lblMSG->SetLabel(L"TX" + std::to_wstring(m_buffer) + L" Message string:");
    dialog.ShowModal();
}

// --- RX Buffer pages ------------------------------------------------------------------------

namespace {

// The position in this list is the mode number stored in the control. ApplyMode and ExtendedMode
// test for 0, 1, 6 and 7 by value, so an entry inserted or moved here needs matching changes
// there.
const wchar_t* const kCan2Modes[] = {L"Simple settings - standard",
                                     L"Simple settings - extended",
                                     L"Reject all messages",
                                     L"Accept all messages",
                                     L"Accept all standard messages",
                                     L"Accept all extended messages",
                                     L"Use mask and filters - standard only",
                                     L"Use mask and filters - extended only"};

}  // namespace

RxBufferPage::RxBufferPage(wxWindow* parent, int buffer)
    : CanPage(parent, Size(5925, 3585), Fields::Long, At(3510, 60), Size(2295, 255)),
      m_buffer(buffer),
      m_sid(buffer == 0 ? 2 : 4),
      m_eid(buffer == 0 ? 2 : 4),
      m_full(buffer == 0 ? 2 : 4) {
    // The entry lists already have their final length, two rows for buffer 0 and four otherwise.
    // The fields created below are tied to single elements, so the lists must not be resized
    // afterwards.
    const bool b0 = buffer == 0;
    chkHex->Move(At(3570, b0 ? 75 : 465));
    lblRXBxCTRL = Label(this, 75, 60, b0 ? 1155 : 1125, 240, L"Buffer settings:");
    cmbRXBxCTRL_VAL = new pagewidgets::ComboBox(this, wxID_ANY, At(60, 270), Size(3375, 315), false);
    for (const wchar_t* mode : kCan2Modes) cmbRXBxCTRL_VAL->AddItem(mode);
    // The roll-over list is created just for buffer 0, which is why later code tests the pointer
    // before using it. Index 0 enables roll-over and index 1 disables it; ApplyMode relies on that
    // order.
    if (b0) {
        lblBuffRoll = Label(this, 60, 705, 1125, 240, L"Buffer rollover:");
        cmbRXBxROLL = new pagewidgets::ComboBox(this, wxID_ANY, At(75, 930), Size(1620, 315), false);
        cmbRXBxROLL->AddItem(L"Enable");
        cmbRXBxROLL->AddItem(L"Disable");
        cmbRXBxROLL->Click = [this] { Edited(); };
        lblBuffRoll->SetName(L"lblBuffRoll");
        cmbRXBxROLL->SetName(L"cmbRXBxROLL");
    }
    btnIdDetails = new wxButton(this, wxID_ANY, L"ID Details", At(b0 ? 4785 : 4725, b0 ? 1320 : 825), Size(1035, 375));
    lblEnableFilter =
        Label(this, b0 ? 1080 : 1020, b0 ? 1410 : 825, 615, 390, L"Enable Filter", wxALIGN_CENTRE_HORIZONTAL);
    lblMask = Label(this, b0 ? 660 : 600, b0 ? 1965 : 1380, 540, 240, L"Mask:", wxALIGN_RIGHT);
    const int sidLeft = b0 ? 1545 : 1485, eidLeft = b0 ? 2445 : 2355, fullLeft = b0 ? 3885 : 3825;
    auto refused = [this] {
        ShowIds();
        ShowFullIds();
    };
    auto accepted = [this] { ShowFullIds(); };
    txtRXMxSID_VAL = AddEntry(m_maskSid, 2047, At(sidLeft, b0 ? 1920 : 1335), Size(825, 330), accepted, refused);
    txtRXMxEID_VAL =
        AddEntry(m_maskEid, can2::kMaxExtension, At(eidLeft, b0 ? 1935 : 1350), Size(1200, 330), accepted, refused);
    // Row -1 stands for the mask in SetFromFullId; the filter rows below pass their own index from
    // 0 upwards.
    txtRXMx_ID = AddEntry(
        m_maskFull, can2::kMaxFullId, At(fullLeft, b0 ? 1935 : 1350), Size(1350, 330),
        [this] { SetFromFullId(-1, m_maskFull.value); }, refused);
    static const int kTops0[] = {2310, 2670}, kTops1[] = {1725, 2085, 2460, 2820};
    for (size_t i = 0; i < m_sid.size(); ++i) {
        const int top = b0 ? kTops0[i] : kTops1[i];
        const std::wstring n = std::to_wstring(i);
        // The caption is left empty because it depends on the mode; ApplyMode fills it in.
        lblFilter.push_back(Label(this, b0 ? 60 : 0, top + 60, 1140, 255, L"", wxALIGN_RIGHT));
        lblFilter.back()->SetName(L"lblFilter" + n);
        auto* enable = new pagewidgets::CheckBox(this, wxID_ANY, At(b0 ? 1260 : 1200, top + 60), Size(255, 195));
        enable->SetName(L"chkRXFxSID_ENB" + n);
        chkRXFxSID_ENB.push_back(enable);
        // Both captures are by value, so each box goes on naming its own row after the loop has
        // ended.
        enable->Click = [this, i] { FilterEnabled(i); };
        txtRXFxSID_VAL.push_back(AddEntry(m_sid[i], 2047, At(sidLeft, top), Size(825, 330), accepted, refused));
        txtRXFxEID_VAL.push_back(
            AddEntry(m_eid[i], can2::kMaxExtension, At(eidLeft, top), Size(1200, 330), accepted, refused));
        txtRXFx_ID.push_back(AddEntry(
            m_full[i], can2::kMaxFullId, At(fullLeft, top), Size(1350, 330),
            [this, i] { SetFromFullId(static_cast<int>(i), m_full[i].value); }, refused));
        txtRXFxSID_VAL.back()->SetName(L"txtRXFxSID_VAL" + n);
        txtRXFxEID_VAL.back()->SetName(L"txtRXFxEID_VAL" + n);
        txtRXFx_ID.back()->SetName(L"txtRXFx_ID" + n);
    }
    const int headTop = b0 ? 3060 : 3165;
    lblStandardId = Label(this, b0 ? 1575 : 1515, headTop, 780, 465, L"Standard ID", wxALIGN_CENTRE_HORIZONTAL);
    lblExtendedId =
        Label(this, b0 ? 2610 : 2475, headTop, b0 ? 915 : 975, 450, L"Extended ID", wxALIGN_CENTRE_HORIZONTAL);
    lblFullId = Label(this, b0 ? 4380 : 4320, headTop, 420, 450, L"Full ID", wxALIGN_CENTRE_HORIZONTAL);
    for (wxStaticText* head : {lblStandardId, lblExtendedId, lblFullId}) {
        wxFont bold = head->GetFont();
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        head->SetFont(bold);
        // Measured after the bold font is set, since bold text may need more width than the plain
        // text did.
        head->SetSize(std::max(head->GetSize().x, head->GetBestSize().x), -1);
    }
    QV_NAME_WINDOWS(cmbRXBxCTRL_VAL, txtRXMxSID_VAL, txtRXMxEID_VAL, txtRXMx_ID, lblRXBxCTRL, lblEnableFilter, lblMask,
                    lblStandardId, lblExtendedId, lblFullId, btnIdDetails);
    for (wxWindow* w : std::initializer_list<wxWindow*>{btnIdDetails, lblMask, txtRXMxSID_VAL}) w->Hide();
    if (b0) {
        lblBuffRoll->Hide();
        cmbRXBxROLL->Hide();
    }
    // Edited is called here and not inside ApplyMode, because SelectionChanged runs ApplyMode as
    // well and decides for itself whether reading has changed anything.
    cmbRXBxCTRL_VAL->Click = [this] {
        ApplyMode();
        Edited();
    };
    chkHex->Click = [this] {
        ShowIds();
        ShowFullIds();
        Edited();
    };
    btnIdDetails->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Details(); });
}

bool RxBufferPage::ExtendedMode() const {
    const int mode = cmbRXBxCTRL_VAL->ListIndex();
    // Mode 5 also concerns extended frames, but it has no identifier rows to fill in, so it does
    // not count here. With nothing chosen the index is negative and the answer is false.
    return mode == 1 || mode == 7;
}

void RxBufferPage::ShowIds() {
    Show(m_maskSid);
    Show(m_maskEid);
    for (size_t i = 0; i < m_sid.size(); ++i) {
        Show(m_sid[i]);
        Show(m_eid[i]);
    }
}

// Rebuilds the full identifiers of the mask and all filter rows from their two parts. Callers may
// use it in any mode, since it returns at once when the full fields are not in use.
void RxBufferPage::ShowFullIds() {
    if (!ExtendedMode()) return;
    m_maskFull.value = static_cast<std::int32_t>(can2::FullId(m_maskSid.value, m_maskEid.value));
    Show(m_maskFull);
    for (size_t i = 0; i < m_sid.size(); ++i) {
        m_full[i].value = static_cast<std::int32_t>(can2::FullId(m_sid[i].value, m_eid[i].value));
        Show(m_full[i]);
    }
}

// Splits a typed full identifier into the entries of the mask (negative row) or of one filter. The
// references make the assignments reach the page's own entries, and ShowIds then redraws the
// parts.
void RxBufferPage::SetFromFullId(int row, long full) {
    Entry& sid = row < 0 ? m_maskSid : m_sid[static_cast<size_t>(row)];
    Entry& eid = row < 0 ? m_maskEid : m_eid[static_cast<size_t>(row)];
    sid.value = can2::SidOf(full);
    eid.value = can2::EidOf(full);
    ShowIds();
}

// Brings the page into line with the chosen mode. Mode 7 sets rows, mask and extended, so all
// identifier fields show; mode 6 drops the extended ones; modes 2 to 5 set none of the four flags
// and hide the rows. SelectionChanged must have chosen the mode and loaded the entries before
// calling this.
void RxBufferPage::ApplyMode() {
    const int mode = cmbRXBxCTRL_VAL->ListIndex();
    const bool rows = mode == 0 || mode == 1 || mode == 6 || mode == 7;
    const bool simple = mode == 0 || mode == 1;
    const bool mask = mode == 6 || mode == 7;
    const bool extended = mode == 1 || mode == 7;
    // A simple mode accepts exact identifiers, so the mask gets all its bits set: 2047 is eleven
    // ones. The extended part is forced in mode 1 alone and left as it was in mode 0. This
    // overwrites the user's mask, and choosing another mode later does not bring it back.
    if (simple) {
        m_maskSid.value = 2047;
        if (mode == 1) m_maskEid.value = static_cast<std::int32_t>(can2::kMaxExtension);
        if (cmbRXBxROLL) cmbRXBxROLL->SetListIndex(1);
    }
    for (size_t i = 0; i < lblFilter.size(); ++i) {
        // Captions carry the controller's filter number, not the row: the first row shows First(),
        // the next one First() + 1.
        const std::wstring n = std::to_wstring(First() + static_cast<int>(i));
        lblFilter[i]->SetLabel(simple ? L"Message ID " + n : L"Filter " + n);
    }
    lblEnableFilter->Show(rows);
    lblStandardId->Show(rows);
    for (size_t i = 0; i < m_sid.size(); ++i) {
        lblFilter[i]->Show(rows);
        chkRXFxSID_ENB[i]->Show(rows);
        txtRXFxSID_VAL[i]->Show(rows);
        txtRXFxEID_VAL[i]->Show(extended);
        txtRXFx_ID[i]->Show(extended);
    }
    // A simple mode has just forced roll-over to Disable, so the choice is hidden there and
    // offered in the other modes.
    if (cmbRXBxROLL) {
        cmbRXBxROLL->Show(!simple);
        lblBuffRoll->Show(!simple);
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{btnIdDetails, lblMask, txtRXMxSID_VAL}) w->Show(mask);
    lblExtendedId->Show(extended);
    lblFullId->Show(extended);
    txtRXMxEID_VAL->Show(mask && extended);
    txtRXMx_ID->Show(mask && extended);
    // The mask has no enable box of its own, so its fields are always enabled; the filter fields
    // below follow their row's box. Visibility was settled above, so enabling a hidden field shows
    // nothing.
    for (wxWindow* w : std::initializer_list<wxWindow*>{txtRXMxSID_VAL, txtRXMxEID_VAL, txtRXMx_ID}) w->Enable();
    for (size_t i = 0; i < m_sid.size(); ++i) {
        const bool on = chkRXFxSID_ENB[i]->Value();
        txtRXFxSID_VAL[i]->Enable(on);
        txtRXFxEID_VAL[i]->Enable(on);
        txtRXFx_ID[i]->Enable(on);
    }
    ShowFullIds();
}

void RxBufferPage::FilterEnabled(size_t row) {
    const bool on = chkRXFxSID_ENB[row]->Value();
    txtRXFxSID_VAL[row]->Enable(on);
    txtRXFx_ID[row]->Enable(on);
    // The extended part also needs an extended mode here. If the mode changes later, ApplyMode
    // sets the field again from the row's box.
    txtRXFxEID_VAL[row]->Enable(on && ExtendedMode());
    Edited();
}

// Loads the mask, the filters and then the mode. The entries have to be in place before ApplyMode
// runs, because it may replace the mask and joins the parts into full identifiers.
void RxBufferPage::SelectionChanged() {
    const std::wstring b = std::to_wstring(m_buffer);
    m_maskSid.value = ReadInteger(L"RXM" + b + L"SID_VAL");
    m_maskEid.value = ReadLong(L"RXM" + b + L"EID_VAL");
    for (size_t i = 0; i < m_sid.size(); ++i) {
        // Filter properties are numbered across both buffers, so the page's row is offset by
        // First(), the same way ApplyChanges builds the names.
        const std::wstring n = L"RXF" + std::to_wstring(First() + static_cast<int>(i));
        const bool on = ReadFlag(n + L"SID_ENB");
        chkRXFxSID_ENB[i]->SetValue(on);
        m_sid[i].value = ReadInteger(n + L"SID_VAL");
        m_eid[i].value = ReadLong(n + L"EID_VAL");
        txtRXFxSID_VAL[i]->Enable(on);
        txtRXFxEID_VAL[i]->Enable(on);
    }
    const int mode = ReadInteger(L"RXB" + b + L"CTRL_VAL");
    // The page without a roll-over list uses 0 as a filler; the comparison at the end is skipped
    // there because it tests the pointer first.
    const int roll = cmbRXBxROLL ? ReadInteger(L"RXB0ROLL") : 0;
    Choose(cmbRXBxCTRL_VAL, mode);
    if (cmbRXBxROLL) Choose(cmbRXBxROLL, roll);
    chkHex->SetValue(ReadFlag(L"UseHex"));
    // Kept from before ApplyMode so that a forced change can be noticed. A stored mask of 1792 in
    // mode 0 becomes 2047, the two differ, and ChangedByReading is called although the user has
    // touched nothing.
    const std::int32_t maskSid = m_maskSid.value, maskEid = m_maskEid.value;
    ApplyMode();
    ShowIds();
    ShowFullIds();
    FollowHexOnTab();
    // A simple mode forced the mask or the roll-over: the page holds them to apply.
    if (m_maskSid.value != maskSid || m_maskEid.value != maskEid || (cmbRXBxROLL && cmbRXBxROLL->ListIndex() != roll))
        ChangedByReading();
}

// Writes what the page holds, including rows that are disabled or hidden in the present mode, so
// their identifiers survive a change of mode. The full identifiers are left out because they
// follow from the parts.
void RxBufferPage::ApplyChanges() {
    const std::wstring b = std::to_wstring(m_buffer);
    WriteInteger(L"RXM" + b + L"SID_VAL", m_maskSid.value);
    WriteLong(L"RXM" + b + L"EID_VAL", m_maskEid.value);
    for (size_t i = 0; i < m_sid.size(); ++i) {
        const std::wstring n = L"RXF" + std::to_wstring(First() + static_cast<int>(i));
        WriteFlag(n + L"SID_ENB", chkRXFxSID_ENB[i]->Value());
        WriteInteger(n + L"SID_VAL", m_sid[i].value);
        WriteLong(n + L"EID_VAL", m_eid[i].value);
    }
    // A negative index means no entry is chosen; the control then keeps its own mode, and the
    // roll-over below is handled alike.
    if (cmbRXBxCTRL_VAL->ListIndex() >= 0) WriteInteger(L"RXB" + b + L"CTRL_VAL", cmbRXBxCTRL_VAL->ListIndex());
    if (cmbRXBxROLL && cmbRXBxROLL->ListIndex() >= 0) WriteInteger(L"RXB0ROLL", cmbRXBxROLL->ListIndex());
    WriteFlag(L"UseHex", Hex());
}

// Opens the filter view on the page's present values. Rows are passed from 0 upwards, while iBufLo
// and iBufHi carry the filter numbers for the captions. Mask and rows get the same extended flag,
// so both are compared at the same width.
void RxBufferPage::Details() {
    can2::RX0Details dialog(this);
    dialog.RXMxSID = static_cast<std::int16_t>(m_maskSid.value);
    dialog.RXMxEID = m_maskEid.value;
    dialog.bRXMxExt = ExtendedMode();
    for (size_t i = 0; i < m_sid.size(); ++i) {
        const int r = static_cast<int>(i);
        dialog.Set_bRXFxENG(r, chkRXFxSID_ENB[i]->Value());
        dialog.Set_RXFxSID(r, static_cast<std::int16_t>(m_sid[i].value));
        dialog.Set_RXFxEID(r, m_eid[i].value);
        dialog.Set_bRXFxExt(r, ExtendedMode());
    }
    dialog.UseHex = Hex();
    dialog.iBufLo = static_cast<std::int16_t>(First());
    // The upper number is inclusive, hence the - 1: with two rows it is First() + 1.
    dialog.iBufHi = static_cast<std::int16_t>(First() + static_cast<int>(m_sid.size()) - 1);
    dialog.ShowModal();
}

// --- General --------------------------------------------------------------------------------

General::General(wxWindow* parent)
    : CanTimingPage(parent, Size(5925, 3975), Fields::Long, At(3840, 480), Size(2295, 255)) {
    lblVersion = Label(this, 120, 120, 2415, 255,
                       pagekit::VersionText(can2::kVersionMajor, can2::kVersionMinor, can2::kVersionRevision));
    Label9 = Label(this, 120, 480, 2535, 255, L"General CAN settings:");
    chkUseSuggested = new pagewidgets::CheckBox(this, wxID_ANY, At(120, 840), Size(2055, 255));
    CaptionBox(chkUseSuggested, L"Use Suggested settings");
    chkOVERRIDE = new pagewidgets::CheckBox(this, wxID_ANY, At(3240, 840), Size(2295, 195));
    CaptionBox(chkOVERRIDE, L"Override register values");
    Label3 = Label(this, 120, 1200, 1215, 255, L"Bus Rate (kbps):", wxALIGN_RIGHT);
    cmbBUS_RATE = new pagewidgets::ComboBox(this, wxID_ANY, At(1440, 1200), Size(1095, 315), false);
    lblCNF1_VAL = Label(this, 2880, 1200, 780, 240, L"CNF1:", wxALIGN_RIGHT);
    Label4 = Label(this, 120, 1680, 1215, 255, L"Sample Point:", wxALIGN_RIGHT);
    cmbSAMPLE_POINT = new pagewidgets::ComboBox(this, wxID_ANY, At(1440, 1680), Size(1095, 315), false);
    lblCNF2_VAL = Label(this, 2880, 1680, 765, 240, L"CNF2:", wxALIGN_RIGHT);
    Label5 = Label(this, 480, 2160, 855, 255, L"SJW", wxALIGN_RIGHT);
    cmbSJW = new pagewidgets::ComboBox(this, wxID_ANY, At(1440, 2160), Size(1095, 315), false);
    lblCNF3_VAL = Label(this, 3000, 2160, 660, 240, L"CNF3:", wxALIGN_RIGHT);
    static const int kTop[] = {1200, 1680, 2160};
    // Pointers to the three members let one loop create the fields. Entry k belongs to register
    // CNF(k + 1), the same order in which CalcRegisters stores its results.
    pagewidgets::TextBox** fields[] = {&txtCNF1_VAL, &txtCNF2_VAL, &txtCNF3_VAL};
    for (size_t k = 0; k < 3; ++k)
        *fields[k] = AddEntry(m_cnf[k], 255, At(3720, kTop[k]), Size(900, 330), {}, [this] { ShowRegisters(); });
    Label8 = Label(this, 120, 2640, 5775, 255, L"Vantrel CAN board specific settings:");
    for (wxStaticText* head : {Label8, Label9}) {
        wxFont bold = head->GetFont();
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        head->SetFont(bold);
    }
    Label6 = Label(this, 920, 3000, 1695, 255, L"Onboard switches:", wxALIGN_RIGHT);
    cmbINPUTS = new pagewidgets::ComboBox(this, wxID_ANY, At(2720, 3000), Size(1935, 315), false);
    Label7 = Label(this, 920, 3480, 1695, 255, L"Onboard LED's:", wxALIGN_RIGHT);
    cmbOUTPUTS = new pagewidgets::ComboBox(this, wxID_ANY, At(2720, 3480), Size(1935, 315), false);
    chkHasInternalCan = new pagewidgets::CheckBox(this, wxID_ANY, At(4785, 1185), Size(1095, 570));
    chkHasInternalCan->SetLabel(L"Has Internal Can");
    chkUseInternalCan = new pagewidgets::CheckBox(this, wxID_ANY, At(4770, 1905), Size(1095, 570));
    chkUseInternalCan->SetLabel(L"Use Internal Can");
    // These two boxes are never offered to the user. They carry the control's flags from
    // SelectionChanged to ApplyChanges, which writes them back.
    chkHasInternalCan->Hide();
    chkUseInternalCan->Hide();
    QV_NAME_WINDOWS(lblVersion, Label3, Label4, Label5, Label6, Label7, Label8, Label9, lblCNF1_VAL, lblCNF2_VAL,
                    lblCNF3_VAL, chkUseSuggested, chkOVERRIDE, chkHasInternalCan, chkUseInternalCan, cmbBUS_RATE,
                    cmbSAMPLE_POINT, cmbSJW, cmbINPUTS, cmbOUTPUTS, txtCNF1_VAL, txtCNF2_VAL, txtCNF3_VAL);
    // Comes last, when all the controls created above exist.
    WireTiming();
}

void General::CalcRegisters() {
    // Typed register values are kept only when the suggested settings are off and the override is
    // on. With the suggested settings on, the override has no effect and the registers are worked
    // out.
    if (!chkUseSuggested->Value() && chkOVERRIDE->Value()) return;
    const std::wstring text = cmbSJW->GetValue().ToStdWstring();
    // Checked before the conversion because std::stoi throws on text that does not start with a
    // number and would read 2x as 2. Empty or other text leaves the registers as they are.
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos) return;
    const int sjw = std::stoi(text);
    if (sjw < 1 || sjw > 4) {
        // The registers keep their former values in this case, though the page still counts as
        // edited and the fields are redrawn below.
        ControlMessageBox(L"SJW must be between 1 and 4");
    } else {
        // The two lists are passed by position, not by their text, so their item order has to
        // agree with what can::CalcRegisters expects.
        const can::TimingBytes t = can::CalcRegisters(cmbBUS_RATE->ListIndex(), cmbSAMPLE_POINT->ListIndex(), sjw);
        m_cnf[0].value = t.cnf1;
        m_cnf[1].value = t.cnf2;
        m_cnf[2].value = t.cnf3;
    }
    Edited();
    ShowRegisters();
}

void General::SelectionChanged() {
    ReadTiming();
    ShowRegisters();
    chkHasInternalCan->SetValue(ReadFlag(L"HasInternalCan"));
    chkUseInternalCan->SetValue(ReadFlag(L"UseInternalCan"));
    FollowHexOnTab();
    // The registers were worked out anew (or taken as typed): the page holds them to apply.
    ChangedByReading();
}

void General::ApplyChanges() {
    WriteTiming();
    // The list positions are the values stored for outputs and inputs; with nothing chosen the
    // control keeps its own.
    if (cmbOUTPUTS->ListIndex() >= 0) WriteInteger(L"BFPCTRL_VAL", cmbOUTPUTS->ListIndex());
    if (cmbINPUTS->ListIndex() >= 0) WriteInteger(L"TXRTSCTRL_VAL", cmbINPUTS->ListIndex());
    WriteFlag(L"HasInternalCan", chkHasInternalCan->Value());
    WriteFlag(L"UseInternalCan", chkUseInternalCan->Value());
}
