// The skin engine's calls on an icon found once (what the layout uses for every icon), the
// evaluation of parts that define nothing, setting a whole level in one call, and numbers
// read from attributes already folded: each answers as the calls by name, one variable at
// a time, and the full evaluator do.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "editor/Render.h"
#include "editor/SkinFixture.h"
#include "support/XMLTag.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(SkinIconHandle, AFoundIconAnswersAsItsName) {
    struct Part {
        const wchar_t* name;
        const wchar_t* part;
    };
    const Part parts[] = {{L"BVCalculationCmd", L"main0"}, {L"BVDecisionCmd", L"main0"},  {L"BVDecisionCmd", L"sub0"},
                          {L"BVDecisionCmd", L"main1"},    {L"BVLoopCmd", L"main1"},      {L"annotation", L""},
                          {L"BVStartCmd", L"main0"},       {L"BVCalculationCmd", L"sub1"}};
    const wchar_t* const anchors[] = {L"in", L"out", L"hin", L"hout", L"ins", L"none"};
    Render byName, byTag;
    ASSERT_TRUE(byName.LoadResource(33461, L"TEXT"));
    ASSERT_TRUE(byTag.LoadResource(33461, L"TEXT"));
    for (Render* r : {&byName, &byTag}) {
        qvtest::SetPainterConstants(*r);
        qvtest::SetIconVariables(*r, 1);
    }
    for (const Part& p : parts) {
        SCOPED_TRACE(std::wstring(p.name) + L"/" + p.part);
        XMLTag* icon = byTag.FindIcon(byTag.GetRoot(), p.name, p.part);
        RECT a{1, 1, 1, 1}, b{2, 2, 2, 2};
        EXPECT_EQ(byName.MeasureIcon(p.name, p.part, a, nullptr), byTag.MeasureIcon(icon, b, nullptr));
        EXPECT_TRUE(SameRect(a, b));
        for (const wchar_t* anchor : anchors) {
            POINT x{7, 7}, y{8, 8};
            EXPECT_EQ(byName.FindAnchor(p.name, p.part, anchor, x), byTag.FindAnchor(icon, anchor, y)) << anchor;
            EXPECT_EQ(x.x, y.x);
            EXPECT_EQ(x.y, y.y);
        }
        EXPECT_EQ(byName.GetIconNumber(p.name, p.part, L"always", 5), byTag.GetIconNumber(icon, L"always", 5));
        EXPECT_EQ(byName.EvaluateIcon(p.name, p.part, 0), byTag.EvaluateIcon(icon, 0));
    }
    // No icon: nothing measured or found, the default number.
    RECT rect{1, 2, 3, 4};
    POINT point{5, 6};
    EXPECT_FALSE(byTag.MeasureIcon(nullptr, rect, nullptr));
    EXPECT_TRUE(SameRect(rect, RECT{}));
    EXPECT_FALSE(byTag.FindAnchor(nullptr, L"in", point));
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
    EXPECT_FALSE(byTag.EvaluateIcon(nullptr, 0));
    EXPECT_EQ(byTag.GetIconNumber(nullptr, L"always", 3), 3);
    // Reloading the skin moves the generation on (what was found may be gone).
    const std::uint64_t generation = byTag.GetCacheGeneration();
    ASSERT_TRUE(byTag.LoadResource(33461, L"TEXT"));
    EXPECT_NE(byTag.GetCacheGeneration(), generation);
}

const wchar_t* const kEvaluateSkin =
    LR"(<root>
    <icon name="plain"><if cond="1"><rectangle x0="0" y0="0" x1="1" y1="1"/></if>
      <block><line x0="0" y0="0" x1="1" y1="1"/></block><template name="t"/></icon>
    <icon name="folds"><if cond="K*2"><rectangle x0="0" y0="0" x1="1" y1="1"/></if></icon>
    <icon name="defines"><block><if cond="1"><macro name="m" value="K+1"/></if></block></icon>
    <icon name="inelse"><if cond="0"><line x0="0" y0="0" x1="1" y1="1"/></if><else><var name="v" value="4"/></else></icon>
    <icon name="reads"><if cond="level"><var name="w" value="5"/></if></icon>
    <icon name="asks"><if><var name="u" value="6"/></if></icon>
    <template name="t"><var name="never" value="1"/></template>
  </root>)";

TEST(SkinIconHandle, EvaluatingAPartThatDefinesNothingChangesNothing) {
    Render r;
    ASSERT_TRUE(r.LoadText(kEvaluateSkin));
    r.SetLevelConstant(true, 3);
    r.SetNumber(L"K", 1, 3);
    r.SetNumber(L"level", 1, 0);
    Render::Value v;
    bool constant = false;
    const std::uint64_t writes = r.GetLevelWrites(0);
    EXPECT_TRUE(r.EvaluateIcon(L"plain", L"", 0));
    EXPECT_EQ(r.GetLevelWrites(0), writes);
    EXPECT_FALSE(r.GetVariable(L"never", v, constant));  // templates are not evaluated
    // A condition of constants is still folded the first time round.
    XMLTag* folds = r.FindIcon(r.GetRoot(), L"folds", L"");
    ASSERT_NE(folds, nullptr);
    const std::uint64_t generation = r.GetCacheGeneration();
    EXPECT_TRUE(r.EvaluateIcon(folds, 0));
    EXPECT_EQ(folds->firstChild->GetAttribute(L"cond", L""), L"2.000");
    EXPECT_NE(r.GetCacheGeneration(), generation);
    EXPECT_TRUE(r.EvaluateIcon(folds, 0));
    EXPECT_EQ(r.GetLevelWrites(0), writes);
    // Definitions under blocks, taken branches and else are set.
    EXPECT_TRUE(r.EvaluateIcon(L"defines", L"", 0));
    ASSERT_TRUE(r.GetVariable(L"m", v, constant));
    EXPECT_EQ(v.number, 2);
    EXPECT_TRUE(r.EvaluateIcon(L"inelse", L"", 0));
    ASSERT_TRUE(r.GetVariable(L"v", v, constant));
    EXPECT_EQ(v.number, 4);
    // A condition read from a variable decides each time.
    EXPECT_TRUE(r.EvaluateIcon(L"reads", L"", 0));
    ASSERT_TRUE(r.GetVariable(L"w", v, constant));
    EXPECT_EQ(v.number, 5);
    r.ClearLevel(0);
    r.SetNumber(L"level", 0, 0);
    EXPECT_TRUE(r.EvaluateIcon(L"reads", L"", 0));
    EXPECT_FALSE(r.GetVariable(L"w", v, constant));
    // A missing condition is a variable named "cond".
    EXPECT_TRUE(r.EvaluateIcon(L"asks", L"", 0));
    EXPECT_FALSE(r.GetVariable(L"u", v, constant));
    r.SetNumber(L"cond", 1, 1);
    EXPECT_TRUE(r.EvaluateIcon(L"asks", L"", 0));
    ASSERT_TRUE(r.GetVariable(L"u", v, constant));
    EXPECT_EQ(v.number, 6);
}

// Both renders answer each name alike.
void ExpectSameVariables(Render& one, Render& each, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
        SCOPED_TRACE(name);
        Render::Value a, b;
        bool ca = false, cb = false;
        EXPECT_EQ(one.GetVariable(name, a, ca), each.GetVariable(name, b, cb));
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.text, b.text);
    }
}

TEST(SkinIconHandle, ResettingALevelIsClearingAndSettingEachSlot) {
    Render one, each;
    const std::vector<std::wstring> names = {L"Ix", L"Ds", L"Iy", L"Ix", L"far"};
    std::vector<std::uint32_t> slots;
    for (const std::wstring& n : names) {
        slots.push_back(one.GetSlot(Render::IconName(n)));
        each.GetSlot(Render::IconName(n));
    }
    slots.push_back(1000);  // no such slot: left out
    const double numbers[] = {1, 0, -3, 4, 5.5, 9};
    const std::wstring_view texts[] = {L"", L"a description", L"", L"", L"x", L""};
    for (Render* r : {&one, &each}) {
        r->SetNumber(L"old", 7, 0);
        r->SetString(L"Ds", L"before", 0);
        r->SetNumber(L"kept", 8, 1);
    }
    const std::uint64_t writes = one.GetLevelWrites(0);
    one.ResetLevel(0, slots.data(), numbers, texts, slots.size());
    EXPECT_NE(one.GetLevelWrites(0), writes);
    each.ClearLevel(0);
    for (std::size_t i = 0; i < slots.size(); ++i) each.SetAtSlot(slots[i], numbers[i], texts[i], 0);
    ExpectSameVariables(one, each, {L"Ix", L"Ds", L"Iy", L"far", L"old", L"kept"});
    EXPECT_EQ(one.GetLevel(0).GetCount(), each.GetLevel(0).GetCount());
    EXPECT_EQ(one.GetLevel(0).GetCount(), 4);
    // Reset again over the same slots (as for the next icon) after other names came and an
    // own slot was cleared by hand: the newcomers go, the slots hold the new values.
    const std::vector<std::uint32_t> unique = {slots[0], slots[1], slots[2], slots[4]};
    const double again[] = {-1, 0, 2, 3};
    const std::wstring_view againTexts[] = {L"", L"", L"t", L"far text"};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (Render* r : {&one, &each}) {
            r->SetNumber(L"extra", round, 0);
            if (round == 2) r->SetString(L"Ds", L"changed", 0);
        }
        one.ResetLevel(0, unique.data(), again, againTexts, unique.size());
        each.ClearLevel(0);
        for (std::size_t i = 0; i < unique.size(); ++i) each.SetAtSlot(unique[i], again[i], againTexts[i], 0);
        ExpectSameVariables(one, each, {L"Ix", L"Ds", L"Iy", L"far", L"old", L"extra"});
        EXPECT_EQ(one.GetLevel(0).GetCount(), 4);
    }
    // A level out of range changes nothing.
    const std::uint64_t before = one.GetLevelWrites(0);
    one.ResetLevel(4, slots.data(), numbers, texts, slots.size());
    EXPECT_EQ(one.GetLevelWrites(0), before);
}

TEST(SkinIconHandle, FoldedNumbersReadAsTheEvaluatorReadsThem) {
    const wchar_t* const texts[] = {L"12",   L"12.500", L"007", L"1.2.3", L"0.000", L"4294967296.000",
                                    L"0x1F", L"-2.000", L".5",  L"3 ",    L"2e3",   L"'7'"};
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(text);
        Render r;
        ASSERT_TRUE(r.LoadText(L"<root><icon name=\"i\"><anchor name=\"a\" x=\"0\" y=\"0\"/></icon></root>"));
        XMLTag* anchor = r.FindIcon(r.GetRoot(), L"i", L"")->firstChild;
        anchor->FindAttribute(L"x")->value = text;
        const double evaluated = r.EvaluateText(text, anchor).number;
        EXPECT_EQ(r.GetAttributeNumber(anchor, L"x"), evaluated);
        EXPECT_EQ(r.GetAttributeNumber(anchor, L"x"), evaluated);  // and once folded, if it was
    }
}

}  // namespace
