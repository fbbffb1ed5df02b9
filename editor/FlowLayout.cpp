// Flowchart layout: icons one below the other on a centre line, branches side by side
// under their icon, annotations beside and descriptions left of each icon. Every size
// comes from the skin, measured with the icon's variables set.
#include <algorithm>
#include <limits>

#include "editor/DCState.h"
#include "editor/FlowPainter.h"
#include "editor/FlowPainterParts.h"
#include "editor/TextMetrics.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "platform/text/Text.h"
#include "support/ApplicationOptions.h"

using namespace flowpaint;

void FlowPainter::Layout(BVFlowline* flowline, int view, POINT origin, plat::DC* dc) {
    m_pending = PendingLayout();
    if (view < 0 || view > 3) return;
    Render& skin = SkinOf(view);
    if (!skin.IsLoaded()) LoadIconSkin(view);
    m_skin = &skin;
    m_view = view;
    if (GetFlowPaintingLock() > 0 || !flowline) return;
    DCState state(dc);
    if (dc) SelectChartFont(state);
    // Outside a batch every icon is measured anew.
    if (m_batchDepth == 0) DropSnapshots();
    m_layoutTexts.heightKnown = m_layoutTexts.abcKnown = m_layoutTexts.descriptionKnown = false;
    m_layoutTexts.stateKnown = false;
    FlowRecord& record = FlowRecordOf(flowline);
    m_lastTop = &record;
    record.layout.origin = origin;
    record.layout.rect = RECT{};
    for (std::size_t i = 0; i < std::min<std::size_t>(record.run.steps.size(), 4); ++i)
        PrefetchLayoutOf(record.run.steps[i]);
    LayoutSteps(record, flowline->GetFirstCommand(), 0, dc, true);
    NoteExtent();
}

void FlowPainter::LayoutDownTo(BVFlowline* flowline, int view, POINT origin, plat::DC* dc, LONG y) {
    m_layoutLimit = y;
    Layout(flowline, view, origin, dc);
    m_layoutLimit = kNoLayoutLimit;
}

bool FlowPainter::ContinueLayout(plat::DC* dc, LONG y, std::size_t icons) {
    if (!m_pending.record) return true;
    m_view = m_pending.view;
    m_skin = &SkinOf(m_view);
    if (GetFlowPaintingLock() > 0 || !m_skin->IsLoaded()) return false;
    DCState state(dc);
    if (dc) SelectChartFont(state);
    m_layoutTexts.heightKnown = m_layoutTexts.abcKnown = m_layoutTexts.descriptionKnown = false;
    m_layoutTexts.stateKnown = false;
    m_layoutLimit = y;
    m_layoutBudget = icons;
    const PendingLayout pending = m_pending;
    LayoutSteps(*pending.record, pending.next, pending.index, dc, true);
    m_layoutLimit = kNoLayoutLimit;
    m_layoutBudget = 0;
    NoteExtent();
    return !m_pending.record;
}

void FlowPainter::NoteExtent() {
    if (!m_lastTop) return;
    const FlowlineLayout& fl = m_lastTop->layout;
    m_extent = Moved(fl.rect, fl.origin.x, fl.origin.y);
    if (!m_pending.record) return;
    // Partial: the icons not yet laid out are reckoned as high as those laid out on average.
    if (m_pending.total == 0) {
        m_pending.total = m_pending.index;
        for (const BVCommand* c = m_pending.next; c; c = NextInFlowline(c)) ++m_pending.total;
    }
    const std::size_t rest = m_pending.total - m_pending.index;
    const LONG height = fl.rect.bottom;  // negative
    if (m_pending.index > 0)
        m_extent.bottom += static_cast<LONG>(static_cast<double>(height) / static_cast<double>(m_pending.index) *
                                             static_cast<double>(rest));
}

void FlowPainter::PrefetchLayoutOf(const PaintRun::Step& step) const {
    const auto* command = reinterpret_cast<const char*>(step.command);
    const auto* layout = reinterpret_cast<const char*>(step.layout);
    for (std::size_t at = 0; at < sizeof(IconLayout); at += 64) __builtin_prefetch(layout + at);
    for (std::size_t at = 0; at < 512; at += 64) __builtin_prefetch(command + at);
}

void FlowPainter::PrefetchAhead(const PaintRun& run, std::size_t i) const {
    // Records and flowline records are never erased while their view's runs name them, so
    // what a step of the last layout names can be read here.
    const std::size_t n = run.steps.size();
    if (i + 4 < n) PrefetchLayoutOf(run.steps[i + 4]);
    if (i + 3 < n) {
        const IconLayout& r = *run.steps[i + 3].layout;
        __builtin_prefetch(r.annotationText.data());
        if (run.steps[i + 3].hasBranches)
            for (const void* b : r.branchRecords) __builtin_prefetch(b);
    }
    if (i + 2 < n && run.steps[i + 2].hasBranches) {
        for (const void* b : run.steps[i + 2].layout->branchRecords)
            if (b) __builtin_prefetch(static_cast<const FlowRecord*>(b)->run.steps.data());
    }
    if (i + 1 < n && run.steps[i + 1].hasBranches) {
        for (const void* b : run.steps[i + 1].layout->branchRecords) {
            if (!b) continue;
            const std::vector<PaintRun::Step>& steps = static_cast<const FlowRecord*>(b)->run.steps;
            for (std::size_t k = 0; k < std::min<std::size_t>(steps.size(), 4); ++k) PrefetchLayoutOf(steps[k]);
        }
    }
}

bool FlowPainter::NeedsMeasure(const BVCommand* command, const IconLayout& layout) const {
    if (m_batchDepth == 0 || !IsSnapshot(layout.snapshot)) return true;
    const std::uint32_t stamp = const_cast<BVCommand*>(command)->GetViewRecord(m_view).layoutStamp;
    return m_generation - stamp < m_generation - m_batchStart;
}

const FlowPainter::FlowRecord& FlowPainter::LayoutFlowline(BVFlowline* flowline, POINT origin, plat::DC* dc,
                                                           const void* known) {
    // Records are never erased, so the one named is still a record, of this flowline or another.
    auto* hinted = static_cast<FlowRecord*>(const_cast<void*>(known));
    FlowRecord& record = hinted && hinted->flowline == flowline ? *hinted : FlowRecordOf(flowline);
    FlowlineLayout& fl = record.layout;
    fl.origin = origin;
    fl.rect = RECT{};
    PaintRun& run = record.run;
    // The first steps' records, where the icon owning the flowline did not ask for them.
    for (std::size_t i = 0; i < std::min<std::size_t>(run.steps.size(), 4); ++i) PrefetchLayoutOf(run.steps[i]);
    LayoutSteps(record, flowline->GetFirstCommand(), 0, dc, false);
    return record;
}

bool FlowPainter::LayoutSteps(FlowRecord& record, BVCommand* from, std::size_t index, plat::DC* dc, bool top) {
    const FlowchartSizes sz = GetFlowchartSizes();
    auto* flowline = const_cast<BVFlowline*>(record.flowline);
    FlowlineLayout& fl = record.layout;
    const POINT origin = fl.origin;
    const BVCommand* first = flowline->GetFirstCommand();
    const BVCommand* last = flowline->GetLastCommand();
    PaintRun& run = record.run;
    std::size_t laid = 0;
    for (BVCommand* c = from; c; c = NextInFlowline(c), ++index) {
        if (top && c != from && c != last &&
            ((m_layoutBudget > 0 && laid >= m_layoutBudget) || origin.y + fl.rect.bottom < m_layoutLimit)) {
            // The rest waits for ContinueLayout: the run holds the icons laid out so far.
            // The count of top-level icons holds while the layout goes on.
            const std::size_t total = m_pending.record == &record ? m_pending.total : 0;
            m_pending.record = &record;
            m_pending.total = total;
            m_pending.view = m_view;
            m_pending.next = c;
            m_pending.nextId = c->GetId();
            m_pending.index = index;
            run.steps.resize(index);
            BuildPaintRun(run);
            return false;
        }
        ++laid;
        const POINT at{origin.x, origin.y + fl.rect.bottom};
        int branches = 0;
        IconLayout* known = nullptr;
        if (index < run.steps.size() && run.steps[index].command == c && run.steps[index].id == c->GetId())
            known = run.steps[index].layout;
        // A large macro's records are far out of the caches: those of the icons after this
        // one are fetched while it is laid out.
        PrefetchAhead(run, index);
        IconLayout& il = LayoutCommand(c, at, dc, branches, known);
        NotePaintRunStep(run, index, c, il, branches > 0);
        LONG bottom;
        if (!c->GetFlag(kFlagHidden, 0)) {
            bottom = il.origin.y + il.icon.bottom + (il.tail.bottom - il.tail.top) + il.BranchHeight();
            if (!il.textAtHead && !IsEmptyRect(il.annotation)) {
                const LONG below = il.tail.bottom - il.annotation.bottom;
                if (below > 0) bottom -= below;
            }
        } else {
            const BVFlowline* previous =
                flowline->link.prev ? dynamic_cast<BVFlowline*>(flowline->link.prev->owner) : nullptr;
            if (c == first && previous) {
                if (const IconLayout* owner = Find(flowline->GetOwnerCommand())) {
                    fl.rect.top = owner->anchors[kAnchorSub0][kAnchorHout].y - il.icon.bottom;
                    il.icon.top = fl.rect.top;
                }
            }
            bottom = at.y;
        }
        if (IsEmptyRect(il.icon) && IsEmptyRect(il.branch) && IsEmptyRect(il.tail)) {
            if (c == last) bottom -= sz.gap / 2;
        } else {
            bottom -= sz.gap;
        }
        if (fl.rect.right - fl.rect.left < sz.width) fl.rect.right = fl.rect.left + sz.width;
        fl.rect.bottom = bottom - origin.y;
        fl.rect.right = std::max({fl.rect.right, il.branch.right - il.branch.left, il.icon.right});
        fl.rect.left = std::min(fl.rect.left, il.icon.left);
        if (!il.textAtHead && !IsEmptyRect(il.annotation)) {
            fl.rect.right = std::max(fl.rect.right, il.icon.left + il.annotation.right);
            fl.rect.left = std::min(fl.rect.left, il.icon.left + il.annotation.left);
        }
    }
    fl.rect.bottom = std::min<LONG>(fl.rect.bottom, -2 * sz.gap);
    run.steps.resize(index);
    BuildPaintRun(run);
    if (top) m_pending = PendingLayout();
    return true;
}

void FlowPainter::NotePaintRunStep(PaintRun& run, std::size_t i, const BVCommand* command, IconLayout& il,
                                   bool hasBranches) {
    // Read while the icon's record is still at hand: the layout of the icons after it
    // changes none of what is read here.
    PaintRun::Step step{command, &il, command->GetId(), hasBranches, POINT{}, 0, 0, 0, 0, 0, 0, 0, 0};
    step.boundsLow = std::min(il.bounds.top, il.bounds.bottom);
    step.boundsHigh = std::max(il.bounds.top, il.bounds.bottom);
    // The connector from the icon before (step 0's comes from outside and is never passed).
    const LONG in = il.origin.y + il.anchors[kAnchorMain0][kAnchorIn].y;
    const LONG before = i == 0 ? in : run.steps[i - 1].out.y;
    step.joinLow = std::min(in, before);
    step.joinHigh = std::max(in, before);
    step.out = !hasBranches ? Plus(il.origin, il.anchors[kAnchorMain0][kAnchorOut])
                            : Plus(il.TailOrigin(), il.anchors[kAnchorMain1][kAnchorOut]);
    if (i < run.steps.size())
        run.steps[i] = step;
    else
        run.steps.push_back(step);
}

namespace {
constexpr LONG kRunTop = std::numeric_limits<LONG>::max() / 2, kRunBottom = std::numeric_limits<LONG>::min() / 2;
}  // namespace

void FlowPainter::BuildPaintRun(PaintRun& run) {
    std::vector<PaintRun::Step>& steps = run.steps;
    const std::size_t n = steps.size();
    LONG bounds = kRunTop, join = kRunTop;
    for (std::size_t k = 0; k < n; ++k) {
        steps[k].lowestBoundsBefore = bounds;
        steps[k].lowestJoinBefore = join;
        if (k >= 1) {
            bounds = std::min(bounds, steps[k].boundsLow);
            join = std::min(join, steps[k].joinLow);
        }
    }
    bounds = join = kRunBottom;
    for (std::size_t k = n; k-- > 0;) {
        bounds = std::max(bounds, steps[k].boundsHigh);
        join = std::max(join, steps[k].joinHigh);
        steps[k].highestBoundsFrom = bounds;
        steps[k].highestJoinFrom = join;
    }
}

bool FlowPainter::PaintRun::AllAbove(std::size_t k, LONG y, LONG iconMargin, LONG joinMargin) const {
    LONG bounds, join;
    if (k < steps.size()) {
        bounds = steps[k].lowestBoundsBefore;
        join = steps[k].lowestJoinBefore;
    } else {
        // Past the last step: the lowest of them all from step 1 on.
        const Step& last = steps.back();
        bounds = k >= 2 ? std::min(last.lowestBoundsBefore, last.boundsLow) : kRunTop;
        join = k >= 2 ? std::min(last.lowestJoinBefore, last.joinLow) : kRunTop;
    }
    return bounds - iconMargin >= y && join - joinMargin >= y;
}

bool FlowPainter::PaintRun::AllBelow(std::size_t k, LONG y, LONG iconMargin, LONG joinMargin) const {
    if (k >= steps.size()) return true;
    return steps[k].highestBoundsFrom + iconMargin <= y && steps[k].highestJoinFrom + joinMargin <= y;
}

IconLayout& FlowPainter::LayoutCommand(BVCommand* c, POINT position, plat::DC* dc, int& branches, IconLayout* known) {
    Render& skin = *m_skin;
    IconLayout& il = known ? *known : LayoutOf(c);
    const bool measure = NeedsMeasure(c, il);
    branches = c->GetBranchCount();
    il.origin = position;
    LONG tailExtra = 0;
    std::wstring name;  // the skin icon, when measured
    if (!measure) {
        if (il.head.top > 0) il.origin.y -= il.head.top;
        if (!il.textAtHead && !IsEmptyRect(il.annotation) && il.annotation.top > 0) tailExtra = il.annotation.top;
    } else {
        name = c->GetTypeName();
        const SkinIconParts parts = PartsOf(name);
        const BVPoint offset = c->GetAnnotationPos();
        il.annotationOffset = {offset.x, offset.y};
        std::wstring annotation = c->GetAnnotationText(-1);
        if (annotation != il.annotationText) {
            il.annotationText.swap(annotation);
            il.annotationTextState = 0;
        }
        il.textAtHead = !(c->GetKind() == kKindLoop && c->GetFlag(kFlagTextAtTail, 0));
        MeasureTexts(c, il, dc);
        il.shift = POINT{};
        il.head = il.icon = il.annotation = il.tail = RECT{};
        // The icon's variables are recorded as they are set for measuring; only a pushed
        // icon changes three of them afterwards.
        Snapshot snapshot;
        BeginSnapshot(snapshot);
        SetIconVariables(c, il, -1, nullptr);
        EndSnapshot();
        const std::uint64_t setWrites = skin.GetLevelWrites(0);
        skin.MeasureIcon(parts.part[kAnchorMain0], il.head, dc);
        skin.MeasureIcon(parts.part[kAnchorMain1], il.tail, dc);
        if (c->IsAnnotationShown() && !c->GetFlag(kFlagHidden, 0)) {
            skin.EvaluateIcon(parts.part[il.textAtHead ? kAnchorMain0 : kAnchorMain1], 0);
            Render::Value value;
            bool constant = false;
            static const std::wstring kAnnotation(L"annotation");
            const bool named = skin.GetVariable(L"anno_i", value, constant);
            XMLTag* annotationIcon = PartsOf(named ? value.text : kAnnotation).whole;
            if (!il.annotationText.empty() || skin.GetIconNumber(annotationIcon, L"always", 0) != 0)
                skin.MeasureIcon(annotationIcon, il.annotation, dc);
        }
        if (il.textAtHead && !IsEmptyRect(il.annotation) && il.annotation.top > il.head.top) {
            // A tall annotation pushes the icon down inside its slot.
            const LONG d = il.annotation.top - il.head.top;
            il.shift.y -= d;
            il.head.top -= d;
            il.head.bottom -= d;
            il.annotation.top -= d;
            il.annotation.bottom -= d;
            il.annotationBox.top -= d;
            il.annotationBox.bottom -= d;
            snapshot.PatchPush(il.shift.y, il.annotationBox.top, il.annotationBox.bottom);
        }
        if (!il.textAtHead && !IsEmptyRect(il.annotation) && il.annotation.top > 0) tailExtra = il.annotation.top;
        if (il.head.top > 0) il.origin.y -= il.head.top;
        // Level 0 back to the recorded variables when the annotation's macros or the push
        // changed it (what setting them again would give).
        if (skin.GetLevelWrites(0) != setWrites || snapshot.pushed) Replay(snapshot, false);
        StoreSnapshot(il, snapshot);
    }
    il.icon = il.head;
    if (il.textAtHead && !IsEmptyRect(il.annotation)) il.icon = Join(il.head, il.annotation);
    if (measure) {
        // Only the joints the icon has are ever read: the tail's and the branch joints for
        // an icon with branches, the later-branch pieces for one with two or more.
        const SkinIconParts parts = PartsOf(name);  // found again should a measure have folded the skin
        il.anchors = {};
        for (std::size_t p = 0; p < kAnchorParts.size(); ++p) {
            if ((p == kAnchorMain1 && branches == 0) || ((p == kAnchorSub0 || p == kAnchorSub1) && branches < 2))
                continue;
            for (std::size_t a = 0; a < kAnchorNames.size(); ++a) {
                if (branches == 0 && a > kAnchorOut) continue;
                skin.FindAnchor(parts.part[p], kAnchorNames[a], il.anchors[p][a]);
            }
        }
    }
    // Branches side by side: the first centred under the icon, each further one a gap to
    // the right of the one before.
    RECT branch{};
    const POINT origin = il.origin;
    const LONG iconBottom = il.icon.bottom;
    for (int i = 0; i < branches; ++i) {
        BVFlowline* b = c->GetBranch(i);
        if (!b) continue;
        const FlowRecord& laid = LayoutFlowline(b, {origin.x + branch.right, origin.y + iconBottom}, dc,
                                                i < 2 ? il.branchRecords[static_cast<std::size_t>(i)] : nullptr);
        const FlowlineLayout& bl = laid.layout;
        if (i < 2) il.branchRecords[static_cast<std::size_t>(i)] = &laid;
        branch.right += bl.rect.right - bl.rect.left + GetFlowchartSizes().gap;
        branch.left = std::min(branch.left, bl.origin.x + bl.rect.left - origin.x);
        if (bl.rect.bottom < branch.bottom) branch.bottom = bl.rect.bottom - tailExtra;
    }
    IconLayout& done = il;  // the map's elements stay where they are when it grows
    done.branch = branch;
    const RECT iconAbs = Moved(done.icon, done.origin.x, done.origin.y);
    const RECT branchAbs = Moved(done.branch, done.origin.x, done.origin.y + done.icon.bottom);
    const POINT tail = done.TailOrigin();
    const RECT tailAbs = Moved(done.tail, tail.x, tail.y);
    done.bounds = Join(Join(iconAbs, branchAbs), tailAbs);
    return done;
}

void FlowPainter::StoreSnapshot(IconLayout& layout, const Snapshot& snapshot) {
    if (m_batchDepth > 0 && IsSnapshot(layout.snapshot)) {
        Snapshot& slot = m_snapshots[static_cast<std::size_t>(layout.snapshot)];
        m_replacedValues += slot.valuesCount;
        m_replacedTexts += slot.textsLength;
        slot = snapshot;
        // A long drag replaces the same few snapshots many times over.
        const std::size_t replaced = m_replacedValues + m_replacedTexts;
        if (replaced > 4096 && replaced * 2 > m_snapshotValues.size() + m_snapshotTexts.size()) CompactSnapshots();
    } else {
        layout.snapshot = AppendSnapshot(snapshot);
    }
}

int FlowPainter::AppendSnapshot(const Snapshot& snapshot) {
    if (m_snapshotCount < m_snapshots.size())
        m_snapshots[m_snapshotCount] = snapshot;
    else
        m_snapshots.push_back(snapshot);
    return static_cast<int>(m_snapshotCount++);
}

std::uint32_t FlowPainter::TextStateNumber(const plat::DC& dc) {
    if (m_layoutTexts.stateKnown) return m_textStateNumber;
    TextState now{&Metrics(), dc.GetDeviceFont(), dc.GetWindowExt(), dc.GetViewportExt(), dc.GetMapMode()};
    if (m_textStateNumber == 0 || !(now == m_textState)) {
        m_textState = std::move(now);
        if (++m_textStateNumber == 0) m_textStateNumber = 1;
    }
    m_layoutTexts.stateKnown = true;
    return m_textStateNumber;
}

SIZE FlowPainter::MeasureMultilineText(plat::DC* dc, std::wstring_view text, int widthLimit, int heightLimit) const {
    if (!dc) return {0, 0};
    // Carriage returns are dropped and "&" doubled (as the text is drawn); most texts have neither.
    std::wstring copy;
    std::wstring_view shown = text;
    if (std::any_of(text.begin(), text.end(), [](wchar_t ch) { return ch == L'\r' || ch == L'&'; })) {
        copy.reserve(text.size() + 8);
        for (wchar_t ch : text) {
            if (ch == L'\r') continue;
            copy += ch;
            if (ch == L'&') copy += L'&';
        }
        shown = copy;
    }
    LONG width = 0, lines = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t cut = shown.find(L'\n', start);
        const std::wstring_view line =
            shown.substr(start, cut == std::wstring_view::npos ? std::wstring_view::npos : cut - start);
        width = std::max(width, Metrics().Extent(*dc, line).cx);
        ++lines;
        if (cut == std::wstring_view::npos) break;
        start = cut + 1;
    }
    if (!m_layoutTexts.heightKnown) {
        m_layoutTexts.fontHeight = Metrics().FontHeight(*dc);
        m_layoutTexts.heightKnown = true;
    }
    LONG height = lines * m_layoutTexts.fontHeight + 8;
    if (widthLimit > 0) width = std::min<LONG>(width, widthLimit);
    if (heightLimit > 0) height = std::min<LONG>(height, heightLimit);
    return {width, height};
}

void FlowPainter::MeasureTexts(const BVCommand* c, IconLayout& il, plat::DC* dc) {
    il.description = SIZE{};
    if (m_settings->GetDescriptionIcons() != 0) {
        const bool limit = m_settings->GetLimitDescriptionSize() != 0;
        const int widthLimit = limit ? m_settings->GetMaxDisplayName() : 0;
        const int heightLimit = limit ? m_settings->GetMaxAnnotationY() : 0;
        // Icons in a row often have the same description (most have none): the DC stays
        // as it is through one layout, so the size of the one before holds.
        std::wstring& shown = m_layoutTexts.description;
        m_layoutTexts.next.assign(L" ");
        m_layoutTexts.next.append(c->GetDescription());
        m_layoutTexts.next.append(L" ");
        if (!m_layoutTexts.descriptionKnown || m_layoutTexts.next != shown ||
            m_layoutTexts.descriptionLimits != POINT{widthLimit, heightLimit}) {
            shown.swap(m_layoutTexts.next);
            m_layoutTexts.descriptionSize = MeasureMultilineText(dc, shown, widthLimit, heightLimit);
            m_layoutTexts.descriptionLimits = POINT{widthLimit, heightLimit};
            m_layoutTexts.descriptionKnown = true;
        }
        const SIZE s = m_layoutTexts.descriptionSize;
        il.description = {s.cx, -s.cy};
    }
    // Most annotation texts are what they were at the last layout, in the same font.
    const std::uint32_t state = dc ? TextStateNumber(*dc) : 0;
    if (state == 0 || il.annotationTextState != state) {
        il.annotationTextSize = MeasureMultilineText(dc, il.annotationText, 0, 0);
        il.annotationTextState = state;
    }
    const SIZE text = il.annotationTextSize;
    if (!m_layoutTexts.abcKnown) {
        m_layoutTexts.abc = MeasureMultilineText(dc, L"ABC", 0, 0);
        m_layoutTexts.abcKnown = true;
    }
    const SIZE abc = m_layoutTexts.abc;
    LONG width = std::max(text.cx, abc.cx), height = std::max(text.cy, abc.cy);
    // The natural size, before the icon's own limits, is what the model reads back.
    if (m_view == kFlowViewIcons) {
        BVViewRecord& record = const_cast<BVCommand*>(c)->GetViewRecord(kFlowViewIcons);
        record.annotationWidth = width;
        record.annotationNegHeight = -height;
    }
    const BVPoint size = c->GetAnnotationSize(false);
    if (size.x > 0) width = std::min<LONG>(width, size.x);
    if (size.y > 0) height = std::min<LONG>(height, size.y);
    const POINT a = il.annotationOffset;
    il.annotationBox = {a.x - 1, a.y, a.x + width + 1, a.y - height};
}
