/*
 * Builds the speech control's settings page and carries the settings between its widgets and the
 * control. SelectionChanged fills the widgets from the control's properties and ApplyChanges
 * writes them back; until then an edit exists only in the widgets. The constructor reads the
 * phoneme data sizes into m_sizes, and a click on a check box has ShowMemory work out the figures
 * anew from those sizes, the ticked boxes and m_maximum. The suggested base address is kept only
 * in its label, from which the Use button copies it into the text field.
 */
#include "controls/speech/ui/SpeechPropertyPage.h"

#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/speech/SpeechTexts.h"

using pagekit::At;
using pagekit::Size;

namespace {

// A place inside the frame, given from its corner.
wxPoint InFrame(const wxStaticBox* frame, int left, int top) {
    // The labels and the button are children of the page, not of the frame, so the frame's own
    // position has to be added.
    return frame->GetPosition() + At(left, top);
}

wxStaticText* FrameLabel(wxWindow* page, const wxStaticBox* frame, int left, int top, int width, int height,
                         const std::wstring& text, long style = 0) {
    // Without auto-resizing the label keeps its given width, so a right-aligned figure stays on
    // its right edge when its text changes.
    auto* label = new wxStaticText(page, wxID_ANY, text, InFrame(frame, left, top), Size(width, height),
                                   style | wxST_NO_AUTORESIZE);
    return label;
}

// A list position as the list can show it (the first entry for a value it does not hold).
int ListPosition(const pagewidgets::ComboBox* box, int value) {
    // With three entries 0 to 2 pass unchanged, while -1 and 3 give 0.
    return value >= 0 && value < box->ListCount() ? value : 0;
}

}  // namespace

SpeechPropertyPage::SpeechPropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(11670, 6015)) {
    lblVersion =
        pagekit::Label(this, 120, 120, 1455, 255,
                       pagekit::VersionText(speech::kVersionMajor, speech::kVersionMinor, speech::kVersionRevision));
    lblPitch = pagekit::Label(this, 240, 840, 975, 255, L"Pitch:");
    cboPitch = new pagewidgets::ComboBox(this, wxID_ANY, At(1320, 840), Size(975, 315 + 90), false);
    lblOutput = pagekit::Label(this, 240, 1320, 975, 255, L"Output:");
    cboOutput = new pagewidgets::ComboBox(this, wxID_ANY, At(1320, 1320), Size(975, 315 + 90), false);
    lblPort = pagekit::Label(this, 240, 1800, 975, 255, L"Port:");
    cboPort = new pagewidgets::ComboBox(this, wxID_ANY, At(1320, 1800), Size(1335, 315 + 90), false);
    lblBaseAddress = pagekit::Label(this, 240, 2280, 1095, 255, L"Base address:");
    txtBaseAddress = new pagewidgets::TextBox(this, wxID_ANY, At(1320, 2280), Size(735, 285 + 90));
    frmBaseCalc = new wxStaticBox(this, wxID_ANY, L"Calculations", At(120, 2760), Size(2655, 2175));
    lblTargetMem = FrameLabel(this, frmBaseCalc, 120, 240, 1215, 255, L"Memory max.");
    lblMemoryMax = FrameLabel(this, frmBaseCalc, 1200, 240, 735, 255, L"0", wxALIGN_RIGHT);
    lblMaxBytes = FrameLabel(this, frmBaseCalc, 2040, 240, 495, 255, L"bytes");
    lblMemUsedLabel = FrameLabel(this, frmBaseCalc, 120, 600, 1095, 255, L"Memory used:");
    lblMemoryUsed = FrameLabel(this, frmBaseCalc, 1200, 600, 735, 255, L"0", wxALIGN_RIGHT);
    lblUsedBytes = FrameLabel(this, frmBaseCalc, 2040, 600, 495, 255, L"bytes");
    lblSuggestion = FrameLabel(this, frmBaseCalc, 120, 1080, 1095, 495, L"Suggested base address");
    lblBaseSuggestion = FrameLabel(this, frmBaseCalc, 1200, 1200, 735, 255, L"0", wxALIGN_RIGHT);
    cmdUseBase = new wxButton(this, wxID_ANY, L"Use", InFrame(frmBaseCalc, 1560, 1560), Size(735, 375));
    btnSelectAll = new wxButton(this, wxID_ANY, L"Select All", At(240, 5400), Size(975, 375));
    btnClearAll = new wxButton(this, wxID_ANY, L"Clear All", At(1560, 5400), Size(975, 375));
    static const wchar_t* const pauses[5] = {L"PA1 - 10ms delay", L"PA2 - 30ms delay", L"PA3 - 50ms delay",
                                             L"PA4 - 100ms delay", L"PA5 - 200ms delay"};
    for (int i = 0; i < 5; ++i) {
        lblPA[static_cast<size_t>(i)] = pagekit::Label(this, 3240, 120 + 360 * i, 1815, 255, pauses[i]);
        lblPA[static_cast<size_t>(i)]->SetName(wxString::Format("lblPA%d", i + 1));
    }
    for (int n = 4; n <= speech::kLastPhoneme; ++n) {
        int left = 0, top = 480;
        if (n >= 5 && n <= 15) {
            left = 3000;
            top = 1920 + 360 * (n - 5);
        } else if (n >= 16) {
            // From phoneme 16 on the boxes fill columns of 16. Phoneme 35 is 19 places on: column
            // 19 / 16 = 1 at left 7320, row 19 % 16 = 3 at top 1200.
            left = 5160 + 2160 * ((n - 16) / 16);
            top = 120 + 360 * ((n - 16) % 16);
        }
        auto* box = new pagewidgets::CheckBox(this, wxID_ANY, At(left, top), Size(1935, 255));
        box->SetLabel(n == 4 ? L"Spare" : speech::PhonemeCaptions()[static_cast<size_t>(n - speech::kFirstPhoneme)]);
        box->SetName(wxString::Format("chkPhonemeSelect%d", n));
        // The spare box is hidden but must exist: the loops over the boxes start at 4 and use each
        // pointer unchecked. It also carries bit 0 of word 0 from the control to the page and
        // back.
        if (n == 4) box->Hide();
        box->Click = [this] {
            ShowMemory();
            Edited();
        };
        chkPhonemeSelect[static_cast<size_t>(n)] = box;
    }
    pagekit::FitChoiceBoxes(this);
    QV_NAME_WINDOWS(lblVersion, lblPitch, cboPitch, lblOutput, cboOutput, lblPort, cboPort, lblBaseAddress,
                    txtBaseAddress, frmBaseCalc, lblTargetMem, lblMemoryMax, lblMaxBytes, lblMemUsedLabel,
                    lblMemoryUsed, lblUsedBytes, lblSuggestion, lblBaseSuggestion, cmdUseBase, btnSelectAll,
                    btnClearAll);
    for (const wchar_t* t : {L"Low", L"Medium", L"High"}) cboPitch->AddItem(t);
    for (const wchar_t* t : {L"PORT", L"PWM1", L"PWM2"}) cboOutput->AddItem(t);
    for (const wchar_t* t : {L"Port A", L"Port B", L"Port C", L"Port D"}) cboPort->AddItem(t);

    cboPitch->Click = [this] { Edited(); };
    cboPort->Click = [this] { Edited(); };
    // The port matters only for the output PORT, entry 0, so its list is hidden for the PWM
    // outputs. Choosing PORT starts again at Port A, whatever port was selected before.
    cboOutput->Click = [this] {
        const bool port = cboOutput->ListIndex() == 0;
        cboPort->Show(port);
        lblPort->Show(port);
        if (port) cboPort->SetListIndex(0);
        Edited();
    };
    txtBaseAddress->Change = [this] { Edited(); };
    cmdUseBase->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { UseSuggestion(); });
    btnSelectAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // 0x7FFF sets bits 0 to 14 of a word; four words of 15 bits cover the 60 boxes 4 to 63.
        // Bit 15 selects nothing and stays clear.
        ShowPhonemeSelection({0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF});
        Edited();
    });
    btnClearAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ShowPhonemeSelection({0, 0, 0, 0});
        Edited();
    });

    // The sizes of the data file beside the control library.
    for (const std::wstring& message :
         speech::ReadPhonemeSizes(speech::DataFileBeside(framework::ThisLibraryPath()), m_sizes))
        ControlMessageBox(message);
}

speech::Selection SpeechPropertyPage::BoxSelection() const {
    speech::Selection words{0, 0, 0, 0};
    for (int n = 4; n <= speech::kLastPhoneme; ++n)
        speech::SetSelected(words, n, chkPhonemeSelect[static_cast<size_t>(n)]->Value());
    return words;
}

// Every box whose state changes runs its click, so the memory figures follow.
void SpeechPropertyPage::ShowPhonemeSelection(const speech::Selection& words) {
    for (int n = 4; n <= speech::kLastPhoneme; ++n) {
        pagewidgets::CheckBox* box = chkPhonemeSelect[static_cast<size_t>(n)];
        const bool on = speech::Selected(words, n);
        // A box already in the wanted state is skipped, so the recalculation, and the message it
        // may bring, runs only for boxes that really change.
        if (box->Value() == on) continue;
        box->SetValue(on);
        if (Reading()) ChangedByReading();
    }
}

// After a phoneme without a size there is no suggestion, and "Use" cannot take one.
void SpeechPropertyPage::ShowMemory() {
    const speech::MemoryFigures m = speech::ComputeMemory(m_sizes, BoxSelection(), m_maximum);
    if (m.sizeError) ControlMessageBox(L"Phoneme " + std::to_wstring(m.sizeError) + L" data size error");
    lblMemoryUsed->SetLabel(std::to_wstring(m.used));
    // Starting from the normal face colour clears a yellow or red left by an earlier choice, also
    // when a size error leaves no suggestion.
    wxColour back = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    if (m.sizeError) {
        lblBaseSuggestion->SetLabel(L"");
    } else {
        if (m.low) back = wxColour(255, 255, 0);
        // Red is tested after yellow so that it wins when both flags are set: a negative
        // suggestion is below 2048 too.
        if (m.negative) back = wxColour(255, 0, 0);
        lblBaseSuggestion->SetLabel(std::to_wstring(m.suggestion));
    }
    lblBaseSuggestion->SetBackgroundColour(back);
    // Setting the background colour does not by itself repaint the label.
    lblBaseSuggestion->Refresh();
    cmdUseBase->Enable(m.usable && !m.sizeError);
    Edited();
}

void SpeechPropertyPage::UseSuggestion() {
    // The label's text is the source, so the field gets exactly the number on show. A suggestion
    // of 0 or below becomes 0: "-300" gives "0", while "1192" is taken as it stands.
    const std::wstring text = lblBaseSuggestion->GetLabel().ToStdWstring();
    txtBaseAddress->SetText(vb::Val(text) > 0 ? text : L"0");
}

void SpeechPropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    speech::Selection words{};
    for (size_t w = 0; w < words.size(); ++w)
        words[w] = vb::GetIntegerProperty(c, L"PhonemeSelect" + std::to_wstring(w));
    const std::wstring base = std::to_wstring(vb::GetLongProperty(c, L"BaseAddress"));
    // An equal text is not set again, so ChangedByReading is called only when the field really
    // changes.
    if (txtBaseAddress->Text() != base) {
        txtBaseAddress->SetText(base);
        ChangedByReading();
    }
    cboPitch->SetListIndex(ListPosition(cboPitch, vb::GetIntegerProperty(c, L"Pitch")));
    const int output = vb::GetIntegerProperty(c, L"Output");
    // The output is set before the port because its click handler can select Port A; the port read
    // from the control must come last.
    cboOutput->SetListIndex(ListPosition(cboOutput, output));
    cboPort->SetListIndex(ListPosition(cboPort, vb::GetLongProperty(c, L"Port")));
    cboPort->Show(output == 0);
    lblPort->Show(output == 0);
    // The maximum has to be in place before ShowPhonemeSelection below, because each box that
    // changes runs ShowMemory, which measures against it.
    m_maximum = vb::GetLongProperty(c, L"TargetFlashSize");
    lblMemoryMax->SetLabel(std::to_wstring(m_maximum));
    ShowPhonemeSelection(words);
}

// A base address beyond the 32-bit range is refused: the page stays open to correct it.
void SpeechPropertyPage::ApplyChanges() {
    // Rounds to a whole number, halves to the even one: 2.5 gives 2 and 3.5 gives 4. The value
    // stays a double until the range is checked, as casting one outside the 32-bit range is
    // undefined.
    const double value = std::nearbyint(vb::Val(txtBaseAddress->Text()));
    // The check comes before the first property is written, so a refused address leaves all the
    // control's settings as they were.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        ControlMessageBox(L"The base address must lie between -2147483648 and 2147483647");
        KeepChanged();
        return;
    }
    IDispatch* c = Object();
    const speech::Selection words = BoxSelection();
    for (size_t w = 0; w < words.size(); ++w)
        vb::PutIntegerProperty(c, L"PhonemeSelect" + std::to_wstring(w), words[w]);
    vb::PutLongProperty(c, L"BaseAddress", static_cast<std::int32_t>(value));
    // A list without a selection has a negative index, which is written as 0, the first entry.
    vb::PutIntegerProperty(c, L"Pitch", static_cast<std::int16_t>(std::max(cboPitch->ListIndex(), 0)));
    vb::PutIntegerProperty(c, L"Output", static_cast<std::int16_t>(std::max(cboOutput->ListIndex(), 0)));
    // The port is written even while its list is hidden, so the control's port always matches the
    // list after applying.
    vb::PutIntegerProperty(c, L"Port", static_cast<std::int16_t>(std::max(cboPort->ListIndex(), 0)));
}
