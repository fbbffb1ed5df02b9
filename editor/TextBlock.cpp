/*
 * Turns added text into coloured, styled runs and measures and draws them line by line. AddText
 * cuts text at newlines, and AddMarkupText hands it the pieces between tags; m_lineStarts leads
 * from a line number to its first run, so work can begin at any line. Measure stores places and
 * sizes in the runs and GetLinesExtent adds them up, so Measure comes first, while Draw works out
 * its own positions. Blocks hold counted references to font sets kept in one list.
 */
#include "editor/TextBlock.h"

#include <algorithm>
#include <cstdio>

#include "editor/TextMetrics.h"
#include "platform/gfx/RecordingDC.h"
#include "support/LanguageText.h"

// --- Font sets -------------------------------------------------------------------------

namespace {

// The live sets, newest first.
std::vector<FontSet*>& SetList() {
    static std::vector<FontSet*> sets;
    return sets;
}

// Puts back a DC's font, text colour and background mode on every way out.
class TextState {
public:
    // The DC's current font is kept by pointer, so it has to outlive this object. Create the
    // object before selecting another font, or the wrong one is put back.
    explicit TextState(plat::DC& dc)
        : m_dc(dc), m_font(&dc.GetFont()), m_colour(dc.GetTextColor()), m_bkMode(dc.GetBkMode()) {}
    ~TextState() {
        m_dc.SetBkMode(m_bkMode);
        m_dc.SetTextColor(m_colour);
        m_dc.SelectObject(m_font);
    }
    TextState(const TextState&) = delete;
    TextState& operator=(const TextState&) = delete;

private:
    plat::DC& m_dc;
    const plat::Font* m_font;
    COLORREF m_colour;
    int m_bkMode;
};

}  // namespace

FontSet::FontSet(const std::wstring& face, int size) : m_face(face), m_size(size) {
    // The set is looked up under the signed size; the font is made from its magnitude.
    auto base = std::make_unique<plat::Font>(plat::Font::CreatePointFont(std::abs(size), face));
    const plat::LogFont lf = base->GetLogFont();
    m_fonts[0] = std::move(base);
    // Style 0 is the base font itself. The others copy its description and take weight, italic and
    // underline from bits 1, 2 and 4, so style 5 is bold and underlined.
    for (int style = 1; style < 8; ++style) {
        plat::LogFont styled = lf;
        styled.lfWeight = (style & 1) ? plat::FW_BOLD : plat::FW_NORMAL;
        styled.lfItalic = (style & 2) ? 1 : 0;
        styled.lfUnderline = (style & 4) ? 1 : 0;
        m_fonts[static_cast<std::size_t>(style)] = std::make_unique<plat::Font>(styled);
    }
    plat::RecordingDC dc(1, 1);
    dc.SelectObject(m_fonts[0].get());
    // The platform's flag means the reverse of its name: the bit is set for a variable pitch, so a
    // clear bit means fixed.
    m_fixedPitch = (dc.GetTextMetrics().tmPitchAndFamily & plat::TMPF_FIXED_PITCH) == 0;
}

FontSet* FontSet::Acquire(const std::wstring& face, int size) {
    for (FontSet* set : SetList()) {
        if (set->m_face == face && set->m_size == size) {
            ++set->m_refs;
            return set;
        }
    }
    // A new set starts with one reference, the caller's, so nothing is counted up here.
    auto* set = new FontSet(face, size);
    SetList().insert(SetList().begin(), set);
    return set;
}

// Null is accepted. The set leaves the list before it is deleted, otherwise a later Acquire would
// compare against freed memory.
void FontSet::Release(FontSet* set) {
    if (!set || --set->m_refs > 0) return;
    auto& list = SetList();
    list.erase(std::remove(list.begin(), list.end(), set), list.end());
    delete set;
}

std::vector<const FontSet*> FontSet::LiveSets() {
    return {SetList().begin(), SetList().end()};
}

// --- Blocks ----------------------------------------------------------------------------

TextBlock::TextBlock() {
    m_fontSet = FontSet::Acquire(L"Courier New", 100);
}

// The default constructor runs first, so that CopyFrom finds a valid font set to release.
TextBlock::TextBlock(const TextBlock& other) : TextBlock() {
    CopyFrom(other);
}

TextBlock& TextBlock::operator=(const TextBlock& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

TextBlock::~TextBlock() {
    FontSet::Release(m_fontSet);
}

std::unique_ptr<TextBlock> TextBlock::Clone() const {
    return std::make_unique<TextBlock>(*this);
}

void TextBlock::Clear() {
    m_runs.clear();
    m_lineStarts.clear();
    m_lineCount = 0;
}

void TextBlock::CopyFrom(const TextBlock& other) {
    if (this == &other) return;
    m_runs = other.m_runs;
    m_lineStarts = other.m_lineStarts;
    m_lineCount = other.m_lineCount;
    m_margins = other.m_margins;
    m_measuredLineHeight = other.m_measuredLineHeight;
    m_metrics = other.m_metrics;
    // With the same set on both sides no count changes. Otherwise the other block's reference
    // keeps its set alive and listed, so Acquire finds that set again and adds this block's
    // reference.
    if (other.m_fontSet != m_fontSet) {
        FontSet::Release(m_fontSet);
        m_fontSet = other.m_fontSet;
        if (m_fontSet) FontSet::Acquire(m_fontSet->GetFace(), m_fontSet->GetSize());
    }
}

void TextBlock::SetFontFace(const std::wstring& face, int size) {
    if (m_fontSet && m_fontSet->GetFace() == face && m_fontSet->GetSize() == size) return;
    FontSet::Release(m_fontSet);
    // Cleared in between so that, if Acquire throws, the destructor does not release the old set a
    // second time.
    m_fontSet = nullptr;
    m_fontSet = FontSet::Acquire(face, size);
}

// Converts the height to tenths of a point, 720 to the inch. At 96 dots per inch a height of -16
// gives -16 * 720 / 96 = -120, and the sign stays for the look-up. Height 0 becomes ten points;
// null changes nothing.
void TextBlock::SetFont(const plat::Font* font) {
    if (!font) return;
    const plat::LogFont& lf = font->GetLogFont();
    const int resolution = plat::kLogPixelsY > 0 ? plat::kLogPixelsY : 120;
    SetFontFace(lf.lfFaceName, lf.lfHeight == 0 ? 100 : plat::MulDiv(lf.lfHeight, 720, resolution));
}

// Margin 0 is the space before the line numbers, 1 the width of their column (0 for no numbers)
// and 2 the space before the text. Other indices are ignored.
void TextBlock::SetMargin(int index, int value) {
    if (index >= 0 && index < 3) m_margins[static_cast<std::size_t>(index)] = value;
}

void TextBlock::SetMetrics(const TextMetricsSource* metrics) {
    m_metrics = metrics;
}

const TextMetricsSource& TextBlock::Metrics() const {
    return m_metrics ? *m_metrics : DeviceTextMetrics();
}

// Each newline closes a run, and a line without text gets an empty run to carry its end. In an
// empty block, "a", two newlines and "b" give three runs, the middle one empty. The last stays
// open, so the next AddText continues its line.
void TextBlock::AddText(COLORREF colour, int style, std::wstring_view text) {
    if (text.empty()) return;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t cut = text.find(L'\n', start);
        const bool endsLine = cut != std::wstring_view::npos;
        const std::wstring_view piece = text.substr(start, endsLine ? cut - start : std::wstring_view::npos);
        TextRun run;
        for (wchar_t c : piece) {
            if (c == L'\r') continue;
            if (c == L'\t')
                run.text += L"    ";
            else
                run.text += c;
        }
        if (!run.text.empty() || endsLine) {
            run.colour = colour & 0xFFFFFF;
            run.style = style;
            run.endsLine = endsLine;
            // A line starts at the first run and after each run that ends one. m_lineCount counts
            // ended lines only, so m_lineStarts can be one longer.
            if (m_runs.empty() || m_runs.back().endsLine) m_lineStarts.push_back(m_runs.size());
            m_runs.push_back(std::move(run));
            if (endsLine) ++m_lineCount;
        }
        if (!endsLine) break;
        start = cut + 1;
    }
}

void TextBlock::AddMarkupText(std::uint32_t textNumber) {
    AddMarkupText(LanguageText(textNumber));
}

void TextBlock::AddMarkupText(std::wstring_view text) {
    enum class State { kNormal, kOpen, kTag, kCloseLetter, kClose };
    auto bitOf = [](wchar_t c) {
        switch (c) {
            case L'B':
            case L'b':
                return 1;
            case L'I':
            case L'i':
                return 2;
            case L'U':
            case L'u':
                return 4;
            default:
                return 0;
        }
    };
    struct Pushed {
        int previous;
        int bit;
    };
    std::vector<Pushed> stack;
    std::wstring pending;
    int style = 0, bit = 0;
    std::size_t tagStart = 0;
    State state = State::kNormal;
    auto flush = [&] {
        AddText(0, style, pending);
        pending.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        bool error = false;
        switch (state) {
            case State::kNormal:
                if (c == L'[') {
                    tagStart = i;
                    state = State::kOpen;
                } else {
                    pending += c;
                }
                break;
            case State::kOpen:
                if ((bit = bitOf(c)) != 0)
                    state = State::kTag;
                else if (c == L'/')
                    state = State::kCloseLetter;
                else
                    error = true;
                break;
            case State::kTag:
                if (c != L']') {
                    error = true;
                    break;
                }
                // Pending text still belongs to the style before the tag, so it goes out first. A
                // style already on is pushed as well: in "[b]x[b]y[/b]z" the z is still bold.
                if ((style | bit) != style && !pending.empty()) flush();
                stack.push_back({style, bit});
                style |= bit;
                state = State::kNormal;
                break;
            case State::kCloseLetter:
                if ((bit = bitOf(c)) != 0)
                    state = State::kClose;
                else
                    error = true;
                break;
            case State::kClose:
                if (c != L']') {
                    error = true;
                    break;
                }
                // Tags opened inside the closed one end with it: after "[b][i]x[/b]" the style is
                // plain, and a later "[/i]" finds its bit clear and does nothing.
                if (style & bit) {
                    flush();
                    while (!stack.empty()) {
                        const Pushed popped = stack.back();
                        stack.pop_back();
                        style = popped.previous;
                        if (popped.bit == bit) break;
                    }
                }
                state = State::kNormal;
                break;
        }
        if (error) {
            // The characters of the broken tag show as they are; this one is read again.
            pending.append(text.substr(tagStart, i - tagStart));
            state = State::kNormal;
            // Read again in the normal state, the character can open a tag itself: "[[b]" shows
            // one bracket and then starts bold. An error needs an earlier "[", so i is at least 1.
            --i;
        }
    }
    flush();
}

// A line past the end gives the number of runs, so the callers' loops do not start.
std::size_t TextBlock::FirstRunOfLine(int line) const {
    if (line <= 0) return 0;
    if (static_cast<std::size_t>(line) >= m_lineStarts.size()) return m_runs.size();
    return m_lineStarts[static_cast<std::size_t>(line)];
}

SIZE TextBlock::Cell(plat::DC& dc) const {
    return Metrics().Extent(dc, L"W");
}

SIZE TextBlock::Measure(plat::DC& dc, int first, int end) {
    if (!m_fontSet) return {0, 0};
    TextState keep(dc);
    dc.SelectObject(&m_fontSet->GetFont(0));
    const SIZE cell = Cell(dc);
    const int lineHeight = cell.cy;
    m_measuredLineHeight = lineHeight;
    const int left = m_margins[0] + m_margins[1] + m_margins[2];
    const bool fixed = m_fontSet->IsFixedPitch();
    SIZE result{0, 0};
    int line = std::max(first, 0);
    const int top = line * lineHeight;
    int x = left;
    for (std::size_t i = FirstRunOfLine(line); i < m_runs.size() && (end < 0 || line < end); ++i) {
        TextRun& run = m_runs[i];
        run.width = fixed ? static_cast<int>(run.text.size()) * cell.cx : Metrics().Extent(dc, run.text).cx;
        run.height = lineHeight;
        run.x = x;
        run.y = line * lineHeight;
        result.cx = std::max<LONG>(result.cx, run.x + run.width);
        result.cy = std::max<LONG>(result.cy, run.y + run.height - top);
        if (run.endsLine) {
            ++line;
            x = left;
        } else {
            x += run.width;
        }
    }
    return result;
}

SIZE TextBlock::GetLinesExtent(int first, int end) const {
    SIZE result{0, 0};
    const int left = m_margins[0] + m_margins[1] + m_margins[2];
    int line = std::max(first, 0);
    int width = left, height = 0;
    bool open = false;
    for (std::size_t i = FirstRunOfLine(line); i < m_runs.size() && (end < 0 || line < end); ++i) {
        const TextRun& run = m_runs[i];
        width += run.width;
        height = std::max(height, run.height);
        open = true;
        if (run.endsLine) {
            result.cx = std::max<LONG>(result.cx, width);
            result.cy += height;
            width = left;
            height = 0;
            open = false;
            ++line;
        }
    }
    // A last line without a newline has not been added by the loop, so it is added here.
    if (open) {
        result.cx = std::max<LONG>(result.cx, width);
        result.cy += height;
    }
    return result;
}

SIZE TextBlock::GetTextExtent(plat::DC& dc, std::wstring_view text) const {
    if (!m_fontSet) return {0, 0};
    TextState keep(dc);
    dc.SelectObject(&m_fontSet->GetFont(0));
    return Metrics().Extent(dc, text);
}

int TextBlock::GetLineHeight(plat::DC& dc) const {
    return GetTextExtent(dc, L"W").cy;
}

void TextBlock::Draw(plat::DC& dc, int x, int y, int first, int end) const {
    if (!m_fontSet) return;
    TextState keep(dc);
    dc.SelectObject(&m_fontSet->GetFont(0));
    dc.SetBkMode(plat::TRANSPARENT);
    const SIZE cell = Cell(dc);
    // The divisions below need a line height other than 0.
    if (cell.cx == 0 || cell.cy == 0) return;
    const int lineHeight = cell.cy;
    const RECT clip = dc.GetClipBox();
    // y grows upwards in the flowchart views: lines then go down the page towards smaller y.
    const int d = clip.bottom < clip.top ? -1 : 1;
    const int firstVisible = (clip.top - y) * d / lineHeight;
    const int afterVisible = ((clip.bottom - y) * d + lineHeight - 1) / lineHeight;
    int line = std::max(first, firstVisible);
    if (line < 0) line = 0;
    int stop = afterVisible;
    if (end > 0 && end < stop) stop = end;
    int cy = y + line * lineHeight * d;
    const bool fixed = m_fontSet->IsFixedPitch();
    int cx = x;
    bool lineStart = true;
    // Font and colour are tracked to set them only on a change. Font 0 is already selected; the
    // DC's colour is not known here, so the first run sets it.
    int fontInUse = 0;
    bool colourSet = false;
    COLORREF colourInUse = 0;
    for (std::size_t i = FirstRunOfLine(line); i < m_runs.size() && line < stop; ++i) {
        const TextRun& run = m_runs[i];
        if (lineStart) {
            cx += m_margins[0];
            // Line numbers are drawn from 1 in the plain font and dark grey. Both are noted as in
            // use, so the run that follows selects its own style and colour again.
            if (m_margins[1] != 0) {
                wchar_t number[24];
                std::swprintf(number, 24, L"%5d  ", line + 1);
                dc.SelectObject(&m_fontSet->GetFont(0));
                fontInUse = 0;
                dc.SetTextColor(0x303030);
                colourSet = true;
                colourInUse = 0x303030;
                RECT box{cx, cy, cx + m_margins[1], cy + lineHeight * d};
                dc.DrawText(number, box, plat::DT_LEFT | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
                cx += m_margins[1];
            }
            cx += m_margins[2];
            lineStart = false;
        }
        const int style = run.style & 7;
        if (style != fontInUse) {
            dc.SelectObject(&m_fontSet->GetFont(style));
            fontInUse = style;
        }
        if (!colourSet || run.colour != colourInUse) {
            dc.SetTextColor(run.colour);
            colourInUse = run.colour;
            colourSet = true;
        }
        dc.TextOut(cx, cy, run.text);
        if (run.endsLine) {
            cy += lineHeight * d;
            cx = x;
            lineStart = true;
            ++line;
        } else {
            cx += fixed ? static_cast<int>(run.text.size()) * cell.cx : Metrics().Extent(dc, run.text).cx;
        }
    }
}
