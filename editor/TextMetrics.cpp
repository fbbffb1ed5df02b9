#include "editor/TextMetrics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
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

// Text sizes by text: one flat table (open addressing, at most half full) whose slots
// hold the text's hash, its place in one shared buffer of all the texts, and its size.
// A look-up reads one slot and one text, where a node map reads a bucket, the node
// before, the node and the text's own buffer: with tens of thousands of texts kept,
// each of those is a miss of the processor's caches.
class Sizes {
public:
    const SIZE* Find(std::wstring_view text) const {
        if (m_count == 0) return nullptr;
        const std::uint64_t hash = HashOf(text);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.length == kFree) return nullptr;
            if (slot.hash == hash && slot.length == text.size() &&
                std::wstring_view(m_texts).substr(slot.start, slot.length) == text)
                return &slot.size;
        }
    }
    // Enters a text not entered yet (past four thousand million characters in all, none).
    void Add(std::wstring_view text, SIZE size) {
        if (m_texts.size() + text.size() >= kFree) return;
        if ((m_count + 1) * 2 > m_slots.size()) Grow();
        const std::uint64_t hash = HashOf(text);
        std::size_t i = hash & m_mask;
        while (m_slots[i].length != kFree) i = (i + 1) & m_mask;
        m_slots[i] =
            Slot{hash, static_cast<std::uint32_t>(m_texts.size()), static_cast<std::uint32_t>(text.size()), size};
        m_texts.append(text);
        ++m_count;
    }

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t start = 0;
        std::uint32_t length = kFree;
        SIZE size{};
    };
    static std::uint64_t HashOf(std::wstring_view text) { return std::hash<std::wstring_view>{}(text); }
    void Grow() {
        std::vector<Slot> old(m_slots.empty() ? 64 : m_slots.size() * 2);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.length == kFree) continue;
            std::size_t i = slot.hash & m_mask;
            while (m_slots[i].length != kFree) i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
    std::wstring m_texts;
};

// Text shaping is the slow part of a layout and the same few texts come back for every
// icon, so sizes are kept per thread, per font state (a bounded number of them).
class DeviceMetrics : public TextMetricsSource {
public:
    SIZE Extent(const plat::DC& dc, std::wstring_view line) const override {
        thread_local Kept kept;
        Sizes& sizes = kept.recent.For(dc);
        if (const SIZE* known = sizes.Find(line)) return *known;
        // A size of the older half moves back to the recent one; a new text is measured.
        SIZE size;
        Sizes* older = kept.older.Find(dc);
        const SIZE* before = older ? older->Find(line) : nullptr;
        if (before)
            size = *before;
        else
            size = dc.GetTextExtent(line);
        Sizes* into = &sizes;
        if (kept.recent.count >= kKept / 2) {
            // The half not used since the last turn goes; the rest stays known.
            kept.older = std::move(kept.recent);
            kept.recent = Generation();
            into = &kept.recent.For(dc);
        }
        into->Add(line, size);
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
