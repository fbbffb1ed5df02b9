// The painter object: its skins and their settings, the skin variables, the painting lock,
// the standard sizes and the layout batches.
#include "editor/FlowPainter.h"

#include <algorithm>
#include <array>
#include <utility>

#include "editor/DCState.h"
#include "editor/FlowPainterParts.h"
#include "editor/TextMetrics.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/ModelHooks.h"
#include "platform/sys/Sys.h"
#include "support/ApplicationOptions.h"

namespace {

// Keeps four skin slots, one for each view kind, and turns a macro icon's state into the level-0
// variables that skin drawing reads. Loading a skin sets its colours first and then its level-3
// constants, which copy them; the icon skin also sets the process-wide sizes. For each icon, the
// standard variables are put first, then the texts the icon adds. While a snapshot is being
// recorded, these puts are also noted in two shared buffers, so that Replay can set them again
// without asking the icon. Layout records are kept per view kind, keyed by address.
FlowchartSizes& Sizes() {
    static FlowchartSizes sizes;
    return sizes;
}

// A plain counter is enough, as painting runs on the user-interface thread only.
int& LockCount() {
    static int count = 0;
    return count;
}

// The selection colour derived from an icon colour (the high nibbles of its bytes decide).
COLORREF DeriveSelection(COLORREF icon) {
    // A COLORREF holds red in its low byte, then green, then blue. For 0xC08040 the nibbles are
    // r=4, g=8, b=12: green is not below red but red is below blue, so the result is 0xC0FFFF.
    // Greys have equal nibbles and take the last return.
    const int r = static_cast<int>((icon >> 4) & 0xF), g = static_cast<int>((icon >> 12) & 0xF),
              b = static_cast<int>((icon >> 20) & 0xF);
    if (g < r) return 0xFFFFC0;
    if (r < b) return 0xC0FFFF;
    return 0xFFFFC0;
}

// Compares addresses, not contents. The -1 for a flowline that is not among the icon's branches is
// the same index SetIconVariables passes when there is no branch at all.
int BranchIndex(const BVCommand* command, const BVFlowline* branch) {
    for (int i = 0; i < command->GetBranchCount(); ++i)
        if (command->GetBranch(i) == branch) return i;
    return -1;
}

}  // namespace

FlowchartSizes GetFlowchartSizes() {
    return Sizes();
}
void SetFlowchartSizes(FlowchartSizes sizes) {
    Sizes() = sizes;
}

// Calls nest: two locks need two unlocks. An unlock without a lock is ignored, so the count does
// not fall below 0 and a later lock still takes effect.
void LockFlowPainting(bool on) {
    if (on)
        ++LockCount();
    else if (LockCount() > 0)
        --LockCount();
}

int GetFlowPaintingLock() {
    return LockCount();
}

// Only a zero width or height counts as empty. A rectangle with bottom below top is normal here,
// because y grows upwards, so a negative height must not be taken for an empty one.
bool IsEmptyRect(const RECT& r) {
    return r.left == r.right || r.top == r.bottom;
}

bool RectsOverlap(const RECT& a, const RECT& b) {
    if (IsEmptyRect(a) || IsEmptyRect(b)) return false;
    // Each pair of edges is put in ascending order first, so the test works for either direction
    // of y.
    const LONG al = std::min(a.left, a.right), ar = std::max(a.left, a.right);
    const LONG bl = std::min(b.left, b.right), br = std::max(b.left, b.right);
    const LONG ab = std::min(a.top, a.bottom), at = std::max(a.top, a.bottom);
    const LONG bb = std::min(b.top, b.bottom), bt = std::max(b.top, b.bottom);
    // The comparisons are strict, so rectangles that only share an edge do not overlap: for x
    // ranges 0 to 10 and 10 to 20, the test 10 < 10 fails.
    return al < br && bl < ar && ab < bt && bb < at;
}

// --- Construction ----------------------------------------------------------------------

FlowPainter::FlowPainter(ApplicationOptions* options) : m_settings(options ? options : &GetModelOptions()) {
    // All four slots are filled here, which lets the loops over m_skins and SkinOf use them
    // without a null check. The settings are only pointed to, so they must outlive the painter.
    for (auto& skin : m_skins) skin = std::make_unique<Render>();
}

FlowPainter::~FlowPainter() = default;

Render* FlowPainter::GetSkin(int view) {
    // An index out of range gives null here, whereas SkinOf wraps it with view & 3.
    if (view < 0 || view > 3) return nullptr;
    return m_skins[static_cast<std::size_t>(view)].get();
}

void FlowPainter::ClearSkins() {
    // The Render objects are emptied but not replaced, so pointers handed out by GetSkin stay
    // valid.
    for (auto& skin : m_skins) skin->Clear();
    m_styled = nullptr;  // the skin held it
}

POINT FlowPainter::GetShadowOffset() {
    if (!m_skin) return {0, 0};
    // A skin without a shadow setting falls back to this zero, which gives no offset in that
    // direction.
    const Render::Value none(0);
    return {static_cast<LONG>(skin::Trunc(m_skin->GetSetting(L"shadow", L"x", none).number)),
            static_cast<LONG>(skin::Trunc(m_skin->GetSetting(L"shadow", L"y", none).number))};
}

int FlowPainter::SetOptions(int set, int mask) {
    const int previous = m_options;
    // Only the bits in mask change. From the default 13, set 2 with mask 3 gives (13 & ~3) | 2 =
    // 14 and returns 13; passing that 13 back with the same mask restores the old bits.
    m_options = (m_options & ~mask) | (set & mask);
    return previous;
}

std::uint32_t FlowPainter::BeginLayoutBatch(bool begin) {
    if (!begin) {
        // Ending a batch leaves the generation as it is, and an end without a begin does nothing.
        if (m_batchDepth > 0) --m_batchDepth;
        return m_generation;
    }
    // Only the outermost begin notes the start, before the generation moves on. From generation 1,
    // a begin notes 1 and returns 2; a nested begin returns 3 and the start stays 1.
    if (m_batchDepth == 0) m_batchStart = m_generation;
    ++m_batchDepth;
    ++m_generation;
    // The counter skips 0 when it wraps around, so a begin does not return 0.
    if (m_generation == 0) m_generation = 1;
    return m_generation;
}

void FlowPainter::SetBitmapResourceLoader(Render::BitmapResourceLoader loader) {
    // Kept as well as passed on, because RegisterIcons hands it to a skin again at each load. The
    // bitmap itself is registered only there, not here.
    m_loader = std::move(loader);
    for (auto& skin : m_skins) skin->SetBitmapResourceLoader(m_loader);
}

const TextMetricsSource& FlowPainter::Metrics() const {
    return m_metrics ? *m_metrics : DeviceTextMetrics();
}

COLORREF FlowPainter::GetBackColour() const {
    // Any back style other than 0 means white, whatever back colour is set. The mask drops the top
    // byte, which is not part of the colour.
    return m_settings->GetBackStyle() != 0 ? 0xFFFFFF : static_cast<COLORREF>(m_settings->GetBackColor()) & 0xFFFFFF;
}

// --- Skins -----------------------------------------------------------------------------

void FlowPainter::RegisterIcons(Render& skin) {
    skin.SetBitmapResourceLoader(m_loader);
    if (m_loader) skin.RegisterBitmap(L"icons", 143, 0, 0, 0);
}

void FlowPainter::LoadIconSkin(int view) {
    Render& skin = SkinOf(view);
    // The style is a file name under the program's GFX folder. An empty one goes straight to the
    // built-in skin without trying a file.
    const std::wstring style = m_settings->GetIconViewStyle();
    // A named file that does not load falls back to the built-in skin without a word.
    if (style.empty() || !skin.LoadFile(plat::ProgramFolder() + L"/GFX/" + style)) skin.LoadResource(33461, L"TEXT");
    // The skin's own "area" settings win; the options only supply the values it leaves out.
    FlowchartSizes sizes;
    sizes.width = static_cast<int>(
        skin::Trunc(skin.GetSetting(L"area", L"width", Render::Value(m_settings->GetCmdWidth())).number));
    sizes.height = static_cast<int>(
        skin::Trunc(skin.GetSetting(L"area", L"height", Render::Value(m_settings->GetCmdHeight())).number));
    sizes.gap =
        static_cast<int>(skin::Trunc(skin.GetSetting(L"area", L"gap", Render::Value(m_settings->GetCmdGap())).number));
    // Must come before SetConstants, which reads the sizes back through GetFlowchartSizes. They
    // are shared by all painters, so the icon skin loaded last decides them.
    SetFlowchartSizes(sizes);
    SetIconAreaSize({sizes.width, sizes.height});
    RegisterIcons(skin);

    const COLORREF icon = static_cast<COLORREF>(m_settings->GetIconColor()) & 0xFFFFFF;
    const COLORREF back = GetBackColour();
    // For the selected and disabled colours, -1 means derived from the others.
    const LONG selectedSetting = m_settings->GetSelectedColor();
    const COLORREF selected = selectedSetting == -1 ? DeriveSelection(icon) : static_cast<COLORREF>(selectedSetting);
    const LONG disabledSetting = m_settings->GetDisabledColor();
    // The default is the average of back and icon colour. Clearing each byte's lowest bit leaves
    // room for the carry from the byte below, which the halving moves back. Back 0xFFFFFF and icon
    // 0x800000 give (0xFEFEFE + 0x800000) / 2 = 0xBF7F7F.
    const COLORREF disabled =
        disabledSetting == -1 ? ((back & 0xFEFEFE) + (icon & 0xFEFEFE)) / 2 : static_cast<COLORREF>(disabledSetting);
    skin.SetColour(0, icon);
    skin.SetColour(1, selected);
    skin.SetColour(2, disabled);
    skin.SetColour(3, back);
    m_iconBack = back;
    // Comes after the colours, because it copies slots 0 to 2 into variables.
    SetConstants(skin);
}

// Unlike LoadIconSkin, this leaves the standard sizes alone: the constants take those of the last
// icon skin, or the defaults if none was loaded.
void FlowPainter::LoadSourceSkin(int view) {
    Render& skin = SkinOf(view);
    const std::wstring style = m_settings->GetSourceViewStyle();
    if (style.empty() || !skin.LoadFile(plat::ProgramFolder() + L"/GFX/" + style)) skin.LoadResource(33462, L"TEXT");
    RegisterIcons(skin);
    const COLORREF source = static_cast<COLORREF>(m_settings->GetSourceColor()) & 0xFFFFFF;
    const LONG selectedSetting = m_settings->GetSourceSelectedColor();
    const LONG disabledSetting = m_settings->GetSourceDisabledColor();
    skin.SetColour(0, source);
    skin.SetColour(1, selectedSetting == -1 ? DeriveSelection(source) : static_cast<COLORREF>(selectedSetting));
    // Mixes the source colour half and half with white. Each byte is at most 0x7F + 0x7F = 0xFE,
    // so nothing carries into the next one. Black gives 0x7F7F7F.
    skin.SetColour(
        2, disabledSetting == -1 ? ((source >> 1) & 0x7F7F7F) + 0x7F7F7F : static_cast<COLORREF>(disabledSetting));
    skin.SetColour(3, 0xFFFFFF);
    SetConstants(skin);
}

// These go to level 3, apart from the icon variables on level 0, so that resetting level 0 for
// each icon leaves them in place. The values are copied, so this has to run again after a change
// of sizes, colour slots or the two view options.
void FlowPainter::SetConstants(Render& skin) {
    const FlowchartSizes sizes = GetFlowchartSizes();
    skin.SetLevelConstant(true, 3);
    skin.SetNumber(L"W", sizes.width, 3);
    skin.SetNumber(L"H", sizes.height, 3);
    skin.SetNumber(L"G", sizes.gap, 3);
    skin.SetNumber(L"L", 12, 3);
    skin.SetNumber(L"Irgb", skin.GetColour(0), 3);
    skin.SetNumber(L"Srgb", skin.GetColour(1), 3);
    skin.SetNumber(L"Drgb", skin.GetColour(2), 3);
    skin.SetNumber(L"Dview", m_settings->GetDescriptionIcons(), 3);
    skin.SetNumber(L"Tview", m_settings->GetTextInsideIcons(), 3);
}

plat::LogFont ChartLogFont(const ApplicationOptions& options, int weight) {
    plat::LogFont lf;
    // A negative height asks for the height of the characters rather than of the line cell, as in
    // a Windows LOGFONT: font size 12 becomes -12.
    lf.lfHeight = -static_cast<LONG>(options.GetFontSize());
    // Weight 0 keeps the default weight of LogFont.
    if (weight != 0) lf.lfWeight = weight;
    lf.lfQuality = static_cast<BYTE>(options.GetFontQuality() & 0xFF);
    lf.lfFaceName = options.GetFontFace();
    return lf;
}

void FlowPainter::SelectChartFont(DCState& state) {
    std::unique_ptr<plat::Font> font;
    // The source may be unset or may return null; both lead to the font of the painter's options.
    // The state takes ownership of the font.
    if (m_chartFont) font = m_chartFont();
    if (!font) font = std::make_unique<plat::Font>(ChartLogFont(*m_settings));
    state.SetFont(std::move(font), plat::TRANSPARENT, 0);
}

// --- Records ---------------------------------------------------------------------------

IconLayout& FlowPainter::LayoutOf(const BVCommand* command) {
    // Creates the record when there is none. Map entries keep their address when others are added,
    // so pointers to records, such as those in a paint run, survive later insertions.
    IconLayout& layout = m_layouts[static_cast<std::size_t>(m_view & 3)][command];
    // Another id means a new record or another icon at a reused address. Everything is reset, so
    // no snapshot index or measured text of the former icon is taken over.
    if (layout.commandId != command->GetId()) {
        layout = IconLayout();
        layout.commandId = command->GetId();
    }
    return layout;
}

FlowPainter::FlowRecord& FlowPainter::FlowRecordOf(const BVFlowline* flowline) {
    // An existing record comes back with its former layout and run, which the next layout reads
    // before writing over them.
    FlowRecord& record = m_flowLayouts[static_cast<std::size_t>(m_view & 3)][flowline];
    record.flowline = flowline;
    return record;
}

const IconLayout* FlowPainter::Find(const BVCommand* command) const {
    return GetIconLayout(command, m_view);
}

const IconLayout* FlowPainter::GetIconLayout(const BVCommand* command, int view) const {
    if (!command || view < 0 || view > 3) return nullptr;
    const auto& map = m_layouts[static_cast<std::size_t>(view)];
    auto it = map.find(command);
    // A record left by another icon at the same address counts as not found. Unlike LayoutOf,
    // nothing is created or reset, so this can be called without changing the cache. The command
    // must be alive, since its id is read.
    if (it == map.end() || it->second.commandId != command->GetId()) return nullptr;
    return &it->second;
}

const FlowlineLayout* FlowPainter::GetFlowlineLayout(const BVFlowline* flowline, int view) const {
    // The flowline serves only as a key here and is not read.
    if (!flowline || view < 0 || view > 3) return nullptr;
    const auto& map = m_flowLayouts[static_cast<std::size_t>(view)];
    auto it = map.find(flowline);
    return it == map.end() ? nullptr : &it->second.layout;
}

// Needs a running skin. The four named parts are stored in the order of kAnchorParts, followed by
// the unnamed whole.
const FlowPainter::SkinIconParts& FlowPainter::PartsOf(std::wstring_view name) {
    FoundParts& found = m_foundParts;
    const Render& skin = *m_skin;
    // A skin has a few dozen icon names: a short list searched in order beats hashing each name.
    constexpr std::size_t kKeptNames = 64;
    // The kept tags hold only for one skin and one cache generation, so a change of either drops
    // the list. A full list is dropped too: the call after the 64th stored name starts again from
    // empty, even if its name was known.
    if (found.skin != &skin || found.generation != skin.GetCacheGeneration() || found.names.size() >= kKeptNames) {
        found.names.clear();
        found.skin = &skin;
        found.generation = skin.GetCacheGeneration();
    }
    for (const auto& [known, parts] : found.names)
        if (std::wstring_view(known) == name) return parts;
    SkinIconParts parts;
    XMLTag* root = skin.GetRoot();
    for (std::size_t p = 0; p < parts.part.size(); ++p)
        parts.part[p] = skin.FindIcon(root, name, flowpaint::kAnchorParts[p]);
    parts.whole = skin.FindIcon(root, name, L"");
    found.names.emplace_back(std::wstring(name), parts);
    // A later call may clear the list or move its elements as it grows, so the reference must not
    // be kept across calls.
    return found.names.back().second;
}

// --- Skin variables --------------------------------------------------------------------

// The texts an icon fills, noted in the snapshot being recorded.
class RecordingSkinTexts : public BVSkinTexts {
public:
    explicit RecordingSkinTexts(FlowPainter& painter) : m_painter(painter) {}
    void SetString(const std::wstring& name, const std::wstring& text, int index) override {
        // Only level 0 belongs to a snapshot. Texts for other levels go straight to the skin and
        // are not repeated by Replay.
        if (index == 0)
            m_painter.PutString(Render::IconName(name), text);
        else if (m_painter.m_skin)
            m_painter.m_skin->SetString(name, text, index);
    }

private:
    FlowPainter& m_painter;
};

void FlowPainter::Record(const Render::IconName& key, double number, std::wstring_view text) {
    // The start is the buffer's length before the text is appended, so the entry must be made
    // first. With 5 characters there, "abc" gets start 5 and length 3.
    m_snapshotValues.push_back(Snapshot::Entry{key, static_cast<std::uint32_t>(m_snapshotTexts.size()), number,
                                               static_cast<std::uint32_t>(text.size())});
    m_snapshotTexts.append(text);
}

// The skin is always set; the note is extra. Going through here rather than calling the skin
// directly is what makes a variable reappear on replay.
void FlowPainter::PutNumber(const Render::IconName& key, std::int64_t number) {
    m_skin->SetNumber(key, static_cast<double>(number), 0);
    if (m_recording) Record(key, static_cast<double>(number), {});
}

void FlowPainter::PutString(const Render::IconName& key, std::wstring_view text) {
    m_skin->SetString(key, text, 0);
    if (m_recording) Record(key, 0, text);
}

// The painter keeps a pointer to the snapshot, so it must stay in place until EndSnapshot. There
// is one such pointer, so recordings cannot be nested.
void FlowPainter::BeginSnapshot(Snapshot& snapshot) {
    snapshot = Snapshot();
    snapshot.valuesStart = static_cast<std::uint32_t>(m_snapshotValues.size());
    snapshot.textsStart = static_cast<std::uint32_t>(m_snapshotTexts.size());
    m_recording = &snapshot;
}

void FlowPainter::EndSnapshot() {
    Snapshot& snapshot = *m_recording;
    // Everything added to the buffers since BeginSnapshot counts as this snapshot's, so nothing
    // else may write to them in between.
    snapshot.valuesCount = static_cast<std::uint32_t>(m_snapshotValues.size()) - snapshot.valuesStart;
    snapshot.textsLength = static_cast<std::uint32_t>(m_snapshotTexts.size()) - snapshot.textsStart;
    m_recording = nullptr;
}

void FlowPainter::DropSnapshots() {
    // The slots in m_snapshots stay for reuse. With a count of 0, IsSnapshot rejects the old
    // indexes, so the ranges into the emptied buffers are no longer read.
    m_snapshotCount = 0;
    m_snapshotValues.clear();
    m_snapshotTexts.clear();
    m_replacedValues = m_replacedTexts = 0;
}

// Copies the ranges of the snapshots in use, in index order, into new buffers; what no snapshot
// refers to is left behind. Indexes do not change, so the layouts' snapshot numbers stay valid. A
// snapshot still being recorded is not among those moved, so this must not run during a recording.
void FlowPainter::CompactSnapshots() {
    std::vector<Snapshot::Entry> values;
    std::wstring texts;
    values.reserve(m_snapshotValues.size() - m_replacedValues);
    texts.reserve(m_snapshotTexts.size() - m_replacedTexts);
    for (std::size_t i = 0; i < m_snapshotCount; ++i) {
        Snapshot& s = m_snapshots[i];
        const auto valuesStart = static_cast<std::uint32_t>(values.size());
        const auto textsStart = static_cast<std::uint32_t>(texts.size());
        values.insert(values.end(), m_snapshotValues.begin() + s.valuesStart,
                      m_snapshotValues.begin() + s.valuesStart + s.valuesCount);
        texts.append(SnapshotText(s.textsStart, s.textsLength));
        // Texts move with their snapshot's.
        for (std::size_t v = valuesStart; v < values.size(); ++v) values[v].textStart += textsStart - s.textsStart;
        // The shift is unsigned and wraps when texts move towards the front, and the addition
        // wraps back: from 10 to 4, a text at 12 ends up at 6.
        if (s.hasIcon) s.iconTextsStart += textsStart - s.textsStart;
        s.valuesStart = valuesStart;
        // Set last, because the shifts above need the old start.
        s.textsStart = textsStart;
    }
    m_snapshotValues.swap(values);
    m_snapshotTexts.swap(texts);
    m_replacedValues = m_replacedTexts = 0;
}

namespace {
// The standard level-0 names of the icon and source variables.
template <std::size_t N>
std::array<Render::IconName, N> Keys(const wchar_t* const (&names)[N]) {
    std::array<Render::IconName, N> keys;
    for (std::size_t i = 0; i < N; ++i) keys[i] = Render::IconName(names[i]);
    return keys;
}
// The order must match IconKey, whose values index this list, the slots and a snapshot's numbers:
// L"Ay0" and kAy0 are both 8.
const wchar_t* const kIconNames[] = {L"Ix",  L"Iy",  L"Dx0", L"Dy0", L"Dx1", L"Dy1",   L"Ds", L"Ax0", L"Ay0",
                                     L"Ax1", L"Ay1", L"Ih",  L"As",  L"Is",  L"Aview", L"Cu", L"Ic"};
// Used only to reset the level, so these need no matching enum.
const wchar_t* const kSourceNames[] = {L"Ix", L"Iy", L"Ax0", L"Ay0", L"Ax1", L"Ay1", L"As", L"Ic"};
enum IconKey { kIx, kIy, kDx0, kDy0, kDx1, kDy1, kDs, kAx0, kAy0, kAx1, kAy1, kIh, kAs, kIs, kAview, kCu, kIc };
const auto& IconKeys() {
    // Built on first use and shared by all painters, so the names are not converted again for each
    // icon.
    static const auto keys = Keys(kIconNames);
    return keys;
}
const auto& SourceKeys() {
    static const auto keys = Keys(kSourceNames);
    return keys;
}
}  // namespace

void FlowPainter::Snapshot::PatchPush(std::int32_t iy, std::int32_t ay0, std::int32_t ay1) {
    // Changes the stored numbers only. The pushed position shows at the next replay, without
    // recording the icon again.
    iconNumbers[kIy] = iy;
    iconNumbers[kAy0] = ay0;
    iconNumbers[kAy1] = ay1;
    pushed = true;
}

const std::array<std::uint32_t, 17>& FlowPainter::IconSlots() {
    // Slots are looked up by name once per skin and kept until another skin runs. The running skin
    // must not be null.
    if (m_slotsSkin != m_skin) {
        const auto& k = IconKeys();
        for (std::size_t i = 0; i < k.size(); ++i) m_iconSlots[i] = m_skin->GetSlot(k[i]);
        m_slotsSkin = m_skin;
    }
    return m_iconSlots;
}

void FlowPainter::PutIconVariables(const std::array<std::int32_t, 17>& numbers, std::wstring_view description,
                                   std::wstring_view annotation) {
    const auto& slots = IconSlots();
    std::array<double, 17> values{};
    std::array<std::wstring_view, 17> texts{};
    // The numbers given for kDs, kAs and kIs are ignored, since these three hold texts; kAs and
    // kIs both get the annotation.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i == kDs)
            texts[i] = description;
        else if (i == kAs || i == kIs)
            texts[i] = annotation;
        else
            values[i] = numbers[i];
    }
    // What an icon added before (its texts, marks, macro definitions) goes with the level.
    m_skin->ResetLevel(0, slots.data(), values.data(), texts.data(), slots.size());
    if (!m_recording) return;
    m_recording->hasIcon = true;
    m_recording->iconNumbers = numbers;
    m_recording->iconTextsStart = static_cast<std::uint32_t>(m_snapshotTexts.size());
    m_recording->descriptionLength = static_cast<std::uint32_t>(description.size());
    m_recording->annotationLength = static_cast<std::uint32_t>(annotation.size());
    // Both texts lie side by side without entries of their own, so Replay finds the annotation by
    // the description's length: with a start of 20 and a description of 5 characters, it begins at
    // 25. The views must not point into this buffer, which may move as it grows.
    m_snapshotTexts.append(description);
    m_snapshotTexts.append(annotation);
}

void FlowPainter::ResetIconLevel(bool source) {
    Render& skin = *m_skin;
    // What an icon added before (its texts, marks, macro definitions) goes with the level.
    skin.ClearLevel(0);
    // The standard names are put back as zero after the clearing, so a skin expression still finds
    // them when nothing sets them later.
    const Render::Value zero;
    if (source)
        for (const Render::IconName& key : SourceKeys()) skin.SetValue(key, zero, 0);
    else
        for (const Render::IconName& key : IconKeys()) skin.SetValue(key, zero, 0);
}

void FlowPainter::Replay(const Snapshot& snapshot, bool source) {
    // Nothing is recorded here, so the shared buffers stay where they are.
    Snapshot* recording = std::exchange(m_recording, nullptr);
    // A snapshot without icon numbers, and any replay for the source view, starts from zeroed
    // standard names instead.
    if (snapshot.hasIcon && !source) {
        PutIconVariables(snapshot.iconNumbers, SnapshotText(snapshot.iconTextsStart, snapshot.descriptionLength),
                         SnapshotText(snapshot.iconTextsStart + snapshot.descriptionLength, snapshot.annotationLength));
    } else {
        ResetIconLevel(source);
    }
    // Played in the order recorded and after the standard variables, so the last value put under a
    // name wins, as it did the first time.
    for (std::uint32_t i = snapshot.valuesStart; i < snapshot.valuesStart + snapshot.valuesCount; ++i) {
        const Snapshot::Entry& e = m_snapshotValues[i];
        m_skin->SetValue(e.key, e.number, SnapshotText(e.textStart, e.textLength), 0);
    }
    // Resumes a recording that was under way, which therefore does not contain the replayed
    // variables.
    m_recording = recording;
}

void FlowPainter::SetIconVariables(const BVCommand* command, int snapshot, const BVFlowline* branch) {
    if (!m_skin || !command) return;
    // Stands in for an icon that has no valid record in this view: positions and sizes are 0, but
    // "Ih" is 1, because textAtHead starts as true.
    static const IconLayout kEmpty;
    const IconLayout* found = Find(command);
    SetIconVariables(command, found ? *found : kEmpty, snapshot, branch);
}

void FlowPainter::SetIconVariables(const BVCommand* command, const IconLayout& layout, int snapshot,
                                   const BVFlowline* branch) {
    auto* icon = const_cast<BVCommand*>(command);
    // A valid index replays what the layout recorded; any other, such as -1, computes the
    // variables from the icon and its record.
    if (IsSnapshot(snapshot)) {
        Replay(m_snapshots[static_cast<std::size_t>(snapshot)], false);
    } else {
        const std::wstring description = command->GetDescription();
        // Starts at zero, so "Dx0" and "Dy0" stay 0 and the description box begins at the shifted
        // icon's own zero point.
        std::array<std::int32_t, 17> n{};
        n[kIx] = layout.shift.x;
        n[kIy] = layout.shift.y;
        n[kDx1] = layout.description.cx;
        n[kDy1] = layout.description.cy;
        n[kAx0] = layout.annotationBox.left;
        n[kAy0] = layout.annotationBox.top;
        n[kAx1] = layout.annotationBox.right;
        n[kAy1] = layout.annotationBox.bottom;
        n[kIh] = layout.textAtHead ? 1 : 0;
        n[kAview] = command->IsAnnotationShown() ? 1 : 0;
        n[kCu] = command->IsCustomCodeOn() ? 1 : 0;
        n[kIc] = command->GetKind();
        PutIconVariables(n, description, layout.annotationText);
        // With a branch, the icon's texts are put below with the branch's index instead.
        if (!branch) {
            RecordingSkinTexts texts(*this);
            icon->SetSkinTexts(texts, -1);
        }
    }
    // Done after a replay as well, so the branch's texts go over those of the snapshot.
    if (branch) {
        RecordingSkinTexts texts(*this);
        icon->SetSkinTexts(texts, BranchIndex(command, branch));
        static const Render::IconName kFs(L"Fs");
        PutString(kFs, branch->GetName());
    }
}

void FlowPainter::SetStateMacros(const BVCommand* command, int part) {
    if (!m_skin) return;
    // Flags are asked for parts up to 2, so any higher part shows the state of part 2.
    const int flagPart = part > 2 ? 2 : part;
    if (command->IsDisabledInContext()) m_skin->EvaluateIcon(L"disabled", L"", 0);
    if (command->GetFlag(kFlagModified, flagPart)) m_skin->EvaluateIcon(L"modified", L"", 0);
    if (command->GetFlag(kFlagCustomCode, flagPart)) m_skin->EvaluateIcon(L"customised", L"", 0);
    // Evaluated last, after the other states; the order matters when macros of a skin set the same
    // variable.
    if (command->GetFlag(kFlagSelected, flagPart)) m_skin->EvaluateIcon(L"selected", L"", 0);
}
