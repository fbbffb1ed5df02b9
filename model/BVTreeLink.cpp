#include "model/BVTreeLink.h"

#include "model/BVCommand.h"
#include "model/BVFlowline.h"

void BVTreeLink::Unlink() {
    if (prev)
        prev->next = next;
    else if (parent)
        parent->firstChild = next;
    if (next)
        next->prev = prev;
    else if (parent)
        parent->lastChild = prev;
    parent = prev = next = nullptr;
}

void BVTreeLink::InsertAfter(BVTreeLink* newParent, BVTreeLink* after) {
    Unlink();
    if (!newParent && !after) return;
    if (!newParent) newParent = after->parent;
    parent = newParent;
    if (!after) after = newParent ? newParent->lastChild : nullptr;
    prev = after;
    next = after ? after->next : (newParent ? newParent->firstChild : nullptr);
    if (prev)
        prev->next = this;
    else if (parent)
        parent->firstChild = this;
    if (next)
        next->prev = this;
    else if (parent)
        parent->lastChild = this;
}

BVFlowline* FindMacroOf(const BVCommand* command) {
    if (!command) return nullptr;
    const BVTreeLink* link = &command->link;
    while (link->parent) link = link->parent;
    return dynamic_cast<BVFlowline*>(link->owner);
}
