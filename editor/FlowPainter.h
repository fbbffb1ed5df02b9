#pragma once
// The flowchart painter: lays a macro's flowline out through the icon skin, paints it,
// answers hit tests, and does the same for the source view, where the generated C code is
// shown as one band per icon part. Each view owns one painter; image export and extent
// calculation make short-lived ones of their own. User-interface thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/Render.h"
#include "editor/TextBlock.h"
#include "model/BVCommandRef.h"
#include "platform/gfx/DC.h"
#include "platform/types.h"

class ApplicationOptions;
class BVCommand;
class BVFlowline;
class CodeBuffer;
class DCState;
class TextMetricsSource;
class XMLTag;
struct CodeSpan;

namespace plat {
class DC;
class Font;
}  // namespace plat

// The flowchart font of the options FontSize, FontFace and FontQuality (its low byte), in the
// given weight (0: the default one).
plat::LogFont ChartLogFont(const ApplicationOptions& options, int weight = 0);

// Painter view kinds (the skin slots); 0 and 2 have slots but nothing draws them.
enum FlowViewKind : int { kFlowViewIcons = 1, kFlowViewSource = 3 };

// Option bits of FlowPainter::SetOptions.
enum FlowPainterOption : int {
    kPaintAnnotations = 1,
    kPaintInsertMarker = 2,
    kPaintCullToClip = 4,
    kPaintShadowsAllowed = 8,
};

// The standard icon width W, height H and gap G: process-wide, set at each flowchart-skin load.
struct FlowchartSizes {
    int width = 250;
    int height = 100;
    int gap = 60;
};
FlowchartSizes GetFlowchartSizes();
void SetFlowchartSizes(FlowchartSizes sizes);

// The process-wide painting lock: while it is above 0 nothing is laid out or painted.
void LockFlowPainting(bool on);
int GetFlowPaintingLock();

// True when the rectangles overlap (half-open ranges), whichever way their y runs.
bool RectsOverlap(const RECT& a, const RECT& b);
bool IsEmptyRect(const RECT& r);

// A flowline's layout in one view kind: its origin (centre line x, top y) and the area it
// covers relative to it (y grows upwards, so bottom is the negative height).
struct FlowlineLayout {
    POINT origin{};
    RECT rect{};
};

// The anchor parts and names the layout keeps.
enum IconAnchorPart : int { kAnchorMain0, kAnchorSub0, kAnchorMain1, kAnchorSub1 };
enum IconAnchorName : int { kAnchorIn, kAnchorOut, kAnchorHin, kAnchorHout };

// An icon's layout in one view kind. Rectangles are relative to the icon's origin (the
// tail rectangle to the tail origin) unless said otherwise.
struct IconLayout {
    std::uint32_t commandId = 0;  // the icon laid out (a freed icon's address may come back)
    POINT origin{};
    POINT shift{};  // "Ix", "Iy"
    RECT bounds{};  // absolute
    RECT head{};
    RECT icon{};
    RECT tail{};
    RECT branch{};  // x relative to the origin, y to the icon rectangle's bottom
    POINT annotationOffset{36, 0};
    RECT annotation{};
    RECT annotationBox{};
    SIZE description{};  // width and negative height
    int snapshot = -1;
    std::wstring annotationText;
    // The annotation text's size, and the text state it was measured in (0: not measured).
    SIZE annotationTextSize{};
    std::uint32_t annotationTextState = 0;
    bool textAtHead = true;
    std::array<std::array<POINT, 4>, 4> anchors{};
    // Where the first two branches' flowline records were at the last layout, so that a
    // large macro's layout can ask for them ahead; nothing else reads them.
    std::array<const void*, 2> branchRecords{};

    int BranchHeight() const { return branch.bottom - branch.top; }
    POINT TailOrigin() const { return {origin.x, origin.y + icon.bottom + BranchHeight()}; }
};

// One band of the source view, in layout order.
struct SourceSpanRecord {
    int flags = 0;  // bit 0: not painted, bit 2: not hit-tested
    std::wstring name;
    std::wstring partName;
    POINT origin{};
    RECT drawn{};
    POINT shift{};
    RECT icon{};
    RECT textBox{};
    std::wstring text;
    int kind = 0;
    BVCommandRef command;
    int part = 0;
    int owner = 0;
    int snapshot = -1;
};

class FlowPainter {
public:
    // Settings come from the given set, or the model's when none is given.
    explicit FlowPainter(ApplicationOptions* options = nullptr);
    ~FlowPainter();
    FlowPainter(const FlowPainter&) = delete;
    FlowPainter& operator=(const FlowPainter&) = delete;

    // --- Layout and painting ------------------------------------------------------------
    void Layout(BVFlowline* flowline, int view, POINT origin, plat::DC* dc);
    void LayoutSource(CodeBuffer* code, BVFlowline* flowline, const TextBlock* text, int view, POINT origin,
                      plat::DC* dc);
    void Paint(BVFlowline* flowline, POINT offset, plat::DC* dc, bool shadow);
    void PaintBackdrop(int which, POINT origin, plat::DC* dc);
    // Layout as above, but only down to the first top-level icon that starts below y (y
    // grows upwards): the first screen of a long macro without the rest. Until the layout
    // is complete, the extent is an estimate, paints stop at the first icon not laid out,
    // and nothing else reads the layout; the flowline must not change before the rest is
    // laid out (or a new layout starts).
    void LayoutDownTo(BVFlowline* flowline, int view, POINT origin, plat::DC* dc, LONG y);
    // Goes on with a partial layout down to y (kNoLayoutLimit: to the end), at most `icons`
    // more top-level icons when above 0; true once the layout is complete.
    bool ContinueLayout(plat::DC* dc, LONG y, std::size_t icons = 0);
    bool IsLayoutComplete() const { return !m_pending.record; }
    static constexpr LONG kNoLayoutLimit = std::numeric_limits<LONG>::min();
    RECT GetExtent() const { return m_extent; }
    Render* GetSkin(int view);
    void ClearSkins();
    POINT GetShadowOffset();
    int SetOptions(int set, int mask);
    int GetOptions() const { return m_options; }
    std::uint32_t BeginLayoutBatch(bool begin);
    int GetViewKind() const { return m_view; }

    // --- Hit tests ----------------------------------------------------------------------
    bool HitTestPoint(BVHitInfo& hit, BVFlowline* flowline, POINT point, bool insert);
    int GetCommandsInRect(std::vector<BVCommand*>& list, BVFlowline* flowline, RECT rect);
    bool HitTestFlowline(const BVHitInfo* previous, BVHitInfo& hit, BVFlowline* flowline, RECT rect, bool insert);
    bool HitTestSource(const BVHitInfo* previous, BVHitInfo& hit, RECT rect, bool insert);
    // A null anchor name means the insertion anchor "ins" with the default offset.
    bool AnchorPosition(POINT& out, const BVHitInfo& at, const wchar_t* anchor, int dx, int dy);
    RECT GetIconRect(const BVCommand* command) const;
    RECT GetTailRect(const BVCommand* command) const;
    bool IsVisible(POINT origin, RECT rect) const;
    bool IsSegmentVisible(POINT a, POINT b) const;
    RECT GetSourceLinesRect(int firstLine, int lineCount) const;

    // --- What the layout left -----------------------------------------------------------
    const IconLayout* GetIconLayout(const BVCommand* command, int view) const;
    const FlowlineLayout* GetFlowlineLayout(const BVFlowline* flowline, int view) const;
    const std::vector<SourceSpanRecord>& GetSourceSpans() const { return m_spans; }
    int GetSnapshotCount() const { return static_cast<int>(m_snapshotCount); }
    // The skin's copy of the source view's text (null before a source layout).
    const TextBlock* GetStyledText() const { return m_styled; }

    // --- What the callers provide -------------------------------------------------------
    // Text sizes for descriptions and annotations (the drawing layer's by default); not owned.
    // A source gives the same size for the same text, font and mapping.
    void SetTextMetrics(const TextMetricsSource* metrics) { m_metrics = metrics; }
    // Bitmap resources (the toolbar strip 143) for every skin.
    void SetBitmapResourceLoader(Render::BitmapResourceLoader loader);
    // The flowchart font (the document's chart font); ChartLogFont of the painter's options
    // when not set.
    using ChartFontSource = std::function<std::unique_ptr<plat::Font>()>;
    void SetChartFontSource(ChartFontSource source) { m_chartFont = std::move(source); }

    // --- Skin variables (also used by the view and tests) -------------------------------
    void SetConstants(Render& skin);
    void SetIconVariables(const BVCommand* command, int snapshot, const BVFlowline* branch);
    void SetSourceVariables(const SourceSpanRecord& record, int snapshot);
    void SetStateMacros(const BVCommand* command, int part);

    // The colours of the loaded skins: icon, selection, disabled, back (slots 0-3).
    COLORREF GetBackColour() const;

    static constexpr int kGrowClip = 60;

private:
    struct PaintState;
    struct FlowRecord;
    // One icon part's level-0 variables, kept flat (a copy of the level's trie per icon is
    // far too big for macros of thousands of icons) and replayed over the level's names:
    // the icon's standard variables when it has them, then the names put after them with
    // their numbers and texts. The names and texts of all snapshots lie one after the other
    // in two shared buffers, so that a layout writes them as one stream.
    struct Snapshot {
        struct Entry {
            Render::IconName key;
            std::uint32_t textStart = 0;  // in the shared texts
            double number = 0;
            std::uint32_t textLength = 0;
        };
        bool hasIcon = false;
        bool pushed = false;  // an annotation moved the icon after it was recorded
        std::array<std::int32_t, 17> iconNumbers{};
        std::uint32_t iconTextsStart = 0, descriptionLength = 0, annotationLength = 0;
        // Its entries and texts in the shared buffers.
        std::uint32_t valuesStart = 0, valuesCount = 0, textsStart = 0, textsLength = 0;
        // The icon's "Iy", "Ay0" and "Ay1" after an annotation pushed it down.
        void PatchPush(std::int32_t iy, std::int32_t ay0, std::int32_t ay1);
    };

    // One skin icon's parts (main0, sub0, main1, sub1 in the order of IconAnchorPart; whole:
    // the part without a name), as the skin finds them.
    struct SkinIconParts {
        std::array<XMLTag*, 4> part{};
        XMLTag* whole = nullptr;
    };
    // The parts of the running skin's icon of that name; the reference holds until the next call.
    const SkinIconParts& PartsOf(std::wstring_view name);
    // The running skin's slots of the standard icon variables.
    const std::array<std::uint32_t, 17>& IconSlots();

    Render& SkinOf(int view) { return *m_skins[static_cast<std::size_t>(view & 3)]; }
    void LoadIconSkin(int view);
    void LoadSourceSkin(int view);
    void RegisterIcons(Render& skin);
    void SelectChartFont(DCState& state);
    const TextMetricsSource& Metrics() const;
    IconLayout& LayoutOf(const BVCommand* command);
    FlowRecord& FlowRecordOf(const BVFlowline* flowline);
    const IconLayout* Find(const BVCommand* command) const;

    // Layout
    // The flowline's record, laid out. known: its record at the last layout, when at hand
    // (null: looked up).
    const FlowRecord& LayoutFlowline(BVFlowline* flowline, POINT origin, plat::DC* dc, const void* known = nullptr);
    // Lays out the record's flowline from icon `from` (step `index`) on, its origin and the
    // area so far in the record; false when a top-level layout stopped at its limit.
    bool LayoutSteps(FlowRecord& record, BVCommand* from, std::size_t index, plat::DC* dc, bool top);
    // The extent of the top-level flowline laid out last, estimated while it is partial.
    void NoteExtent();
    // branches: how many branches the icon has.
    // known: the icon's record when the caller has it at hand, from the last layout's step of
    // the same icon and id (null: looked up).
    IconLayout& LayoutCommand(BVCommand* command, POINT position, plat::DC* dc, int& branches, IconLayout* known);
    // Whether the icon, with its record, is measured again or replays its snapshot.
    bool NeedsMeasure(const BVCommand* command, const IconLayout& layout) const;
    void MeasureTexts(const BVCommand* command, IconLayout& layout, plat::DC* dc);
    SIZE MeasureMultilineText(plat::DC* dc, std::wstring_view text, int widthLimit, int heightLimit) const;
    // Recording into the snapshot starts: the variables put until the end are noted in it.
    void BeginSnapshot(Snapshot& snapshot);
    void EndSnapshot();
    void StoreSnapshot(IconLayout& layout, const Snapshot& snapshot);
    // Stores the snapshot after those in use; its index.
    int AppendSnapshot(const Snapshot& snapshot);
    // The shared buffers again without what replaced snapshots left there.
    void CompactSnapshots();
    std::wstring_view SnapshotText(std::uint32_t start, std::uint32_t length) const {
        return std::wstring_view(m_snapshotTexts).substr(start, length);
    }
    bool IsSnapshot(int index) const { return index >= 0 && static_cast<std::size_t>(index) < m_snapshotCount; }
    // SetIconVariables with the icon's record at hand.
    void SetIconVariables(const BVCommand* command, const IconLayout& layout, int snapshot, const BVFlowline* branch);
    // Level 0 cleared and set to the icon's standard variables (in the order of their
    // names), noted in the snapshot being recorded.
    void PutIconVariables(const std::array<std::int32_t, 17>& numbers, std::wstring_view description,
                          std::wstring_view annotation);
    void DropSnapshots();
    // Level 0 back to the standard names of the icon or source variables, cheaply.
    void ResetIconLevel(bool source);
    void Replay(const Snapshot& snapshot, bool source);
    // Notes a variable in the snapshot being recorded.
    void Record(const Render::IconName& key, double number, std::wstring_view text);
    // Sets a level-0 variable, noting it in the snapshot being recorded.
    void PutNumber(const Render::IconName& key, std::int64_t number);
    void PutString(const Render::IconName& key, std::wstring_view text);
    void PutNumber(std::wstring_view name, std::int64_t number) { PutNumber(Render::IconName(name), number); }
    void PutString(std::wstring_view name, std::wstring_view text) { PutString(Render::IconName(name), text); }

    // Painting
    void PaintConnectors(BVFlowline* flowline, POINT offset, plat::DC* dc, POINT& current, bool& hasCurrent,
                         bool& previousDisabled);
    void PaintCommands(BVFlowline* flowline, POINT offset, plat::DC* dc, int pass, DCState& state);
    void PaintIconPart(plat::DC* dc, BVCommand* command, POINT offset, bool tail, int branch, DCState& state);
    void PaintMarks(plat::DC* dc, BVCommand* command, POINT offset, bool tail, DCState& state);
    void PaintAnnotation(plat::DC* dc, BVCommand* command, POINT position, bool tail, DCState& state);
    void PaintSourceSpans(plat::DC* dc, POINT offset, DCState& state);
    void SetIconPen(const BVCommand* command, int part, DCState& state);
    void SetHighlightPen(const BVCommand* command, DCState& state);
    void SetMarkTools(int mark, DCState& state);
    void DrawConnector(const wchar_t* icon, POINT a, POINT b, plat::DC* dc);
    bool InCircuitDebugging(const BVCommand* command) const;
    void BeginPaint(plat::DC* dc);

    // Hit tests and source view
    void CollectInOrder(BVFlowline* flowline, std::vector<BVCommand*>& out) const;
    void FindAnnotationArea(const RECT& annotation, POINT origin, const RECT& query, int& area) const;
    BVCommand* ResolveSpan(const BVCommandRef& ref) const;
    void LayoutSourceSpan(POINT origin, const std::wstring& text, const CodeSpan& span, int bufferIndex,
                          std::vector<int>& recordOfSpan, std::vector<int>& ownerSpan);

    // A laid-out flowline's icons in order with the y ranges (without the paint offset) that
    // hold everything a paint tests of each, so that a paint passes the icons above and
    // below the clip box without looking their records up. Steps from 1 on can be passed.
    // The next layout of the flowline reads each step's record from it and writes the
    // step anew in place: while the flowline holds the same icons in the same places, no
    // record is looked up. A step fills one cache line.
    struct PaintRun {
        struct Step {
            const BVCommand* command;
            IconLayout* layout;  // the record the run was made from
            std::uint32_t id;
            bool hasBranches;
            POINT out;  // where the icon's connector leaves it
            // The y range of its bounds and of the connector that reaches it.
            LONG boundsLow, boundsHigh, joinLow, joinHigh;
            // The lowest of steps 1 .. this one's index - 1, and the highest from this one to the end.
            LONG lowestBoundsBefore, lowestJoinBefore, highestBoundsFrom, highestJoinFrom;
        };
        std::vector<Step> steps;
        // Steps 1 .. k-1 all above y (k from 1 to the step count).
        bool AllAbove(std::size_t k, LONG y, LONG iconMargin, LONG joinMargin) const;
        // Steps k .. end all below y (k from 1 to the step count).
        bool AllBelow(std::size_t k, LONG y, LONG iconMargin, LONG joinMargin) const;
    };
    // A flowline's layout and its paint run, kept in one record.
    struct FlowRecord {
        FlowlineLayout layout;
        PaintRun run;
        const BVFlowline* flowline = nullptr;
    };
    // Writes step i of the run for an icon just laid out, with its figures read while its
    // record is at hand.
    void NotePaintRunStep(PaintRun& run, std::size_t i, const BVCommand* command, IconLayout& layout, bool hasBranches);
    // The run's ranges, once its steps are written.
    void BuildPaintRun(PaintRun& run);
    // Asks the processor for the records a step of the layout before will read again.
    void PrefetchLayoutOf(const PaintRun::Step& step) const;
    // The same for what the layout of step i will read after its record and icon: ahead
    // by stages, each reading only what the stage before fetched.
    void PrefetchAhead(const PaintRun& run, std::size_t i) const;
    // The run of a flowline when it still matches it, with the steps [1, first) above the
    // clip box and [last, end) below it; null when culling is off or cannot be trusted.
    const PaintRun* UsableRun(const BVFlowline* flowline, POINT offset, std::size_t& first, std::size_t& last) const;
    bool PassesStep(const PaintRun*& run, std::size_t i, const BVCommand* command, std::size_t first,
                    std::size_t last) const;

    // Fields in the order the painter is described.
    int m_insertMargin = 11;
    int m_selectionPenUnit = 3;
    COLORREF m_breakpointColour = 0x1919C0;
    COLORREF m_bookmarkColour = 0xE0A040;
    COLORREF m_debugColour = 0x19C019;
    int m_view = 0;
    int m_options = 13;
    Render* m_skin = nullptr;
    bool m_shadowPass = false;
    std::array<std::unique_ptr<Render>, 4> m_skins;
    RECT m_extent{};
    CodeBuffer* m_code = nullptr;
    TextBlock* m_styled = nullptr;
    RECT m_clip{};
    std::uint32_t m_generation = 1;
    std::uint32_t m_batchStart = 0;
    int m_batchDepth = 0;
    std::vector<SourceSpanRecord> m_spans;
    // The first m_snapshotCount are in use; the next layout writes over the slots after them.
    std::vector<Snapshot> m_snapshots;
    std::size_t m_snapshotCount = 0;
    std::vector<Snapshot::Entry> m_snapshotValues;
    std::wstring m_snapshotTexts;
    // Entries and text characters of snapshots replaced inside a batch, no longer read.
    std::size_t m_replacedValues = 0, m_replacedTexts = 0;

    // Our own: the records per view kind (the painter's cache), settings and providers.
    std::array<std::unordered_map<const BVCommand*, IconLayout>, 4> m_layouts;
    std::array<std::unordered_map<const BVFlowline*, FlowRecord>, 4> m_flowLayouts;
    // Where a partial layout stopped (no record: complete).
    struct PendingLayout {
        FlowRecord* record = nullptr;
        int view = 0;
        BVCommand* next = nullptr;  // the first top-level icon not laid out
        std::uint32_t nextId = 0;
        std::size_t index = 0;
        std::size_t total = 0;  // the flowline's top-level icons, once counted
    };
    PendingLayout m_pending;
    FlowRecord* m_lastTop = nullptr;  // the top-level flowline laid out last
    LONG m_layoutLimit = kNoLayoutLimit;
    std::size_t m_layoutBudget = 0;
    ApplicationOptions* m_settings;
    const TextMetricsSource* m_metrics = nullptr;
    Render::BitmapResourceLoader m_loader;
    ChartFontSource m_chartFont;
    BVFlowline* m_sourceFlowline = nullptr;
    BVFlowline* m_paintFlowline = nullptr;
    COLORREF m_iconBack = 0xFFFFFF;
    plat::DC* m_layoutDC = nullptr;  // the DC of the running source layout
    Snapshot* m_recording = nullptr;
    // What stays the same for every icon of one layout: the font's height and the size of "ABC".
    struct LayoutTexts {
        bool heightKnown = false, abcKnown = false;
        int fontHeight = 0;
        SIZE abc{};
        std::wstring description;  // the description measured last, with its blanks
        std::wstring next;         // the one to measure
        bool descriptionKnown = false;
        POINT descriptionLimits{};
        SIZE descriptionSize{};
        bool stateKnown = false;
    };
    mutable LayoutTexts m_layoutTexts;
    // What text sizes depend on besides the text, as the last layout found it, and its
    // number: a record measured under the same number keeps its annotation text's size.
    struct TextState {
        const TextMetricsSource* metrics = nullptr;
        plat::DeviceFont font;
        SIZE windowExt{}, viewportExt{};
        int mapMode = 0;
        bool operator==(const TextState& other) const {
            return metrics == other.metrics && font == other.font && windowExt.cx == other.windowExt.cx &&
                   windowExt.cy == other.windowExt.cy && viewportExt.cx == other.viewportExt.cx &&
                   viewportExt.cy == other.viewportExt.cy && mapMode == other.mapMode;
        }
    };
    TextState m_textState;
    std::uint32_t m_textStateNumber = 0;
    // The number of the DC's text state in this layout.
    std::uint32_t TextStateNumber(const plat::DC& dc);
    // Skin icons found by name, for one skin while what it finds stays the same.
    struct FoundParts {
        const Render* skin = nullptr;
        std::uint64_t generation = 0;
        std::vector<std::pair<std::wstring, SkinIconParts>> names;
    };
    FoundParts m_foundParts;
    const Render* m_slotsSkin = nullptr;
    std::array<std::uint32_t, 17> m_iconSlots{};
    friend class RecordingSkinTexts;
};
