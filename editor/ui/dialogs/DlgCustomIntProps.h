#pragma once
// A custom interrupt's texts: an enabling icon names it and gives the code that enables it
// and its handler's code; a disabling icon picks one of the program's custom interrupts by
// name and gives the code that disables it.
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "targets/InterruptDef.h"

class BVProject;

namespace icondlg {

// The custom interrupts that enabling icons of the program define: their names once each,
// or the definition of one of them (matched without case) copied into settings.
std::vector<std::wstring> CustomInterruptNames(BVProject* document);
void CopyCustomInterrupt(BVProject* document, const std::wstring& name, InterruptSettings& settings);

class DlgCustomIntProps : public plat::ui::Dialog {
public:
    static constexpr int kTemplate = 318;
    static constexpr int kHelpContext = 131390;
    static constexpr int kNameLabelId = 1248;
    static constexpr int kNameEditId = 1247;
    static constexpr int kNameListId = 1249;
    static constexpr UINT kEnableCodeId = 32985;
    static constexpr UINT kDisableCodeId = 32986;
    static constexpr UINT kHandlerCodeId = 32987;
    static constexpr int kHelpId = 1136;

    DlgCustomIntProps(BVProject* document, wxWindow* parent);

    bool OnInitDialog() override;
    void OnOK() override;
    // A control by its number (numbers above the window ids' range included).
    wxWindow* Control(UINT number) const;

    InterruptSettings m_settings;
    bool m_enable = true;

private:
    void OnNameChosen();
    std::wstring TextOf(UINT number) const;
    void SetTextOf(UINT number, const std::wstring& text);

    BVProject* m_document;
    bool m_initialised = false;
};

}  // namespace icondlg
