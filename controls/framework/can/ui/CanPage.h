#pragma once
// What the CAN controls' pages share: the notation box, value boxes checked at each change
// (a refused entry is answered with a message), the properties read and written by name, the
// list choice, and the notation box following the control's UseHex when the page's tab is
// chosen. CanTimingPage adds the General pages' bit timing and board settings.
#include <wx/bookctrl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

class CanPage : public ControlPropertyPage {
public:
    pagewidgets::CheckBox* chkHex;

protected:
    // The value boxes' check: 16-bit fields (can::CheckValue) or the 32-bit fields of the
    // extended-identifier pages (can::CheckLong).
    enum class Fields { Short, Long };
    CanPage(wxWindow* parent, const wxSize& size, Fields fields, const wxPoint& hexAt, const wxSize& hexSize);

    struct Entry {
        pagewidgets::TextBox* box = nullptr;
        std::int32_t value = 0;
        long limit = 0;
    };
    // A value box whose change is checked against its limit: accepted runs after the value is
    // stored (the caret kept where it was), refused after the message.
    pagewidgets::TextBox* AddEntry(Entry& entry, long limit, const wxPoint& at, const wxSize& size,
                                   std::function<void()> accepted, std::function<void()> refused);
    void Show(Entry& entry);
    bool Hex() const { return chkHex->Value(); }
    bool ReadFlag(const std::wstring& name) const;
    std::int16_t ReadInteger(const std::wstring& name) const;
    std::int32_t ReadLong(const std::wstring& name) const;
    void WriteFlag(const std::wstring& name, bool value) const;
    void WriteInteger(const std::wstring& name, long value) const;
    void WriteLong(const std::wstring& name, long value) const;
    // The list at position, none for one beyond it.
    static void Choose(pagewidgets::ComboBox* list, int position);
    // A check box's caption, the box as wide as the caption needs.
    static void CaptionBox(pagewidgets::CheckBox* box, const wchar_t* text);
    // From the first reading on, the notation box follows the control's UseHex each time the
    // page's tab is chosen (the other pages write it too).
    void FollowHexOnTab();

private:
    void TabChosen(wxBookCtrlEvent& event);
    Fields m_fields;
    bool m_following = false;
};

// The General pages' bit timing (suggested, worked out from the lists or typed as register
// values) and the board's switch and LED settings. The page makes the widgets where it wants
// them, then calls WireTiming.
class CanTimingPage : public CanPage {
public:
    pagewidgets::CheckBox *chkUseSuggested = nullptr, *chkOVERRIDE = nullptr;
    pagewidgets::ComboBox *cmbBUS_RATE = nullptr, *cmbSAMPLE_POINT = nullptr, *cmbSJW = nullptr, *cmbINPUTS = nullptr,
                          *cmbOUTPUTS = nullptr;
    pagewidgets::TextBox *txtCNF1_VAL = nullptr, *txtCNF2_VAL = nullptr, *txtCNF3_VAL = nullptr;

protected:
    using CanPage::CanPage;

    // Fills the lists and gives the widgets their clicks (the notation goes to the control at
    // once: the other pages read it when chosen).
    void WireTiming();
    // The register values from the lists, unless they are typed.
    virtual void CalcRegisters() = 0;
    void ShowRegisters();
    void OverrideClicked();
    void UseSuggestedClicked();
    // The timing properties read (the register values, the board's settings, the notation and
    // the lists) and written (all but the board's settings, which the page writes its own way).
    void ReadTiming();
    void WriteTiming();

    std::array<Entry, 3> m_cnf;
};
