#pragma once
// The CAN pages' frame-layout dialogs: TX0Details shows a transmit buffer's frame as a line
// of bits under its column headings; RX0Details and RX1Details show a receive buffer's mask
// and filters and list every identifier each filter accepts. The opening page sets the
// inputs, shows the dialog modally and discards it; nothing is read back.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TX0Details : public wxDialog {
public:
    explicit TX0Details(wxWindow* owner);

    std::int16_t dTXB0SID = 0, dTXB0CTRL = 0, dTXB0DLC = 0;
    std::array<std::int16_t, 8> dTXB0DB{};
    bool UseHex = false;

    // Composes the frame from the inputs (showing does it too).
    void Form_Update();
    int ShowModal() override;

    wxStaticText *lblMSG, *Label1, *Label2, *Label3;
    wxTextCtrl* CANtext;
    wxButton* btnClose;
};

// A receive buffer's mask and its filters (first, first + 1, ...).
class RxDetails : public wxDialog {
public:
    std::int16_t mask = 0;
    std::vector<std::int16_t> filters;
    std::vector<bool> enabled;
    // Only -1 counts as hexadecimal.
    std::int16_t UseHex = 0;

    void Form_Update();
    int ShowModal() override;

    wxTextCtrl* txtMask;
    std::vector<wxTextCtrl*> txtFilters;
    std::vector<wxListBox*> lists;
    wxButton* btnClose;

protected:
    RxDetails(wxWindow* owner, int buffer, int first, int count);
};

class RX0Details : public RxDetails {
public:
    explicit RX0Details(wxWindow* owner) : RxDetails(owner, 0, 0, 2) {}
};

class RX1Details : public RxDetails {
public:
    explicit RX1Details(wxWindow* owner) : RxDetails(owner, 1, 2, 4) {}
};
