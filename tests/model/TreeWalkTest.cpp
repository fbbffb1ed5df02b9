// Tree order: the step functions, the document-wide steps, references and visitors.
#include <gtest/gtest.h>

#include <map>

#include "model/BVCCodeCmd.h"
#include "model/BVCommandRef.h"
#include "model/BVTreeWalk.h"
#include "model/IconFixture.h"

using namespace icontest;

namespace {

// An icon with two branches, the way a decision owns its own.
class TwoWay : public BVCommand {
public:
    explicit TwoWay(const std::wstring& macro) {
        for (int i = 0; i < 2; ++i) {
            auto* b = new BVFlowline();
            b->link.InsertAfter(&link, nullptr);
            b->InitBranch(macro);
        }
    }
};

// Main: start, d (yes: x; no: empty), e, end. Other: start, end.
class Tree : public ::testing::Test {
protected:
    Tree() {
        project.Add(other);
        auto* decision = new TwoWay(L"Main");
        project.main.InsertCommand(decision, project.main.GetFirstCommand());
        d = decision;
        BVFlowline* yes = d->GetBranch(0);
        x = new BVCCodeCmd();
        yes->InsertCommand(x, yes->GetFirstCommand());
        e = new BVCommentCmd();
        project.main.InsertCommand(e, d);
        const auto yesIcons = yes->GetCommands();
        yesStart = yesIcons[0];
        yesEnd = yesIcons[2];
        const auto noIcons = d->GetBranch(1)->GetCommands();
        noStart = noIcons[0];
        noEnd = noIcons[1];
        start = project.main.GetFirstCommand();
        end = project.main.GetLastCommand();
        for (auto [name, icon] : std::map<std::string, BVCommand*>{{"start", start},
                                                                   {"d", d},
                                                                   {"yesStart", yesStart},
                                                                   {"x", x},
                                                                   {"yesEnd", yesEnd},
                                                                   {"noStart", noStart},
                                                                   {"noEnd", noEnd},
                                                                   {"e", e},
                                                                   {"end", end}})
            names[icon] = name;
        names[nullptr] = "none";
    }

public:
    std::string Name(BVCommand* icon) { return names.count(icon) ? names[icon] : "?"; }

protected:
    Project project;
    qvfix::TestMacro other{L"Other"};
    BVCommand *start, *d, *yesStart, *x, *yesEnd, *noStart, *noEnd, *e, *end;
    std::map<BVCommand*, std::string> names;
};

}  // namespace

TEST_F(Tree, NextAndPreviousInTreeOrder) {
    const std::vector<BVCommand*> order = {start, d, yesStart, x, yesEnd, noStart, noEnd, e, end};
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(Name(order[i]));
        EXPECT_EQ(Name(GetNextCommand(order[i], nullptr, kWalkAll)),
                  i + 1 < order.size() ? Name(order[i + 1]) : "none");
        EXPECT_EQ(Name(GetPrevCommand(order[i], nullptr, kWalkAll)), i > 0 ? Name(order[i - 1]) : "none");
    }
    struct Case {
        BVCommand* from;
        int flags;
        BVCommand* stop;
        BVCommand* next;
        BVCommand* prev;
    } cases[] = {
        {d, kWalkSibling, nullptr, e, start},           // no descent
        {d, kWalkDescend, nullptr, yesStart, nullptr},  // no sibling, no climb
        {yesEnd, kWalkSibling, nullptr, nullptr, x},    // the end of a branch without climbing
        {yesEnd, kWalkAll, noStart, nullptr, x},        // stop is the icon that would come
        {e, kWalkAll, noEnd, end, nullptr},             // ... backwards through the last branch
        {noStart, kWalkAll, yesEnd, noEnd, nullptr},    // the previous branch's last icon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.from) + " " + std::to_string(c.flags));
        EXPECT_EQ(Name(GetNextCommand(c.from, c.stop, c.flags)), Name(c.next));
        EXPECT_EQ(Name(GetPrevCommand(c.from, c.stop, c.flags)), Name(c.prev));
    }
}

TEST_F(Tree, DocumentWideStepsWrapWhenAsked) {
    BVCommand* otherStart = other.GetFirstCommand();
    BVCommand* otherEnd = other.GetLastCommand();
    EXPECT_EQ(FindNextCommandInDocument(&project.doc, end, false), otherStart);
    EXPECT_EQ(FindNextCommandInDocument(&project.doc, otherEnd, false), nullptr);
    EXPECT_EQ(FindNextCommandInDocument(&project.doc, otherEnd, true), start);
    EXPECT_EQ(FindNextCommandInDocument(&project.doc, nullptr, false), start);
    EXPECT_EQ(FindPrevCommandInDocument(&project.doc, otherStart, false), end);
    EXPECT_EQ(FindPrevCommandInDocument(&project.doc, start, false), nullptr);
    EXPECT_EQ(FindPrevCommandInDocument(&project.doc, start, true), otherEnd);
}

TEST_F(Tree, ReferencesResolveWhileTheIconLives) {
    BVCommandRef ref;
    ref.Set(x);
    EXPECT_TRUE(ref.IsSet());
    EXPECT_EQ(ref.macroId, project.main.GetId());
    BVFlowline* macro = nullptr;
    EXPECT_EQ(ref.Resolve(&project.doc, &macro), x);
    EXPECT_EQ(macro, &project.main);
    EXPECT_TRUE(IsCommandInFlowline(&project.main, x));
    EXPECT_TRUE(d->ContainsCommand(x));
    EXPECT_FALSE(d->ContainsCommand(e));
    EXPECT_EQ(FindCommandById(&project.main, x->GetId()), x);

    delete d;  // the decision with its branches
    EXPECT_EQ(ref.Resolve(&project.doc, &macro), nullptr);
    EXPECT_EQ(macro, nullptr);
    BVCommandRef empty;
    empty.Set(nullptr);
    EXPECT_FALSE(empty.IsSet());
    EXPECT_EQ(empty.Resolve(&project.doc), nullptr);
}

TEST_F(Tree, VisitorsWalkPreOrderSkipAndStop) {
    struct Recorder : BVCmdTreeMan {
        std::function<int(BVCommand*)> onIcon = [](BVCommand*) { return 0; };
        int VisitFlowline(BVFlowline*) override {
            trail += "F ";
            return 0;
        }
        int VisitCommand(BVCommand* icon) override {
            trail += tree->Name(icon) + " ";
            return onIcon(icon);
        }
        void OnStopAtCommand(BVCommand* icon) override { stoppedAt += tree->Name(icon); }
        std::string trail, stoppedAt;
        Tree* tree = nullptr;
    };
    Recorder all;
    all.tree = this;
    EXPECT_TRUE(all.Walk(&project.main));
    EXPECT_EQ(all.trail, "F start d F yesStart x yesEnd F noStart noEnd e end ");

    Recorder skip;
    skip.tree = this;
    skip.onIcon = [](BVCommand*) { return 1; };
    EXPECT_TRUE(skip.Walk(&project.main));
    EXPECT_EQ(skip.trail, "F start d e end ");

    Recorder stop;
    stop.tree = this;
    stop.onIcon = [](BVCommand*) { return 2; };
    EXPECT_FALSE(stop.WalkDocument(&project.doc));
    EXPECT_EQ(stop.trail, "F start ");
    EXPECT_EQ(stop.stoppedAt, "start");
}
