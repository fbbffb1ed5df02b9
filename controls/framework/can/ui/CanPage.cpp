#include "controls/framework/can/ui/CanPage.h"

#include <algorithm>
#include <optional>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/can/CanEntry.h"

namespace {

// "Invalid value. Please enter a number between 0 and 2047, or between 0x0 and 0x7FF if using Hex."
void RefuseCanEntry(long limit) {
    ControlMessageBox(L"Invalid value. Please enter a number between 0 and " + std::to_wstring(limit) +
                      L", or between 0x0 and " + can::ShowNumber(limit, true) + L" if using Hex.");
}

}  // namespace

// --- CanPage --------------------------------------------------------------------------------

CanPage::CanPage(wxWindow* parent, const wxSize& size, Fields fields, const wxPoint& hexAt, const wxSize& hexSize)
    : ControlPropertyPage(parent, size), m_fields(fields) {
    chkHex = new pagewidgets::CheckBox(this, wxID_ANY, hexAt, hexSize);
    CaptionBox(chkHex, L"Use Hex notation (0xFF)");
    chkHex->SetName(L"chkHex");
}

void CanPage::CaptionBox(pagewidgets::CheckBox* box, const wchar_t* text) {
    box->SetLabel(text);
    box->SetSize(wxSize(std::max(box->GetSize().x, box->GetBestSize().x), box->GetBestSize().y));
}

pagewidgets::TextBox* CanPage::AddEntry(Entry& entry, long limit, const wxPoint& at, const wxSize& size,
                                        std::function<void()> accepted, std::function<void()> refused) {
    entry.limit = limit;
    entry.box = new pagewidgets::TextBox(this, wxID_ANY, at, size);
    Entry* e = &entry;
    entry.box->Change = [this, e, accepted, refused] {
        std::optional<std::int32_t> v;
        if (m_fields == Fields::Long) {
            v = can::CheckLong(e->box->Text(), e->limit, Hex());
        } else if (const auto s = can::CheckValue(e->box->Text(), static_cast<int>(e->limit), Hex())) {
            v = *s;
        }
        if (v) {
            const long caret = e->box->GetInsertionPoint();
            e->value = *v;
            if (accepted) accepted();
            e->box->SetInsertionPoint(std::min(caret, e->box->GetLastPosition()));
            Edited();
            return;
        }
        RefuseCanEntry(e->limit);
        if (refused) refused();
    };
    return entry.box;
}

void CanPage::Show(Entry& entry) {
    entry.box->SetText(can::ShowNumber(entry.value, Hex()));
}

bool CanPage::ReadFlag(const std::wstring& name) const {
    return (vb::GetIntegerProperty(Object(), name.c_str()) & 1) != 0;
}
std::int16_t CanPage::ReadInteger(const std::wstring& name) const {
    return vb::GetIntegerProperty(Object(), name.c_str());
}
std::int32_t CanPage::ReadLong(const std::wstring& name) const {
    return vb::GetLongProperty(Object(), name.c_str());
}
void CanPage::WriteFlag(const std::wstring& name, bool value) const {
    vb::PutBooleanProperty(Object(), name.c_str(), value);
}
void CanPage::WriteInteger(const std::wstring& name, long value) const {
    vb::PutIntegerProperty(Object(), name.c_str(), static_cast<std::int16_t>(value));
}
void CanPage::WriteLong(const std::wstring& name, long value) const {
    vb::PutLongProperty(Object(), name.c_str(), static_cast<std::int32_t>(value));
}

void CanPage::Choose(pagewidgets::ComboBox* list, int position) {
    list->SetListIndex(position >= 0 && position < list->ListCount() ? position : -1);
}

void CanPage::FollowHexOnTab() {
    if (m_following || !GetParent()) return;
    auto* book = dynamic_cast<wxBookCtrlBase*>(GetParent()->GetParent());
    if (!book) return;
    book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CanPage::TabChosen, this);
    m_following = true;
}

void CanPage::TabChosen(wxBookCtrlEvent& event) {
    event.Skip();
    auto* book = dynamic_cast<wxBookCtrlBase*>(event.GetEventObject());
    if (!Object() || !book || event.GetSelection() < 0) return;
    if (book->GetPage(static_cast<size_t>(event.GetSelection())) != GetParent()) return;
    chkHex->SetValue(ReadFlag(L"UseHex"));
}

// --- CanTimingPage --------------------------------------------------------------------------

void CanTimingPage::WireTiming() {
    for (const wchar_t* item : {L"Request to Send", L"General i/p"}) cmbINPUTS->AddItem(item);
    for (const wchar_t* item : {L"Disabled", L"General o/p", L"Buffer Full Status"}) cmbOUTPUTS->AddItem(item);
    for (const wchar_t* item : {L"1000", L"500", L"250", L"125"}) cmbBUS_RATE->AddItem(item);
    for (const wchar_t* item : {L"50%", L"60%", L"70%", L"80%"}) cmbSAMPLE_POINT->AddItem(item);
    for (const wchar_t* item : {L"1", L"2", L"3", L"4"}) cmbSJW->AddItem(item);
    for (pagewidgets::ComboBox* list : {cmbBUS_RATE, cmbSAMPLE_POINT, cmbSJW})
        list->Click = [this] {
            CalcRegisters();
            Edited();
        };
    for (pagewidgets::ComboBox* list : {cmbINPUTS, cmbOUTPUTS}) list->Click = [this] { Edited(); };
    chkHex->Click = [this] {
        ShowRegisters();
        if (Object()) WriteFlag(L"UseHex", Hex());
        Edited();
    };
    chkOVERRIDE->Click = [this] { OverrideClicked(); };
    chkUseSuggested->Click = [this] { UseSuggestedClicked(); };
    for (pagewidgets::TextBox* box : {txtCNF1_VAL, txtCNF2_VAL, txtCNF3_VAL}) box->SetText(L"0");
}

void CanTimingPage::ShowRegisters() {
    for (Entry& e : m_cnf) Show(e);
}

void CanTimingPage::OverrideClicked() {
    const bool typed = chkOVERRIDE->Value();
    for (pagewidgets::TextBox* box : {txtCNF1_VAL, txtCNF2_VAL, txtCNF3_VAL}) box->Enable(typed);
    for (pagewidgets::ComboBox* list : {cmbBUS_RATE, cmbSAMPLE_POINT, cmbSJW}) list->Enable(!typed);
    CalcRegisters();
    Edited();
}

void CanTimingPage::UseSuggestedClicked() {
    if (chkUseSuggested->Value()) {
        cmbBUS_RATE->SetListIndex(3);
        cmbSAMPLE_POINT->SetListIndex(1);
        cmbSJW->SetListIndex(0);
        for (pagewidgets::TextBox* box : {txtCNF1_VAL, txtCNF2_VAL, txtCNF3_VAL}) box->Disable();
        for (pagewidgets::ComboBox* list : {cmbBUS_RATE, cmbSAMPLE_POINT, cmbSJW}) list->Disable();
        chkOVERRIDE->Disable();
    } else {
        chkOVERRIDE->Enable();
        OverrideClicked();
    }
    CalcRegisters();
    Edited();
}

void CanTimingPage::ReadTiming() {
    m_cnf[0].value = ReadInteger(L"CNF1_VAL");
    m_cnf[1].value = ReadInteger(L"CNF2_VAL");
    m_cnf[2].value = ReadInteger(L"CNF3_VAL");
    Choose(cmbOUTPUTS, ReadInteger(L"BFPCTRL_VAL"));
    Choose(cmbINPUTS, ReadInteger(L"TXRTSCTRL_VAL"));
    chkOVERRIDE->SetValue(ReadFlag(L"OVERRIDE_VAL"));
    chkHex->SetValue(ReadFlag(L"UseHex"));
    chkUseSuggested->SetValue(ReadFlag(L"UseSuggested"));
    Choose(cmbBUS_RATE, ReadInteger(L"BUS_RATE"));
    Choose(cmbSAMPLE_POINT, ReadInteger(L"SAMPLE_POINT"));
    Choose(cmbSJW, ReadInteger(L"sjw"));
    UseSuggestedClicked();
}

void CanTimingPage::WriteTiming() {
    WriteInteger(L"CNF1_VAL", m_cnf[0].value);
    WriteInteger(L"CNF2_VAL", m_cnf[1].value);
    WriteInteger(L"CNF3_VAL", m_cnf[2].value);
    WriteFlag(L"UseHex", Hex());
    WriteInteger(L"OVERRIDE_VAL", chkOVERRIDE->Value() ? -1 : 0);
    WriteFlag(L"UseSuggested", chkUseSuggested->Value());
    WriteInteger(L"BUS_RATE", cmbBUS_RATE->ListIndex());
    WriteInteger(L"SAMPLE_POINT", cmbSAMPLE_POINT->ListIndex());
    WriteInteger(L"sjw", cmbSJW->ListIndex());
}
