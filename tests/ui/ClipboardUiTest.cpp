// The icon clipboard's glue through the real X11 clipboard: both private formats and the
// Unicode text listing beside them, read back block for block.
#include <gtest/gtest.h>

#include "platform/ui/Clipboard.h"
#include "ui/UiTestSupport.h"

namespace {

using plat::ui::ClipboardBlock;

}  // namespace

TEST(ClipboardUi, PrivateBlocksAndTextRoundTrip) {
    // A block like a copied selection: version 42, "schema", then bytes of every value.
    std::vector<std::uint8_t> icons = {0x2A, 0, 0, 0, 0xFF, 0xFE, 0xFF, 6};
    for (int i = 0; i < 256; ++i) icons.push_back(static_cast<std::uint8_t>(i));
    const std::vector<std::uint8_t> old = {0, 0};
    const std::wstring listing = L"----------------------------------------\nDécision:\n\nIs a ?\n";
    ASSERT_TRUE(plat::ui::PutOnClipboard({{L"Quorvanev5 Icons", icons}, {L"Quorvane Icons", old}}, listing));
    uitest::Pump();

    std::vector<std::uint8_t> back;
    ASSERT_TRUE(plat::ui::GetFromClipboard(L"Quorvanev5 Icons", back));
    EXPECT_EQ(back, icons);
    ASSERT_TRUE(plat::ui::GetFromClipboard(L"Quorvane Icons", back));
    EXPECT_EQ(back, old);
    std::wstring text;
    ASSERT_TRUE(plat::ui::GetClipboardText(text));
    EXPECT_EQ(text, listing);

    // A copy of plain text by another writer leaves no icon block to paste.
    ASSERT_TRUE(plat::ui::PutOnClipboard({}, L"just text"));
    uitest::Pump();
    EXPECT_FALSE(plat::ui::GetFromClipboard(L"Quorvanev5 Icons", back));
    ASSERT_TRUE(plat::ui::GetClipboardText(text));
    EXPECT_EQ(text, L"just text");
}
