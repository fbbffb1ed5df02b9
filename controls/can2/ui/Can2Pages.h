#pragma once
// The Extended CAN control's six pages: General (bit timing and the board's pin functions),
// TX Buffer 0 to 2 (a transmit frame, standard or extended), RX Buffer 0 and RX Buffer 1
// (receive mode, mask and filters, each identifier as standard part, extension and full
// identifier kept in step). Every value box is checked at each change; a refused entry is
// answered with a message and the page's last valid values.
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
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
    std::array<wxRadioButton*, 2> optFrameFormat{};
    pagewidgets::TextBox *txtTXBxSID_VAL, *txtExtendedId, *txtFullId;
    std::array<pagewidgets::TextBox*, 8> txtTXBxDB{};
    wxStaticText *lblStandardID, *lblExtendedId, *lblFullID, *Label1, *Label3;
    wxStaticBox *frameId, *frameData;
    wxButton* Command1;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    std::wstring Name(const std::wstring& part) const { return L"TXB" + std::to_wstring(m_buffer) + part; }
    bool Extended() const { return optFrameFormat[1]->GetValue(); }
    void FrameFormat(int option);
    void SelectFormat(bool extended);
    void ShowValues();
    void ShowFullId();
    void SplitFullId(long full);
    void EnableDataFields();
    void Details();

    int m_buffer;
    Entry m_sid, m_eid, m_full;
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

// RX Buffer 0 (filters 0 and 1, the roll-over) and RX Buffer 1 (filters 2 to 5).
class RxBufferPage : public CanPage {
public:
    RxBufferPage(wxWindow* parent, int buffer);
    std::wstring Caption() const override { return L"RX Buffer " + std::to_wstring(m_buffer); }

    pagewidgets::ComboBox *cmbRXBxCTRL_VAL, *cmbRXBxROLL = nullptr;
    pagewidgets::TextBox *txtRXMxSID_VAL, *txtRXMxEID_VAL, *txtRXMx_ID;
    std::vector<pagewidgets::TextBox*> txtRXFxSID_VAL, txtRXFxEID_VAL, txtRXFx_ID;
    std::vector<pagewidgets::CheckBox*> chkRXFxSID_ENB;
    std::vector<wxStaticText*> lblFilter;
    wxStaticText *lblRXBxCTRL, *lblBuffRoll = nullptr, *lblEnableFilter, *lblMask, *lblStandardId, *lblExtendedId,
                               *lblFullId;
    wxButton* btnIdDetails;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    int First() const { return m_buffer == 0 ? 0 : 2; }
    bool ExtendedMode() const;
    void ShowIds();
    void ShowFullIds();
    void SetFromFullId(int row, long full);
    void ApplyMode();
    void FilterEnabled(size_t row);
    void Details();

    int m_buffer;
    Entry m_maskSid, m_maskEid, m_maskFull;
    std::vector<Entry> m_sid, m_eid, m_full;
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
    pagewidgets::CheckBox *chkHasInternalCan, *chkUseInternalCan;

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;
    void CalcRegisters() override;
};
