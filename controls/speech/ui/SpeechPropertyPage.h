#pragma once
// Property, the speech control's page: the phonemes ticked, the program memory their data take
// against the target's, a suggested base address that puts the data at the top of it, and the
// pitch, the output and the port. Its widgets carry their names as window names (the check
// boxes "chkPhonemeSelect<n>").
#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <array>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/speech/PhonemeData.h"

class SpeechPropertyPage : public ControlPropertyPage {
public:
    explicit SpeechPropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Properties"; }

    wxStaticText *lblVersion, *lblPitch, *lblOutput, *lblPort, *lblBaseAddress;
    pagewidgets::ComboBox *cboPitch, *cboOutput, *cboPort;
    pagewidgets::TextBox* txtBaseAddress;
    wxStaticBox* frmBaseCalc;
    wxStaticText *lblTargetMem, *lblMemoryMax, *lblMaxBytes, *lblMemUsedLabel, *lblMemoryUsed, *lblUsedBytes,
        *lblSuggestion, *lblBaseSuggestion;
    wxButton *cmdUseBase, *btnSelectAll, *btnClearAll;
    std::array<wxStaticText*, 5> lblPA{};
    // Indexed by phoneme number; 4 is the hidden spare box, 0 to 3 are none.
    std::array<pagewidgets::CheckBox*, 64> chkPhonemeSelect{};

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    speech::Selection BoxSelection() const;
    void ShowPhonemeSelection(const speech::Selection& words);
    void ShowMemory();
    void UseSuggestion();

    speech::PhonemeSizes m_sizes;
    std::int32_t m_maximum = 0;
};
