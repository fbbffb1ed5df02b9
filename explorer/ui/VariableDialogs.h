#pragma once
// The dialogs through which the explorer creates and edits variables and constants, and the
// windows' side of the variable maintenance (ExplorerVariableDialogs runs them). Each refuses
// to close while its name or value is not acceptable: a message box, and the dialog stays open
// with what was typed.
#include <functional>
#include <string>

#include "explorer/VariableMaintenance.h"
#include "model/ValidatorData.h"
#include "model/VarValue.h"
#include "platform/ui/Dialog.h"

class BVFlowline;
class CBrevantoDoc;
class CQVSyntaxControl;
class Variable;

namespace vardlg {

constexpr int kNameId = 1099;
constexpr int kValuePlaceholderId = 33227;
constexpr int kValueEditorId = 1504;
constexpr int kDescriptionId = 33228;
constexpr int kLabelId = 1194;
constexpr int kTypeFrameId = 1250;
constexpr int kHelpId = 1136;
constexpr unsigned long kHelpTopic = 131226;

// The application's help (topic, help command); the dialogs ask for command 15.
using HelpHandler = std::function<void(unsigned long topic, unsigned command)>;
void SetVariableHelpHandler(HelpHandler handler);
bool HasVariableHelpHandler();
void AskForVariableHelp(unsigned long topic);

// The window of a control by its number (numbers from 0x7FFF are named ones).
wxWindow* DialogItem(const wxWindow& dialog, int id);

}  // namespace vardlg

class DlgNewConstant : public plat::ui::Dialog {
public:
    // Template 33226, numbered below the window-id limit.
    static constexpr UINT kTemplate = 3226;

    DlgNewConstant(CBrevantoDoc* document, BVFlowline* macro, const std::wstring& name, const std::wstring& valueText,
                   const std::wstring& description, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    CQVSyntaxControl* GetValueEditor() const { return m_editor; }

    std::wstring m_name;
    std::wstring m_valueText;
    std::wstring m_description;
    int m_type = -1;
    VarValue m_value;

private:
    void BuildValueRecord();

    std::wstring m_openedName;
    CBrevantoDoc* m_document;
    BVFlowline* m_macro;
    bool m_local;
    CQVSyntaxControl* m_editor = nullptr;
    ValidatorList m_validators;
};

class DlgNewVariable : public plat::ui::Dialog {
public:
    static constexpr UINT kTemplate = 161;
    static constexpr UINT kEditVariableCaption = 33660;  // the caption while an existing item is edited
    // The type buttons in the order the type column shows them.
    static constexpr int kBoolId = 33234, kByteId = 1251, kIntId = 1252, kUintId = 33231;
    static constexpr int kLongId = 33232, kUlongId = 33233, kStringId = 1254, kFloatId = 1397;

    // By name: an empty name makes a new item.
    DlgNewVariable(CBrevantoDoc* document, BVFlowline* macro, const std::wstring& name, int unused, int kind,
                   wxWindow* parent);
    // On a record (kinds 1, 2 and 3); none starts empty.
    DlgNewVariable(CBrevantoDoc* document, BVFlowline* macro, Variable* record, int kind, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    // The checked type button's type; -1 for none.
    int GetSelectedType() const;
    bool IsInUse() const { return m_inUse; }
    CQVSyntaxControl* GetValueEditor() const { return m_editor; }

    std::wstring m_previousName;
    std::wstring m_name;
    std::wstring m_valueText;
    std::wstring m_description;
    int m_type = 0;
    VarValue m_value;

private:
    void FindUse();
    void BuildValueRecord();
    void OnTypeOrNameChanged();

    bool m_inUse = false;
    bool m_editing = false;
    int m_kind = 0;
    CBrevantoDoc* m_document;
    BVFlowline* m_macro;
    CQVSyntaxControl* m_editor = nullptr;
    ValidatorList m_validators;
};

// The windows' side of the variable maintenance.
class ExplorerVariableDialogs : public VariableDialogs {
public:
    bool RunConstantDialog(CBrevantoDoc& document, BVFlowline* macro, ConstantDialogData& data) override;
    bool RunVariableDialog(CBrevantoDoc& document, BVFlowline* macro, VariableDialogData& data) override;
    // The parent of the dialogs; the application's top window when none.
    void SetParent(wxWindow* parent) { m_parent = parent; }

private:
    wxWindow* m_parent = nullptr;
};
