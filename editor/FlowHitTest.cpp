// Hit testing from the last layout: the icon and part under a point, the icons a rubber
// band meets, the insert point nearest a point, and where an icon part's anchor lies.
#include <algorithm>
#include <limits>

#include "editor/FlowPainter.h"
#include "editor/FlowPainterParts.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"

using namespace flowpaint;

namespace {

RECT Normalised(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top < r.bottom) std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

bool FlowPainter::HitTestPoint(BVHitInfo& hit, BVFlowline* flowline, POINT p, bool insert) {
    const RECT query{p.x, p.y, p.x + 1, p.y - 1};
    if (m_view == kFlowViewSource) return HitTestSource(nullptr, hit, query, insert);
    return HitTestFlowline(nullptr, hit, flowline, query, insert);
}

int FlowPainter::GetCommandsInRect(std::vector<BVCommand*>& list, BVFlowline* flowline, RECT rect) {
    rect = Normalised(rect);
    int added = 0;
    BVHitInfo previous, hit;
    bool first = true;
    while (true) {
        const bool found = m_view == kFlowViewSource
                               ? HitTestSource(first ? nullptr : &previous, hit, rect, false)
                               : HitTestFlowline(first ? nullptr : &previous, hit, flowline, rect, false);
        if (!found || !hit.icon) break;
        if (hit.icon->IsSelectable() && std::find(list.begin(), list.end(), hit.icon) == list.end()) {
            list.push_back(hit.icon);
            ++added;
        }
        previous = hit;
        first = false;
    }
    return added;
}

void FlowPainter::CollectInOrder(BVFlowline* flowline, std::vector<BVCommand*>& out) const {
    for (BVCommand* c = flowline->GetFirstCommand(); c; c = NextInFlowline(c)) {
        out.push_back(c);
        for (int i = 0; i < c->GetBranchCount(); ++i)
            if (BVFlowline* b = c->GetBranch(i)) CollectInOrder(b, out);
    }
}

void FlowPainter::FindAnnotationArea(const RECT& annotation, POINT origin, const RECT& query, int& area) const {
    const RECT box = Moved(annotation, origin);
    area = 2;
    const RECT right{box.right - 16, box.top, box.right, box.bottom};
    const RECT bottom{box.left, box.bottom + 16, box.right, box.bottom};
    const RECT corner{box.right - 24, box.bottom + 24, box.right, box.bottom};
    if (RectsOverlap(right, query)) area = 3;
    if (RectsOverlap(bottom, query)) area = 4;
    if (RectsOverlap(corner, query)) area = 5;
}

bool FlowPainter::HitTestFlowline(const BVHitInfo* previous, BVHitInfo& hit, BVFlowline* flowline, RECT query,
                                  bool insert) {
    hit.Clear();
    if (!flowline) return false;
    std::vector<BVCommand*> order;
    CollectInOrder(flowline, order);
    std::size_t start = order.size();
    if (previous && previous->icon) {
        const auto it = std::find(order.begin(), order.end(), previous->icon);
        start = it == order.end() ? 0 : static_cast<std::size_t>(it - order.begin());
    }
    const FlowchartSizes sz = GetFlowchartSizes();
    if (!insert) {
        for (std::size_t i = start; i-- > 0;) {
            BVCommand* c = order[i];
            const IconLayout* il = Find(c);
            if (!il) continue;
            if (RectsOverlap(Moved(il->icon, il->origin), query)) {
                hit = BVHitInfo{c, 0, 0, false};
                if (RectsOverlap(Moved(il->head, il->origin), query)) hit.part = 1;
                if (il->textAtHead && !IsEmptyRect(il->annotation) &&
                    RectsOverlap(Moved(il->annotation, il->origin), query))
                    FindAnnotationArea(il->annotation, il->origin, query, hit.part);
                return true;
            }
            const POINT tail = il->TailOrigin();
            if (!il->textAtHead && !IsEmptyRect(il->annotation) && RectsOverlap(Moved(il->annotation, tail), query)) {
                hit = BVHitInfo{c, 0, 0, false};
                FindAnnotationArea(il->annotation, tail, query, hit.part);
                return true;
            }
            if (RectsOverlap(Moved(il->tail, tail), query)) {
                hit.Set(c, true);
                return true;
            }
        }
        return false;
    }
    // Insert mode: the nearest "ins" anchor, vertical distance counting sixteen times more.
    const std::int64_t limit = 7LL * sz.width * sz.height;
    const std::int64_t midX = (static_cast<std::int64_t>(query.left) + query.right) / 2;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    bool found = false;
    auto consider = [&](BVCommand* c, bool tail) {
        POINT p{};
        BVHitInfo at;
        at.Set(c, tail);
        if (!AnchorPosition(p, at, nullptr, 0, 0)) return;
        const std::int64_t dx = p.x - midX, dy = p.y - static_cast<std::int64_t>(query.top);
        if (dx * dx >= limit) return;
        const std::int64_t d = dy * dy + dx * dx / 16;
        if (d >= limit) return;
        if (!found || d + 32 < best) {
            best = d;
            hit.Set(c, tail);
            found = true;
        }
    };
    for (std::size_t i = start; i-- > 0;) {
        BVCommand* c = order[i];
        const IconLayout* il = Find(c);
        if (!il || !c->IsFocusable()) continue;
        if (!(il->origin.x - 3 * sz.width / 4 < query.left)) continue;
        if (c->GetBranchCount() == 0) consider(c, false);
        if (!IsEmptyRect(il->tail)) consider(c, true);
    }
    return found;
}

bool FlowPainter::AnchorPosition(POINT& out, const BVHitInfo& at, const wchar_t* anchor, int dx, int dy) {
    out = POINT{};
    if (!m_skin || !at.icon) return false;
    const FlowchartSizes sz = GetFlowchartSizes();
    const bool icons = m_view == kFlowViewIcons || m_view == 2;
    if (!anchor) {
        anchor = L"ins";
        if (icons) {
            dx = -m_insertMargin - sz.width / 2;
            dy = -sz.gap / 2;
        } else {
            dx = dy = 0;
        }
    }
    Render& skin = *m_skin;
    POINT found{};
    if (m_view == kFlowViewSource) {
        if (at.item < 0 || at.item >= static_cast<int>(m_spans.size())) return false;
        const SourceSpanRecord& record = m_spans[static_cast<std::size_t>(at.item)];
        SetSourceVariables(record, record.snapshot);
        if (!skin.FindAnchor(record.name, record.partName, anchor, found)) found = {dx, dy};
        out = Plus(record.origin, found);
        return true;
    }
    if (!icons) return true;
    const IconLayout* il = Find(at.icon);
    if (!il) return false;
    SetIconVariables(at.icon, il->snapshot, nullptr);
    const wchar_t* part = at.isBottom ? L"main1" : L"main0";
    if (!skin.FindAnchor(at.icon->GetTypeName(), part, anchor, found)) found = {dx, dy};
    out = Plus(at.isBottom ? il->TailOrigin() : il->origin, found);
    return true;
}

RECT FlowPainter::GetIconRect(const BVCommand* command) const {
    if (m_view < 1 || m_view > 3) return RECT{};
    const IconLayout* il = Find(command);
    return il ? Moved(il->icon, il->origin) : RECT{};
}

RECT FlowPainter::GetTailRect(const BVCommand* command) const {
    const IconLayout* il = Find(command);
    if (!il) return RECT{};
    if (m_view == kFlowViewIcons) return Moved(il->tail, il->TailOrigin());
    if (m_view == kFlowViewSource) return il->tail;
    return RECT{};
}
