#include "explorer/ui/dialogs/DlgNewMacro.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "document/CBrevantoDoc.h"
#include "explorer/MacroDialogRules.h"
#include "explorer/ui/MacroTreeTool.h"
#include "model/BVFlowline.h"
#include "model/Variable.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"

// The parameter and local lists come with the explorer's variable styles.
#if __has_include("explorer/MacroTreeVariables.h")
#include "explorer/MacroTreeVariables.h"
#define QV_HAVE_LOCAL_STYLES 1
#endif

namespace macrodlg {

namespace {
HelpHandler& Help() {
    static HelpHandler handler;
    return handler;
}
constexpr wchar_t kTemporaryName[] = L"<new>";

class EditedMacroSource : public MacroTreeDocumentSource {
public:
    EditedMacroSource(CBrevantoDoc* document, BVFlowline* macro) : m_document(document), m_macro(macro) {}
    CBrevantoDoc* GetDocument() override { return m_document; }
    BVFlowline* GetActiveMacro() override { return m_macro; }

private:
    CBrevantoDoc* m_document;
    BVFlowline* m_macro;
};
}  // namespace

void SetHelpHandler(HelpHandler handler) {
    Help() = std::move(handler);
}

bool HasHelpHandler() {
    return static_cast<bool>(Help());
}

void AskForHelp(unsigned long topic) {
    if (Help()) Help()(topic, 15);
}

DlgNewMacro::DlgNewMacro(CBrevantoDoc* document, BVFlowline* macro, bool mainMacro, bool interruptMacro,
                         bool componentMacro, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent),
      m_document(document),
      m_macro(macro),
      m_main(mainMacro),
      m_interrupt(interruptMacro),
      m_component(componentMacro) {}

DlgNewMacro::~DlgNewMacro() = default;

void DlgNewMacro::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kNameId, m_name);
    plat::ui::DDX_Text(dx, kDescriptionId, m_description);
}

bool DlgNewMacro::OnInitDialog() {
    m_name = m_macro->GetName();
    m_description = m_macro->GetDescription();
    plat::ui::Dialog::OnInitDialog();
    m_openedName = m_macro->GetName();
    if (m_openedName.empty()) {
        SetTitle(wxString(LanguageText(388)));
        m_macro->SetMacroName(kTemporaryName);
    } else {
        SetTitle(wxString(LanguageText(389)));
    }

    auto* types = dynamic_cast<wxItemContainer*>(GetDlgItem(kReturnTypeId));
    if (auto* w = GetDlgItem(kReturnTypeId))
        w->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
    m_typeEntries = ReturnTypeEntries();
    if (types) {
        types->Clear();
        for (const std::wstring& e : m_typeEntries) types->Append(wxString(e));
        const int at = ReturnTypeEntryOf(m_typeEntries, m_macro->GetReturnValue()->GetType());
        if (at >= 0) types->SetSelection(at);
    }
    if (wxWindow* w = GetDlgItem(kReturnTypeId)) {
        w->Enable(!m_main && !m_interrupt);
        w->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnReturnTypeChosen(); });
        w->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnReturnTypeChosen(); });
    }
    if (wxWindow* w = GetDlgItem(kNameId)) w->Enable(!m_main);
    if (auto* check = dynamic_cast<wxCheckBox*>(GetDlgItem(kPrivateId))) {
        check->SetValue(m_private);
        check->Enable(m_component);
    }
    m_nameChanged = false;

    m_source = std::make_unique<EditedMacroSource>(m_document, m_macro);
    m_tree = std::make_unique<MacroTreeTool>();
    m_tree->SetDocumentSource(m_source.get());
    m_tree->ShowBanner(false);
    m_tree->SetMacro(m_macro, true);
#ifdef QV_HAVE_LOCAL_STYLES
    if (!m_main && !m_interrupt) m_tree->AddStyle(MacroTreeStyle_LocalParams(), true);
    if (!m_component) {
        m_tree->AddStyle(MacroTreeStyle_LocalConsts(), m_main || m_interrupt);
        m_tree->AddStyle(MacroTreeStyle_LocalVars(), false);
    }
#endif
    m_tree->SetToolbarLabels(true);
    if (m_tree->Create(this, kExplorerId, true)) {
        if (wxWindow* placeholder = GetDlgItem(kPlaceholderId)) {
            placeholder->Hide();
            m_tree->PlaceOver(placeholder, this, wxPoint(0, 0));
        }
    }
    Commands().On(kHelpId, [] { AskForHelp(kHelpTopic); });
    Bind(wxEVT_HELP, [](wxHelpEvent&) { AskForHelp(kHelpTopic); });
    return true;
}

void DlgNewMacro::OnReturnTypeChosen() {
    auto* types = dynamic_cast<wxItemContainer*>(GetDlgItem(kReturnTypeId));
    if (!types) return;
    const int at = types->GetSelection();
    const std::wstring text = at >= 0 ? types->GetString(static_cast<unsigned>(at)).ToStdWstring() : std::wstring();
    m_macro->GetReturnValue()->SetType(ReturnTypeOf(text));
}

void DlgNewMacro::OnOK() {
    auto* name = dynamic_cast<wxTextCtrl*>(GetDlgItem(kNameId));
    NameCheck check;
    check.name = name ? name->GetValue().ToStdWstring() : m_name;
    check.openedName = m_openedName;
    check.componentMode = m_component;
    check.componentFunctions = m_componentFunctions;
    check.macroExists = [this](const std::wstring& n) { return m_document && m_document->MacroExists(n); };
    bool changed = false;
    if (const int text = CheckMacroName(check, changed); text != 0) {
        ShowMessageBox(FormatMessageText(LanguageText(text), {text == 159 ? std::wstring(L"32") : check.name}), MB_OK);
        return;
    }
    m_nameChanged = changed;
    if (auto* check = dynamic_cast<wxCheckBox*>(GetDlgItem(kPrivateId))) m_private = check->GetValue();
    if (!UpdateData(true)) return;
    if (m_description.size() > kMaxDescription) m_description.resize(kMaxDescription);
    m_macro->SetMacroName(m_name);
    m_macro->SetDescription(m_description);
    EndDialog(IDOK);
}

void DlgNewMacro::OnCancel() {
    if (m_openedName.empty() && m_macro->GetName() == kTemporaryName) m_macro->SetMacroName(m_openedName);
    plat::ui::Dialog::OnCancel();
}

void DlgNewMacro::PackVariables() {
    macrodlg::PackVariables(*m_macro);
}

}  // namespace macrodlg
