#include "model/BVTreeLink.h"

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
