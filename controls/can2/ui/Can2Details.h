#pragma once
// The Extended CAN pages' frame-layout dialogs: TX0Details shows a transmit buffer's frame,
// standard or extended, as a line of bits under its column headings; RX0Details shows each
// filter of a receive buffer with its mask, the bit pattern that passes and the identifiers
// it accepts. The opening page sets the inputs, shows the dialog modally and discards it.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <cstdint>

namespace can2 {

class TX0Details : public wxDialog {
public:
    explicit TX0Details(wxWindow* owner);

    std::int16_t dTXB0SID = 0, dTXB0CTRL = 0, dTXB0DLC = 0;
    std::int32_t dTXB0EID = 0;
    std::array<std::int16_t, 8> dTXB0DB{};
    bool UseHex = false, bUseExtended = false;

    // Composes the frame from the inputs (showing does it too).
    void Form_Update();
    int ShowModal() override;

    wxStaticText *lblMSG, *Label1, *Label2, *Label3;
    wxTextCtrl* CANtext;
    wxButton* btnClose;
};

class RX0Details : public wxDialog {
public:
    explicit RX0Details(wxWindow* owner);

    std::int16_t RXMxSID = 0, iBufLo = 0, iBufHi = 1;
    std::int32_t RXMxEID = 0;
    bool bRXMxExt = false, UseHex = false;
    // Row r (0..3) shows filter iBufLo + r.
    void Set_bRXFxENG(int row, bool value);
    void Set_RXFxSID(int row, std::int16_t value);
    void Set_RXFxEID(int row, std::int32_t value);
    void Set_bRXFxExt(int row, bool value);

    void Form_Update();
    int ShowModal() override;

    std::array<wxStaticBox*, 4> frameFilter{};
    std::array<wxTextCtrl*, 4> txtRXMask{}, txtRXFilter{}, txtAcceptedMsg{};
    std::array<wxListBox*, 4> listFilter{};
    wxButton* btnClose;

private:
    struct Row {
        bool enabled = false, extended = false;
        std::int16_t sid = 0;
        std::int32_t eid = 0;
    };
    Row& RowAt(int row);
    std::array<Row, 4> m_rows{};
};

}  // namespace can2
