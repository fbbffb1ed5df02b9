#pragma once
// The chip-choice dialog as the engine uses it: the chip found on the board against the chip
// chosen in the configuration screen. The window itself is shown by a presenter of the forms.
#include <string>

struct TfrmSelectPic {
    std::string OnboardChipName;
    std::string SelectedChipName;
    // The first choice (the chip on the board) was taken when the dialog closed.
    bool UseOnboardChip = true;
};

class SelectPicPresenter {
public:
    virtual ~SelectPicPresenter() = default;
    // Shows the dialog modally; true when it closed with OK.
    virtual bool ShowModal(TfrmSelectPic& form) = 0;
};
