#pragma once
// The connection point dialog: a label's name, or the label a goto jumps to.
#include <string>

#include "editor/ui/dialogs/IconDialogFrame.h"

namespace icondlg {

class DlgEditConPt : public IconDialogFrame {
public:
    static constexpr int kTemplate = 164;
    static constexpr int kLabelChoiceId = 1024;
    static constexpr int kLabelChoiceCaptionId = 1107;
    static constexpr int kNameId = 1471;
    static constexpr int kNameCaptionId = 1470;

    DlgEditConPt(BVProject* document, BVCommand* icon, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    std::wstring m_labelText;
    bool m_isLabel = false;
    int m_number = 0;
};

}  // namespace icondlg
