// The parse tree's walks, its accessors and token replacement.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/GS_ParseTree.h"
#include "engine/KTE_Parser.h"
#include "platform/text/Text.h"

namespace {

std::string Label(const GS_PARSE_LINE* node) {
    return node->name.empty() ? "_" : plat::ToUtf8(node->name);
}

// A missing entry prints as "-", and a link as "->" with the child's label, so that log lines tell
// links from tokens. A link without a child prints "->?" instead of following a null pointer.
std::string Label(const GS_PARSE_ENTRY* entry) {
    if (!entry) return "-";
    if (entry->kind == GS_ENTRY_CHILD) return "->" + (entry->child ? Label(entry->child) : std::string("?"));
    return plat::ToUtf8(entry->text);
}

// Logs every hook call; a test may change what a hook answers.
class Recorder : public GS_ParseTree {
public:
    using Answer = std::function<int(const std::string& hook, GS_PARSE_LINE*, GS_PARSE_ENTRY*, int code)>;

    // The start node may be null, in which case the log shows "-" for it.
    bool OnBeginWalk(GS_PARSE_LINE* node, bool, bool) override {
        log.push_back("begin " + (node ? Label(node) : std::string("-")));
        return true;
    }
    int OnEnterNode(GS_PARSE_LINE* node, int previous, int code) override {
        return Record("enter", node, nullptr, previous, code);
    }
    int OnLeaveNode(GS_PARSE_LINE* node, int previous, int code) override {
        return Record("leave", node, nullptr, previous, code);
    }
    int OnToken(GS_PARSE_LINE* node, GS_PARSE_ENTRY* entry, int previous, int code) override {
        return Record("token", node, entry, previous, code);
    }
    bool OnEndWalk() override {
        log.push_back("end");
        return true;
    }

    std::vector<std::string> log;
    // While this is empty, hooks give back the code they were offered, and the walk takes its
    // normal course.
    Answer answer;
    // Turns false as soon as one hook runs while GetCurrentNode is not the node it was handed, and
    // nothing sets it back.
    bool currentMatches = true;

private:
    int Record(const std::string& hook, GS_PARSE_LINE* node, GS_PARSE_ENTRY* entry, int previous, int code) {
        std::string line = hook + " " + Label(node);
        if (entry) line += " " + Label(entry);
        // A line reads hook, node, entry if there is one, previous code, offered code. It is
        // written before the answer is asked for, so it shows the code the walk offered and not
        // what the test replied, and it stays in the log even if the answer throws.
        log.push_back(line + " " + std::to_string(previous) + " " + std::to_string(code));
        if (GetCurrentNode() != node) currentMatches = false;
        return answer ? answer(hook, node, entry, code) : code;
    }
};

// A tree that can be assembled by hand, to break it.
class Builder : public GS_ParseTree {
public:
    using GS_ParseTree::NewNode;
    using GS_ParseTree::PrependChild;
    using GS_ParseTree::PrependText;
};

// Without the quote marks of a fuller dump, keywords and tokens look alike here; only links are
// expanded.
std::string Dump(const GS_PARSE_LINE* node) {
    std::string out = Label(node) + "(";
    for (const GS_PARSE_ENTRY* e = node->first; e; e = e->next) {
        if (e != node->first) out += " ";
        out += e->kind == GS_ENTRY_CHILD ? Dump(e->child) : Label(e);
    }
    return out + ")";
}

// Counts by following the list of stored nodes, to check that removed nodes have left the list as
// well as the node count.
size_t CountStore(const GS_ParseTree& tree) {
    size_t n = 0;
    for (const GS_PARSE_LINE* node = tree.GetRoot(); node; node = node->next) ++n;
    return n;
}

}  // namespace

TEST(ParserWalk, IteratorCallsTheHooksInOrder) {
    struct Case {
        bool flag;
        bool reverse;
        std::vector<std::string> log;
    };
    // The two numbers are the previous and the offered code: 2 for a token next, 3 for a child, 4
    // for nothing left. OnLeaveNode also runs on a parent when a child returns, so exp_add is left
    // with "4 2" while the plus is still to come and with "4 4" at its end. Only the first link of
    // exp_add is offered to OnToken. With the flag set no link is, and a leave call comes between
    // entering exp_var and its token. The start node gets no leave call.
    const Case cases[] = {
        {false,
         false,
         {"begin expression", "enter expression 0 3", "token expression ->exp_add 0 3", "enter exp_add 3 3",
          "token exp_add ->exp_var 3 3", "enter exp_var 3 2", "token exp_var a 3 2", "leave exp_var 2 4",
          "leave exp_add 4 2", "token exp_add + 4 2", "enter exp_var 3 2", "token exp_var b 3 2", "leave exp_var 2 4",
          "leave exp_add 4 4", "end"}},
        {true,
         false,
         {"begin expression", "enter expression 0 3", "enter exp_add 3 3", "enter exp_var 3 2", "leave exp_var 3 2",
          "token exp_var a 3 2", "leave exp_var 2 4", "leave exp_add 4 2", "token exp_add + 4 2", "enter exp_var 3 2",
          "leave exp_var 3 2", "token exp_var b 3 2", "leave exp_var 2 4", "leave exp_add 4 4", "end"}},
        {false,
         true,
         {"begin expression", "enter expression 0 3", "token expression ->exp_add 0 3", "enter exp_add 3 3",
          "token exp_add ->exp_var 3 3", "enter exp_var 3 2", "token exp_var b 3 2", "leave exp_var 2 4",
          "leave exp_add 4 2", "token exp_add + 4 2", "enter exp_var 3 2", "token exp_var a 3 2", "leave exp_var 2 4",
          "leave exp_add 4 4", "end"}},
    };
    for (const Case& c : cases) {
        Recorder tree;
        KTE_Parse(L"@exp a+b", tree, 0);
        EXPECT_TRUE(tree.Walk(tree.FindNode(L"expression"), c.flag, c.reverse));
        EXPECT_EQ(tree.log, c.log) << "flag " << c.flag << " reverse " << c.reverse;
        EXPECT_TRUE(tree.currentMatches);
        // The current node is set only while a walk runs.
        EXPECT_EQ(tree.GetCurrentNode(), nullptr);
    }
}

TEST(ParserWalk, IteratorFollowsTheCodesTheHooksGive) {
    // Picks the first letter of each operand and the plus out of the log. In "token exp_var a 3 2"
    // the search from position 6 finds the blank after the node's name, and the next character is
    // "a". The prefix with "+" keeps the links of exp_add out.
    auto tokensSeen = [](Recorder& tree) {
        std::string seen;
        for (const std::string& line : tree.log)
            if (line.rfind("token exp_var ", 0) == 0 || line.rfind("token exp_add + ", 0) == 0)
                seen += line.substr(line.find(' ', 6) + 1, 1);
        return seen;
    };
    {  // 4 from OnEnterNode skips the node's entries, for either flag.
        for (bool flag : {false, true}) {
            Recorder tree;
            KTE_Parse(L"@exp a+b", tree, 0);
            // Both variables are skipped, so the plus is the one token left to see.
            tree.answer = [](const std::string& hook, GS_PARSE_LINE* node, GS_PARSE_ENTRY*, int code) {
                return hook == "enter" && node->name == L"exp_var" ? GS_WALK_LEAVE : code;
            };
            EXPECT_TRUE(tree.Walk(nullptr, flag, false));
            EXPECT_EQ(tokensSeen(tree), "+") << flag;
        }
    }
    {  // 2 at a child link steps over the child.
        Recorder tree;
        KTE_Parse(L"@exp a+b", tree, 0);
        // The answer would apply to both links, yet b is still walked: this walk offers exp_add's
        // first link to OnToken but not the one after the plus.
        tree.answer = [](const std::string& hook, GS_PARSE_LINE* node, GS_PARSE_ENTRY* entry, int code) {
            return hook == "token" && node->name == L"exp_add" && entry->kind == GS_ENTRY_CHILD ? GS_WALK_TOKEN : code;
        };
        EXPECT_TRUE(tree.Walk(nullptr, false, false));
        EXPECT_EQ(tokensSeen(tree), "+b");
    }
    {  // 5 ends the walk, which still succeeds.
        Recorder tree;
        KTE_Parse(L"@exp a+b", tree, 0);
        // The hook name is tested first because entry is null for the enter and leave hooks.
        tree.answer = [](const std::string& hook, GS_PARSE_LINE*, GS_PARSE_ENTRY* entry, int code) {
            return hook == "token" && entry->text == L"+" ? GS_WALK_DONE : code;
        };
        EXPECT_TRUE(tree.Walk(nullptr, false, false));
        EXPECT_EQ(tokensSeen(tree), "a+");
        EXPECT_EQ(tree.log.back(), "end");
    }
    {  // 6 fails it and records where it stood; a later walk clears the record.
        Recorder tree;
        KTE_Parse(L"@exp a+b", tree, 0);
        tree.answer = [](const std::string& hook, GS_PARSE_LINE*, GS_PARSE_ENTRY* entry, int code) {
            return hook == "token" && entry->text == L"+" ? GS_WALK_BROKEN : code;
        };
        EXPECT_FALSE(tree.Walk(nullptr, false, false));
        ASSERT_NE(tree.GetFailedEntry(), nullptr);
        EXPECT_EQ(tree.GetFailedEntry()->text, L"+");
        EXPECT_NE(tree.log.back(), "end");
        // Back to the default answers, so the next walk can succeed and show that the record is
        // cleared.
        tree.answer = nullptr;
        EXPECT_TRUE(tree.Walk(nullptr, true, false));
        EXPECT_EQ(tree.GetFailedEntry(), nullptr);
    }
    {  // A code no hook may give (3 at a token) is a broken walk.
        Recorder tree;
        KTE_Parse(L"@exp a", tree, 0);
        // Code 3 asks to go down into a child, and a token has none.
        tree.answer = [](const std::string& hook, GS_PARSE_LINE*, GS_PARSE_ENTRY* entry, int code) {
            return hook == "token" && entry->text == L"a" ? GS_WALK_CHILD : code;
        };
        EXPECT_FALSE(tree.Walk(nullptr, false, false));
        EXPECT_EQ(tree.GetFailedEntry()->text, L"a");
    }
}

TEST(ParserWalk, ABrokenTreeFailsEitherWalk) {
    // Entries are put in from the back: the link goes in first and the keyword is then placed
    // before it, so p reads K, then the link to c.
    Builder tree;
    GS_PARSE_LINE* child = tree.NewNode(0, L"c");
    tree.PrependText(child, GS_ENTRY_TOKEN, L"x");
    GS_PARSE_LINE* parent = tree.NewNode(0, L"p");
    GS_PARSE_ENTRY* link = tree.PrependChild(parent, child);
    tree.PrependText(parent, GS_ENTRY_KEYWORD, L"K");
    // The intact tree has to pass first; otherwise the failures below would not prove that the cut
    // link caused them.
    ASSERT_TRUE(tree.Walk(parent, false, false));
    child->parent = nullptr;  // the child no longer knows its link
    EXPECT_FALSE(tree.Walk(parent, false, false));
    // The two walks record different places: this one the link whose child does not point back,
    // the recursive one the first entry of the node being walked, here the keyword K.
    EXPECT_EQ(tree.GetFailedEntry(), link);
    EXPECT_FALSE(tree.WalkNode(parent, false, 0));
    EXPECT_EQ(tree.GetFailedEntry(), parent->first);
    // Makes the tree whole again before its destructor runs.
    child->parent = link;
}

TEST(ParserWalk, RecursiveWalkCallsTheHooksInOrder) {
    Recorder tree;
    KTE_Parse(L"@exp a+b", tree, 0);
    EXPECT_TRUE(tree.WalkNode(tree.FindNode(L"expression"), false, 0));
    // The codes are simpler than in the other walk: 3 on entering, 3 and then 3 or 2 at an entry,
    // 4 on leaving. Every link is offered to OnToken, the second one of exp_add too, and each node
    // is left exactly once, the start node included.
    const std::vector<std::string> expected = {"begin expression",
                                               "enter expression 3 3",
                                               "token expression ->exp_add 3 3",
                                               "enter exp_add 3 3",
                                               "token exp_add ->exp_var 3 3",
                                               "enter exp_var 3 3",
                                               "token exp_var a 3 2",
                                               "leave exp_var 4 4",
                                               "token exp_add + 3 2",
                                               "token exp_add ->exp_var 3 3",
                                               "enter exp_var 3 3",
                                               "token exp_var b 3 2",
                                               "leave exp_var 4 4",
                                               "leave exp_add 4 4",
                                               "leave expression 4 4",
                                               "end"};
    EXPECT_EQ(tree.log, expected);
    EXPECT_TRUE(tree.currentMatches);

    tree.log.clear();
    // The second argument reverses the order of entries; the last one is the starting depth.
    EXPECT_TRUE(tree.WalkNode(tree.FindNode(L"exp_add"), true, 0));
    std::string tokens;
    for (const std::string& line : tree.log)
        if (line.rfind("token exp_", 0) == 0 && line.find("->") == std::string::npos)
            tokens += line.substr(line.find(' ', 6) + 1, 1);
    EXPECT_EQ(tokens, "b+a");

    // Depth 0 with no node starts at the root.
    tree.log.clear();
    EXPECT_TRUE(tree.WalkNode(nullptr, false, 0));
    EXPECT_EQ(tree.log.front(), "begin root");
}

TEST(ParserWalk, RecursiveWalkLetsHooksTakeOverSkipAndFail) {
    {  // Anything but 3 from OnEnterNode: the hook took the node over.
        Recorder tree;
        KTE_Parse(L"@exp a+b", tree, 0);
        // Taking over exp_add means that neither its entries nor its leave hook are called.
        tree.answer = [](const std::string& hook, GS_PARSE_LINE* node, GS_PARSE_ENTRY*, int code) {
            return hook == "enter" && node->name == L"exp_add" ? GS_WALK_LEAVE : code;
        };
        EXPECT_TRUE(tree.WalkNode(nullptr, false, 0));
        for (const std::string& line : tree.log) {
            EXPECT_EQ(line.find("exp_var"), std::string::npos) << line;
            EXPECT_NE(line, "leave exp_add 4 4");
        }
    }
    {  // Anything but 3 from OnToken at a link: the child is not walked.
        Recorder tree;
        KTE_Parse(L"@exp a+b", tree, 0);
        // Comparing with node->first singles out the link to a, so the one enter line for exp_var
        // that remains belongs to b.
        tree.answer = [](const std::string& hook, GS_PARSE_LINE* node, GS_PARSE_ENTRY* entry, int code) {
            return hook == "token" && entry->kind == GS_ENTRY_CHILD && entry == node->first && node->name == L"exp_add"
                       ? GS_WALK_TOKEN
                       : code;
        };
        EXPECT_TRUE(tree.WalkNode(tree.FindNode(L"exp_add"), false, 0));
        EXPECT_EQ(std::count(tree.log.begin(), tree.log.end(), "enter exp_var 3 3"), 1);
    }
    {  // 6 fails the walk, records the node's first entry and skips OnEndWalk.
        Recorder tree;
        KTE_Parse(L"@exp a+b", tree, 0);
        // The failure comes while a's node is being left, so its first entry, the token a, is what
        // gets recorded.
        tree.answer = [](const std::string& hook, GS_PARSE_LINE* node, GS_PARSE_ENTRY*, int code) {
            return hook == "leave" && node->name == L"exp_var" ? GS_WALK_BROKEN : code;
        };
        EXPECT_FALSE(tree.WalkNode(nullptr, false, 0));
        ASSERT_NE(tree.GetFailedEntry(), nullptr);
        EXPECT_EQ(tree.GetFailedEntry()->text, L"a");
        EXPECT_NE(tree.log.back(), "end");
    }
    {  // An exception from a hook passes through and the current node is restored.
        Recorder tree;
        KTE_Parse(L"@exp a+b", tree, 0);
        tree.answer = [](const std::string& hook, GS_PARSE_LINE* node, GS_PARSE_ENTRY*, int code) -> int {
            if (hook == "token" && node->name == L"exp_var") throw std::runtime_error("handler");
            return code;
        };
        EXPECT_THROW(tree.WalkNode(nullptr, false, 0), std::runtime_error);
        EXPECT_EQ(tree.GetCurrentNode(), nullptr);
        // The same check for the other walk: a current node left behind by the exception would
        // show up as non-null.
        EXPECT_THROW(tree.Walk(nullptr, true, false), std::runtime_error);
        EXPECT_EQ(tree.GetCurrentNode(), nullptr);
    }
}

TEST(ParserWalk, Accessors) {
    GS_ParseTree tree;
    KTE_Parse(L"@call LCD::Print(s)", tree, 0);
    const GS_PARSE_LINE* call = tree.FindNode(L"exp_component");
    ASSERT_NE(call, nullptr);
    const GS_PARSE_ENTRY* name = call->first;
    // The entries of the call are LCD, "::", Print, "(", the argument holder and ")", so three
    // steps from the first reach the opening bracket.
    const GS_PARSE_ENTRY* open = name->next->next->next;
    const GS_PARSE_ENTRY* holder = open->next;
    EXPECT_EQ(tree.GetTokenText(name), L"LCD");
    EXPECT_EQ(tree.GetTokenText(name->next), L"::");
    EXPECT_EQ(name->kind, GS_ENTRY_TOKEN);
    EXPECT_EQ(name->next->kind, GS_ENTRY_KEYWORD);
    EXPECT_EQ(name->length, 6u);  // UTF-16 bytes
    // A link has no text of its own, and a null entry gives the same empty answer. A caller that
    // must tell them apart has to look at the entry itself.
    EXPECT_EQ(tree.GetTokenText(holder), L"");
    EXPECT_EQ(tree.GetTokenText(nullptr), L"");
    EXPECT_EQ(tree.GetChildNode(name), nullptr);
    ASSERT_NE(tree.GetChildNode(holder), nullptr);
    EXPECT_EQ(tree.GetSymbolName(tree.GetChildNode(holder)), L"");
    EXPECT_EQ(tree.GetSymbolName(call), L"exp_component");
    EXPECT_EQ(tree.GetSymbolName(nullptr), L"");
    // True counts the entries after the given one and false those before it, without the entry
    // itself. The bracket is fourth of six, hence 3 before and 2 after.
    EXPECT_EQ(tree.CountSiblings(name, true), 5u);
    EXPECT_EQ(tree.CountSiblings(name, false), 0u);
    EXPECT_EQ(tree.CountSiblings(open, false), 3u);
    EXPECT_EQ(tree.CountSiblings(open, true), 2u);
    EXPECT_EQ(tree.CountSiblings(nullptr, true), 0u);
}

TEST(ParserWalk, AddTokenReplacesInPlaceAndFreesWhatWasLinked) {
    GS_ParseTree tree;
    KTE_Parse(L"@exp a + b*c", tree, 0);
    GS_PARSE_LINE* add = tree.FindNode(L"exp_add");
    const size_t before = tree.GetNodeCount();
    GS_PARSE_ENTRY* link = add->last;
    ASSERT_EQ(link->kind, GS_ENTRY_CHILD);
    GS_PARSE_ENTRY* token = tree.AddToken(link, L"x");
    // The entry is turned into a token where it stands, not replaced by a new one. Pointers to it
    // stay good, and its neighbours, its owner and the owner's count need no change.
    EXPECT_EQ(token, link);
    EXPECT_EQ(token->kind, GS_ENTRY_TOKEN);
    EXPECT_EQ(token->owner, add);
    EXPECT_EQ(token->prev->text, L"+");
    EXPECT_EQ(token->next, nullptr);
    EXPECT_EQ(add->count, 3u);
    EXPECT_EQ(tree.GetNodeCount(), before - 3);  // exp_mul and its two variables
    EXPECT_EQ(CountStore(tree), tree.GetNodeCount());
    EXPECT_EQ(Dump(add), "exp_add(exp_var(a) + x)");
    // The rebuilt text leaves out the tag and puts its own blanks between the parts.
    EXPECT_EQ(tree.RebuildText(), L"a + x");
    EXPECT_EQ(tree.AddToken(nullptr, L"y"), nullptr);
}

TEST(ParserWalk, RenamingTokensDuringAWalk) {
    // A visitor that renames variables as it meets them, as the rename of a variable does.
    class Renamer : public GS_ParseTree {
    public:
        // Renames on entry, before the walk gets to the token. This works in the middle of a walk
        // because AddToken changes the entry in place and the links the walk follows stay as they
        // are.
        int OnEnterNode(GS_PARSE_LINE* node, int, int code) override {
            if (node->name == L"exp_var" && GetTokenText(node->first) == L"count") {
                AddToken(node->first, L"total");
                ++renamed;
            }
            return code;
        }
        int renamed = 0;
    };
    for (bool recursive : {false, true}) {
        Renamer tree;
        KTE_Parse(L"@set count=count+1 // inc", tree, 0);
        if (recursive)
            EXPECT_TRUE(tree.WalkNode(tree.FindNode(L"expression"), false, 0));
        else
            EXPECT_TRUE(tree.Walk(tree.FindNode(L"expression"), true, false));
        // One rename on each side of the "=". The expected text also shows that the comment
        // survives while the tight spacing of "count=count+1" does not.
        EXPECT_EQ(tree.renamed, 2);
        EXPECT_EQ(tree.RebuildText(), L"total = total + 1 // inc");
    }
}
