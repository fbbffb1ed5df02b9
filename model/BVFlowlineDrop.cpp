// An icon dropped into a view with the icon parameter of its drag (the explorer's macro
// and component-macro nodes give one; the icon toolbar gives 0).
#include "model/BVFlowline.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVProject.h"

namespace {

// Presets a macro call to the macro at the parameter's position; true when the dialog is
// still to be shown (false: the call is complete as it is).
bool PresetMacroCall(BVMacroCallCmd& call, BVProject* document, long parameter) {
    if (call.IsComponentCall() || !document) return true;
    const int index = static_cast<int>(parameter & 0xFFFF);
    BVFlowline* macro = index < document->GetMacroCount() ? document->GetMacro(index) : nullptr;
    if (!macro) return true;
    call.SetCall(macro->GetName(), {}, L"");
    return macro->GetParamCount() > 0 || macro->GetReturnValue()->GetType() != -2;
}

}  // namespace

BVCommand* BVFlowline::InsertNewCommand(int commandId, long parameter, std::int32_t x, std::int32_t y,
                                        BVFlowView* view) {
    if (parameter == 0) return InsertNewCommand(commandId, false, x, y, view);
    BVCommand* icon = InsertNewCommand(commandId, false, x, y, view);
    if (!icon) return nullptr;
    BVProject* document = GetDocument();
    auto* call = dynamic_cast<BVMacroCallCmd*>(icon);
    if (call && !PresetMacroCall(*call, document, parameter)) return icon;
    GetExtent(view, true);
    if (document) document->SelectCommandInView(icon, 0, GetTopFlowline(), true);
    if (icon->EditProperties(document, true, {x, y})) return icon;
    ClearSelection();
    DeleteCommand(icon);
    GetExtent(view, true);
    if (document) document->RefreshViewsOf(this);
    return nullptr;
}
