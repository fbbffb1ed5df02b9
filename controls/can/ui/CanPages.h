#pragma once
// The CAN control's six pages: General (bit timing, pin functions, the chip's own module),
// TX Buffer 0 to 2 (a transmit frame), RX Buffer 0 and RX Buffer 1 (modes, masks, filters).
// Every value box is checked at each change; a refused entry is answered with a message and
// the page's last valid values. Their widgets carry their names as window names.
#include <wx/button.h>
#include <wx/stattext.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/framework/can/ui/CanPage.h"
#include "controls/framework/ui/PageWidgets.h"

class TxBufferPage : public CanPage {
public:
    TxBufferPage(wxWindow* parent, int buffer);
    std::wstring Caption() const override { return L"TX Buffer " + std::to_wstring(m_buffer); }

    pagewidgets::ComboBox *cmboDataLength, *cmbPriority;
    pagewidgets::TextBox* txtSID;
    std::array<pagewidgets::TextBox*, 8> txtDB{};
    wxButton* Command1;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    std::wstring Name(const std::wstring& part) const { return L"TXB" + std::to_wstring(m_buffer) + part; }
    void ShowAll();
    void EnableData();
    void Details();

    int m_buffer;
    Entry m_sid;
    std::array<Entry, 8> m_db;
};

class TXBuffer0 : public TxBufferPage {
public:
    explicit TXBuffer0(wxWindow* parent) : TxBufferPage(parent, 0) {}
};
class TXBuffer1 : public TxBufferPage {
public:
    explicit TXBuffer1(wxWindow* parent) : TxBufferPage(parent, 1) {}
};
class TXBuffer2 : public TxBufferPage {
public:
    explicit TXBuffer2(wxWindow* parent) : TxBufferPage(parent, 2) {}
};

// RX Buffer 0 (filters 0 and 1, the rollover) and RX Buffer 1 (filters 2 to 5).
class RxBufferPage : public CanPage {
public:
    RxBufferPage(wxWindow* parent, int buffer);
    std::wstring Caption() const override { return L"RX Buffer " + std::to_wstring(m_buffer); }

    pagewidgets::CheckBox* optSimple;
    pagewidgets::ComboBox *cmbCTRL, *cmbRXB0ROLL = nullptr;
    pagewidgets::TextBox* txtMask;
    std::vector<pagewidgets::TextBox*> txtFilters;
    std::vector<pagewidgets::CheckBox*> chkFilters;
    std::vector<wxStaticText*> lblMessages;
    wxStaticText *lblCTRL, *lblMask, *lblBuffRoll = nullptr;
    wxButton* btnMask;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    int First() const { return m_buffer == 0 ? 0 : 2; }
    void ShowIds();
    void ApplySimple();
    void ApplyMode();
    void Details();

    int m_buffer;
    Entry m_mask;
    std::vector<Entry> m_filters;
};

class RXBuffer0 : public RxBufferPage {
public:
    explicit RXBuffer0(wxWindow* parent) : RxBufferPage(parent, 0) {}
};
class RXBuffer1 : public RxBufferPage {
public:
    explicit RXBuffer1(wxWindow* parent) : RxBufferPage(parent, 1) {}
};

class General : public CanTimingPage {
public:
    explicit General(wxWindow* parent);
    std::wstring Caption() const override { return L"General"; }

    wxStaticText *lblVersion, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    wxStaticText *lblCNF1_VAL, *lblCNF2_VAL, *lblCNF3_VAL;
    wxStaticText *lblBUS_RATE, *lblSAMPLE_POINT, *lblSJW, *lblTQ, *lblIntlTimings, *lblIntlConfigBits, *lblIntlWarnings;
    pagewidgets::CheckBox* chkIntlCAN;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;
    void CalcRegisters() override;

private:
    void ModeSwitch(bool clicked);
    void ShowInternalTimings();

    long m_fosc = 0;
};
