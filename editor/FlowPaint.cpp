// Flowchart painting: connectors first, then every icon part with its state colours and
// marks, then the annotations; an optional shadow copy underneath and the skin's backdrop.
// Every shape comes from the skin: the painter chooses the icon, place, variables and tools.
#include <algorithm>

#include "editor/DCState.h"
#include "editor/FlowPainter.h"
#include "editor/FlowPainterParts.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "support/ApplicationOptions.h"

using namespace flowpaint;

namespace {

// Colours here are written as 0xBBGGRR, the COLORREF layout with red in the lowest byte, so
// kModifiedColour has its 0xFF in red.
constexpr COLORREF kBlack = 0;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kModifiedColour = 0x5050FF;

COLORREF Halved(COLORREF c) {
    // Halves the three channels in one shift. The mask clears the bit that each byte would
    // otherwise hand down to the top of the byte below: 0x0100FF shifted is 0x00807F, and masking
    // leaves 0x00007F.
    return (c >> 1) & 0x7F7F7F;
}

// Every byte less by the amount, none below 0.
COLORREF Darker(COLORREF c, int amount) {
    COLORREF out = 0;
    // The bytes are lowered one at a time so that no borrow crosses between channels. With
    // 0x20FFC0 and 48, C0 becomes 90, FF becomes CF and 20 stops at 0, giving 0x00CF90.
    for (int shift = 0; shift < 24; shift += 8) {
        const int byte = static_cast<int>((c >> shift) & 0xFF) - amount;
        out |= static_cast<COLORREF>(std::max(byte, 0)) << shift;
    }
    return out;
}

RECT GrownClip(plat::DC& dc, int by) {
    RECT c = dc.GetClipBox();
    // An empty clip goes back ungrown, because IsVisible and UsableRun read an empty m_clip as
    // "cull nothing".
    if (IsEmptyRect(c)) return c;
    c.left -= by;
    c.right += by;
    // The y axis may run either way, so the clip box is grown outwards according to which edge is
    // larger. With top 100, bottom 0 and by 10 the result is 110 and -10.
    if (c.top >= c.bottom) {
        c.top += by;
        c.bottom -= by;
    } else {
        c.top -= by;
        c.bottom += by;
    }
    return c;
}

enum Mark { kMarkBookmark, kMarkBreakpoint, kMarkCustomised, kMarkModified };
// Indexed by Mark. The same order is assumed by kBrushes in SetMarkTools and by the marks array in
// PaintMarks, so a new mark has to go into all of them at the same position.
constexpr const wchar_t* kMarkIcons[] = {L"bookmark", L"breakpoint", L"customised", L"modified"};

}  // namespace

// --- Culling ---------------------------------------------------------------------------

bool FlowPainter::IsVisible(POINT origin, RECT rect) const {
    // Without the cull option, or with an empty clip, everything counts as visible. The answer
    // depends on m_clip, so BeginPaint must have run for the current DC first.
    if (!(m_options & kPaintCullToClip) || IsEmptyRect(m_clip)) return true;
    if (m_skin)
        m_skin->TransformRect(origin, rect);
    else
        rect = Moved(rect, origin);
    return RectsOverlap(rect, m_clip);
}

bool FlowPainter::IsSegmentVisible(POINT a, POINT b) const {
    // A straight horizontal or vertical segment has no area of its own, so its box is widened by
    // an eighth of the icon height. Top takes the larger y, as layouts grow downwards into smaller
    // y: from (0,0) to (0,-100) with height 80 the box is left -10, top 10, right 10, bottom -110.
    const int grow = GetFlowchartSizes().height / 8;
    const RECT box{std::min(a.x, b.x) - grow, std::max(a.y, b.y) + grow, std::max(a.x, b.x) + grow,
                   std::min(a.y, b.y) - grow};
    return IsVisible(POINT{}, box);
}

// Finds the stretch of a flowline that can touch the clip without testing each icon. On success
// the steps from first up to, but not including, last need a look, as does step 0. On a null
// return first and last are not written and the caller tests every icon. A skin whose transform is
// not plain gets null too, since the searches below compare untransformed layout heights with the
// clip.
const FlowPainter::PaintRun* FlowPainter::UsableRun(const BVFlowline* flowline, POINT offset, std::size_t& first,
                                                    std::size_t& last) const {
    if (!(m_options & kPaintCullToClip) || IsEmptyRect(m_clip) || !m_skin || !m_skin->HasPlainTransform())
        return nullptr;
    const auto& records = m_flowLayouts[static_cast<std::size_t>(m_view & 3)];
    const auto it = records.find(flowline);
    if (it == records.end() || it->second.run.steps.empty()) return nullptr;
    const PaintRun& run = it->second.run;
    const PaintRun::Step& head = run.steps.front();
    // A recorded run counts only while its head still matches the flowline's first command by
    // pointer, id and layout. The pointer comparison comes first, so head.command is dereferenced
    // only once it equals the command the flowline holds now. Later steps are checked one by one
    // in PassesStep.
    if (flowline->GetFirstCommand() != head.command || head.command->GetId() != head.id ||
        Find(head.command) != head.layout)
        return nullptr;
    // The margins the icon and connector tests grow their rectangles by.
    const FlowchartSizes sz = GetFlowchartSizes();
    const LONG iconMargin = sz.width, joinMargin = sz.height / 8;
    // The clip is brought into layout coordinates once, instead of moving every step by the
    // offset. A clip from -500 to 100 with offset.y -200 becomes -300 to 300.
    const LONG clipLow = std::min(m_clip.top, m_clip.bottom) - offset.y;
    const LONG clipHigh = std::max(m_clip.top, m_clip.bottom) - offset.y;
    const std::size_t n = run.steps.size();
    // Steps 1 .. k-1 all above the clip box: true for k = 1, and for ever fewer k.
    const auto above = [&](std::size_t k) { return run.AllAbove(k, clipHigh, iconMargin, joinMargin); };
    // Steps k .. end all below it: true for k = n, and for ever fewer k.
    const auto below = [&](std::size_t k) { return run.AllBelow(k, clipLow, iconMargin, joinMargin); };
    // With ten steps of which 1 to 3 lie above the clip and 8 and 9 below it, this search gives
    // first = 4 and the next gives last = 8, so only steps 0 and 4 to 7 are looked at. A run of
    // one step skips both loops and yields 1 and 1.
    std::size_t lo = 1, hi = n;  // the largest k with above(k)
    while (lo < hi) {
        // The midpoint rounds up because the true branch keeps mid as lo. With lo 1 and hi 2,
        // rounding down would give mid 1 again and the loop would never end.
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (above(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    first = lo;
    lo = 1, hi = n;  // the smallest k with below(k)
    while (lo < hi) {
        // Here the true branch keeps mid as hi, so the midpoint has to round down for the range to
        // shrink.
        const std::size_t mid = lo + (hi - lo) / 2;
        if (below(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    last = lo;
    return &run;
}

// Whether a paint can pass step i of its run without looking at the icon; drops the run
// once the flowline no longer matches it.
bool FlowPainter::PassesStep(const PaintRun*& run, std::size_t i, const BVCommand* c, std::size_t first,
                             std::size_t last) const {
    if (!run) return false;
    // Dropping the run through the reference makes the rest of the caller's walk test every icon,
    // so an edit in the middle of a flowline costs speed but hides nothing.
    if (i >= run->steps.size() || run->steps[i].command != c || run->steps[i].id != c->GetId()) {
        run = nullptr;
        return false;
    }
    // Step 0 is never passed: the connector leading into it starts from the caller's point, which
    // the run does not hold.
    return i >= 1 && (i < first || i >= last);
}

// --- Tools -----------------------------------------------------------------------------

bool FlowPainter::InCircuitDebugging(const BVCommand* command) const {
    // The state belongs to the project, reached through the topmost flowline. If any link in that
    // chain is null the answer is false.
    const BVFlowline* top = command ? command->GetTopFlowline() : nullptr;
    const BVProject* document = top ? top->GetDocument() : nullptr;
    return document && document->IsInCircuitDebugging();
}

// Chooses pen and brush for one part of an icon; part is the flag index that PaintIconPart works
// out, 0 for the head, 1 for the tail and 2 for the side branches. Only the source view shows the
// highlight here. In the flowchart views PaintMarks draws it as a separate border.
void FlowPainter::SetIconPen(const BVCommand* c, int part, DCState& state) {
    const bool selected = c->GetFlag(kFlagSelected, part);
    if (m_view == kFlowViewSource) {
        int width = selected ? m_selectionPenUnit : 1;
        COLORREF colour = selected ? kBlack : 0x7F7F7F;
        if (c->GetFlag(kFlagHighlighted, part)) {
            // The highlight adds to the selection instead of replacing its width: with a selection
            // unit of 2, a selected and highlighted part gets width 3, an unselected one width 2.
            ++width;
            colour = InCircuitDebugging(c) ? m_debugColour : m_breakpointColour;
        }
        state.SelectPen(width, static_cast<std::int32_t>(colour));
        return;
    }
    const COLORREF icon = m_skin->GetColour(0), selection = m_skin->GetColour(1), disabled = m_skin->GetColour(2);
    const int wide = 2 * m_selectionPenUnit;
    // Disabled is tested before selected, so a selected disabled icon keeps the disabled brush and
    // shows its selection only through the wide black pen.
    if (c->IsDisabledInContext()) {
        state.SelectPen(selected ? wide : 1, static_cast<std::int32_t>(selected ? kBlack : Halved(icon)));
        state.SelectBrush(static_cast<std::int32_t>(disabled), 1);
    } else if (selected) {
        state.SelectPen(wide, kBlack);
        state.SelectBrush(static_cast<std::int32_t>(selection), 0);
    } else {
        state.SelectPen(1, kBlack);
        state.SelectBrush(static_cast<std::int32_t>(icon), 0);
    }
}

void FlowPainter::SetHighlightPen(const BVCommand* c, DCState& state) {
    state.SelectPen(2 * m_selectionPenUnit,
                    static_cast<std::int32_t>(InCircuitDebugging(c) ? m_debugColour : m_breakpointColour));
    // The border is an outline round the icon just drawn: with the icon's brush it would
    // cover the very icon the simulation stands on.
    state.SelectBrush(-1, 0);
}

void FlowPainter::SetMarkTools(int mark, DCState& state) {
    // Indexed by Mark. The first two entries are always replaced below by the member colours, so
    // only the last two values reach the brush.
    static constexpr COLORREF kBrushes[] = {0xE0A040, 0x1919C0, kWhite, kModifiedColour};
    state.SelectPen(1, kBlack);
    COLORREF brush = kBrushes[mark];
    if (mark == kMarkBookmark) brush = m_bookmarkColour;
    if (mark == kMarkBreakpoint) brush = m_breakpointColour;
    state.SelectBrush(static_cast<std::int32_t>(brush), 0);
}

// --- Painting --------------------------------------------------------------------------

void FlowPainter::BeginPaint(plat::DC* dc) {
    Render& skin = *m_skin;
    // This grown clip is what all later culling in the pass compares against.
    m_clip = GrownClip(*dc, kGrowClip);
    // Level 1 holds values that last for the whole paint, while per-icon values go to level 0. The
    // level is cleared first, so callers must set their own level 1 values, such as Sw or X and Y,
    // after BeginPaint.
    skin.ClearLevel(1);
    skin.SetNumber(L"Sx0", m_clip.left, 1);
    skin.SetNumber(L"Sy0", m_clip.top, 1);
    skin.SetNumber(L"Sx1", m_clip.right, 1);
    skin.SetNumber(L"Sy1", m_clip.bottom, 1);
    skin.SetNumber(L"Wx0", m_extent.left, 1);
    skin.SetNumber(L"Wy0", m_extent.top, 1);
    skin.SetNumber(L"Wx1", m_extent.right, 1);
    skin.SetNumber(L"Wy1", m_extent.bottom, 1);
}

void FlowPainter::Paint(BVFlowline* flowline, POINT offset, plat::DC* dc, bool shadow) {
    // Nothing has been changed at this point, so returning early needs no clean-up. Past it, the
    // skin's default DC and draw flags are both replaced and must be put back at the end.
    if (!dc || !m_skin || !SkinOf(m_view).IsLoaded() || GetFlowPaintingLock() > 0) return;
    if (shadow && !(m_options & kPaintShadowsAllowed)) return;
    Render& skin = *m_skin;
    plat::DC* previousDC = skin.SetDefaultDC(dc);
    const int previousFlags = skin.GetDrawFlags();
    skin.SetDrawFlags(Render::kShapes | Render::kText | Render::kBitmaps, 0xF);
    {
        // The inner block ends the life of state before the skin's flags and default DC are
        // restored, so tool selection for the paint belongs inside it.
        DCState state(dc);
        SelectChartFont(state);
        state.SelectBrush(-1, 0);
        state.SelectPen(1, kBlack);
        BeginPaint(dc);
        skin.SetNumber(L"Sw", shadow ? 1 : 0, 1);
        // While this is set, PaintConnectors and PaintIconPart leave the pen and brush alone,
        // which is how the tools selected just below last through the whole shadow copy.
        m_shadowPass = shadow;
        if (shadow) {
            // The shadow copy is shapes only, all in one darker pen and brush.
            const COLORREF back = GetBackColour();
            // On a white background the pen becomes 0xCFCFCF and the brush 0x9F9F9F.
            state.SelectPen(3, static_cast<std::int32_t>(Darker(back, 48)));
            state.SelectBrush(static_cast<std::int32_t>(Darker(back, 96)), 0);
            skin.SetDrawFlags(0, Render::kText | Render::kBitmaps);
        }
        if (m_view == kFlowViewSource) {
            PaintSourceSpans(dc, offset, state);
        } else if (flowline) {
            m_paintFlowline = flowline;
            POINT current{};
            bool hasCurrent = false, previousDisabled = false;
            // The order decides what covers what: connectors lie under the icons, and annotations,
            // painted in a second walk, lie over icons that come later in the flowline. hasCurrent
            // starts false, so no connector is drawn into the first icon.
            PaintConnectors(flowline, offset, dc, current, hasCurrent, previousDisabled);
            PaintCommands(flowline, offset, dc, 0, state);
            // Skipped for shadows because PaintAnnotation selects its own black pen and white
            // brush whatever the pass.
            if (!shadow) PaintCommands(flowline, offset, dc, 1, state);
            m_paintFlowline = nullptr;
        }
        m_shadowPass = false;
    }
    skin.SetDrawFlags(previousFlags, 0xF);
    skin.SetDefaultDC(previousDC);
}

void FlowPainter::PaintBackdrop(int which, POINT origin, plat::DC* dc) {
    if (!dc || !m_skin || !SkinOf(m_view).IsLoaded() || GetFlowPaintingLock() > 0) return;
    Render& skin = *m_skin;
    plat::DC* previousDC = skin.SetDefaultDC(dc);
    {
        DCState state(dc);
        SelectChartFont(state);
        state.SelectBrush(-1, 0);
        state.SelectPen(1, kBlack);
        BeginPaint(dc);
        // The origin reaches the skin as variables while the icon itself is drawn at 0,0. Both
        // must follow BeginPaint, which clears level 1.
        skin.SetNumber(L"X", origin.x, 1);
        skin.SetNumber(L"Y", origin.y, 1);
        skin.DrawIcon(which == 0 ? L"background" : L"foreground", L"", POINT{0, 0}, dc);
    }
    skin.SetDefaultDC(previousDC);
}

void FlowPainter::DrawConnector(const wchar_t* icon, POINT a, POINT b, plat::DC* dc) {
    if (!IsSegmentVisible(a, b)) return;
    Render& skin = *m_skin;
    // The end points are passed in full chart coordinates and the icon is drawn at 0,0, so callers
    // must already have added the offset.
    skin.SetNumber(L"X0", a.x, 0);
    skin.SetNumber(L"Y0", a.y, 0);
    skin.SetNumber(L"X1", b.x, 0);
    skin.SetNumber(L"Y1", b.y, 0);
    skin.DrawIcon(icon, L"", POINT{0, 0}, dc);
}

// Walks a flowline and its branches, drawing the line from each icon's exit to the next icon's
// entry. The last three arguments carry the state in and out: current is where the next connector
// starts, and previousDisabled decides its colour. An empty branch returns them unchanged, so the
// caller then draws one straight line from the head of the branch to its foot.
void FlowPainter::PaintConnectors(BVFlowline* flowline, POINT offset, plat::DC* dc, POINT& current, bool& hasCurrent,
                                  bool& previousDisabled) {
    Render& skin = *m_skin;
    const FlowchartSizes sz = GetFlowchartSizes();
    DCState state(dc);
    // The icon's variables and the connector tools are set only for a segment that shows:
    // a screenful of a long macro then costs only the icons on it.
    const BVCommand* preparedFor = nullptr;
    const BVFlowline* preparedBranch = nullptr;
    bool preparedDisabled = false;
    auto draw = [&](BVCommand* c, const IconLayout& il, const BVFlowline* branch, const wchar_t* icon, POINT a,
                    POINT b) {
        if (!IsSegmentVisible(a, b)) return;
        // Consecutive segments with the same icon, branch and disabled state share one
        // preparation. A change in any of the three means new variables or a new pen.
        if (preparedFor != c || preparedBranch != branch || preparedDisabled != previousDisabled) {
            SetIconVariables(c, il.snapshot, branch);
            if (!m_shadowPass) {
                const COLORREF pen =
                    previousDisabled ? Halved(static_cast<COLORREF>(m_settings->GetBackColor())) : kBlack;
                state.SelectPen(1, static_cast<std::int32_t>(pen));
                state.SelectBrush(-1, 0);
            }
            if (previousDisabled) skin.EvaluateIcon(L"disabled", L"", 0);
            preparedFor = c;
            preparedBranch = branch;
            preparedDisabled = previousDisabled;
        }
        DrawConnector(icon, a, b, dc);
    };
    // Icons passed without drawing still leave the connector's start where they end.
    std::size_t first = 0, last = 0, i = 0;
    const PaintRun* run = UsableRun(flowline, offset, first, last);
    const PaintRun::Step* passed = nullptr;
    // Only the last passed icon matters, since each one would have overwritten the point left by
    // the one before. Its command pointer can be used because PassesStep has just matched it
    // against the live flowline.
    const auto catchUp = [&] {
        if (!passed) return;
        current = Plus(passed->out, offset);
        hasCurrent = true;
        previousDisabled = passed->command->IsDisabledInContext();
        passed = nullptr;
    };
    // The walk stops at m_pending.next as well as at the end. The counter i is the index into the
    // run's steps and must advance for every command, including those left by continue, or
    // PassesStep would see a mismatch and drop the run.
    for (BVCommand* c = flowline->GetFirstCommand(); c && c != m_pending.next; c = NextInFlowline(c), ++i) {
        if (PassesStep(run, i, c, first, last)) {
            passed = &run->steps[i];
            continue;
        }
        // Has to come before anything reads current, or the next connector would start from the
        // last icon drawn instead of the one just above.
        catchUp();
        const IconLayout* found = Find(c);
        if (!found) continue;
        const IconLayout& il = *found;
        const POINT origin = Plus(il.origin, offset);
        const POINT tail = Plus(il.TailOrigin(), offset);
        // Drawn before the state is updated for this icon, so the line takes its colour from the
        // icon it leaves.
        if (hasCurrent) draw(c, il, nullptr, L"vconnector", current, Plus(origin, il.anchors[kAnchorMain0][kAnchorIn]));
        const int branches = c->GetBranchCount();
        if (branches == 0) {
            current = Plus(origin, il.anchors[kAnchorMain0][kAnchorOut]);
        } else {
            RECT grown = Moved(il.bounds, offset);
            grown.left -= sz.width;
            grown.right += sz.width;
            grown.top += sz.width;
            grown.bottom -= sz.width;
            // When the whole block is off the clip its branches are not walked at all. The
            // assignment after this block still moves current to the tail's exit, so the connector
            // below starts in the right place.
            if (IsVisible(POINT{}, grown)) {
                LONG previousX = origin.x;
                for (int i = 0; i < branches; ++i) {
                    BVFlowline* b = c->GetBranch(i);
                    const FlowlineLayout* bl = b ? GetFlowlineLayout(b, m_view) : nullptr;
                    if (!bl) continue;
                    const LONG bx = bl->origin.x + offset.x;
                    // The first branch hangs straight from the main icon. The others start at the
                    // side anchor, in their own column but at the height of the head.
                    current = i == 0 ? Plus(origin, il.anchors[kAnchorMain0][kAnchorOut])
                                     : Plus(POINT{bx, origin.y}, il.anchors[kAnchorSub0][kAnchorOut]);
                    hasCurrent = true;
                    previousDisabled = c->IsDisabledInContext();
                    PaintConnectors(b, offset, dc, current, hasCurrent, previousDisabled);
                    // The recursive call has overwritten the skin's variables, so the cached
                    // preparation no longer describes them even if the three keys still match.
                    preparedFor = nullptr;  // the branch's icons set their own
                    const BVFlowline* leaving = i > 0 ? b : nullptr;
                    const POINT end = i == 0 ? Plus(POINT{bx, tail.y}, il.anchors[kAnchorMain1][kAnchorIn])
                                             : Plus(POINT{bx, tail.y}, il.anchors[kAnchorSub1][kAnchorIn]);
                    if (hasCurrent) draw(c, il, leaving, L"vconnector", current, end);
                    if (i > 0) {
                        // Each side branch is joined to the column before it. With columns at x 0,
                        // 200 and 400, branch 1 joins 0 to 200 and leaves from the main icon's
                        // anchors, while branch 2 joins 200 to 400 and leaves from the side
                        // anchors of branch 1.
                        const int head = i == 1 ? kAnchorMain0 : kAnchorSub0,
                                  foot = i == 1 ? kAnchorMain1 : kAnchorSub1;
                        draw(c, il, leaving, L"hconnector",
                             Plus(POINT{previousX, origin.y}, il.anchors[head][kAnchorHout]),
                             Plus(POINT{bx, origin.y}, il.anchors[kAnchorSub0][kAnchorHin]));
                        draw(c, il, leaving, L"hconnector",
                             Plus(POINT{previousX, tail.y}, il.anchors[foot][kAnchorHout]),
                             Plus(POINT{bx, tail.y}, il.anchors[kAnchorSub1][kAnchorHout]));
                    }
                    previousX = bx;
                }
            }
            current = Plus(tail, il.anchors[kAnchorMain1][kAnchorOut]);
        }
        hasCurrent = true;
        previousDisabled = c->IsDisabledInContext();
    }
    // If the walk ended on passed icons, the caller still needs the exit point of the last one,
    // because it draws the line from there to the foot of the branch.
    catchUp();
}

// One walk serves two passes: pass 0 paints the icon parts, any other pass the annotations. Both
// descend into branches and use the same culling, whose margins here stay within those UsableRun
// allows for.
void FlowPainter::PaintCommands(BVFlowline* flowline, POINT offset, plat::DC* dc, int pass, DCState& state) {
    const FlowchartSizes sz = GetFlowchartSizes();
    std::size_t first = 0, last = 0, i = 0;
    const PaintRun* run = UsableRun(flowline, offset, first, last);
    for (BVCommand* c = flowline->GetFirstCommand(); c && c != m_pending.next; c = NextInFlowline(c), ++i) {
        if (PassesStep(run, i, c, first, last)) continue;
        const IconLayout* found = Find(c);
        if (!found) continue;
        const IconLayout& il = *found;
        const int branches = c->GetBranchCount();
        RECT area = Moved(il.bounds, offset);
        area.left -= sz.width;
        area.right += sz.width;
        area.top += sz.width / 4;
        area.bottom -= sz.width / 4;
        if (IsVisible(POINT{}, area)) {
            if (pass == 0) {
                // An icon without branches gets this call only. With two branches the order is
                // main0, main1, sub0 and sub1, the last two for branch 1, because PaintIconPart
                // turns the tail of branch 0 into main1.
                PaintIconPart(dc, c, offset, false, -1, state);
                for (int i = 0; i < branches; ++i) {
                    if (i > 0) PaintIconPart(dc, c, offset, false, i, state);
                    PaintIconPart(dc, c, offset, true, i, state);
                }
            } else if (m_options & kPaintAnnotations) {
                if (il.textAtHead) {
                    const POINT origin = Plus(il.origin, offset);
                    if (!IsEmptyRect(il.icon) && IsVisible(origin, il.icon))
                        PaintAnnotation(dc, c, origin, false, state);
                } else {
                    // Painted where the hit test finds it: at the tail origin.
                    const POINT tail = Plus(il.TailOrigin(), offset);
                    RECT test = il.annotation;
                    // The annotation's box is widened to the tail's sides, so an annotation is
                    // still painted when only the space beside it, under the tail, is in the clip.
                    test.left = std::min(test.left, il.tail.left);
                    test.right = std::max(test.right, il.tail.right);
                    if (IsVisible(tail, test)) PaintAnnotation(dc, c, tail, true, state);
                }
            }
        }
        if (branches == 0) continue;
        // il.branch is measured from the bottom edge of the icon, hence the extra icon.bottom in
        // the move. This test is separate from the one for the icon itself, since a block's
        // branches can show while its head does not, and failing it skips everything nested
        // inside.
        RECT inner = Moved(il.branch, il.origin.x + offset.x, il.origin.y + il.icon.bottom + offset.y);
        inner.left -= 2 * sz.width;
        inner.right += 2 * sz.width;
        if (!IsVisible(POINT{}, inner)) continue;
        for (int i = 0; i < branches; ++i)
            if (BVFlowline* b = c->GetBranch(i)) PaintCommands(b, offset, dc, pass, state);
    }
}

// Turns tail and branch into a skin part, a place and a flag index. For example, tail with branch
// 2 gives sub1 in that branch's column at the height of the tail. Branch -1 stands for the head
// with no branch, and SetIconVariables then receives null.
void FlowPainter::PaintIconPart(plat::DC* dc, BVCommand* c, POINT offset, bool tail, int branch, DCState& state) {
    if (GetFlowPaintingLock() > 0) return;
    const IconLayout* found = Find(c);
    if (!found) return;
    const IconLayout& il = *found;
    const FlowchartSizes sz = GetFlowchartSizes();
    const POINT origin = Plus(il.origin, offset);
    const POINT tailOrigin = Plus(il.TailOrigin(), offset);
    const BVFlowline* b = branch >= 0 ? c->GetBranch(branch) : nullptr;
    const FlowlineLayout* bl = b ? GetFlowlineLayout(b, m_view) : nullptr;
    const LONG bx = bl ? bl->origin.x + offset.x : origin.x;
    const wchar_t* part;
    POINT at;
    int flagPart;
    if (!tail && branch <= 0) {
        if (IsEmptyRect(il.icon) || !IsVisible(origin, il.icon)) return;
        part = L"main0", at = origin, flagPart = 0;
    } else if (!tail) {
        // A side part has no place without its branch's layout, so it is left out. The box tested
        // is one icon width across, centred on the column.
        if (!bl ||
            !IsVisible(POINT{}, RECT{bx - sz.width / 2, origin.y + sz.width, bx + sz.width / 2, origin.y - sz.width}))
            return;
        part = L"sub0", at = POINT{bx, origin.y}, flagPart = 2;
    } else if (branch == 0) {
        if (IsEmptyRect(il.tail) || !IsVisible(tailOrigin, il.tail)) return;
        part = L"main1", at = tailOrigin, flagPart = 1;
    } else {
        const LONG y = tailOrigin.y;
        if (!bl ||
            !IsVisible(POINT{}, RECT{bx - sz.width / 2, y + sz.height / 2, bx + sz.width / 2, y - sz.height / 2}))
            return;
        part = L"sub1", at = POINT{bx, y}, flagPart = 2;
    }
    Render& skin = *m_skin;
    // Variables, tools and state macros must all be in place before DrawIcon.
    SetIconVariables(c, il.snapshot, branch >= 0 ? b : nullptr);
    if (!m_shadowPass) SetIconPen(c, flagPart, state);
    SetStateMacros(c, flagPart);
    skin.DrawIcon(c->GetTypeName(), part, at, dc);
    // Flag index 2 is shared by all side branches, so marks are drawn only for the head and the
    // main tail.
    if (!m_shadowPass && flagPart < 2) PaintMarks(dc, c, offset, tail, state);
}

// Draws the marks, highlight border and insert marker over a part. Find is dereferenced unchecked,
// which relies on PaintIconPart having found the layout before calling.
void FlowPainter::PaintMarks(plat::DC* dc, BVCommand* c, POINT offset, bool tail, DCState& state) {
    Render& skin = *m_skin;
    const IconLayout& il = *Find(c);
    const FlowchartSizes sz = GetFlowchartSizes();
    const std::wstring name = c->GetTypeName();
    const wchar_t* part = tail ? L"main1" : L"main0";
    const int flagPart = tail ? 1 : 0;
    const POINT layoutOrigin = tail ? il.TailOrigin() : il.origin;
    const POINT at = Plus(layoutOrigin, offset);
    skin.EvaluateIcon(name, part, 0);
    // X0, Y0 of a mark: the part's "mark" anchor, relative to where the marks are drawn.
    auto placeMarks = [&] {
        POINT mark{};
        // A skin without a "mark" anchor gets a place just left of the icon: with width 200 the
        // mark goes to -130, -20.
        if (!skin.FindAnchor(name, part, L"mark", mark)) mark = {-sz.width / 2 - 30, -20};
        skin.SetNumber(L"X0", mark.x, 0);
        skin.SetNumber(L"Y0", mark.y, 0);
    };
    auto border = [&](RECT r) {
        // The shift is taken out so the box can be compared with the nominal icon around x 0, then
        // put back. The border never gets smaller than that icon: with width 200, height 100, gap
        // 20 and no shift, a box of -60, 0, 60, -40 first becomes -100, 0, 100, -100 and then
        // -110, 10, 110, -110.
        r = Moved(r, -il.shift.x, -il.shift.y);
        r.left = std::min<LONG>(r.left, -sz.width / 2);
        r.right = std::max<LONG>(r.right, sz.width / 2);
        r.top = std::max<LONG>(r.top, 0);
        r.bottom = std::min<LONG>(r.bottom, -sz.height);
        r.left -= sz.gap / 2;
        r.right += sz.gap / 2;
        r.top += sz.gap / 2;
        r.bottom -= sz.gap / 2;
        r = Moved(r, il.shift);
        skin.SetNumber(L"X0", r.left, 0);
        skin.SetNumber(L"Y0", r.top, 0);
        skin.SetNumber(L"X1", r.right, 0);
        skin.SetNumber(L"Y1", r.bottom, 0);
        SetHighlightPen(c, state);
        skin.DrawIcon(L"border", L"", at, dc);
    };
    const bool marks[] = {c->GetFlag(kFlagBookmark, flagPart), c->GetFlag(kFlagBreakpoint, flagPart),
                          c->GetFlag(kFlagCustomCode, flagPart), c->GetFlag(kFlagModified, flagPart)};
    const bool anyMark = marks[0] || marks[1] || marks[2] || marks[3];
    if (!tail) {
        if (anyMark) {
            placeMarks();
            // SetMarkTools runs for each mark, so the drawing order of the marks does not affect
            // their colours.
            for (int m = 0; m < 4; ++m) {
                if (!marks[m]) continue;
                SetMarkTools(m, state);
                skin.DrawIcon(kMarkIcons[m], L"", at, dc);
            }
        }
        if (c->GetFlag(kFlagHighlighted, 0)) border(il.head);
    } else {
        // The border writes X0 and Y0 too, so placeMarks has to come after it here. At the head
        // the marks are drawn first and the border may overwrite them.
        if (c->GetFlag(kFlagHighlighted, 1)) border(il.tail);
        if (anyMark) {
            placeMarks();
            // The tail shows bookmark and breakpoint only; the customised and modified marks
            // appear at the head.
            for (int m = kMarkBookmark; m <= kMarkBreakpoint; ++m) {
                if (!marks[m]) continue;
                SetMarkTools(m, state);
                skin.DrawIcon(kMarkIcons[m], L"", at, dc);
            }
        }
    }
    if ((m_options & kPaintInsertMarker) && c->GetFlag(kFlagFocused, flagPart)) {
        POINT ins{};
        if (!skin.FindAnchor(name, part, L"ins", ins)) ins = {-m_insertMargin - sz.width / 2, -sz.gap / 2};
        // Unlike the marks, the insert marker gets its place in layout coordinates and is drawn at
        // the plain offset. Adding layoutOrigin here and drawing at "at" as well would count the
        // origin twice.
        skin.SetNumber(L"X0", layoutOrigin.x + ins.x, 0);
        skin.SetNumber(L"Y0", layoutOrigin.y + ins.y, 0);
        skin.DrawIcon(L"insert", L"", offset, dc);
    }
}

void FlowPainter::PaintAnnotation(plat::DC* dc, BVCommand* c, POINT position, bool tail, DCState& state) {
    Render& skin = *m_skin;
    const IconLayout& il = *Find(c);
    // The icon's variables come first because the evaluation below may read them, and anno_i is
    // looked up only after that evaluation, so an icon part can choose its own annotation shape.
    // If the variable is not found, the skin's general "annotation" icon is used.
    SetIconVariables(c, il.snapshot, nullptr);
    if (IsEmptyRect(il.annotation)) return;
    skin.EvaluateIcon(c->GetTypeName(), tail ? L"main1" : L"main0", 0);
    Render::Value value;
    bool constant = false;
    const std::wstring icon = skin.GetVariable(L"anno_i", value, constant) ? value.text : std::wstring(L"annotation");
    state.SelectPen(1, kBlack);
    state.SelectBrush(static_cast<std::int32_t>(kWhite), 0);
    skin.DrawIcon(icon, L"", position, dc);
}
