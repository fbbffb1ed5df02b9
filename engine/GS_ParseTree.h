#pragma once
// The parse tree of one tagged expression statement, with its walks.
#include <cstdint>
#include <string>

struct GS_PARSE_LINE;

// Entry kinds.
constexpr std::int32_t GS_ENTRY_KEYWORD = 1;  // the keyword as the table spells it
constexpr std::int32_t GS_ENTRY_TOKEN = 2;    // the token as typed
constexpr std::int32_t GS_ENTRY_VALUE = 3;    // a 4-byte value
constexpr std::int32_t GS_ENTRY_CHILD = 4;    // link to a child node

// Walk codes: where the iterator stands, and what a hook asks of it.
constexpr int GS_WALK_TOKEN = 2;   // at a token entry (a hook's 2 at a child link steps over it)
constexpr int GS_WALK_CHILD = 3;   // at a child link not yet entered
constexpr int GS_WALK_LEAVE = 4;   // after the last entry of a node (a hook's 4 leaves the node)
constexpr int GS_WALK_DONE = 5;    // the walk is finished
constexpr int GS_WALK_BROKEN = 6;  // broken tree (a hook's 6 fails the walk)

struct GS_PARSE_ENTRY {
    std::int32_t kind = 0;
    std::uint32_t length = 0;        // bytes of the data: UTF-16 text, the value, or 0 for a link
    std::wstring text;               // kinds 1 and 2
    std::uint32_t value = 0;         // kind 3
    GS_PARSE_LINE* child = nullptr;  // kind 4, owned through the tree's node store
    GS_PARSE_ENTRY* prev = nullptr;
    GS_PARSE_ENTRY* next = nullptr;
    GS_PARSE_LINE* owner = nullptr;
};

struct GS_PARSE_LINE {
    std::int32_t rule = -1;
    GS_PARSE_ENTRY* first = nullptr;
    GS_PARSE_ENTRY* last = nullptr;
    std::uint32_t count = 0;
    std::wstring name;                 // empty: a nameless node
    std::int32_t offset = 0;           // character offset of the first character of the first item
    std::int32_t line = 0;             // line feeds before that item
    GS_PARSE_ENTRY* parent = nullptr;  // the parent's entry that links this node; null for the root
    GS_PARSE_LINE* prev = nullptr;     // node store
    GS_PARSE_LINE* next = nullptr;
};

class GS_ParseTree {
public:
    GS_ParseTree() = default;
    GS_ParseTree(const GS_ParseTree&) = delete;
    GS_ParseTree& operator=(const GS_ParseTree&) = delete;

    // Walk hooks.
    virtual bool OnBeginWalk(GS_PARSE_LINE* node, bool flag, bool reverse);
    virtual int OnEnterNode(GS_PARSE_LINE* node, int previous, int code);
    virtual int OnLeaveNode(GS_PARSE_LINE* node, int previous, int code);
    virtual int OnToken(GS_PARSE_LINE* node, GS_PARSE_ENTRY* entry, int previous, int code);
    virtual bool OnEndWalk();
    virtual ~GS_ParseTree();

    void Clear();
    GS_PARSE_LINE* GetRoot() const { return m_first; }
    bool Walk(GS_PARSE_LINE* start, bool flag, bool reverse);
    GS_PARSE_LINE* FindNode(const std::wstring& name) const;
    const std::wstring& GetSymbolName(const GS_PARSE_LINE* node) const;
    std::wstring GetTokenText(const GS_PARSE_ENTRY* entry) const;
    GS_PARSE_LINE* GetChildNode(const GS_PARSE_ENTRY* entry) const;
    std::uint32_t CountSiblings(const GS_PARSE_ENTRY* entry, bool forward) const;
    // The entry becomes a token entry holding text, in the same place; whatever it linked is freed.
    // The entry object itself is kept, so a walk that stands on it stays valid.
    GS_PARSE_ENTRY* AddToken(GS_PARSE_ENTRY* entry, const std::wstring& text);

    bool WalkNode(GS_PARSE_LINE* node, bool reverse, int depth);
    bool WalkChildren(GS_PARSE_LINE* node, bool reverse, int depth);

    // The joined token text of a node's subtree (the root's when node is null). The lists hold
    // items each enclosed in ";": a node name, or a node name, ".", a letter and a digit (the
    // digit counts the entries after the token for "r", before it for other letters).
    std::wstring Reform(const GS_PARSE_LINE* node, const std::wstring& separator, const std::wstring& include,
                        const std::wstring& exclude, const std::wstring& noSeparatorBefore) const;
    // The line in canonical spacing: the expression, then the comment.
    std::wstring RebuildText() const;

    GS_PARSE_ENTRY* GetFailedEntry() const { return m_failed; }
    GS_PARSE_LINE* GetCurrentNode() const { return m_current; }
    size_t GetNodeCount() const { return m_nodeCount; }

protected:
    // Construction, used by the parser: a new node goes to the head of the store; a new entry
    // goes before the node's other entries.
    GS_PARSE_LINE* NewNode(std::int32_t rule, const std::wstring& name);
    GS_PARSE_ENTRY* PrependText(GS_PARSE_LINE* node, std::int32_t kind, std::wstring text);
    GS_PARSE_ENTRY* PrependChild(GS_PARSE_LINE* node, GS_PARSE_LINE* child);

private:
    friend class GS_Parser;
    GS_PARSE_ENTRY* Prepend(GS_PARSE_LINE* node, GS_PARSE_ENTRY* entry);
    void FreeSubtree(GS_PARSE_LINE* node);
    void FreeNode(GS_PARSE_LINE* node);

    GS_PARSE_LINE* m_first = nullptr;
    GS_PARSE_LINE* m_last = nullptr;
    size_t m_nodeCount = 0;
    GS_PARSE_ENTRY* m_failed = nullptr;
    GS_PARSE_LINE* m_current = nullptr;
};
