#include <gtest/gtest.h>

#include "model/CompactText.h"

// Own texts are copies; shared texts are held themselves; both read, compare, copy and move
// as the text they hold, and the empty text holds nothing.
TEST(CompactText, OwnAndSharedTextsBehaveAsTheirText) {
    static const std::wstring lasting = L"Lasting text";
    CompactText own(std::wstring(L"own text"));
    CompactText shared;
    shared.Share(lasting);
    EXPECT_EQ(own.str(), L"own text");
    EXPECT_EQ(&shared.str(), &lasting);
    EXPECT_TRUE(CompactText().empty());
    EXPECT_EQ(&CompactText().str(), &CompactText().str());

    CompactText copyOfOwn = own, copyOfShared = shared;
    EXPECT_NE(&copyOfOwn.str(), &own.str());
    EXPECT_EQ(&copyOfShared.str(), &lasting);
    EXPECT_TRUE(copyOfOwn == own && copyOfOwn == L"own text" && copyOfShared == lasting);
    EXPECT_EQ(L"<" + own + L">", L"<own text>");

    CompactText moved = std::move(own);
    EXPECT_EQ(moved.str(), L"own text");
    EXPECT_TRUE(own.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    moved = shared;
    EXPECT_EQ(&moved.str(), &lasting);
    moved = std::wstring(L"again its own");
    EXPECT_EQ(moved.str(), L"again its own");
    EXPECT_EQ(lasting, L"Lasting text");
    moved = std::wstring();
    EXPECT_TRUE(moved.empty());
    moved = L"x";
    moved.clear();
    EXPECT_EQ(moved.size(), 0u);
}

TEST(CompactText, LastingTextsAreOnePerTextAndOnlyShortOnes) {
    const std::wstring* a = LastingText(L"Begin");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LastingText(std::wstring(L"Begin")), a);
    EXPECT_EQ(*a, L"Begin");
    EXPECT_EQ(LastingText(L""), nullptr);
    EXPECT_EQ(LastingText(std::wstring(200, L'x')), nullptr);
}
