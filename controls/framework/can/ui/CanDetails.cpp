#include "controls/framework/can/ui/CanDetails.h"

#include <wx/font.h>

#include "controls/framework/can/CanEntry.h"
#include "controls/framework/can/CanFrame.h"
#include "controls/framework/can/CanIdentifiers.h"
#include "controls/framework/ui/PageKit.h"

using pagekit::At;
using pagekit::Size;

TX0Details::TX0Details(wxWindow* owner) : wxDialog(owner, wxID_ANY, L"TX Buffer Details") {
    SetClientSize(Size(7155, 2595));
    lblMSG = new wxStaticText(this, wxID_ANY, L"CAN Message string:", At(120, 120), Size(1695, 255));
    CANtext = new wxTextCtrl(this, wxID_ANY, L"", At(120, 480), Size(6855, 975),
                             wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP);
    CANtext->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    Label1 = new wxStaticText(this, wxID_ANY, L"ZZZ = RTR, IDE and RB0 bits", At(120, 1560), Size(3375, 255));
    Label3 = new wxStaticText(this, wxID_ANY, L"CCC etc. = checksum digits", At(120, 1800), Size(2775, 255));
    Label2 = new wxStaticText(this, wxID_ANY, L"X = ACK bit - sent as 0, but reset by the node", At(120, 2040),
                              Size(3375, 255));
    btnClose = new wxButton(this, wxID_ANY, L"Close", At(5760, 2040), Size(1215, 375));
    QV_NAME_WINDOWS(lblMSG, CANtext, Label1, Label2, Label3, btnClose);
    btnClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
}

void TX0Details::Form_Update() {
    std::array<int, 8> data{};
    for (size_t k = 0; k < 8; ++k) data[k] = dTXB0DB[k];
    CANtext->SetValue(can::FrameText(dTXB0SID, dTXB0DLC, data));
}

int TX0Details::ShowModal() {
    Form_Update();
    return wxDialog::ShowModal();
}

RxDetails::RxDetails(wxWindow* owner, int buffer, int first, int count)
    : wxDialog(owner, wxID_ANY, L"RX" + std::to_wstring(buffer) + L" Mask Details"),
      filters(static_cast<size_t>(count), 0),
      enabled(static_cast<size_t>(count), true) {
    const int tall = count == 2 ? 1230 : 645;
    SetClientSize(Size(4680, count == 2 ? 3090 : 3780));
    new wxStaticText(this, wxID_ANY, L"RX" + std::to_wstring(buffer) + L" Mask:", At(120, 120), Size(1215, 255));
    txtMask = new wxTextCtrl(this, wxID_ANY, L"0", At(1080, 120), Size(1095, 285), wxTE_READONLY);
    txtMask->SetName(L"txtRX" + std::to_wstring(buffer) + L"Mask");
    for (int i = 0; i < count; ++i) {
        const int column = i % 2, row = i / 2;
        const int left = column == 0 ? 120 : 2400, top = 600 + row * 1440;
        const std::wstring n = std::to_wstring(first + i);
        new wxStaticText(this, wxID_ANY, L"RX Filter " + n, At(left, top), Size(855, 255));
        wxTextCtrl* box = new wxTextCtrl(this, wxID_ANY, L"0", At(left + 960, top), Size(1095, 285), wxTE_READONLY);
        box->SetName(L"txtRXFilter" + n);
        txtFilters.push_back(box);
        new wxStaticText(this, wxID_ANY, L"Message ID's Filter " + n + L":", At(left, top + 360), Size(2055, 255));
        wxListBox* list = new wxListBox(this, wxID_ANY, At(left, top + 600), Size(2055, tall));
        list->SetName(L"listFilter" + n);
        lists.push_back(list);
    }
    btnClose = new wxButton(this, wxID_ANY, L"Close", At(3360, count == 2 ? 2640 : 3360), Size(1215, 375));
    btnClose->SetName(L"btnClose");
    btnClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
}

void RxDetails::Form_Update() {
    const bool hex = UseHex == -1;
    txtMask->SetValue(can::ShowNumber(mask, hex));
    for (size_t i = 0; i < filters.size(); ++i) {
        txtFilters[i]->SetValue(can::ShowNumber(filters[i], hex));
        wxArrayString items;
        for (const std::wstring& s : can::FilterList(filters[i], mask, enabled[i], hex)) items.Add(s);
        lists[i]->Set(items);
    }
}

int RxDetails::ShowModal() {
    Form_Update();
    CentreOnParent();
    return wxDialog::ShowModal();
}
