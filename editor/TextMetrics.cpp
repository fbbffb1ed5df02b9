#include "editor/TextMetrics.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// What a measurement depends on besides the text: the DC's font and mapping scale.
struct FontState {
    plat::DeviceFont font;
    SIZE windowExt{}, viewportExt{};
    bool Matches(const plat::DC& dc) const {
        const SIZE w = dc.GetWindowExt(), v = dc.GetViewportExt();
        return w.cx == windowExt.cx && w.cy == windowExt.cy && v.cx == viewportExt.cx && v.cy == viewportExt.cy &&
               dc.GetDeviceFont() == font;
    }
};

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>{}(s); }
};
using Sizes = std::unordered_map<std::wstring, SIZE, TextHash, std::equal_to<>>;

// Text shaping is the slow part of a layout and the same few texts come back for every
// icon, so sizes are kept per thread, per font state (a bounded number of them).
class DeviceMetrics : public TextMetricsSource {
public:
    SIZE Extent(const plat::DC& dc, std::wstring_view line) const override {
        thread_local Kept kept;
        auto* sizes = &kept.For(dc);
        if (auto it = sizes->find(line); it != sizes->end()) return it->second;
        const SIZE size = dc.GetTextExtent(line);
        if (kept.count >= kKept) {
            kept.Clear();
            sizes = &kept.For(dc);
        }
        sizes->emplace(std::wstring(line), size);
        ++kept.count;
        return size;
    }
    int FontHeight(const plat::DC& dc) const override { return dc.GetTextMetrics().tmHeight; }

private:
    static constexpr std::size_t kKept = 32768;
    struct Kept {
        std::vector<std::pair<FontState, Sizes>> fonts;
        std::size_t last = 0;
        std::size_t count = 0;
        // The sizes of the DC's font state; the state of the call before is tried first.
        Sizes& For(const plat::DC& dc) {
            if (last < fonts.size() && fonts[last].first.Matches(dc)) return fonts[last].second;
            for (std::size_t i = 0; i < fonts.size(); ++i) {
                if (fonts[i].first.Matches(dc)) {
                    last = i;
                    return fonts[i].second;
                }
            }
            FontState state{dc.GetDeviceFont(), dc.GetWindowExt(), dc.GetViewportExt()};
            fonts.emplace_back(std::move(state), Sizes());
            last = fonts.size() - 1;
            return fonts[last].second;
        }
        void Clear() {
            fonts.clear();
            last = 0;
            count = 0;
        }
    };
};

}  // namespace

const TextMetricsSource& DeviceTextMetrics() {
    static const DeviceMetrics metrics;
    return metrics;
}
