#pragma once
// After the macros were read again (undo, redo, back to the opened file): each window of an
// old macro shows the new macro of its name, or closes when there is none.
#include <memory>
#include <vector>

#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "model/BVFlowline.h"

inline void HandMacroViewsOver(CBrevantoDoc& doc, const std::vector<std::unique_ptr<BVFlowline>>& old) {
    const DocumentRoles* frame = doc.GetRoles();
    if (!frame) return;
    for (const auto& previous : old) {
        if (BVFlowline* replacement = doc.FindMacro(previous->GetName(), false))
            frame->views.ReplaceMacroInViews(previous.get(), replacement);
        else
            frame->views.CloseMacroViews(previous.get(), -1);
    }
}
