// The document's macro commands: a new macro, the active macro's properties and description,
// and the deletion of a macro.
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVInterruptCmd.h"
#include "model/BVTreeWalk.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// A slot in use: a type and a name.
bool InUse(Variable& slot) {
    return slot.GetType() != -2 && !slot.GetName().empty();
}

}  // namespace

// The macro is built in a local BVFlowline and joins the document only through AddMacro, so
// cancelling the dialog leaves the document as it was. A non-empty name picks an existing macro as
// the template; with an empty name, or when FindMacro gives null, the new macro starts blank.
void CBrevantoDoc::NewMacro(const std::wstring& name) {
    if (!m_roles) return;
    BVFlowline* from = name.empty() ? nullptr : FindMacro(name, true);
    BVFlowline macro;
    macro.InitEmpty(L"");
    // Only the header is copied before the dialog, so that the template's properties are there to
    // edit; its name is cleared so that the copy does not come up under the name of the macro it
    // was taken from.
    if (from) {
        macro.CopyHeader(*from);
        macro.SetMacroName(L"");
    }
    bool nameChanged = false;
    if (!m_roles->dialogs.RunMacroProperties(*this, macro, false, false, nameChanged)) return;
    // The commands follow only once the dialog is accepted. Rename gets both the new name and the
    // template's, because the copied commands were written under the template's name.
    if (from) {
        macro.CopyCommands(*from);
        macro.Rename(macro.GetName(), from->GetName());
    }
    BVFlowline* added = AddMacro(macro);
    // From here on the code works with the pointer AddMacro returned, not with the local macro,
    // which goes away at the end of the method. Null means nothing was added, so there is nothing
    // to show or check.
    if (!added) return;
    FindMacroView(added, 0, true, true);
    // The expression check below runs with the added macro as the current scope, as CheckTarget
    // does for each macro it examines.
    BVMacroScope scope(&GetVarManager(), added);
    BVCommand* icon = nullptr;
    std::wstring error;
    // An expression error is only reported: the macro stays in the document so that the user can
    // correct the icon named in the message.
    if (added->FindExpressionError(icon, error) != 0 && icon)
        ShowMessageBox(DocText(404, {icon->GetDescription(), added->GetName()}) + L"\n\n" + error,
                       MB_OK | MB_ICONEXCLAMATION);
}

// The dialog edits a copy of the header, so a cancel needs no undoing. After acceptance the order
// matters: calls in all macros first, then the macro's own name, then references to renamed slots,
// and the header itself last.
void CBrevantoDoc::EditCurrentMacro() {
    BVFlowline* macro = m_roles ? m_roles->views.GetActiveMacro() : nullptr;
    if (!macro) return;
    BVFlowline edited;
    edited.InitEmpty(L"");
    edited.CopyHeader(*macro);
    bool nameChanged = false;
    if (!m_roles->dialogs.RunMacroProperties(*this, edited, macro == GetFirstMacro(), false, nameChanged)) return;
    const std::wstring oldName = macro->GetName(), newName = edited.GetName();
    // The loop covers every macro, the edited one included, so that calls a macro makes to itself
    // follow the new name too.
    if (oldName != newName)
        for (int i = 0; i < GetMacroCount(); ++i) GetMacro(i)->RenameMacroCalls(oldName, newName);
    // The macro's own icons follow the rename of the macro and of its slots; then the macro
    // takes the edited header.
    macro->SetMacroName(newName);
    // Slots are paired by index: slot 2 named "a" before and "b" after is a rename, and the
    // references to it are rewritten. A slot that was unused, or whose name the dialog left empty,
    // has no successor, so its references are left alone.
    for (int i = 0; i < BVFlowline::kMaxParams; ++i) {
        Variable& before = *macro->GetParam(i);
        Variable& after = *edited.GetParam(i);
        if (InUse(before) && !after.GetName().empty() && before.GetName(true) != after.GetName(true))
            macro->RenameReference(before.GetQualifiedName(), QualifyVarName(after.GetName(), newName), 2);
    }
    for (int i = 0; i < BVFlowline::kMaxLocals; ++i) {
        Variable& before = *macro->GetLocal(i);
        Variable& after = *edited.GetLocal(i);
        if (InUse(before) && !after.GetName().empty() && before.GetName(true) != after.GetName(true))
            macro->RenameReference(before.GetQualifiedName(), QualifyVarName(after.GetName(), newName), 2);
    }
    // This must come after both loops, because they read the old slot names from the macro and
    // this call overwrites them with the edited ones.
    macro->CopyHeader(edited);
    SetProgramModified(true, false);
    // The undo step is saved after the calls, references and header have all changed, so that it
    // does not catch the macro half renamed.
    SaveUndoStep();
    RefreshViews(macro, true);
}

void CBrevantoDoc::OnDeleteMacro() {
    if (!m_roles) return;
    m_roles->alerts.CloseDesktopAlert();
    std::wstring name;
    if (m_roles->dialogs.RunDeleteMacro(*this, name)) DeleteMacro(name);
}

// A macro that is still in use is not deleted: the user is told where it is used, and the method
// returns. Two kinds of use are looked for, calls first and then interrupt handlers.
void CBrevantoDoc::DeleteMacro(const std::wstring& name) {
    if (name.empty()) return;
    BVCommand* icon = nullptr;
    BVFlowline* caller = nullptr;
    // When this search finds a call, the loop below starts with null and is skipped, so icon and
    // caller keep pointing at the call that was found.
    bool called = FindMacroCall(name, L"", &icon, &caller);
    // An interrupt icon that names the macro as its handler counts as a call.
    for (BVCommand* c = called ? nullptr : FindNextCommandInDocument(this, nullptr, false); c;
         c = FindNextCommandInDocument(this, c, false))
        if (auto* handler = dynamic_cast<BVInterruptCmd*>(c);
            handler && plat::EqualsNoCase(handler->GetSettings().handlerMacro, name)) {
            called = true;
            icon = c;
            caller = c->GetTopFlowline();
            break;
        }
    if (called) {
        // A call can be reported without an icon to point at; a general message is shown then,
        // because the one below needs the icon's description.
        if (!icon) {
            DocMessage(33590, {}, MB_OK);
            return;
        }
        std::wstring more;
        if (dynamic_cast<BVInterruptCmd*>(icon)) more = L"\n\n" + DocText(179, {name});
        ShowMessageBox(DocText(162, {caller ? caller->GetName() : std::wstring(), icon->GetDescription()}) + more,
                       MB_OK);
        return;
    }
    if (DocMessage(164, {name}, MB_YESNO) == IDYES) RemoveMacro(name);
}

void CBrevantoDoc::OnEditMacroDescription() {
    if (m_roles) EditMacroDescription(m_roles->views.GetActiveMacro());
}

// A null macro is accepted and ignored, which lets OnEditMacroDescription pass on the active macro
// unchecked. The dialog works on a copy of the text, so a cancel changes nothing.
void CBrevantoDoc::EditMacroDescription(BVFlowline* macro) {
    if (!macro || !m_roles) return;
    std::wstring description = macro->GetDescription();
    if (!m_roles->dialogs.RunMacroDescription(*this, description)) return;
    macro->SetDescription(description);
    RefreshViews(macro, false);
    SetProgramModified(false, false);
    SaveUndoStep();
    RefreshViews(macro, true);
}
