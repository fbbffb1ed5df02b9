/*
 * Keeps a parse tree as a list of nodes, whose entries are text or links to child nodes, and walks
 * it or turns it back into text. A link is followed only while the child's parent points back to
 * it. Walk, which is iterative, and WalkNode with WalkChildren, which are recursive, call the
 * On... hooks, whose returned codes steer the walk. FindNode, Reform and RebuildText use Traverse
 * instead and call no hooks. m_current is the node being walked, and m_failed is an entry near the
 * place where a walk broke off.
 */
#include "engine/GS_ParseTree.h"

#include <utility>
#include <vector>

#include "platform/text/Text.h"

namespace {

GS_PARSE_ENTRY* FirstOf(const GS_PARSE_LINE* node, bool reverse) {
    return reverse ? node->last : node->first;
}
GS_PARSE_ENTRY* NextOf(const GS_PARSE_ENTRY* entry, bool reverse) {
    return reverse ? entry->prev : entry->next;
}

bool IsText(const GS_PARSE_ENTRY* entry) {
    return entry->kind == GS_ENTRY_KEYWORD || entry->kind == GS_ENTRY_TOKEN;
}

// The child of a link that really belongs to it (a link whose child points elsewhere is not followed).
const GS_PARSE_LINE* LinkedChild(const GS_PARSE_ENTRY* entry) {
    if (entry->kind != GS_ENTRY_CHILD || !entry->child || entry->child->parent != entry) return nullptr;
    return entry->child;
}

// Pre-order over a subtree without recursion: onNode for each node, onEntry for each entry.
template <typename NodeFn, typename EntryFn>
void Traverse(const GS_PARSE_LINE* start, NodeFn onNode, EntryFn onEntry) {
    // A callback that returns false ends the whole traversal, not just its branch. The way back up
    // goes through node->parent, the link entry in the parent, so no stack is needed.
    const GS_PARSE_LINE* node = start;
    if (!onNode(node)) return;
    const GS_PARSE_ENTRY* entry = node->first;
    for (;;) {
        if (!entry) {
            if (node == start || !node->parent || !node->parent->owner) return;
            entry = node->parent->next;
            node = node->parent->owner;
            continue;
        }
        if (!onEntry(entry)) return;
        if (const GS_PARSE_LINE* child = LinkedChild(entry)) {
            node = child;
            if (!onNode(node)) return;
            entry = node->first;
            continue;
        }
        entry = entry->next;
    }
}

// "_" counts with letters and digits: a name ending in "_" must not run into a neighbouring
// keyword or name ("NOT x_" is not "NOTx_").
bool EndsInWordChar(const std::wstring& text) {
    return !text.empty() && (plat::IsAlnum(text.back()) || text.back() == L'_');
}

// Restores m_current when a walk ends, on its early returns too, so that a walk started from
// within a hook leaves the outer walk's current node as it was.
class CurrentNodeScope {
public:
    explicit CurrentNodeScope(GS_PARSE_LINE*& current) : m_current(current), m_saved(current) {}
    ~CurrentNodeScope() { m_current = m_saved; }
    CurrentNodeScope(const CurrentNodeScope&) = delete;
    CurrentNodeScope& operator=(const CurrentNodeScope&) = delete;

private:
    GS_PARSE_LINE*& m_current;
    GS_PARSE_LINE* m_saved;
};

}  // namespace

bool GS_ParseTree::OnBeginWalk(GS_PARSE_LINE*, bool, bool) {
    return true;
}
// The default hooks hand the code back unchanged, which lets the walk go on in its natural order.
// An override returns another code to skip entries or to stop.
int GS_ParseTree::OnEnterNode(GS_PARSE_LINE*, int, int code) {
    return code;
}
int GS_ParseTree::OnLeaveNode(GS_PARSE_LINE*, int, int code) {
    return code;
}
int GS_ParseTree::OnToken(GS_PARSE_LINE*, GS_PARSE_ENTRY*, int, int code) {
    return code;
}
bool GS_ParseTree::OnEndWalk() {
    return true;
}

GS_ParseTree::~GS_ParseTree() {
    Clear();
}

void GS_ParseTree::Clear() {
    while (m_first) FreeNode(m_first);
    m_failed = nullptr;
    m_current = nullptr;
}

// New nodes go to the front, so m_first is the newest node. Walk, WalkNode and Reform start there
// when given no node, and FindNode always does, so the root has to be created last.
GS_PARSE_LINE* GS_ParseTree::NewNode(std::int32_t rule, const std::wstring& name) {
    auto* node = new GS_PARSE_LINE;
    node->rule = rule;
    node->name = name;
    node->next = m_first;
    if (m_first)
        m_first->prev = node;
    else
        m_last = node;
    m_first = node;
    ++m_nodeCount;
    return node;
}

// Entries must be added from last to first: adding c, b and a gives a, b, c.
GS_PARSE_ENTRY* GS_ParseTree::Prepend(GS_PARSE_LINE* node, GS_PARSE_ENTRY* entry) {
    entry->owner = node;
    entry->next = node->first;
    if (node->first)
        node->first->prev = entry;
    else
        node->last = entry;
    node->first = entry;
    ++node->count;
    return entry;
}

GS_PARSE_ENTRY* GS_ParseTree::PrependText(GS_PARSE_LINE* node, std::int32_t kind, std::wstring text) {
    auto* entry = new GS_PARSE_ENTRY;
    entry->kind = kind;
    entry->length = static_cast<std::uint32_t>(plat::Utf16Length(text) * 2);
    entry->text = std::move(text);
    return Prepend(node, entry);
}

GS_PARSE_ENTRY* GS_ParseTree::PrependChild(GS_PARSE_LINE* node, GS_PARSE_LINE* child) {
    auto* entry = new GS_PARSE_ENTRY;
    entry->kind = GS_ENTRY_CHILD;
    entry->child = child;
    child->parent = entry;
    return Prepend(node, entry);
}

// Frees the node and its entries but not its children, which are separate members of the node
// list. m_failed and m_current are reset if they point at what is freed.
void GS_ParseTree::FreeNode(GS_PARSE_LINE* node) {
    for (GS_PARSE_ENTRY* entry = node->first; entry;) {
        GS_PARSE_ENTRY* next = entry->next;
        if (entry == m_failed) m_failed = nullptr;
        delete entry;
        entry = next;
    }
    if (node->prev)
        node->prev->next = node->next;
    else
        m_first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_last = node->prev;
    if (node == m_current) m_current = nullptr;
    --m_nodeCount;
    delete node;
}

void GS_ParseTree::FreeSubtree(GS_PARSE_LINE* root) {
    // The nodes are collected first because Traverse finds its way through the very entries and
    // parent links that FreeNode deletes.
    std::vector<GS_PARSE_LINE*> nodes;
    Traverse(
        root,
        [&](const GS_PARSE_LINE* n) {
            nodes.push_back(const_cast<GS_PARSE_LINE*>(n));
            return true;
        },
        [](const GS_PARSE_ENTRY*) { return true; });
    for (GS_PARSE_LINE* node : nodes) FreeNode(node);
}

GS_PARSE_LINE* GS_ParseTree::FindNode(const std::wstring& name) const {
    const GS_PARSE_LINE* found = nullptr;
    if (m_first)
        Traverse(
            m_first,
            [&](const GS_PARSE_LINE* n) {
                if (n->name == name) found = n;
                return found == nullptr;
            },
            [](const GS_PARSE_ENTRY*) { return true; });
    return const_cast<GS_PARSE_LINE*>(found);
}

const std::wstring& GS_ParseTree::GetSymbolName(const GS_PARSE_LINE* node) const {
    static const std::wstring none;
    return node ? node->name : none;
}

std::wstring GS_ParseTree::GetTokenText(const GS_PARSE_ENTRY* entry) const {
    return entry && IsText(entry) ? entry->text : std::wstring();
}

GS_PARSE_LINE* GS_ParseTree::GetChildNode(const GS_PARSE_ENTRY* entry) const {
    return entry && entry->kind == GS_ENTRY_CHILD ? entry->child : nullptr;
}

std::uint32_t GS_ParseTree::CountSiblings(const GS_PARSE_ENTRY* entry, bool forward) const {
    std::uint32_t count = 0;
    if (entry)
        for (const GS_PARSE_ENTRY* e = forward ? entry->next : entry->prev; e; e = forward ? e->next : e->prev) ++count;
    return count;
}

// Turns an existing entry into a token in place; nothing is added to the chain. A subtree that
// belongs to the entry is freed, while a child whose parent points elsewhere is only unlinked.
GS_PARSE_ENTRY* GS_ParseTree::AddToken(GS_PARSE_ENTRY* entry, const std::wstring& text) {
    if (!entry) return nullptr;
    if (entry->kind == GS_ENTRY_CHILD && entry->child) {
        GS_PARSE_LINE* child = entry->child;
        entry->child = nullptr;
        if (child->parent == entry) FreeSubtree(child);
    }
    entry->kind = GS_ENTRY_TOKEN;
    entry->child = nullptr;
    entry->value = 0;
    entry->text = text;
    entry->length = static_cast<std::uint32_t>(plat::Utf16Length(text) * 2);
    return entry;
}

// Each round moves one step as code says, then may call hooks, whose answer decides the next step.
// CHILD goes down into the link at entry, TOKEN steps to the next entry, and LEAVE climbs to the
// entry after the parent's link. A hook that answers TOKEN at a child link therefore skips that
// subtree.
bool GS_ParseTree::Walk(GS_PARSE_LINE* start, bool flag, bool reverse) {
    if (!start) start = m_first;
    if (!OnBeginWalk(start, flag, reverse)) return false;
    CurrentNodeScope scope(m_current);
    if (start) {
        GS_PARSE_LINE* node = start;
        GS_PARSE_ENTRY* entry = nullptr;
        // Stand at an entry of `node`, or after its last one.
        auto standAt = [&](GS_PARSE_ENTRY* e) {
            entry = e;
            if (e) return e->kind == GS_ENTRY_CHILD ? GS_WALK_CHILD : GS_WALK_TOKEN;
            return node == start ? GS_WALK_DONE : GS_WALK_LEAVE;
        };
        int code = 0;
        bool starting = true;
        for (;;) {
            const int previous = code;
            // True in the round that has just gone down into a node, or begun at start; only then
            // is OnEnterNode called.
            const bool entered = starting || previous == GS_WALK_CHILD;
            // Advance the iterator as the code says.
            if (starting) {
                starting = false;
                code = standAt(FirstOf(node, reverse));
            } else if (code == GS_WALK_CHILD) {
                if (!entry || !LinkedChild(entry)) {
                    code = GS_WALK_BROKEN;
                } else {
                    node = entry->child;
                    code = standAt(FirstOf(node, reverse));
                }
            } else if (code == GS_WALK_TOKEN && entry) {
                code = standAt(NextOf(entry, reverse));
            } else if (code == GS_WALK_TOKEN || code == GS_WALK_LEAVE) {
                if (node == start) {
                    code = GS_WALK_DONE;
                } else if (!node->parent || !node->parent->owner) {
                    code = GS_WALK_BROKEN;
                } else {
                    GS_PARSE_ENTRY* link = node->parent;
                    node = link->owner;
                    code = standAt(NextOf(link, reverse));
                }
            } else if (code != GS_WALK_DONE) {
                code = GS_WALK_BROKEN;  // not a code a hook may give
            }
            // Tested before the hooks, so running off the end of start calls no OnLeaveNode, and
            // an empty start node gets no OnEnterNode either.
            if (code == GS_WALK_DONE) break;
            if (code == GS_WALK_BROKEN) {
                m_failed = entry;
                return false;
            }
            m_current = node;
            if (entered) {
                code = OnEnterNode(node, previous, code);
                if (code == GS_WALK_LEAVE) entry = nullptr;  // the node's entries are skipped
                if (!flag) {
                    if (entry && (code == GS_WALK_TOKEN || code == GS_WALK_CHILD))
                        code = OnToken(node, entry, previous, code);
                    continue;
                }
            }
            // OnLeaveNode is called at text entries as well as behind a node's last entry. A round
            // that steps onto a child link, rather than into a node, calls no hook; the next round
            // goes down into the link.
            if (code == GS_WALK_TOKEN || code == GS_WALK_LEAVE) {
                const int left = OnLeaveNode(node, previous, code);
                code = left;
                // With flag, OnToken is given whatever code OnLeaveNode returned; without it,
                // OnToken is called only if that code is still TOKEN.
                if (flag) {
                    if (entry) code = OnToken(node, entry, previous, code);
                } else if (left == GS_WALK_TOKEN && entry) {
                    code = OnToken(node, entry, previous, GS_WALK_TOKEN);
                }
            }
        }
    }
    m_failed = nullptr;
    return OnEndWalk();
}

bool GS_ParseTree::WalkNode(GS_PARSE_LINE* node, bool reverse, int depth) {
    if (depth == 0) {
        if (!node) node = m_first;
        if (!OnBeginWalk(node, false, reverse)) return false;
    }
    if (!node) return false;
    {
        // The enclosing block ends this scope before OnEndWalk, which therefore sees m_current as
        // it was before the walk.
        CurrentNodeScope scope(m_current);
        m_current = node;
        int code = OnEnterNode(node, GS_WALK_CHILD, GS_WALK_CHILD);
        if (code == GS_WALK_BROKEN) {
            m_failed = node->first;
            return false;
        }
        // An answer other than CHILD or BROKEN skips both the children and OnLeaveNode, and the
        // walk still counts as successful.
        if (code == GS_WALK_CHILD) {
            if (!WalkChildren(node, reverse, depth)) return false;
            m_current = node;
            if (OnLeaveNode(node, GS_WALK_LEAVE, GS_WALK_LEAVE) == GS_WALK_BROKEN) {
                m_failed = node->first;
                return false;
            }
        }
    }
    return depth == 0 ? OnEndWalk() : true;
}

bool GS_ParseTree::WalkChildren(GS_PARSE_LINE* node, bool reverse, int depth) {
    if (!node) return false;
    CurrentNodeScope scope(m_current);
    // The next entry is read only after the hooks and the subtree are done, so a hook may change
    // an entry in place but must not free it.
    for (GS_PARSE_ENTRY* entry = FirstOf(node, reverse); entry; entry = NextOf(entry, reverse)) {
        m_current = node;
        if (entry->kind != GS_ENTRY_CHILD) {
            if (OnToken(node, entry, GS_WALK_CHILD, GS_WALK_TOKEN) == GS_WALK_BROKEN) {
                m_failed = node->first;
                return false;
            }
            continue;
        }
        // The link itself is offered to OnToken before its subtree is entered; an answer other
        // than CHILD leaves the subtree out.
        int code = OnToken(node, entry, GS_WALK_CHILD, GS_WALK_CHILD);
        if (code == GS_WALK_BROKEN) {
            m_failed = node->first;
            return false;
        }
        // The hook may have turned the link into a token.
        if (code == GS_WALK_CHILD && entry->kind == GS_ENTRY_CHILD) {
            if (!LinkedChild(entry)) {
                m_failed = node->first;
                return false;
            }
            if (!WalkNode(entry->child, reverse, depth + 1)) return false;
        }
    }
    return true;
}

namespace {

// Whether a token entry matches one of the ";"-enclosed items of a list.
bool MatchesList(const GS_ParseTree& tree, const GS_PARSE_ENTRY* entry, const std::wstring& list) {
    // An item is a node name, alone or with a position. For entries of a node named list,
    // "list.r0" matches the last one, as r or R counts the entries after it. Another letter counts
    // those before, so "list.l1" matches the second.
    const std::wstring& name = tree.GetSymbolName(entry->owner);
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find(L';', pos);
        if (end == std::wstring::npos) end = list.size();
        std::wstring_view item(list.data() + pos, end - pos);
        pos = end + 1;
        // Leading or doubled semicolons give empty items, which must not match a node without a
        // name.
        if (item.empty()) continue;
        if (item == name) return true;
        const size_t n = item.size();
        if (n >= 3 && item[n - 3] == L'.' && plat::IsAlpha(item[n - 2]) && plat::IsDigit(item[n - 1]) &&
            item.substr(0, n - 3) == name) {
            const bool after = item[n - 2] == L'r' || item[n - 2] == L'R';
            if (tree.CountSiblings(entry, after) == static_cast<std::uint32_t>(item[n - 1] - L'0')) return true;
        }
    }
    return false;
}

}  // namespace

std::wstring GS_ParseTree::Reform(const GS_PARSE_LINE* node, const std::wstring& separator, const std::wstring& include,
                                  const std::wstring& exclude, const std::wstring& noSeparatorBefore) const {
    std::wstring out;
    if (!node) node = m_first;
    if (!node) return out;
    Traverse(
        node, [](const GS_PARSE_LINE*) { return true; },
        [&](const GS_PARSE_ENTRY* entry) {
            if (!IsText(entry)) return true;
            if (!include.empty() && !MatchesList(*this, entry, include)) return true;
            if (!exclude.empty() && MatchesList(*this, entry, exclude)) return true;
            // No separator goes in while out is empty. The texts a, + and b with a blank as
            // separator give "a + b"; if + matches noSeparatorBefore, they give "a+ b".
            if (!out.empty() && (noSeparatorBefore.empty() || !MatchesList(*this, entry, noSeparatorBefore)))
                out += separator;
            out += entry->text;
            return true;
        });
    return out;
}

std::wstring GS_ParseTree::RebuildText() const {
    std::wstring out;
    if (const GS_PARSE_LINE* expression = FindNode(L"expression")) {
        const GS_PARSE_ENTRY* previous = nullptr;
        Traverse(
            expression, [](const GS_PARSE_LINE*) { return true; },
            [&](const GS_PARSE_ENTRY* entry) {
                if (!IsText(entry)) return true;
                const std::wstring& text = entry->text;
                bool blank;
                if (out.empty() || text.empty() || !previous)
                    blank = false;
                else if (previous->text == L"(" || previous->text == L"[" || previous->text == L".")
                    blank = false;
                else if (text == L")" || text == L"[" || text == L"]" || text == L",")
                    blank = false;
                else if (text == L"." && entry->prev)
                    blank = false;
                else if (previous->text.empty())
                    blank = true;
                else {
                    const bool a = EndsInWordChar(previous->text);
                    const bool b = EndsInWordChar(text);
                    // Two words need a blank, as in NOT x. A sign gets one after it unless it is
                    // first in its node, and one before it if more follows in its node. So a + b
                    // in one node is spaced, while a minus that leads its node stays joined to the
                    // x in -x.
                    blank = (a && b) || (!a && previous->prev) || (!b && entry->next);
                }
                if (blank) out += L' ';
                out += text;
                previous = entry;
                return true;
            });
    }
    if (const GS_PARSE_LINE* comment = FindNode(L"comment")) {
        // The comment's texts are joined without separators behind one blank, and backslashes at
        // the end are then dropped.
        std::wstring text = L" " + Reform(comment, L"", L"", L"", L"");
        while (!text.empty() && text.back() == L'\\') text.pop_back();
        out += text;
    }
    return out;
}
