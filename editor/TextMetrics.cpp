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
        Sizes& sizes = kept.recent.For(dc);
        if (auto it = sizes.find(line); it != sizes.end()) return it->second;
        // A size of the older half moves back to the recent one; a new text is measured.
        SIZE size;
        Sizes* older = kept.older.Find(dc);
        auto it = older ? older->find(line) : Sizes::iterator();
        if (older && it != older->end())
            size = it->second;
        else
            size = dc.GetTextExtent(line);
        Sizes* into = &sizes;
        if (kept.recent.count >= kKept / 2) {
            // The half not used since the last turn goes; the rest stays known.
            kept.older = std::move(kept.recent);
            kept.recent = Generation();
            into = &kept.recent.For(dc);
        }
        into->emplace(std::wstring(line), size);
        ++kept.recent.count;
        return size;
    }
    int FontHeight(const plat::DC& dc) const override { return dc.GetTextMetrics().tmHeight; }

private:
    static constexpr std::size_t kKept = 131072;
    // The sizes measured or used since the last turn, per font state (a bounded number).
    struct Generation {
        std::vector<std::pair<FontState, Sizes>> fonts;
        std::size_t last = 0;
        std::size_t count = 0;
        // The sizes of the DC's font state, or null; the state of the call before is tried first.
        Sizes* Find(const plat::DC& dc) {
            if (last < fonts.size() && fonts[last].first.Matches(dc)) return &fonts[last].second;
            for (std::size_t i = 0; i < fonts.size(); ++i) {
                if (fonts[i].first.Matches(dc)) {
                    last = i;
                    return &fonts[i].second;
                }
            }
            return nullptr;
        }
        Sizes& For(const plat::DC& dc) {
            if (Sizes* sizes = Find(dc)) return *sizes;
            FontState state{dc.GetDeviceFont(), dc.GetWindowExt(), dc.GetViewportExt()};
            fonts.emplace_back(std::move(state), Sizes());
            last = fonts.size() - 1;
            return fonts[last].second;
        }
    };
    // At most kKept sizes in all: when the recent half is full it becomes the older half.
    struct Kept {
        Generation recent, older;
    };
};

}  // namespace

const TextMetricsSource& DeviceTextMetrics() {
    static const DeviceMetrics metrics;
    return metrics;
}
