// Parses arbitrary bytes, read as UTF-8, behind every statement tag; walks each tree, checks that
// its canonical text parses back to itself, and takes the tree apart with token replacements.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzBound.h"
#include "engine/GS_ParseTree.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Parser.h"
#include "platform/text/Text.h"

namespace {

// Counts hook calls and keeps the current node honest.
class Visitor : public GS_ParseTree {
public:
    int OnEnterNode(GS_PARSE_LINE* node, int, int code) override { return Check(node, code); }
    int OnLeaveNode(GS_PARSE_LINE* node, int, int code) override { return Check(node, code); }
    int OnToken(GS_PARSE_LINE* node, GS_PARSE_ENTRY* entry, int, int code) override {
        if (entry && entry->owner != node) std::abort();
        return Check(node, code);
    }
    size_t calls = 0;

private:
    int Check(GS_PARSE_LINE* node, int code) {
        if (GetCurrentNode() != node) std::abort();
        ++calls;
        return code;
    }
};

const wchar_t* const kTags[] = {L"@exp ", L"@set ", L"@lval ", L"@call ", L"@int ", L"@imm ", L"@vdef "};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const std::wstring body = plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));

    // Colouring scans token by token.
    std::wstring_view cls;
    size_t pos = 0;
    for (int i = 0; i < 256 && pos < body.size(); ++i) {
        const std::int32_t length = KTE_NextToken(std::wstring_view(body).substr(pos), cls, 0);
        if (length < 0 || static_cast<size_t>(length) > body.size() - pos) std::abort();
        pos += length > 0 ? static_cast<size_t>(length) : 1;
    }

    for (const wchar_t* tag : kTags) {
        const std::wstring text = tag + body;
        Visitor tree;
        try {
            KTE_Parse(text, tree, 0);
        } catch (const KTE_Exception& e) {
            if (e.GetCategory() != 7 || e.GetNumber() < 0 || static_cast<size_t>(e.GetNumber()) > text.size() ||
                tree.GetRoot())
                std::abort();
            continue;
        }
        if (!tree.Walk(nullptr, false, false) || !tree.Walk(nullptr, true, true) || !tree.WalkNode(nullptr, false, 0) ||
            !tree.WalkNode(nullptr, true, 0))
            std::abort();

        const std::wstring rebuilt = tree.RebuildText();
        GS_ParseTree again;
        try {
            KTE_Parse(tag + rebuilt, again, 0);
        } catch (const KTE_Exception&) {
            std::abort();
        }
        if (again.RebuildText() != rebuilt || again.GetNodeCount() != tree.GetNodeCount()) std::abort();

        // Replace every token, then cut the tree below the root.
        std::vector<GS_PARSE_ENTRY*> tokens;
        for (GS_PARSE_LINE* node = tree.GetRoot(); node; node = node->next)
            for (GS_PARSE_ENTRY* e = node->first; e; e = e->next)
                if (e->kind == GS_ENTRY_TOKEN) tokens.push_back(e);
        for (GS_PARSE_ENTRY* e : tokens) tree.AddToken(e, L"q");
        tree.RebuildText();
        // Left: the root and the nameless node, holding the comment node when there is one.
        const size_t left = tree.FindNode(L"comment") ? 3 : 2;
        tree.AddToken(tree.GetRoot()->first, L"z");
        if (tree.GetNodeCount() != left || tree.FindNode(L"expression") || !tree.Walk(nullptr, false, false))
            std::abort();
    }
    return 0;
}
