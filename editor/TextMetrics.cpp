#include "editor/TextMetrics.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

namespace {

// What a measurement depends on: the DC's font and mapping scale, and the text.
struct ExtentKey {
    plat::DeviceFont font;
    SIZE windowExt{}, viewportExt{};
    std::wstring text;
    bool operator==(const ExtentKey& o) const {
        return font == o.font && windowExt.cx == o.windowExt.cx && windowExt.cy == o.windowExt.cy &&
               viewportExt.cx == o.viewportExt.cx && viewportExt.cy == o.viewportExt.cy && text == o.text;
    }
};

struct ExtentHash {
    std::size_t operator()(const ExtentKey& k) const {
        std::size_t h = std::hash<std::wstring>{}(k.text);
        const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(k.font.family));
        mix(static_cast<std::size_t>(k.font.pixelHeight) * 31 + static_cast<std::size_t>(k.font.weight));
        mix((k.font.italic ? 1u : 0u) | (k.font.underline ? 2u : 0u) | (k.font.strikeOut ? 4u : 0u));
        mix(static_cast<std::size_t>(k.windowExt.cx) * 131 + static_cast<std::size_t>(k.windowExt.cy));
        mix(static_cast<std::size_t>(k.viewportExt.cx) * 131 + static_cast<std::size_t>(k.viewportExt.cy));
        return h;
    }
};

// Text shaping is the slow part of a layout and the same few texts come back for every
// icon, so sizes are kept per thread (a bounded number of them).
class DeviceMetrics : public TextMetricsSource {
public:
    SIZE Extent(const plat::DC& dc, std::wstring_view line) const override {
        thread_local std::unordered_map<ExtentKey, SIZE, ExtentHash> sizes;
        thread_local ExtentKey key;
        key.font = dc.GetDeviceFont();
        key.windowExt = dc.GetWindowExt();
        key.viewportExt = dc.GetViewportExt();
        key.text.assign(line);
        if (auto it = sizes.find(key); it != sizes.end()) return it->second;
        const SIZE size = dc.GetTextExtent(line);
        if (sizes.size() >= kKept) sizes.clear();
        sizes.emplace(key, size);
        return size;
    }
    int FontHeight(const plat::DC& dc) const override { return dc.GetTextMetrics().tmHeight; }

private:
    static constexpr std::size_t kKept = 8192;
};

}  // namespace

const TextMetricsSource& DeviceTextMetrics() {
    static const DeviceMetrics metrics;
    return metrics;
}
