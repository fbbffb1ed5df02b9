/*
 * Helpers that the icon kinds share for variable sets, branches, expression checks and property
 * dialogs. Each works only on the flowline, expression or icon handed in and keeps no state of its
 * own. Property editing is passed on to the dialogs object registered with the model's hooks.
 */
#include "model/IconSupport.h"

#include "model/BVCommand.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/Calculation.h"
#include "model/ModelHooks.h"

VarManager* VariablesOf(BVFlowline* macro) {
    BVProject* document = macro ? macro->GetDocument() : nullptr;
    return document ? &document->GetVarManager() : nullptr;
}

BVCommand* BranchEntry(BVFlowline* branch, std::uint8_t& part) {
    int p = 0;
    // A null branch still goes through the walk, with a null start icon.
    BVCommand* icon = FindNextCommandToRun(branch, branch ? branch->GetFirstCommand() : nullptr, p);
    part = static_cast<std::uint8_t>(p);
    return icon;
}

void ListTaggedBranch(BVFlowline* branch, std::wstring& text, int indent, const std::wstring& tag) {
    const std::wstring tabs = MakeTabs(indent);
    text += tabs + L"<" + tag + L">\n\n";
    // The whole branch: its icons travel with the copied icon, so the listing shows them all.
    if (branch) branch->ListSelected(nullptr, &text, indent, true);
    text += tabs + L"</" + tag + L">\n";
}

BVFlowline* NewBranch(const std::wstring& macroName, bool withHiddenIcons) {
    // Nothing here keeps the new flowline, so the caller must take ownership of it.
    auto* branch = new BVFlowline();
    if (withHiddenIcons)
        branch->InitBranch(macroName);
    else
        branch->SetMacroName(macroName);
    return branch;
}

int ReportExpressionError(Calculation& expression, BVCommand* self, BVCommand*& icon, std::wstring& text) {
    const int code = expression.CompileForCommand(self);
    // The out parameters are written only on failure; after a 0 they still hold the caller's
    // values.
    if (code != 0) {
        icon = self;
        text = expression.GetErrorText();
    }
    return code;
}

bool EditIconProperties(BVProject* document, BVCommand& icon, int dialogTemplate, bool isNew) {
    BVIconDialogs* dialogs = GetIconDialogs();
    return dialogs && dialogs->EditIcon(document, icon, dialogTemplate, isNew);
}
