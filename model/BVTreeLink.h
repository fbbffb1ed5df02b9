#pragma once
// The tree link at the start of every icon and flowline: icons are children of
// flowlines, branch flowlines children of icons, a macro's flowline has no parent.
class BVTreeNode;

class BVTreeLink {
public:
    explicit BVTreeLink(BVTreeNode* owner) : owner(owner) {}
    BVTreeLink(const BVTreeLink&) = delete;
    BVTreeLink& operator=(const BVTreeLink&) = delete;

    // Joins the neighbours and leaves this link detached.
    void Unlink();
    // Unlinks, then goes right after `after` among parent's children, or last when
    // `after` is null; with neither argument the link stays detached.
    void InsertAfter(BVTreeLink* parent, BVTreeLink* after);

    BVTreeNode* owner;  // the object holding this link
    BVTreeLink* parent = nullptr;
    BVTreeLink* prev = nullptr;
    BVTreeLink* next = nullptr;
    BVTreeLink* firstChild = nullptr;
    BVTreeLink* lastChild = nullptr;
};

// An object that starts with a tree link: icons and flowlines. The kind tells which, so
// that walking the tree needs no run-time type look-up.
class BVTreeNode {
public:
    enum class Kind : unsigned char { Command, Flowline };

    explicit BVTreeNode(Kind kind) : link(this), kind(kind) {}
    BVTreeNode(const BVTreeNode&) = delete;
    BVTreeNode& operator=(const BVTreeNode&) = delete;
    virtual ~BVTreeNode() { link.Unlink(); }

    BVTreeLink link;
    const Kind kind;
};
