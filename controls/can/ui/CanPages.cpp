/*
 * Builds the property pages for the transmit buffers, the receive buffers and the general CAN
 * timing, and moves values between the control's properties and the widgets. SelectionChanged
 * reads the properties into entries, lists and tick boxes, and ApplyChanges writes them back; in
 * between, the handlers call Edited to report a change. Numbers live in the entries' value fields
 * and are painted separately, so code that sets a value also has to call the page's show method.
 * One class serves several buffers by putting the buffer number into the property names. Most
 * lists store their position as the property's value, which makes the order of their items part of
 * the stored data.
 */
#include "controls/can/ui/CanPages.h"

#include "controls/can/CANTexts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/can/CanTiming.h"
#include "controls/framework/can/ui/CanDetails.h"
#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Label;
using pagekit::Size;

// --- TX Buffer pages ------------------------------------------------------------------------

TxBufferPage::TxBufferPage(wxWindow* parent, int buffer)
    : CanPage(parent, Size(5925, 3495), Fields::Short, At(3840, 120), Size(2295, 360)), m_buffer(buffer) {
    Command1 = new wxButton(this, wxID_ANY, L"Transmit buffer details", At(3240, 480), Size(2535, 375));
    Label(this, 120, 240, 1200, 255, L"Message ID:");
    // 2047 is the largest 11-bit CAN identifier.
    txtSID = AddEntry(m_sid, 2047, At(1440, 240), Size(1260, 330), {}, [this] { ShowAll(); });
    txtSID->SetName(Name(L"SID_VAL").insert(0, L"txt"));
    Label(this, 120, 720, 1200, 255, L"Data length:");
    cmboDataLength = new pagewidgets::ComboBox(this, wxID_ANY, At(1440, 720), Size(1335, 315), false);
    for (int k = 0; k < 8; ++k) {
        // Two columns of four: D5 lands in the right column at 1920, in the second row at 1200 +
        // 480 = 1680.
        const int left = k < 4 ? 720 : 1920, top = 1200 + 480 * (k % 4);
        Label(this, left - 480, top, 420, 255, L"D" + std::to_wstring(k) + L":");
        txtDB[static_cast<size_t>(k)] =
            AddEntry(m_db[static_cast<size_t>(k)], 255, At(left, top), Size(780, 330), {}, [this] { ShowAll(); });
        txtDB[static_cast<size_t>(k)]->SetName(L"txt" + Name(L"DB" + std::to_wstring(k)));
    }
    cmbPriority = new pagewidgets::ComboBox(this, wxID_ANY, At(1440, 3120), Size(1335, 315), false);
    // Though hidden, this list carries the buffer's CTRL value from SelectionChanged to
    // ApplyChanges and to the details dialog. Without it the priority would have no place on the
    // page.
    cmbPriority->Hide();
    cmboDataLength->SetName(L"cmboDataLength");
    cmbPriority->SetName(L"cmbPriority");
    Command1->SetName(L"Command1");
    // Nine items from 0 to 8 make the list position equal to the data length, so it is stored and
    // read without conversion.
    for (int k = 0; k <= 8; ++k) cmboDataLength->AddItem(std::to_wstring(k));
    for (const wchar_t* item : {L"0 (lowest)", L"1", L"2", L"3 (highest)"}) cmbPriority->AddItem(item);
    cmboDataLength->Click = [this] {
        EnableData();
        Edited();
    };
    // The hexadecimal choice is itself a stored property (UseHex), so switching it counts as an
    // edit as well as a repaint.
    chkHex->Click = [this] {
        ShowAll();
        Edited();
    };
    Command1->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Details(); });
}

void TxBufferPage::ShowAll() {
    Show(m_sid);
    for (Entry& e : m_db) Show(e);
}

// Enables the boxes below the chosen length: length 3 leaves D0 to D2 open and greys D3 to D7.
// Greyed boxes keep their values, and ApplyChanges still writes them.
void TxBufferPage::EnableData() {
    const int length = cmboDataLength->ListIndex();
    // With no length chosen the position is negative, and the boxes stay as they were.
    if (length < 0 || length > 8) return;
    for (int k = 0; k < 8; ++k) txtDB[static_cast<size_t>(k)]->Enable(k < length);
}

// The order matters: the length has to be chosen before EnableData reads it, and the values and
// the hexadecimal box have to be set before ShowAll paints the entries.
void TxBufferPage::SelectionChanged() {
    for (int k = 7; k >= 0; --k)
        m_db[static_cast<size_t>(k)].value = ReadInteger(Name(L"DB" + std::to_wstring(k)).c_str());
    Choose(cmbPriority, ReadInteger(Name(L"CTRL").c_str()));
    Choose(cmboDataLength, ReadInteger(Name(L"DLC").c_str()));
    m_sid.value = ReadInteger(Name(L"SID_VAL").c_str());
    EnableData();
    chkHex->SetValue(ReadFlag(L"UseHex"));
    ShowAll();
    if (m_buffer == 0) FollowHexOnTab();
}

void TxBufferPage::ApplyChanges() {
    for (int k = 7; k >= 0; --k)
        WriteInteger(Name(L"DB" + std::to_wstring(k)).c_str(), m_db[static_cast<size_t>(k)].value);
    // The position in the hidden priority list is the stored value, 0 for the lowest and 3 for the
    // highest.
    WriteInteger(Name(L"CTRL").c_str(), cmbPriority->ListIndex());
    WriteInteger(Name(L"DLC").c_str(), cmboDataLength->ListIndex());
    WriteInteger(Name(L"SID_VAL").c_str(), m_sid.value);
    WriteFlag(L"UseHex", Hex());
}

// Hands the dialog copies of what the page holds now, including edits not yet applied. Nothing is
// read back after ShowModal, so the dialog cannot change the page.
void TxBufferPage::Details() {
    TX0Details dialog(this);
    // The same dialog serves each transmit buffer; its TXB0 fields take this page's values, and
    // the label below names the real buffer.
    dialog.dTXB0SID = m_sid.value;
    dialog.dTXB0CTRL = static_cast<std::int16_t>(cmbPriority->ListIndex());
    dialog.dTXB0DLC = static_cast<std::int16_t>(cmboDataLength->ListIndex());
    for (size_t k = 0; k < 8; ++k) dialog.dTXB0DB[k] = m_db[k].value;
    dialog.UseHex = Hex();
    dialog.lblMSG->SetLabel(L"TX" + std::to_wstring(m_buffer) + L" Message string:");
    dialog.ShowModal();
}

// --- RX Buffer pages ------------------------------------------------------------------------

RxBufferPage::RxBufferPage(wxWindow* parent, int buffer)
    : CanPage(parent, Size(5925, 3495), Fields::Short, At(3840, 120), Size(2295, 360)),
      m_buffer(buffer),
      m_filters(buffer == 0 ? 2 : 4) {
    optSimple = new pagewidgets::CheckBox(this, wxID_ANY, At(120, 240), Size(2295, 360));
    CaptionBox(optSimple, L"Simple settings");
    optSimple->SetName(L"optSimple");
    // The page starts in simple settings, which matches the widgets hidden further down;
    // SelectionChanged later sets the stored choice.
    optSimple->SetValue(true);
    const std::wstring b = std::to_wstring(buffer);
    const int right = buffer == 0 ? 3720 : 3840;
    lblCTRL = Label(this, buffer == 0 ? 2640 : 2760, 840, 1155, 240, L"Buffer settings:");
    cmbCTRL = new pagewidgets::ComboBox(this, wxID_ANY, At(right, 840), Size(1620, 315), false);
    cmbCTRL->SetName(L"cmbRXB" + b + L"CTRL_VAL");
    // The positions are the receive modes that ReceiveControl and Node::Accepts work with: 0
    // rejects, 1 accepts all, 2 uses mask and filters. Reordering the items would change the
    // meaning of stored settings.
    for (const wchar_t* item : {L"Reject all messages", L"Accept all messages", L"Use Mask and filters"})
        cmbCTRL->AddItem(item);
    // On buffer 0 the rollover row takes the place at 1320, so the mask row moves down to 1800.
    const int maskTop = buffer == 0 ? 1800 : 1320;
    lblMask = Label(this, buffer == 0 ? 3120 : 3240, maskTop, 540, 240, L"Mask:", wxALIGN_RIGHT);
    txtMask = AddEntry(m_mask, 2047, At(right, maskTop), Size(1620, 330), {}, [this] { ShowIds(); });
    txtMask->SetName(L"txtRXM" + b + L"SID_VAL");
    btnMask = new wxButton(this, wxID_ANY, L"ID Details", At(right, buffer == 0 ? 2280 : 1800), Size(1620, 375));
    btnMask->SetName(L"btnRX" + b + L"Mask");
    // Only buffer 0 has a rollover setting. On the other page both pointers stay null, which is
    // why the methods below test them before use.
    if (buffer == 0) {
        lblBuffRoll = Label(this, 2640, 1320, 1125, 240, L"Buffer rollover:");
        cmbRXB0ROLL = new pagewidgets::ComboBox(this, wxID_ANY, At(3720, 1320), Size(1620, 315), false);
        cmbRXB0ROLL->SetName(L"cmbRXB0ROLL");
        // Enable is position 0 and Disable position 1, the reverse of a usual flag;
        // ReceiveControl0 sets its rollover bit for 0.
        cmbRXB0ROLL->AddItem(L"Enable");
        cmbRXB0ROLL->AddItem(L"Disable");
        cmbRXB0ROLL->Click = [this] { Edited(); };
    }
    // Labels, boxes and tick boxes are appended in the order of m_filters, so one index i reaches
    // the same filter in all four lists. First() + i is the filter's number in the property names.
    for (size_t i = 0; i < m_filters.size(); ++i) {
        const std::wstring n = std::to_wstring(First() + static_cast<int>(i));
        const int top = buffer == 0 ? 1080 + 480 * static_cast<int>(i) : 1080 + 480 * static_cast<int>(i);
        lblMessages.push_back(
            Label(this, 0, top, buffer == 0 ? 1095 : 1215, 255, L"Filter " + n + L":", wxALIGN_RIGHT));
        lblMessages.back()->SetName(L"lblMessage" + n);
        pagewidgets::TextBox* box = AddEntry(m_filters[i], 2047, At(buffer == 0 ? 1200 : 1320, top - 20),
                                             Size(900, 330), {}, [this] { ShowIds(); });
        box->SetName(L"txtRXB" + n + L"SID_VAL");
        txtFilters.push_back(box);
        auto* enable = new pagewidgets::CheckBox(this, wxID_ANY, At(buffer == 0 ? 2160 : 2280, top + 40));
        enable->SetName(L"chkRXB" + n + L"SID_ENB");
        chkFilters.push_back(enable);
        // The index is captured by value because the handler runs long after the loop variable is
        // gone.
        enable->Click = [this, i] {
            txtFilters[i]->Enable(chkFilters[i]->Value());
            Edited();
        };
    }
    lblCTRL->SetName(L"lblRXB" + b + L"CTRL");
    lblMask->SetName(L"lblRXM" + b + L"SIDH");
    if (lblBuffRoll) lblBuffRoll->SetName(L"lblBuffRoll");
    // These belong to the detailed settings only, so they start hidden; ApplySimple shows or hides
    // the same set and must be kept in step with this list.
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblCTRL, cmbCTRL, lblMask, txtMask, btnMask}) w->Hide();
    if (lblBuffRoll) {
        lblBuffRoll->Hide();
        cmbRXB0ROLL->Hide();
    }
    // ApplyMode comes first so that the boxes already fit the new mode when the edit is reported.
    cmbCTRL->Click = [this] {
        ApplyMode();
        Edited();
    };
    optSimple->Click = [this] {
        ApplySimple();
        Edited();
    };
    chkHex->Click = [this] {
        ShowIds();
        Edited();
    };
    btnMask->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Details(); });
}

void RxBufferPage::ShowIds() {
    Show(m_mask);
    // The test runs before the decrement, so the unsigned index goes from size - 1 down to 0 and
    // stops without wrapping round.
    for (size_t i = m_filters.size(); i-- > 0;) Show(m_filters[i]);
}

// Simple settings force mask 2047, mode 2 and rollover Disable. With that mask a filter matches
// exactly one identifier, hence the label "Message ID". The former values are overwritten, so
// clearing the tick shows the detailed widgets but does not bring the old settings back.
void RxBufferPage::ApplySimple() {
    const bool simple = optSimple->Value();
    if (simple) {
        m_mask.value = 2047;
        cmbCTRL->SetListIndex(2);
        if (cmbRXB0ROLL) cmbRXB0ROLL->SetListIndex(1);
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblCTRL, cmbCTRL, lblMask, txtMask, btnMask}) w->Show(!simple);
    if (lblBuffRoll) {
        lblBuffRoll->Show(!simple);
        cmbRXB0ROLL->Show(!simple);
    }
    for (size_t i = 0; i < lblMessages.size(); ++i) {
        const std::wstring n = std::to_wstring(First() + static_cast<int>(i));
        lblMessages[i]->SetLabel(simple ? L"Message ID " + n : L"Filter " + n);
    }
}

// Mask and filters count only in mode 2 and are greyed otherwise. A filter's box also needs its
// own tick; the ticks and values themselves stay untouched, so going back to mode 2 restores the
// earlier state.
void RxBufferPage::ApplyMode() {
    const int mode = cmbCTRL->ListIndex();
    if (mode < 0) return;
    const bool filters = mode == 2;
    txtMask->Enable(filters);
    for (size_t i = 0; i < txtFilters.size(); ++i) {
        chkFilters[i]->Enable(filters);
        txtFilters[i]->Enable(filters && chkFilters[i]->Value());
    }
}

// Loads the stored settings first, then lets simple settings override them. ApplyMode runs after
// the ticks and the mode are in place because it reads both.
void RxBufferPage::SelectionChanged() {
    const std::wstring b = std::to_wstring(m_buffer);
    m_mask.value = ReadInteger((L"RXM" + b + L"SID_VAL").c_str());
    for (size_t i = m_filters.size(); i-- > 0;) {
        const std::wstring n = std::to_wstring(First() + static_cast<int>(i));
        m_filters[i].value = ReadInteger((L"RXB" + n + L"SID_VAL").c_str());
        const bool on = ReadFlag((L"RXB" + n + L"SID_ENB").c_str());
        chkFilters[i]->SetValue(on);
        txtFilters[i]->Enable(on);
    }
    // This property holds the mode from 0 to 2, not the register byte that ReceiveControl makes of
    // a mode.
    Choose(cmbCTRL, ReadInteger((L"RXB" + b + L"CTRL_VAL").c_str()));
    ApplyMode();
    if (cmbRXB0ROLL) Choose(cmbRXB0ROLL, ReadInteger(L"RXB0ROLL"));
    optSimple->SetValue(ReadFlag((L"RX" + b + L"Simple").c_str()));
    chkHex->SetValue(ReadFlag(L"UseHex"));
    FollowHexOnTab();
    // Taken before ApplySimple so that the comparison at the end can see what it replaced. A
    // stored mask of 2032 with simple settings on becomes 2047, and the page then counts as
    // changed. Without a rollover list, 0 merely fills the place and is not compared.
    const int mode = cmbCTRL->ListIndex(), mask = m_mask.value, roll = cmbRXB0ROLL ? cmbRXB0ROLL->ListIndex() : 0;
    ApplySimple();
    ShowIds();
    // Simple settings that replaced the control's mode, mask or rollover leave them to apply.
    if (cmbCTRL->ListIndex() != mode || m_mask.value != mask || (cmbRXB0ROLL && cmbRXB0ROLL->ListIndex() != roll))
        ChangedByReading();
}

// The enable flags come from the tick boxes, not from whether a text box is greyed, so a filter
// that is ticked but greyed by the mode is stored as enabled.
void RxBufferPage::ApplyChanges() {
    const std::wstring b = std::to_wstring(m_buffer);
    WriteInteger((L"RXM" + b + L"SID_VAL").c_str(), m_mask.value);
    for (size_t i = m_filters.size(); i-- > 0;)
        WriteInteger((L"RXB" + std::to_wstring(First() + static_cast<int>(i)) + L"SID_VAL").c_str(),
                     m_filters[i].value);
    for (size_t i = m_filters.size(); i-- > 0;)
        WriteFlag((L"RXB" + std::to_wstring(First() + static_cast<int>(i)) + L"SID_ENB").c_str(),
                  chkFilters[i]->Value());
    WriteInteger((L"RXB" + b + L"CTRL_VAL").c_str(), cmbCTRL->ListIndex());
    if (cmbRXB0ROLL) WriteInteger(L"RXB0ROLL", cmbRXB0ROLL->ListIndex());
    WriteFlag(L"UseHex", Hex());
    WriteFlag((L"RX" + b + L"Simple").c_str(), optSimple->Value());
}

void RxBufferPage::Details() {
    // Both dialogs are filled through their common base, so only the choice of class depends on
    // the buffer.
    std::unique_ptr<RxDetails> dialog;
    if (m_buffer == 0)
        dialog = std::make_unique<RX0Details>(this);
    else
        dialog = std::make_unique<RX1Details>(this);
    dialog->mask = m_mask.value;
    // The dialog counts filters from 0 within the page: on buffer 1 its entry 0 is filter First(),
    // not filter 0. Like the transmit dialog it gets copies, and nothing is taken back from it.
    for (size_t i = 0; i < m_filters.size(); ++i) {
        dialog->filters[i] = m_filters[i].value;
        dialog->enabled[i] = chkFilters[i]->Value();
    }
    // This dialog takes the flag as a number, with -1 for true.
    dialog->UseHex = Hex() ? -1 : 0;
    dialog->ShowModal();
}

// --- General --------------------------------------------------------------------------------

General::General(wxWindow* parent)
    : CanTimingPage(parent, Size(6645, 4215), Fields::Short, At(4200, 360), Size(2295, 360)) {
    lblVersion = Label(this, 0, 120, 1695, 255,
                       pagekit::VersionText(canbus::kVersionMajor, canbus::kVersionMinor, canbus::kVersionRevision));
    Label9 = Label(this, 120, 360, 2535, 255, L"General CAN settings:");
    chkUseSuggested = new pagewidgets::CheckBox(this, wxID_ANY, At(600, 720), Size(2055, 360));
    CaptionBox(chkUseSuggested, L"Use Suggested settings");
    chkOVERRIDE = new pagewidgets::CheckBox(this, wxID_ANY, At(3720, 720), Size(2295, 360));
    CaptionBox(chkOVERRIDE, L"Override register values");
    Label3 = Label(this, 600, 1080, 1215, 255, L"Bus Rate (kbps):", wxALIGN_RIGHT);
    cmbBUS_RATE = new pagewidgets::ComboBox(this, wxID_ANY, At(1920, 1080), Size(1095, 315), false);
    Label4 = Label(this, 600, 1560, 1215, 255, L"Sample Point:", wxALIGN_RIGHT);
    cmbSAMPLE_POINT = new pagewidgets::ComboBox(this, wxID_ANY, At(1920, 1560), Size(1095, 315), false);
    Label5 = Label(this, 960, 2040, 855, 255, L"SJW", wxALIGN_RIGHT);
    cmbSJW = new pagewidgets::ComboBox(this, wxID_ANY, At(1920, 2040), Size(1095, 315), false);
    lblCNF1_VAL = Label(this, 3360, 1080, 780, 240, L"CNF1:", wxALIGN_RIGHT);
    lblCNF2_VAL = Label(this, 3360, 1560, 765, 240, L"CNF2:", wxALIGN_RIGHT);
    lblCNF3_VAL = Label(this, 3360, 2040, 780, 240, L"CNF3:", wxALIGN_RIGHT);
    static const int kTop[] = {1080, 1560, 2040};
    // The array of addresses lets one loop create the three member boxes; its order must match
    // m_cnf, whose entries 0 to 2 are CNF1 to CNF3.
    pagewidgets::TextBox** fields[] = {&txtCNF1_VAL, &txtCNF2_VAL, &txtCNF3_VAL};
    for (size_t k = 0; k < 3; ++k) {
        *fields[k] = AddEntry(
            m_cnf[k], 255, At(4200, kTop[k]), Size(900, 330),
            [this] {
                // The decoded timing texts are on view only with internal CAN, so only then does
                // this callback refresh them.
                if (chkIntlCAN->Value()) ShowInternalTimings();
            },
            [this] { ShowRegisters(); });
    }
    Label8 = Label(this, 600, 2520, 5535, 255, L"Vantrel CAN board specific settings:");
    Label6 = Label(this, 1400, 2880, 1695, 255, L"Onboard switches:", wxALIGN_RIGHT);
    cmbINPUTS = new pagewidgets::ComboBox(this, wxID_ANY, At(3200, 2880), Size(1935, 315), false);
    Label7 = Label(this, 1400, 3360, 1695, 255, L"Onboard LED's:", wxALIGN_RIGHT);
    cmbOUTPUTS = new pagewidgets::ComboBox(this, wxID_ANY, At(3200, 3360), Size(1935, 315), false);
    chkIntlCAN = new pagewidgets::CheckBox(this, wxID_ANY, At(2160, 360), Size(1695, 360));
    CaptionBox(chkIntlCAN, L"Use Internal CAN");
    // Stays hidden until SelectionChanged finds an internal CAN count above zero.
    chkIntlCAN->Hide();
    // These labels share their places with the rate, sample point and SJW lists and with the board
    // settings. ModeSwitch shows one set and hides the other, so they must not be visible
    // together.
    lblBUS_RATE = Label(this, 1920, 1080, 975, 255, L"");
    lblSAMPLE_POINT = Label(this, 1920, 1560, 1095, 255, L"Label10");
    lblSJW = Label(this, 1920, 2040, 1095, 255, L"Label10");
    lblTQ = Label(this, 1560, 2520, 1455, 255, L"");
    lblIntlTimings = Label(this, 3240, 2520, 1455, 1575, L"", wxALIGN_CENTRE_HORIZONTAL);
    lblIntlConfigBits = Label(this, 5040, 2520, 1455, 1575, L"", wxALIGN_CENTRE_HORIZONTAL);
    lblIntlWarnings = Label(this, 120, 3000, 2775, 1095, L"");
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblBUS_RATE, lblSAMPLE_POINT, lblSJW, lblTQ, lblIntlTimings,
                                                        lblIntlConfigBits, lblIntlWarnings})
        w->Hide();
    QV_NAME_WINDOWS(lblVersion, Label3, Label4, Label5, Label6, Label7, Label8, Label9, lblCNF1_VAL, lblCNF2_VAL,
                    lblCNF3_VAL, lblBUS_RATE, lblSAMPLE_POINT, lblSJW, lblTQ, lblIntlTimings, lblIntlConfigBits,
                    lblIntlWarnings, chkUseSuggested, chkOVERRIDE, chkIntlCAN, cmbBUS_RATE, cmbSAMPLE_POINT, cmbSJW,
                    cmbINPUTS, cmbOUTPUTS, txtCNF1_VAL, txtCNF2_VAL, txtCNF3_VAL);
    WireTiming();
    // A click passes true, which lets ModeSwitch report an edit when internal CAN is switched off.
    chkIntlCAN->Click = [this] { ModeSwitch(true); };
}

// Works out the three register values from the chosen rate, sample point and SJW, stores them in
// m_cnf and repaints them.
void General::CalcRegisters() {
    // With suggested settings off and override on, the typed register values stand and must not be
    // overwritten.
    if (!chkUseSuggested->Value() && chkOVERRIDE->Value()) return;
    const int position = cmbSJW->ListIndex();
    // Without a chosen SJW there is nothing to calculate from, and the registers keep their
    // values.
    if (position < 0) return;
    // The list counts from 0 but the calculation takes SJW from 1: the first item gives 1. Rate
    // and sample point go in as plain list positions.
    const int sjw = position + 1;
    const can::TimingBytes t = can::CalcRegisters(cmbBUS_RATE->ListIndex(), cmbSAMPLE_POINT->ListIndex(), sjw);
    m_cnf[0].value = t.cnf1;
    m_cnf[1].value = t.cnf2;
    m_cnf[2].value = t.cnf3;
    Edited();
    ShowRegisters();
}

// Swaps the page between the external controller's registers and the internal ones: register
// names, lists against decoded labels, and the board settings, which go with the external
// controller only.
void General::ModeSwitch(bool clicked) {
    const bool internal = chkIntlCAN->Value();
    const wchar_t* const names[] = {internal ? L"BRGCON1" : L"CNF1", internal ? L"BRGCON2" : L"CNF2",
                                    internal ? L"BRGCON3" : L"CNF3"};
    lblCNF1_VAL->SetLabel(names[0]);
    lblCNF2_VAL->SetLabel(names[1]);
    lblCNF3_VAL->SetLabel(names[2]);
    for (wxWindow* w : std::initializer_list<wxWindow*>{Label6, Label7, Label8, cmbINPUTS, cmbOUTPUTS, cmbBUS_RATE,
                                                        cmbSAMPLE_POINT, cmbSJW})
        w->Show(!internal);
    for (wxWindow* w : std::initializer_list<wxWindow*>{lblBUS_RATE, lblSAMPLE_POINT, lblSJW, lblIntlConfigBits,
                                                        lblIntlTimings, lblTQ, lblIntlWarnings})
        w->Show(internal);
    if (internal) {
        // Suggested off and override on is the very state in which CalcRegisters returns at once,
        // so the typed BRGCON values survive. Both boxes are hidden so that the state cannot be
        // changed while internal CAN is on. On the way back they reappear still set like this.
        chkUseSuggested->SetValue(false);
        chkOVERRIDE->SetValue(true);
        chkUseSuggested->Hide();
        chkOVERRIDE->Hide();
        UseSuggestedClicked();
        ShowInternalTimings();
    } else {
        chkUseSuggested->Show();
        chkOVERRIDE->Show();
        // SelectionChanged passes false, so showing the external settings while loading is not
        // reported here as an edit.
        if (clicked) Edited();
    }
}

// Decodes the three registers with the oscillator value in m_fosc into ready texts; it changes no
// setting and can be called after each change.
void General::ShowInternalTimings() {
    const can::InternalTimings t = can::DecodeInternal(m_cnf[0].value, m_cnf[1].value, m_cnf[2].value, m_fosc);
    lblBUS_RATE->SetLabel(t.busRate);
    lblSAMPLE_POINT->SetLabel(t.samplePoint);
    lblSJW->SetLabel(t.sjw);
    lblIntlConfigBits->SetLabel(t.configBits);
    lblIntlTimings->SetLabel(t.timings);
    lblTQ->SetLabel(t.tq);
    lblIntlWarnings->SetLabel(t.warnings);
}

// ReadTiming and m_fosc come before ModeSwitch because its internal branch decodes the registers
// with that value at once. The tick box must be set by then too, as ModeSwitch reads it to choose
// the branch.
void General::SelectionChanged() {
    ReadTiming();
    m_fosc = vb::GetLongProperty(Object(), L"Fosc_VAL");
    // With no internal CAN the stored UseInternalCAN flag is ignored and the box cleared, so the
    // next ApplyChanges writes false even if the property was true.
    if (ReadInteger(L"InternalCANCount") <= 0) {
        chkIntlCAN->Hide();
        chkIntlCAN->SetValue(false);
    } else {
        chkIntlCAN->Show();
        chkIntlCAN->SetValue(ReadFlag(L"UseInternalCAN"));
    }
    ModeSwitch(false);
    ShowRegisters();
    FollowHexOnTab();
    // The registers were worked out anew (or taken as typed): the page holds them to apply.
    ChangedByReading();
}

void General::ApplyChanges() {
    WriteTiming();
    // The LED list goes to BFPCTRL_VAL and the switch list to TXRTSCTRL_VAL, each as its list
    // position. Both are written even while internal CAN hides the lists.
    WriteInteger(L"BFPCTRL_VAL", cmbOUTPUTS->ListIndex());
    WriteInteger(L"TXRTSCTRL_VAL", cmbINPUTS->ListIndex());
    WriteFlag(L"UseInternalCAN", chkIntlCAN->Value());
}
