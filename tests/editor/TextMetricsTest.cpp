// The drawing layer's text sizes as the painter gets them: whatever the cache keeps, each
// text's size is the one the DC measures, in the DC's own mapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/TextMetrics.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/text/Text.h"

TEST(DeviceTextMetricsTest, EachTextHasTheSizeTheDcMeasuresWhileTheKeptSizesGrow) {
    plat::RecordingDC dc;
    std::vector<std::wstring> texts = {L"", L"W", L"count = count + 1", L"count = count + 10", L"a\tb"};
    // Enough texts for the kept table to grow several times; some differ only at the end
    // or in length, and one is far longer than the rest.
    for (int n = 0; n < 1500; ++n) texts.push_back(L"x = " + std::to_wstring(n));
    for (int n = 0; n < 40; ++n) {
        texts.push_back(std::wstring(static_cast<std::size_t>(n + 1), L'i'));
        texts.push_back(std::wstring(static_cast<std::size_t>(n + 1), L'm'));
    }
    texts.push_back(std::wstring(3000, L'm'));
    const TextMetricsSource& metrics = DeviceTextMetrics();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "measured" : "kept");
        for (const std::wstring& text : texts) {
            const SIZE expected = dc.GetTextExtent(text);
            const SIZE got = metrics.Extent(dc, text);
            ASSERT_EQ(got.cx, expected.cx) << plat::ToUtf8(text);
            ASSERT_EQ(got.cy, expected.cy) << plat::ToUtf8(text);
        }
    }
    // Another mapping is another set of sizes.
    dc.SetMapMode(plat::MM_ANISOTROPIC);
    dc.SetWindowExt(2, 2);
    dc.SetViewportExt(1, 1);
    for (int n = 0; n < 200; ++n) {
        const std::wstring text = L"x = " + std::to_wstring(n);
        const SIZE expected = dc.GetTextExtent(text);
        ASSERT_EQ(metrics.Extent(dc, text).cx, expected.cx) << n;
        ASSERT_EQ(metrics.Extent(dc, text).cy, expected.cy) << n;
    }
}
