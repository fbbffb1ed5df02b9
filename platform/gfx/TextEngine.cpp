#include "platform/gfx/TextEngine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/text/Text.h"

namespace plat::text_engine {
namespace {

struct FontEntry {
    PangoFontDescription* desc = nullptr;
    PangoLayout* layout = nullptr;  // reused for every measurement in this font
    Metrics metrics;
    int baseline = 0;  // of a one-line layout, in pixels
    std::unordered_map<std::wstring, int> widths;
};

struct FontLess {
    bool operator()(const DeviceFont& a, const DeviceFont& b) const {
        return std::tie(a.family, a.pixelHeight, a.weight, a.italic, a.underline, a.strikeOut, a.edges) <
               std::tie(b.family, b.pixelHeight, b.weight, b.italic, b.underline, b.strikeOut, b.edges);
    }
};

constexpr GlyphEdges kEdges[] = {GlyphEdges::Grey, GlyphEdges::Sharp, GlyphEdges::Subpixel};
constexpr std::size_t kEdgeKinds = std::size(kEdges);

cairo_antialias_t AntialiasFor(GlyphEdges edges) {
    switch (edges) {
        case GlyphEdges::Sharp:
            return CAIRO_ANTIALIAS_NONE;
        case GlyphEdges::Subpixel:
            return CAIRO_ANTIALIAS_SUBPIXEL;
        case GlyphEdges::Grey:
            break;
    }
    return CAIRO_ANTIALIAS_GRAY;
}

class Engine {
public:
    // One context for each kind of glyph edges: a font is loaded with its context's options.
    // Hinting stays off in every one, so that a text measures the same whatever its edges.
    Engine() {
        m_map = pango_cairo_font_map_new();
        for (std::size_t i = 0; i < kEdgeKinds; ++i) {
            m_contexts[i] = pango_font_map_create_context(m_map);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_antialias(options, AntialiasFor(kEdges[i]));
            if (kEdges[i] == GlyphEdges::Subpixel)
                cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_RGB);
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
            pango_cairo_context_set_font_options(m_contexts[i], options);
            cairo_font_options_destroy(options);
            pango_cairo_context_set_resolution(m_contexts[i], 96.0);
        }
    }
    ~Engine() {
        for (auto& [font, entry] : m_fonts) Release(entry);
        for (PangoContext* context : m_contexts) g_object_unref(context);
        g_object_unref(m_map);
    }

    FontEntry& Entry(const DeviceFont& font) {
        auto it = m_fonts.find(font);
        if (it != m_fonts.end()) return it->second;
        if (m_fonts.size() >= 64) {
            for (auto& [f, e] : m_fonts) Release(e);
            m_fonts.clear();
        }
        FontEntry entry;
        entry.desc = pango_font_description_new();
        pango_font_description_set_family(entry.desc, font.family.c_str());
        pango_font_description_set_absolute_size(entry.desc, std::clamp(font.pixelHeight, 1, 4096) * PANGO_SCALE);
        pango_font_description_set_weight(entry.desc, static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
        pango_font_description_set_style(entry.desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        PangoContext* context = ContextFor(font.edges);
        entry.layout = pango_layout_new(context);
        pango_layout_set_font_description(entry.layout, entry.desc);
        PangoFontMetrics* m = pango_context_get_metrics(context, entry.desc, nullptr);
        entry.metrics.ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m));
        entry.metrics.descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m));
        entry.metrics.averageWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
        entry.metrics.maxWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_digit_width(m)) * 2;
        entry.metrics.fixedPitch = font.family.find("Mono") != std::string::npos;
        pango_font_metrics_unref(m);
        pango_layout_set_text(entry.layout, "A", -1);
        entry.baseline = PANGO_PIXELS(pango_layout_get_baseline(entry.layout));
        return m_fonts.emplace(font, std::move(entry)).first->second;
    }

    int Width(const DeviceFont& font, std::wstring_view text) {
        if (text.empty()) return 0;
        FontEntry& entry = Entry(font);
        const std::wstring key(text);
        auto it = entry.widths.find(key);
        if (it != entry.widths.end()) return it->second;
        const std::string utf8 = ToUtf8(text);
        pango_layout_set_text(entry.layout, utf8.c_str(), static_cast<int>(utf8.size()));
        pango_layout_set_attributes(entry.layout, nullptr);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(entry.layout, &width, &height);
        if (entry.widths.size() >= 4096) entry.widths.clear();
        entry.widths.emplace(key, width);
        return width;
    }

private:
    PangoContext* ContextFor(GlyphEdges edges) const {
        for (std::size_t i = 0; i < kEdgeKinds; ++i)
            if (kEdges[i] == edges) return m_contexts[i];
        return m_contexts[0];
    }

    static void Release(FontEntry& entry) {
        if (entry.layout) g_object_unref(entry.layout);
        if (entry.desc) pango_font_description_free(entry.desc);
        entry.layout = nullptr;
        entry.desc = nullptr;
    }

    PangoFontMap* m_map = nullptr;
    PangoContext* m_contexts[kEdgeKinds] = {};
    std::map<DeviceFont, FontEntry, FontLess> m_fonts;
};

Engine& TheEngine() {
    thread_local Engine engine;
    return engine;
}

}  // namespace

Metrics FontMetrics(const DeviceFont& font) {
    return TheEngine().Entry(font).metrics;
}

int TextWidth(const DeviceFont& font, std::wstring_view text) {
    return TheEngine().Width(font, text);
}

void DrawLine(cairo_t* cr, const DeviceFont& font, double x, double y, std::wstring_view text, int underlineIndex,
              COLORREF colour) {
    if (text.empty()) return;
    Engine& engine = TheEngine();
    FontEntry& entry = engine.Entry(font);
    const std::string utf8 = ToUtf8(text);
    PangoLayout* layout = entry.layout;
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    PangoAttrList* attrs = nullptr;
    if (font.underline || font.strikeOut || (underlineIndex >= 0 && underlineIndex < static_cast<int>(text.size()))) {
        attrs = pango_attr_list_new();
        if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        if (underlineIndex >= 0 && underlineIndex < static_cast<int>(text.size())) {
            const std::size_t start = ToUtf8(text.substr(0, underlineIndex)).size();
            const std::size_t end = ToUtf8(text.substr(0, underlineIndex + 1)).size();
            PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            u->start_index = static_cast<guint>(start);
            u->end_index = static_cast<guint>(end);
            pango_attr_list_insert(attrs, u);
        }
    }
    pango_layout_set_attributes(layout, attrs);
    if (attrs) pango_attr_list_unref(attrs);
    cairo_save(cr);
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
    // Baseline at top + ascent, as the platform places a line.
    const int baseline = PANGO_PIXELS(pango_layout_get_baseline(layout));
    cairo_move_to(cr, x, y + entry.metrics.ascent - baseline);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    pango_layout_set_attributes(layout, nullptr);
}

}  // namespace plat::text_engine
