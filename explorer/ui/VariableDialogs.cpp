/*
 * Runs the two modal dialogs in which a constant or a variable is created or edited, and hands the
 * result back in the caller's data structure. The constructors load the starting texts,
 * OnInitDialog places an expression editor over a placeholder and fills the controls, and OnOK
 * closes only when CheckConstant or CheckVariable gives no refusal. Meanwhile, a change of the
 * name, or of a variable's type, rebuilds the one validator record and recolours the value. The
 * editor is null until OnInitDialog has made it, and stays null if that fails, so the code falls
 * back on m_valueText.
 */
#include "explorer/ui/VariableDialogs.h"

#include <wx/app.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <memory>

#include "document/CBrevantoDoc.h"
#include "engine/KTE_Var.h"
#include "explorer/VariableChecks.h"
#include "model/BVFlowline.h"
#include "model/PortVariable.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "model/ui/CQVSyntaxControl.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageDialog.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"

namespace vardlg {

namespace {
// The handler is a function-local static, constructed on first use, so it can be set at any time,
// even during another file's static initialisation.
HelpHandler& Help() {
    static HelpHandler handler;
    return handler;
}
}  // namespace

// Replaces the earlier handler; an empty function switches help off again.
void SetVariableHelpHandler(HelpHandler handler) {
    Help() = std::move(handler);
}

bool HasVariableHelpHandler() {
    return static_cast<bool>(Help());
}

// With no handler set the request is dropped, since calling an empty std::function would throw.
void AskForVariableHelp(unsigned long topic) {
    if (Help()) Help()(topic, 15);
}

// Answers null when the dialog has no such control, so callers test the result or pass it through
// a dynamic_cast, which leaves null as null.
wxWindow* DialogItem(const wxWindow& dialog, int id) {
    return dialog.FindWindow(plat::ui::WxIdOf(static_cast<UINT>(id)));
}

}  // namespace vardlg

using namespace vardlg;

namespace {

// A missing control, or one that is not a text field, reads as an empty string, just like a field
// left blank.
std::wstring TextOf(const wxWindow& dialog, int id) {
    auto* edit = dynamic_cast<wxTextCtrl*>(DialogItem(dialog, id));
    return edit ? edit->GetValue().ToStdWstring() : std::wstring();
}

void SetTextOf(const wxWindow& dialog, int id, const std::wstring& text) {
    wxWindow* w = DialogItem(dialog, id);
    // ChangeValue sends no wxEVT_TEXT, so filling the name field from code does not run the
    // handlers that rebuild the validator record. A control other than a text field gets the text
    // as its label.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w))
        edit->ChangeValue(text);
    else if (w)
        w->SetLabel(text);
}

void EnableItem(const wxWindow& dialog, int id, bool on) {
    if (wxWindow* w = DialogItem(dialog, id)) w->Enable(on);
}

// The value editor over the placeholder, which is hidden.
CQVSyntaxControl* MakeValueEditor(plat::ui::Dialog& dialog, BVFlowline* macro, const std::wstring& text) {
    // The placeholder marks where the editor goes. Without it there is no editor, and the dialogs
    // work on with m_valueText instead.
    wxWindow* placeholder = DialogItem(dialog, kValuePlaceholderId);
    if (!placeholder) return nullptr;
    auto* editor = new CQVSyntaxControl;
    if (!editor->CreateExpressionEditor(&dialog, kValueEditorId, placeholder, true)) {
        // After a failed creation the object still belongs to this function, so it is deleted
        // here, and callers see null as for a missing placeholder.
        delete editor;
        return nullptr;
    }
    editor->SetSingleLine(true);
    editor->SetMarkErrors(true);
    editor->SetContext(L"@exp", macro);
    editor->SetText(text);
    // Emptied after the first SetText, so that Undo cannot take the user back to the field before
    // its starting text.
    editor->EmptyUndoBuffer();
    placeholder->Hide();
    return editor;
}

// The help button and the system's help event, such as F1, lead to the same topic. The event is
// not skipped, so it is not handled a second time further up.
void BindHelp(plat::ui::Dialog& dialog) {
    dialog.Commands().On(kHelpId, [] { AskForVariableHelp(kHelpTopic); });
    dialog.Bind(wxEVT_HELP, [](wxHelpEvent&) { AskForVariableHelp(kHelpTopic); });
}

// A new name or type changes what counts as an error without changing the value's text, so the
// whole text must be restyled and each line marked again. Call it after the validator record has
// been rebuilt, or the marks follow the old one.
void Recolour(CQVSyntaxControl* editor) {
    if (!editor) return;
    editor->Colourise(0, editor->GetLength());
    for (int line = 0; line < editor->GetLineCount(); ++line) editor->MarkLine(line);
}

}  // namespace

// --- DlgNewConstant

DlgNewConstant::DlgNewConstant(CBrevantoDoc* document, BVFlowline* macro, const std::wstring& name,
                               const std::wstring& valueText, const std::wstring& description, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent),
      m_name(name),
      m_valueText(valueText),
      m_description(description),
      m_openedName(name),
      m_document(document),
      m_macro(macro),
      m_local(macro != nullptr) {
    BindHelp(*this);
    // The value's record contains the constant's name, so each edit of the name rebuilds it.
    // Events that arrive before the editor exists are ignored.
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent&) {
            if (!m_editor) return;
            BuildValueRecord();
            Recolour(m_editor);
        },
        kNameId);
}

// Only the name is exchanged here; value and description are moved by hand in OnInitDialog and
// OnOK.
void DlgNewConstant::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kNameId, m_name);
}

bool DlgNewConstant::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    // A name given at the start means an existing constant is being edited, which changes the
    // caption and the label.
    if (!m_name.empty()) {
        SetTitle(LoadNumberedText(392));
        SetTextOf(*this, kLabelId, LoadNumberedText(393));
    }
    SetTextOf(*this, kDescriptionId, m_description);
    m_editor = MakeValueEditor(*this, m_macro, m_valueText);
    // The list is filled before the editor receives its address. Later rebuilds refill this same
    // member list, so SetValidator need not be called again.
    BuildValueRecord();
    if (m_editor) m_editor->SetValidator(&m_validators, 0);
    return true;
}

// Leaves exactly one record in the list, made from the texts now in the controls. Inside a macro
// the name is qualified with the macro's name; otherwise it is used as typed.
void DlgNewConstant::BuildValueRecord() {
    m_validators.RemoveAll();
    ValidatorData record;
    record.text = m_editor ? m_editor->GetText() : m_valueText;
    record.grammar = L"@exp";
    record.checkRequested = true;
    record.checks = record.settings = kValNotCircular | kValNonEmpty | kValConstant;
    const std::wstring name = TextOf(*this, kNameId);
    record.definedName = m_macro ? QualifyVarName(name, m_macro->GetName(), true) : name;
    m_validators.Add(record);
    if (m_macro) m_validators.SetOwner(m_macro, nullptr);
}

// The check works on a copy of what was typed. A non-empty refusal is shown and the dialog stays
// open with its members unchanged; otherwise type, value and texts are taken back from the check.
void DlgNewConstant::OnOK() {
    ConstantCheck check;
    check.document = m_document;
    check.macro = m_macro;
    check.openedName = m_openedName;
    check.name = TextOf(*this, kNameId);
    check.value = m_editor ? m_editor->GetText() : m_valueText;
    const std::wstring refusal = CheckConstant(check);
    if (!refusal.empty()) {
        ShowMessageBox(refusal, MB_OK);
        return;
    }
    m_type = check.type;
    m_value = check.result;
    // The name must be in the control before UpdateData(true), which reads m_name from there.
    SetTextOf(*this, kNameId, check.name);
    m_description = plat::Trim(TextOf(*this, kDescriptionId));
    SetTextOf(*this, kDescriptionId, m_description);
    m_valueText = check.value;
    if (m_editor) m_editor->SetText(m_valueText);
    if (!UpdateData(true)) return;
    EndDialog(plat::ui::kIdOk);
}

// --- DlgNewVariable

DlgNewVariable::DlgNewVariable(CBrevantoDoc* document, BVFlowline* macro, const std::wstring& name, int, int kind,
                               wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_previousName(name), m_kind(kind), m_document(document), m_macro(macro) {
    m_editing = !name.empty();
    if (m_editing && document) {
        const VarManager& set = document->GetVarManager();
        // The variable set is asked under the name without its array index, while m_previousName
        // keeps the name as it was given.
        const std::wstring key = StripArrayIndex(name);
        m_type = set.GetVarType(key);
        m_description = plat::Trim(set.GetDescription(key));
        m_valueText = plat::Trim(set.GetValueTextOf(key, false));
        m_value = set.GetInitialValue(key);
        // FindUse needs the name, kind, document and macro, all set by the initialiser list. Its
        // answer must be ready before OnInitDialog decides whether to lock the type buttons.
        FindUse();
    }
    m_name = m_previousName;
    BindHelp(*this);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnTypeOrNameChanged(); }, kNameId);
    // Some of these numbers, such as 33234, lie above 0x7FFF and must be mapped by WxIdOf to match
    // the event's id. The name field's 1099 is below that and is bound directly.
    for (int id : {kBoolId, kByteId, kIntId, kUintId, kLongId, kUlongId, kStringId, kFloatId})
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnTypeOrNameChanged(); }, plat::ui::WxIdOf(id));
}

// Takes the starting state from the record itself instead of looking it up by name. A null record,
// or one with an empty name, leaves m_editing false, so the dialog acts as for a new item.
DlgNewVariable::DlgNewVariable(CBrevantoDoc* document, BVFlowline* macro, Variable* record, int kind, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_kind(kind), m_document(document), m_macro(macro) {
    if (record) {
        m_previousName = record->GetName(true);
        m_type = record->GetType();
        m_description = plat::Trim(record->GetDescription());
        m_valueText = plat::Trim(record->GetValueText(false));
        m_value = record->GetInitialValue();
        m_editing = !m_previousName.empty();
        if (m_editing) FindUse();
    }
    m_name = m_previousName;
    BindHelp(*this);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnTypeOrNameChanged(); }, kNameId);
    for (int id : {kBoolId, kByteId, kIntId, kUintId, kLongId, kUlongId, kStringId, kFloatId})
        Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnTypeOrNameChanged(); }, plat::ui::WxIdOf(id));
}

// Decides whether the type must be locked. A use of the qualified name is enough. For kinds 2 and
// 3 without one, a call of the macro counts as use, and with no macro the item is taken as used.
// Without a document m_inUse stays false.
void DlgNewVariable::FindUse() {
    if (!m_document) return;
    const std::wstring qualified = QualifyVarName(m_previousName, m_macro ? m_macro->GetName() : std::wstring());
    m_inUse = m_document->FindVariable(qualified, nullptr, nullptr);
    if (!m_inUse && (m_kind == 2 || m_kind == 3))
        m_inUse = m_macro ? m_document->IsMacroCalled(m_macro->GetName(), L"") : true;
}

void DlgNewVariable::DoDataExchange(plat::ui::DataExchange& dx) {
    plat::ui::DDX_Text(dx, kNameId, m_name);
}

// Tests the buttons from string down to bool and answers the first one checked.
int DlgNewVariable::GetSelectedType() const {
    const std::pair<int, int> order[] = {{kStringId, VAR_STRING}, {kFloatId, VAR_FLOAT}, {kUlongId, VAR_UINT32},
                                         {kLongId, VAR_LONG},     {kUintId, VAR_UINT16}, {kIntId, VAR_INT},
                                         {kByteId, VAR_BYTE},     {kBoolId, VAR_BOOL}};
    for (const auto& [id, type] : order) {
        auto* radio = dynamic_cast<wxRadioButton*>(DialogItem(*this, id));
        if (radio && radio->GetValue()) return type;
    }
    return -1;
}

bool DlgNewVariable::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    const int buttons[] = {kBoolId, kByteId, kIntId, kUintId, kLongId, kUlongId, kStringId, kFloatId};
    if (wxWindow* f = DialogItem(*this, kFloatId)) f->Show();
    // The type buttons in one column inside their frame, at the byte button's left edge.
    wxWindow* frame = DialogItem(*this, kTypeFrameId);
    wxWindow* byte = DialogItem(*this, kByteId);
    if (frame && byte) {
        const wxRect r = frame->GetRect();
        // Nine equal steps hold eight buttons, with the first step left free at the top. A frame
        // at y 10 with height 180 gives a step of 20, so the bool button goes to 30 and the float
        // button to 170.
        const int h = r.height / 9;
        const int left = byte->GetPosition().x;
        for (int i = 0; i < 8; ++i)
            if (wxWindow* b = DialogItem(*this, buttons[i])) b->Move(left, r.y + (i + 1) * h);
    }
    m_editor = MakeValueEditor(*this, m_macro, m_valueText);
    if (m_editing) {
        // Text 392 names a constant: a variable, parameter or return value has its own caption.
        SetTitle(LoadNumberedText(kEditVariableCaption));
        SetTextOf(*this, kLabelId, LoadNumberedText(393));
    }
    // Kind 3 has a fixed name, and kinds 2 and 3 take no value from the user.
    if (m_kind == 3) EnableItem(*this, kNameId, false);
    if ((m_kind == 2 || m_kind == 3) && m_editor) m_editor->Enable(false);
    // A used string or float keeps all eight buttons disabled. For a used VAR_INT all are disabled
    // here, then the six bool and integer buttons are enabled again below, so only string and
    // float stay out of reach.
    const bool locked = m_editing && m_inUse;
    for (int id : buttons) EnableItem(*this, id, !locked);
    EnableItem(*this, kTypeFrameId, !locked);
    SetTextOf(*this, kNameId, m_previousName);
    SetTextOf(*this, kDescriptionId, m_description);
    if (m_editor) {
        // A chip variable shows no value and accepts none, so OnOK reads an empty text from the
        // editor.
        if (IsChipVariableName(m_previousName)) {
            m_editor->SetText(L"");
            m_editor->Enable(false);
        } else {
            m_editor->SetText(m_valueText);
        }
    }
    const std::pair<int, int> typeButtons[] = {{VAR_BOOL, kBoolId},     {VAR_BYTE, kByteId},  {VAR_INT, kIntId},
                                               {VAR_UINT16, kUintId},   {VAR_LONG, kLongId},  {VAR_UINT32, kUlongId},
                                               {VAR_STRING, kStringId}, {VAR_FLOAT, kFloatId}};
    for (const auto& [type, id] : typeButtons)
        if (type == m_type)
            if (auto* radio = dynamic_cast<wxRadioButton*>(DialogItem(*this, id))) radio->SetValue(true);
    // An integer or bool in use may still change among those types.
    if (m_type != VAR_STRING && m_type != VAR_FLOAT && m_type != VAR_NONE) {
        for (int id : {kBoolId, kByteId, kIntId, kUintId, kLongId, kUlongId}) EnableItem(*this, id, true);
        EnableItem(*this, kTypeFrameId, true);
    }
    // Setting the name and the radio button from code sends no events, so the record is built here
    // by hand. It reads both controls and must therefore come after they are filled.
    BuildValueRecord();
    if (m_editor) m_editor->SetValidator(&m_validators, 0);
    return true;
}

// Describes the value for the checker: it must be constant and fit the chosen type. Unlike for a
// constant, a non-empty value is not asked for.
void DlgNewVariable::BuildValueRecord() {
    m_validators.RemoveAll();
    ValidatorData record;
    record.text = m_editor ? m_editor->GetText() : m_valueText;
    record.grammar = L"@exp";
    record.checkRequested = true;
    record.checks = record.settings = kValConstant;
    record.assignType = GetSelectedType();
    const int dims = CountDeclaredDimensions(TextOf(*this, kNameId), record.assignType);
    record.assignSize = 0;
    // For a name that declares an array, the name's text is turned into a value just to count its
    // elements. The size stays 0 for a plain variable or when that fails.
    if (dims > 0) {
        KTE_Var parsed;
        if (MakeValueFromText(parsed, 0, TextOf(*this, kNameId), record.assignType, true))
            record.assignSize = static_cast<std::int32_t>(parsed.GetElementCount());
    }
    // With no button checked GetSelectedType gives -1, which the record carries as -2. The change
    // comes last because the dimension count and the parsing above use the type as it was
    // answered.
    if (record.assignType < 0) record.assignType = -2;
    m_validators.Add(record);
    if (m_macro) m_validators.SetOwner(m_macro, nullptr);
}

void DlgNewVariable::OnTypeOrNameChanged() {
    if (!m_editor) return;
    BuildValueRecord();
    Recolour(m_editor);
}

// Works like the constant's OnOK, but also passes the kind, use and former state, so the check can
// compare old with new.
void DlgNewVariable::OnOK() {
    VariableCheck check;
    check.document = m_document;
    check.macro = m_macro;
    check.kind = m_kind;
    check.editing = m_editing;
    check.inUse = m_inUse;
    check.previousName = m_previousName;
    // m_type still holds the type the dialog was opened with; it is overwritten only after the
    // check has passed.
    check.previousType = m_type;
    check.type = GetSelectedType();
    check.name = TextOf(*this, kNameId);
    check.value = m_editor ? m_editor->GetText() : m_valueText;
    const std::wstring refusal = CheckVariable(check);
    if (!refusal.empty()) {
        ShowMessageBox(refusal, MB_OK);
        return;
    }
    m_type = check.type;
    // An empty value has no result to take, so m_value keeps the initial value it was loaded with.
    if (!check.value.empty()) m_value = check.result;
    // The closing name depends on the accepted type, and is written to the control because
    // UpdateData(true) fills m_name from there.
    SetTextOf(*this, kNameId, ClosingVariableName(check.name, m_type));
    m_description = plat::Trim(TextOf(*this, kDescriptionId));
    SetTextOf(*this, kDescriptionId, m_description);
    m_valueText = check.value;
    if (m_editor) m_editor->SetText(m_valueText);
    if (!UpdateData(true)) return;
    EndDialog(plat::ui::kIdOk);
}

// --- ExplorerVariableDialogs

namespace {
// Falls back to the application's top window, and to null when there is no application object.
wxWindow* ParentOr(wxWindow* parent) {
    return parent ? parent : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}
}  // namespace

// The caller's data is written only after OK, so a cancelled dialog leaves it as it was.
bool ExplorerVariableDialogs::RunConstantDialog(CBrevantoDoc& document, BVFlowline* macro, ConstantDialogData& data) {
    DlgNewConstant dialog(&document, macro, data.name, data.valueText, data.description, ParentOr(m_parent));
    if (dialog.DoModal() != plat::ui::kIdOk) return false;
    data.name = dialog.m_name;
    data.valueText = dialog.m_valueText;
    data.description = dialog.m_description;
    data.type = dialog.m_type;
    data.value = dialog.m_value;
    return true;
}

// A record takes precedence over the name in the data. The pointer lets either constructor be
// chosen at run time and keeps the dialog alive until its results are copied.
bool ExplorerVariableDialogs::RunVariableDialog(CBrevantoDoc& document, BVFlowline* macro, VariableDialogData& data) {
    std::unique_ptr<DlgNewVariable> dialog;
    if (data.record)
        dialog = std::make_unique<DlgNewVariable>(&document, macro, data.record, data.kind, ParentOr(m_parent));
    else
        dialog = std::make_unique<DlgNewVariable>(&document, macro, data.name, 0, data.kind, ParentOr(m_parent));
    if (dialog->DoModal() != plat::ui::kIdOk) return false;
    data.name = dialog->m_name;
    data.type = dialog->m_type;
    data.valueText = dialog->m_valueText;
    data.description = dialog->m_description;
    data.value = dialog->m_value;
    return true;
}
