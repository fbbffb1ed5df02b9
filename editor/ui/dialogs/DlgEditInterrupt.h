#pragma once
// The interrupt icon's dialog: enable or disable an interrupt of the target chip (or a custom
// one), the macro that handles it (a new one may be made here), and the interrupt's options
// through its property dialog.
#include "editor/ui/dialogs/IconDialogFrame.h"
#include "targets/InterruptDef.h"

class wxComboBox;

namespace icondlg {

// The document's part in the dialog: a new handler macro (its name asked through the
// document's frame) and the view of a macro.
class InterruptDialogDocument {
public:
    virtual ~InterruptDialogDocument() = default;
    // Asks for a new macro's name and adds the macro without parameters; its name, or empty.
    virtual std::wstring AddNewMacro() = 0;
    // Opens or activates the macro's view.
    virtual void OpenMacro(const std::wstring& name) = 0;
};

class DlgEditInterrupt : public IconDialogFrame {
public:
    static constexpr int kTemplate = 137;
    static constexpr int kEnableId = 1032;
    static constexpr int kDisableId = 1033;
    static constexpr int kInterruptId = 1034;
    static constexpr int kMacroLabelId = 1122;
    static constexpr int kMacroId = 1225;
    static constexpr int kNewMacroId = 1092;
    static constexpr int kPropertiesId = 1234;
    static constexpr int kOkAndOpenId = 1109;

    DlgEditInterrupt(BVProject* document, BVCommand* icon, wxWindow* parent, InterruptDialogDocument* links);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    bool m_enable = true;
    InterruptSettings m_settings;
    // Set when the dialog closed with its button that opens the handler macro.
    bool m_openMacro = false;

    void OnNewMacro();
    void OnProperties();
    void OnOKAndOpen();
    wxComboBox* Combo(int id) const;

private:
    void FillMacroList();
    void FillInterruptCombo();
    void UpdateControls();
    void OnInterruptChanged();
    bool Validate();
    bool IsCustomSelected() const;
    int ChipInterruptCount() const;

    InterruptDialogDocument* m_links;
    bool m_initialised = false;
    bool m_openAfterOk = false;
};

}  // namespace icondlg
