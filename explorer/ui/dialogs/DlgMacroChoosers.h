#pragma once
// The small macro dialogs: the chooser of the macro to delete, the description editor and the
// chooser of the macro to export with its two options.
#include <string>

#include "platform/ui/Dialog.h"

class CBrevantoDoc;

namespace macrodlg {

class DlgDelEditMacro : public plat::ui::Dialog {
public:
    static constexpr int kTemplate = 160;
    static constexpr int kListId = 1096;
    static constexpr int kHelpId = 1136;
    static constexpr unsigned long kHelpTopic = 131232;

    // Mode 1: delete (the main macro is not offered).
    DlgDelEditMacro(CBrevantoDoc* document, int mode, wxWindow* parent);

    bool OnInitDialog() override;
    void OnOK() override;

    // After OK: the chosen name, empty when none.
    std::wstring m_name;

private:
    void OnSizing(wxSizeEvent& event);

    CBrevantoDoc* m_document;
    int m_mode;
    wxSize m_lastClient;
};

class DlgEditMacroDesc : public plat::ui::Dialog {
public:
    static constexpr int kTemplate = 186;
    static constexpr int kDescriptionId = 1177;
    static constexpr int kHelpId = 1136;
    static constexpr unsigned long kHelpTopic = 131231;

    explicit DlgEditMacroDesc(wxWindow* parent);

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    std::wstring m_description;
};

class DlgExportMacro : public plat::ui::Dialog {
public:
    static constexpr int kTemplate = 165;
    static constexpr int kListId = 1096;
    static constexpr int kLockedId = 1517;
    static constexpr int kHiddenId = 1524;
    static constexpr int kHelpId = 1136;
    static constexpr unsigned long kHelpTopic = 131237;

    DlgExportMacro(CBrevantoDoc* document, wxWindow* parent);

    bool OnInitDialog() override;
    void OnOK() override;

    // The preset before the run; the chosen name after OK (empty when none).
    std::wstring m_name;
    bool m_exportLocked = false;
    bool m_exportHidden = false;

private:
    void OnSelectionChanged();

    CBrevantoDoc* m_document;
};

}  // namespace macrodlg
