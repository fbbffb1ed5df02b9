// The source view: the macro's generated C code as one styled text, with a band per icon
// part behind its lines, the icon's picture at the band's left, and the flowchart's state
// colours, marks and highlight borders.
#include <algorithm>
#include <unordered_map>

#include "editor/DCState.h"
#include "editor/FlowPainter.h"
#include "editor/FlowPainterParts.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVTreeWalk.h"
#include "model/CodeBuffer.h"

using namespace flowpaint;

namespace {

const wchar_t* SpanPartName(int part) {
    return part == 0 ? L"main0" : part == 1 ? L"main1" : L"sub0";
}

// Up to count leading tabs of every line removed.
std::wstring StripLeadingTabs(const std::wstring& text, int count) {
    std::wstring out;
    out.reserve(text.size());
    bool lineStart = true;
    int stripped = 0;
    for (wchar_t c : text) {
        if (lineStart && c == L'\t' && stripped < count) {
            ++stripped;
            continue;
        }
        lineStart = c == L'\n';
        if (lineStart) stripped = 0;
        out += c;
    }
    return out;
}

struct SpanKey {
    std::uint32_t macro, icon;
    std::int32_t part;
    bool operator==(const SpanKey&) const = default;
};
struct SpanKeyHash {
    std::size_t operator()(const SpanKey& k) const {
        return (static_cast<std::size_t>(k.macro) * 0x9E3779B1u) ^ (static_cast<std::size_t>(k.icon) << 7) ^
               static_cast<std::size_t>(k.part);
    }
};

}  // namespace

RECT FlowPainter::GetSourceLinesRect(int firstLine, int lineCount) const {
    if (!m_styled) return RECT{};
    const int lineHeight = m_styled->GetMeasuredLineHeight();
    const SIZE size = m_styled->GetLinesExtent(firstLine - 1, firstLine - 1 + lineCount);
    const LONG top = -(firstLine - 1) * lineHeight;
    return RECT{0, top, size.cx, top - size.cy};
}

BVCommand* FlowPainter::ResolveSpan(const BVCommandRef& ref) const {
    if (!ref.IsSet() || !m_sourceFlowline) return nullptr;
    BVFlowline* top = m_sourceFlowline->GetTopFlowline();
    if (BVProject* document = top->GetDocument()) return ref.Resolve(document);
    // Without a document the macro drawn is the only one the reference can name.
    if (ref.macroId != top->GetId()) return nullptr;
    BVCommand* c = top->LookupCommand(ref.iconId);
    return c ? c : FindCommandById(top, ref.iconId);
}

void FlowPainter::SetSourceVariables(const SourceSpanRecord& record, int snapshot) {
    if (!m_skin) return;
    Render& skin = *m_skin;
    (void)skin;
    if (IsSnapshot(snapshot)) {
        Replay(m_snapshots[static_cast<std::size_t>(snapshot)], true);
        return;
    }
    ResetIconLevel(true);
    PutNumber(L"Ix", record.shift.x);
    PutNumber(L"Iy", record.shift.y);
    PutNumber(L"Ax0", record.textBox.left);
    PutNumber(L"Ay0", record.textBox.top);
    PutNumber(L"Ax1", record.textBox.right);
    PutNumber(L"Ay1", record.textBox.bottom);
    PutString(L"As", record.text);
    PutNumber(L"Ic", record.kind);
}

void FlowPainter::LayoutSource(CodeBuffer* code, BVFlowline* flowline, const TextBlock* text, int view, POINT origin,
                               plat::DC* dc) {
    if (view < 0 || view > 3) return;
    Render& skin = SkinOf(view);
    if (!skin.IsLoaded()) LoadSourceSkin(view);
    m_skin = &skin;
    if (GetFlowPaintingLock() > 0) return;
    DropSnapshots();
    m_pending = PendingLayout();
    m_code = code;
    m_sourceFlowline = flowline;
    m_styled = text ? skin.SetStyledText(L"source", *text) : nullptr;
    m_extent = RECT{origin.x, origin.y, origin.x, origin.y};
    m_view = view;
    m_spans.clear();
    m_layouts[static_cast<std::size_t>(view)].clear();
    // Their runs' steps name the records just dropped.
    for (auto& [flowline, record] : m_flowLayouts[static_cast<std::size_t>(view)]) record.run.steps.clear();
    if (!dc) return;
    DCState state(dc);
    SelectChartFont(state);
    if (m_styled) {
        const SIZE size = m_styled->Measure(*dc, 0, -1);
        m_extent = RECT{origin.x, origin.y, origin.x + size.cx, origin.y - size.cy};
    }
    if (!code || !m_styled) return;
    const std::vector<CodeSpan>& spans = code->GetSpans();
    m_layoutDC = dc;
    // Which record each span of the buffer became, and the span its owner chain ends at.
    std::vector<int> recordOfSpan(spans.size(), -1), ownerSpan(spans.size(), -1);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const CodeSpan& span = spans[i];
        if (span.startLine == 0 || !span.command.IsSet()) continue;
        LayoutSourceSpan(origin, StripLeadingTabs(code->GetSpanText(span), span.depth), span, static_cast<int>(i),
                         recordOfSpan, ownerSpan);
    }
    // The owner chains: each slot names a span by command and value; the first span of
    // that command and part is taken, as the buffer's look-up does. A chain that comes back
    // on itself stops where it would repeat.
    std::unordered_map<SpanKey, int, SpanKeyHash> firstSpan;
    for (std::size_t i = 0; i < spans.size(); ++i)
        firstSpan.emplace(SpanKey{spans[i].command.macroId, spans[i].command.iconId, spans[i].part},
                          static_cast<int>(i));
    for (std::size_t r = 0; r < m_spans.size(); ++r) {
        int at = ownerSpan[r];
        int last = -1;
        for (std::size_t steps = 0; at >= 0 && steps < spans.size(); ++steps) {
            const CodeSpanSlot& slot = spans[static_cast<std::size_t>(at)].slots[0];
            if (!slot.command.IsSet()) break;
            auto it = firstSpan.find(SpanKey{slot.command.macroId, slot.command.iconId, slot.value});
            if (it == firstSpan.end()) break;
            last = it->second;
            at = it->second;
        }
        // The owner is the record laid out for that span (the record's own when it has none).
        const int owner = last >= 0 ? recordOfSpan[static_cast<std::size_t>(last)] : -1;
        m_spans[r].owner = owner >= 0 ? owner : static_cast<int>(r);
    }
    m_layoutDC = nullptr;
}

void FlowPainter::LayoutSourceSpan(POINT origin, const std::wstring& text, const CodeSpan& span, int bufferIndex,
                                   std::vector<int>& recordOfSpan, std::vector<int>& ownerSpan) {
    Render& skin = *m_skin;
    const RECT lines = GetSourceLinesRect(span.startLine, span.lineCount);
    BVCommand* c = ResolveSpan(span.command);
    if (!c) return;  // its icon was deleted after the code was made
    SourceSpanRecord record;
    record.flags = span.flags;
    record.command = span.command;
    record.part = span.part;
    record.text = text;
    record.origin = {origin.x + lines.left, origin.y + lines.top};
    record.textBox = Moved(lines, -lines.left, -lines.top);
    record.name = c->GetTypeName();
    record.partName = SpanPartName(span.part);
    record.kind = c->GetKind();
    Snapshot snapshot;
    BeginSnapshot(snapshot);
    SetSourceVariables(record, -1);
    EndSnapshot();
    record.snapshot = AppendSnapshot(snapshot);
    skin.MeasureIcon(record.name, record.partName, record.icon, m_layoutDC);
    record.drawn = record.icon;
    const int index = static_cast<int>(m_spans.size());
    recordOfSpan[static_cast<std::size_t>(bufferIndex)] = index;
    ownerSpan[static_cast<std::size_t>(index)] = bufferIndex;
    // GetIconRect and GetTailRect answer in this view too.
    IconLayout& il = LayoutOf(c);
    if (span.part == 0) {
        il.origin = record.origin;
        il.head = il.icon = record.icon;
        il.shift = POINT{};
        il.annotationOffset = POINT{};
        il.bounds = il.annotation = il.annotationBox = RECT{};
        il.description = SIZE{};
        il.annotationText.clear();
        il.textAtHead = true;
    } else if (span.part == 1) {
        il.tail = Moved(record.icon, record.origin);
    }
    il.snapshot = -1;
    m_spans.push_back(std::move(record));
}

void FlowPainter::PaintSourceSpans(plat::DC* dc, POINT offset, DCState& state) {
    Render& skin = *m_skin;
    for (std::size_t i = 0; i < m_spans.size(); ++i) {
        const SourceSpanRecord& record = m_spans[i];
        if (record.flags & 1) continue;
        const POINT at = Plus(record.origin, offset);
        if ((m_options & kPaintCullToClip) && !IsEmptyRect(m_clip)) {
            RECT drawn = record.drawn;
            skin.TransformRect(at, drawn);
            drawn.left = m_clip.left;
            drawn.right = m_clip.right;
            if (!RectsOverlap(drawn, m_clip)) continue;
        }
        SetSourceVariables(record, record.snapshot);
        BVCommand* c = ResolveSpan(record.command);
        if (!c) continue;
        const int part = record.part > 1 ? 2 : record.part;
        if (!m_shadowPass) SetIconPen(c, part, state);
        SetStateMacros(c, part);
        skin.DrawIcon(record.name, record.partName, at, dc);
        if (m_shadowPass) continue;
        if (c->GetFlag(kFlagHighlighted, part)) {
            const RECT box = Moved(record.textBox, record.shift);
            skin.SetNumber(L"X0", box.left, 0);
            skin.SetNumber(L"Y0", box.top, 0);
            skin.SetNumber(L"X1", box.right, 0);
            skin.SetNumber(L"Y1", box.bottom, 0);
            SetHighlightPen(c, state);
            skin.DrawIcon(L"border", L"", at, dc);
        }
        const bool bookmark = c->GetFlag(kFlagBookmark, part), breakpoint = c->GetFlag(kFlagBreakpoint, part);
        const bool custom = c->GetFlag(kFlagCustomCode, part), modified = c->GetFlag(kFlagModified, part);
        if (bookmark || breakpoint || custom || modified) {
            POINT mark{};
            if (!skin.FindAnchor(record.name, record.partName, L"mark", mark)) mark = {-14, -20};
            skin.SetNumber(L"X0", mark.x, 0);
            skin.SetNumber(L"Y0", mark.y, 0);
            const bool marks[] = {bookmark, breakpoint, record.part == 0 && custom, record.part == 0 && modified};
            static constexpr const wchar_t* kIcons[] = {L"bookmark", L"breakpoint", L"customised", L"modified"};
            for (int m = 0; m < 4; ++m) {
                if (!marks[m]) continue;
                SetMarkTools(m, state);
                skin.DrawIcon(kIcons[m], L"", at, dc);
            }
        }
        if ((m_options & kPaintInsertMarker) && c->GetFlag(kFlagFocused, part)) {
            POINT ins{};
            skin.FindAnchor(record.name, record.partName, L"ins", ins);
            skin.SetNumber(L"X0", ins.x, 0);
            skin.SetNumber(L"Y0", ins.y, 0);
            skin.DrawIcon(L"insert", L"", at, dc);
        }
    }
}

bool FlowPainter::HitTestSource(const BVHitInfo* previous, BVHitInfo& hit, RECT query, bool insert) {
    hit.Clear();
    const std::size_t start =
        previous && previous->icon ? static_cast<std::size_t>(std::max(previous->item + 1, 0)) : 0;
    const LONG queryTop = std::max(query.top, query.bottom);
    int best = -1;
    LONG bestTop = 0;
    for (std::size_t i = start; i < m_spans.size(); ++i) {
        const SourceSpanRecord& s = m_spans[i];
        const std::size_t ti =
            insert ? static_cast<std::size_t>(std::clamp<int>(s.owner, 0, static_cast<int>(m_spans.size()) - 1)) : i;
        const SourceSpanRecord& t = m_spans[ti];
        if (!(t.flags & 4) && RectsOverlap(Moved(s.drawn, s.origin), query)) {
            BVCommand* c = ResolveSpan(t.command);
            if (c && RectsOverlap(Moved(s.icon, s.origin), query)) {
                hit = BVHitInfo{c, static_cast<std::int32_t>(ti), 1, s.part == 1};
                return true;
            }
        }
        if (insert && !(s.flags & 4)) {
            const LONG top = s.origin.y + std::max(s.drawn.top, s.drawn.bottom);
            if (top >= queryTop && (best < 0 || top < bestTop)) {
                best = static_cast<int>(i);
                bestTop = top;
            }
        }
    }
    if (best < 0) return false;
    const SourceSpanRecord& b = m_spans[static_cast<std::size_t>(best)];
    BVCommand* c = ResolveSpan(b.command);
    if (!c) return false;
    hit = BVHitInfo{c, best, 1, b.part == 1};
    return true;
}
