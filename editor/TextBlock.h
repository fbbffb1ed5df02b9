#pragma once
// Lines of coloured, styled text runs drawn with one face, optionally with line numbers in
// a left column: the generated C code of the source view, the macro description at the top
// of a flowchart (with "[b]", "[i]", "[u]" markup) and the styled texts a skin draws.
// Blocks of the same face and size share one FontSet of eight fonts (bold, italic and
// underline in every combination).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/types.h"

class TextMetricsSource;

// One shared set of fonts; found again by exact face name and size (tenths of a point).
class FontSet {
public:
    // The live set of that face and size with one more reference, or a new one.
    static FontSet* Acquire(const std::wstring& face, int size);
    // One reference less; the last one frees the set.
    static void Release(FontSet* set);
    // The live sets, newest first.
    static std::vector<const FontSet*> LiveSets();

    const plat::Font& GetFont(int style) const { return *m_fonts[static_cast<std::size_t>(style & 7)]; }
    const std::wstring& GetFace() const { return m_face; }
    int GetSize() const { return m_size; }
    bool IsFixedPitch() const { return m_fixedPitch; }
    int GetRefCount() const { return m_refs; }

private:
    FontSet(const std::wstring& face, int size);
    std::array<std::unique_ptr<plat::Font>, 8> m_fonts;
    std::wstring m_face;
    int m_size;
    bool m_fixedPitch = false;
    int m_refs = 1;
};

struct TextRun {
    COLORREF colour = 0;
    int style = 0;
    bool endsLine = false;
    std::wstring text;
    // Filled in by Measure: place from the block's left edge and top (y grows downwards).
    int x = 0, y = 0, width = 0, height = 0;
};

class TextBlock {
public:
    TextBlock();
    TextBlock(const TextBlock& other);
    TextBlock& operator=(const TextBlock& other);
    virtual ~TextBlock();

    // An owned copy; the skin engine keeps one per registered name.
    virtual std::unique_ptr<TextBlock> Clone() const;
    // Draws the lines first .. end (end -1: to the last) with their top-left corner at
    // (x, y), putting back the DC's font, text colour and background mode.
    virtual void Draw(plat::DC& dc, int x, int y, int first, int end) const;

    void Clear();
    void CopyFrom(const TextBlock& other);
    void SetFontFace(const std::wstring& face, int size);
    // Face and size of an existing font (its height at the screen's resolution).
    void SetFont(const plat::Font* font);
    void SetMargin(int index, int value);
    int GetMargin(int index) const { return index >= 0 && index < 3 ? m_margins[static_cast<std::size_t>(index)] : 0; }
    void AddText(COLORREF colour, int style, std::wstring_view text);
    void AddMarkupText(std::wstring_view text);
    void AddMarkupText(std::uint32_t textNumber);

    // Lays out lines first .. end (negative end: to the last) and returns their size.
    SIZE Measure(plat::DC& dc, int first, int end);
    SIZE GetExtent(plat::DC& dc) { return Measure(dc, 0, -1); }
    // The size of lines first .. end from the sizes the last Measure stored.
    SIZE GetLinesExtent(int first, int end) const;
    SIZE GetTextExtent(plat::DC& dc, std::wstring_view text) const;
    int GetLineHeight(plat::DC& dc) const;
    // The line height the last Measure used (0 before any).
    int GetMeasuredLineHeight() const { return m_measuredLineHeight; }

    int GetLineCount() const { return m_lineCount; }
    const std::vector<TextRun>& GetRuns() const { return m_runs; }
    const FontSet* GetFontSet() const { return m_fontSet; }
    // Text sizes come from this source (the drawing layer's by default); not owned.
    void SetMetrics(const TextMetricsSource* metrics);
    const TextMetricsSource& Metrics() const;

private:
    // The index of the first run of each line, in order.
    std::size_t FirstRunOfLine(int line) const;
    SIZE Cell(plat::DC& dc) const;

    std::vector<TextRun> m_runs;
    std::vector<std::size_t> m_lineStarts;
    int m_lineCount = 0;
    FontSet* m_fontSet = nullptr;
    std::array<int, 3> m_margins{};
    int m_measuredLineHeight = 0;
    const TextMetricsSource* m_metrics = nullptr;
};
