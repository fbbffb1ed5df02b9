// Measure and anchor results the skin engine keeps between calls: each call answers as a
// fresh engine would for the variables, transform and skin it sees at that moment.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "editor/Render.h"

namespace {

// Sizes and anchors read level variables directly, through a macro, through an "if", and
// from the constant level; "unused" is read by nothing. Every expression with an operator
// reads a variable of the lower levels, so that none is folded into a constant.
const wchar_t* const kSkin =
    LR"(<root>
    <macro name="half" value="w/2"/>
    <icon name="ALongIconNameBeyondTheIndex" part="main0">
      <rectangle x0="0-half" y0="0" x1="half" y1="0-h"/>
      <if cond="tall"><line x0="0" y0="0" x1="0" y1="0-3*h"/></if>
      <anchor name="out" x="Ox" y="0-h-K"/>
    </icon>
    <icon name="S"><rectangle x0="0" y0="0" x1="w" y1="K+h"/></icon>
  </root>)";

struct Answer {
    RECT long_{}, s{};
    POINT out{};
    bool found = false;
    bool operator==(const Answer& o) const {
        return long_.left == o.long_.left && long_.right == o.long_.right && long_.top == o.long_.top &&
               long_.bottom == o.long_.bottom && s.left == o.s.left && s.right == o.s.right && s.top == o.s.top &&
               s.bottom == o.s.bottom && out.x == o.out.x && out.y == o.out.y && found == o.found;
    }
};

Answer Ask(Render& r) {
    Answer a;
    r.MeasureIcon(L"ALongIconNameBeyondTheIndex", L"main0", a.long_, nullptr);
    r.MeasureIcon(L"S", L"", a.s, nullptr);
    a.found = r.FindAnchor(L"ALongIconNameBeyondTheIndex", L"main0", L"out", a.out);
    return a;
}

struct Step {
    const char* name;
    std::function<void(Render&)> apply;
};

}  // namespace

TEST(SkinKeptResults, EveryAnswerIsAFreshEnginesAnswer) {
    // Each step changes what the engine sees; the long-lived engine has answered every
    // step before, the fresh one sees only the steps up to this one.
    const std::vector<Step> steps = {
        {"start",
         [](Render& r) {
             r.SetNumber(L"w", 40, 0);
             r.SetNumber(L"h", 10, 0);
             r.SetNumber(L"Ox", 3, 0);
             r.SetLevelConstant(true, 3);
             r.SetNumber(L"K", 2, 3);
         }},
        {"wider", [](Render& r) { r.SetNumber(L"w", 60, 0); }},
        {"an unread variable", [](Render& r) { r.SetNumber(L"unused", 5, 0); }},
        {"the branch taken", [](Render& r) { r.SetNumber(L"tall", 1, 0); }},
        {"back to the first width", [](Render& r) { r.SetNumber(L"w", 40, 0); }},
        {"a variable gone",
         [](Render& r) {
             r.ClearLevel(0);
             r.SetNumber(L"w", 40, 0);
             r.SetNumber(L"h", 10, 0);
             r.SetNumber(L"Ox", 3, 0);
         }},
        {"a number as text", [](Render& r) { r.SetValue(L"h", Render::Value(10, L"ten"), 0); }},
        {"the constant level changed", [](Render& r) { r.SetNumber(L"K", 7, 3); }},
        {"the same name on a nearer level", [](Render& r) { r.SetNumber(L"K", 9, 1); }},
        {"transformed",
         [](Render& r) {
             r.SetTransform(POINT{5, 6}, 2, 1, 0);
         }},
        {"not transformed", [](Render& r) { r.ResetTransform(); }},
    };
    Render kept;
    ASSERT_TRUE(kept.LoadText(kSkin));
    std::vector<Answer> seen;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        steps[i].apply(kept);
        const Answer first = Ask(kept);
        EXPECT_TRUE(Ask(kept) == first) << "asked twice";
        Render fresh;
        ASSERT_TRUE(fresh.LoadText(kSkin));
        for (std::size_t j = 0; j <= i; ++j) steps[j].apply(fresh);
        EXPECT_TRUE(first == Ask(fresh));
        seen.push_back(first);
    }
    // The steps do change the answers (so the comparison above means something).
    EXPECT_FALSE(seen[0] == seen[1]);
    EXPECT_TRUE(seen[1] == seen[2]);
    EXPECT_FALSE(seen[2] == seen[3]);
    EXPECT_FALSE(seen[8] == seen[9]);

    // A new skin under the same names answers for itself.
    ASSERT_TRUE(kept.LoadText(LR"(<root><icon name="S"><rectangle x0="0" y0="0" x1="1" y1="1"/></icon></root>)"));
    RECT s{};
    ASSERT_TRUE(kept.MeasureIcon(L"S", L"", s, nullptr));
    EXPECT_EQ(s.right, 1);
    EXPECT_FALSE(kept.MeasureIcon(L"ALongIconNameBeyondTheIndex", L"main0", s, nullptr));
}
