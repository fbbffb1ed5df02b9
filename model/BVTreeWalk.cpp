#include "model/BVTreeWalk.h"

#include "model/BVCommand.h"
#include "model/BVCommandRef.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"

namespace {

BVCommand* NextSibling(const BVCommand* icon) {
    return icon->link.next ? AsCommand(icon->link.next->owner) : nullptr;
}

BVCommand* PrevSibling(const BVCommand* icon) {
    return icon->link.prev ? AsCommand(icon->link.prev->owner) : nullptr;
}

BVFlowline* NextBranch(const BVFlowline* branch) {
    for (const BVTreeLink* l = branch->link.next; l; l = l->next) {
        if (auto* b = AsFlowline(l->owner)) return b;
    }
    return nullptr;
}

BVFlowline* PrevBranch(const BVFlowline* branch) {
    for (const BVTreeLink* l = branch->link.prev; l; l = l->prev) {
        if (auto* b = AsFlowline(l->owner)) return b;
    }
    return nullptr;
}

BVCommand* DeepestLast(const BVFlowline* macro) {
    BVCommand* c = macro ? macro->GetLastCommand() : nullptr;
    while (c && c->GetBranchCount() > 0) {
        BVFlowline* last = c->GetBranch(c->GetBranchCount() - 1);
        BVCommand* d = last ? last->GetLastCommand() : nullptr;
        if (!d) break;
        c = d;
    }
    return c;
}

int MacroIndex(BVProject* document, const BVFlowline* macro) {
    for (int i = 0; i < document->GetMacroCount(); ++i) {
        if (document->GetMacro(i) == macro) return i;
    }
    return -1;
}

}  // namespace

BVCommand* GetNextCommand(const BVCommand* icon, const BVCommand* stop, int flags) {
    if (!icon) return nullptr;
    if ((flags & kWalkDescend) && icon->GetBranchCount() > 0) {
        BVFlowline* first = icon->GetBranch(0);
        if (BVCommand* c = first ? first->GetFirstCommand() : nullptr) return c == stop ? nullptr : c;
    }
    if (flags & kWalkSibling) {
        if (BVCommand* c = NextSibling(icon)) return c == stop ? nullptr : c;
    }
    if (!(flags & kWalkClimb)) return nullptr;
    BVFlowline* f = icon->GetFlowline();
    while (f) {
        for (BVFlowline* b = NextBranch(f); b; b = NextBranch(b)) {
            if (BVCommand* c = b->GetFirstCommand()) return c == stop ? nullptr : c;
        }
        BVCommand* owner = f->GetOwnerCommand();
        if (!owner || owner == stop) return nullptr;
        if (BVCommand* c = NextSibling(owner)) return c == stop ? nullptr : c;
        f = owner->GetFlowline();
    }
    return nullptr;
}

BVCommand* GetPrevCommand(const BVCommand* icon, const BVCommand* stop, int flags) {
    if (!icon) return nullptr;
    BVCommand* c = PrevSibling(icon);
    if (c && ((flags & kWalkSibling) || ((flags & kWalkDescend) && c->GetBranchCount() > 0))) {
        if (c == stop) return nullptr;
        if (flags & kWalkDescend) {
            while (c->GetBranchCount() > 0) {
                BVFlowline* last = c->GetBranch(c->GetBranchCount() - 1);
                BVCommand* d = last ? last->GetLastCommand() : nullptr;
                if (!d) break;
                if (d == stop) return nullptr;
                c = d;
            }
        }
        return c;
    }
    if (!(flags & kWalkClimb)) return nullptr;
    BVFlowline* f = icon->GetFlowline();
    if (!f) return nullptr;
    if (BVFlowline* p = PrevBranch(f)) {
        if (BVCommand* last = p->GetLastCommand()) return last == stop ? nullptr : last;
    }
    BVCommand* owner = f->GetOwnerCommand();
    return owner == stop ? nullptr : owner;
}

BVCommand* FindNextCommandInDocument(BVProject* document, const BVCommand* icon, bool wrap) {
    if (!document) return nullptr;
    if (!icon) {
        BVFlowline* first = document->GetFirstMacro();
        return first ? first->GetFirstCommand() : nullptr;
    }
    if (BVCommand* c = GetNextCommand(icon, nullptr, kWalkAll)) return c;
    const int at = MacroIndex(document, icon->GetTopFlowline());
    if (at >= 0 && at + 1 < document->GetMacroCount()) {
        if (BVCommand* c = document->GetMacro(at + 1)->GetFirstCommand()) return c;
    }
    if (!wrap) return nullptr;
    for (int i = 0; i <= at; ++i) {
        if (BVCommand* c = document->GetMacro(i)->GetFirstCommand()) return c;
    }
    return nullptr;
}

BVCommand* FindPrevCommandInDocument(BVProject* document, const BVCommand* icon, bool wrap) {
    if (!document) return nullptr;
    if (!icon) return DeepestLast(document->GetFirstMacro());
    if (BVCommand* c = GetPrevCommand(icon, nullptr, kWalkAll)) return c;
    const int at = MacroIndex(document, icon->GetTopFlowline());
    if (at > 0) {
        if (BVCommand* c = DeepestLast(document->GetMacro(at - 1))) return c;
    }
    if (!wrap) return nullptr;
    for (int i = document->GetMacroCount() - 1; i >= at && i >= 0; --i) {
        if (BVCommand* c = DeepestLast(document->GetMacro(i))) return c;
    }
    return nullptr;
}

BVCommand* FindCommandById(const BVFlowline* flowline, unsigned id) {
    if (!flowline) return nullptr;
    for (BVCommand* icon : flowline->Commands()) {
        if (icon->GetId() == id) return icon;
        for (int i = 0; i < icon->GetBranchCount(); ++i) {
            if (BVCommand* found = FindCommandById(icon->GetBranch(i), id)) return found;
        }
    }
    return nullptr;
}

bool IsCommandInFlowline(const BVFlowline* flowline, const BVCommand* icon) {
    if (!flowline) return false;
    while (icon) {
        const BVFlowline* f = icon->GetFlowline();
        if (!f) return false;
        if (f == flowline) return true;
        icon = f->GetOwnerCommand();
    }
    return false;
}

bool BVCmdTreeMan::Walk(BVFlowline* flowline) {
    // Explicit stacks of positions instead of recursion.
    struct Level {
        BVCommand* icon;   // next icon of the flowline
        BVCommand* owner;  // the icon whose branches are being walked (null at the top)
        int nextBranch;    // the owner's next branch index
    };
    auto enter = [this](BVFlowline* f, std::vector<Level>& stack) {
        const int code = VisitFlowline(f);
        if (code == 2) {
            OnStopAtFlowline(f);
            return false;
        }
        stack.push_back({code == 1 ? nullptr : f->GetFirstCommand(), nullptr, 0});
        return true;
    };
    std::vector<Level> stack;
    if (!flowline || !enter(flowline, stack)) return flowline != nullptr ? false : true;
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.owner) {
            // Continue with the owner's next branch, or after the owner.
            if (top.nextBranch < top.owner->GetBranchCount()) {
                BVFlowline* b = top.owner->GetBranch(top.nextBranch++);
                if (b && !enter(b, stack)) return false;
                continue;
            }
            top.icon = NextSibling(top.owner);
            top.owner = nullptr;
            continue;
        }
        if (!top.icon) {
            stack.pop_back();
            continue;
        }
        BVCommand* icon = top.icon;
        const int code = VisitCommand(icon);
        if (code == 2) {
            OnStopAtCommand(icon);
            return false;
        }
        if (code == 1 || icon->GetBranchCount() == 0) {
            top.icon = NextSibling(icon);
        } else {
            top.owner = icon;
            top.nextBranch = 0;
        }
    }
    return true;
}

bool BVCmdTreeMan::WalkDocument(BVProject* document) {
    if (!document) return true;
    for (int i = 0; i < document->GetMacroCount(); ++i) {
        if (!Walk(document->GetMacro(i))) return false;
    }
    return true;
}

// --- Icon references --------------------------------------------------------------------------

void BVCommandRef::SetFrom(const BVFlowline* macro, const BVCommand* icon) {
    if (macro && icon) {
        macroId = macro->GetId();
        iconId = icon->GetId();
    } else {
        Clear();
    }
}

void BVCommandRef::Set(const BVCommand* icon) {
    SetFrom(icon ? icon->GetTopFlowline() : nullptr, icon);
}

BVCommand* BVCommandRef::Resolve(BVProject* document, BVFlowline** macroOut) const {
    if (macroOut) *macroOut = nullptr;
    if (!IsSet() || !document) return nullptr;
    for (int i = 0; i < document->GetMacroCount(); ++i) {
        BVFlowline* macro = document->GetMacro(i);
        if (!macro || macro->GetId() != macroId) continue;
        BVCommand* icon = macro->LookupCommand(iconId);
        if (!icon) icon = FindCommandById(macro, iconId);
        if (icon) {
            if (macroOut) *macroOut = macro;
            return icon;
        }
    }
    return nullptr;
}
