/*
 * Loads an XML tree of icons and templates and walks it to draw, measure, evaluate or search one
 * icon. Loading indexes the names; a walk then reads attributes against variables held in four
 * levels, lets conditions choose branches and lets templates pull in other subtrees. Walks share a
 * device context, an offset that follows the nesting and a work budget. Measured rectangles and
 * anchor points are kept together with the variables they read and are reused while those read the
 * same. A new load deletes the old tree, so tag pointers from before it must not be used again.
 */
#include "editor/Render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "editor/DCState.h"
#include "editor/RenderCommands.h"
#include "editor/TextMetrics.h"
#include "platform/gfx/DC.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/XMLReader.h"

namespace {

// The next sibling that is an element (text nodes have no name).
XMLTag* NextElement(const XMLTag* tag) {
    XMLTag* next = tag->nextSibling;
    while (next && next->name.empty()) next = next->nextSibling;
    return next;
}

// Compares without regard to case and gives kOther for an unknown name. The search is linear, but
// Info keeps the answer for each tag, so it is not repeated on every walk.
SkinElement KindOfName(const std::wstring& name) {
    static const std::pair<const wchar_t*, SkinElement> kNames[] = {
        {L"fill", SkinElement::kFill},
        {L"block", SkinElement::kBlock},
        {L"bmpblock", SkinElement::kBmpBlock},
        {L"if", SkinElement::kIf},
        {L"ifnot", SkinElement::kIfNot},
        {L"else", SkinElement::kElse},
        {L"template", SkinElement::kTemplate},
        {L"anchor", SkinElement::kAnchor},
        {L"rectangle", SkinElement::kRectangle},
        {L"roundrect", SkinElement::kRoundRect},
        {L"ellipse", SkinElement::kEllipse},
        {L"arc", SkinElement::kArc},
        {L"line", SkinElement::kLine},
        {L"lines", SkinElement::kLines},
        {L"sine", SkinElement::kSine},
        {L"bezier", SkinElement::kBezier},
        {L"star", SkinElement::kStar},
        {L"text", SkinElement::kText},
        {L"styled", SkinElement::kStyled},
        {L"bitmap", SkinElement::kBitmap},
        {L"icon", SkinElement::kIcon},
        {L"tile", SkinElement::kTile},
        {L"var", SkinElement::kVar},
        {L"macro", SkinElement::kMacro},
    };
    for (const auto& [text, kind] : kNames)
        if (plat::EqualsNoCase(name, text)) return kind;
    return SkinElement::kOther;
}

std::string Ansi(std::wstring_view text) {
    return plat::ToCp1252(text);
}

// A top-level icon scan for names the index cannot hold: "[part]" among "[a][b]".
bool PartListed(std::wstring_view alternatives, const std::wstring& part) {
    // The brackets make the search match whole alternatives: "top" is not found in "topleft|low",
    // because "[top]" does not occur in "[topleft][low]".
    std::wstring listed = L"[" + std::wstring(alternatives) + L"]";
    plat::Replace(listed, L"|", L"][");
    return listed.find(L"[" + part + L"]") != std::wstring::npos;
}

}  // namespace

// A key holds at most 11 bytes of the name, so two variables whose names agree in the first 11
// bytes share one slot. The icon and template indexes avoid such clashes by turning away names of
// 12 bytes or more before they make a key.
Render::IconName::IconName(std::wstring_view name) {
    // Plain ASCII names (all of them in practice) need no conversion.
    std::size_t i = 0;
    for (; i < name.size() && i < 11 && name[i] > 0 && name[i] < 0x80; ++i) bytes[i] = static_cast<char>(name[i]);
    // Stopping at 11 is right even when later characters are not ASCII, since the key would cut
    // them off anyway.
    if (i == name.size() || i == 11) return;
    // Wipes what the loop above copied before it met a character it could not take; the key is
    // then built again from the converted text.
    bytes.fill(0);
    const std::string bytes = Ansi(name);
    // The local text hides the member of the same name, hence the this->.
    for (std::size_t j = 0; j < bytes.size() && j < 11; ++j) this->bytes[j] = bytes[j];
}

Render::Render() = default;

Render::~Render() {
    Clear();
}

// --- Loading ---------------------------------------------------------------------------

void Render::Clear() {
    // Caches, indexes and m_kinds hold pointers into the tree, so they are emptied before the root
    // is deleted.
    DropCaches();
    m_icons.RemoveAll();
    m_templates.RemoveAll();
    m_kinds.clear();
    delete m_root;
    m_root = nullptr;
    // This clears the level bits and lists but keeps the slots themselves, so slot numbers from
    // SlotOf stay valid across a reload.
    for (int level = 0; level < 4; ++level) ClearLevel(level);
    // Bitmaps in the shared store are not touched and outlast a reload; the ones registered in
    // this object have to be registered again after each load.
    m_bitmaps.clear();
    m_styled.clear();
}

// Clearing comes first, so a failed load leaves the object empty rather than with its former
// content. For the same reason variables, styled texts and own bitmaps must be set after loading,
// not before. LoadResource and LoadText behave alike.
bool Render::LoadFile(const std::wstring& path) {
    Clear();
    XMLReader reader;
    m_root = reader.LoadFile(path);
    if (m_root) BuildIndexes();
    return m_root != nullptr;
}

bool Render::LoadResource(std::uint32_t id, std::wstring_view type) {
    Clear();
    XMLReader reader;
    m_root = reader.LoadResource(id, type);
    if (m_root) BuildIndexes();
    return m_root != nullptr;
}

bool Render::LoadText(std::wstring_view text) {
    Clear();
    XMLReader reader;
    m_root = reader.LoadText(text);
    if (m_root) BuildIndexes();
    return m_root != nullptr;
}

// Looks at the direct children of the root only. For icons with the same name and part the first
// one in the document is kept, while a later template replaces an earlier one of the same name.
void Render::BuildIndexes() {
    DropCaches();
    m_icons.RemoveAll();
    m_templates.RemoveAll();
    for (XMLTag* child = m_root->firstChild; child; child = child->nextSibling) {
        const std::wstring name = child->GetAttribute(L"name", L"");
        // A key would cut a name of 12 bytes or more, so such names stay out of the index, and
        // FindIconUncached and FindTemplate search the tree for them instead.
        if (Ansi(name).size() >= 12) continue;
        const IconName key(name);
        if (child->name == L"icon") {
            const std::wstring part = child->GetAttribute(L"part", L"");
            if (Ansi(part).size() >= 12) continue;
            PartMap* parts = m_icons.LookupPtr(key);
            if (!parts) {
                m_icons.SetAt(key, PartMap());
                // Looked up again because parts must point at the map stored in the index, not at
                // the temporary that was passed in.
                parts = m_icons.LookupPtr(key);
            }
            parts->SetIfAbsent(IconName(part), child);
        } else if (child->name == L"template") {
            m_templates.SetAt(key, child);
        }
    }
}

// --- Variables -------------------------------------------------------------------------

std::uint32_t Render::SlotOf(const IconName& key) const {
    // Finds the key's slot in an open-addressed hash table or appends a new slot, so merely asking
    // for an unknown name creates one. This is why a const method changes the tables. A cell
    // stores the slot number plus 1, which leaves 0 to mark a free cell.
    std::uint64_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, key.bytes.data(), 8);
    std::memcpy(&high, key.bytes.data() + 8, 4);
    // Takes the upper half of the product, where a multiplicative hash is mixed best. The mask
    // works only for a table whose size is a power of two.
    const auto home = [](std::uint64_t l, std::uint32_t h, std::size_t mask) {
        const std::uint64_t mixed =
            (l ^ (static_cast<std::uint64_t>(h) * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(mixed >> 32) & mask;
    };
    // Starting at 64 and doubling keeps the size a power of two, as the mask in home needs.
    if (m_slotCells.empty()) m_slotCells.resize(64);
    std::size_t mask = m_slotCells.size() - 1;
    std::size_t i = home(low, high, mask);
    for (; m_slotCells[i].slot != 0; i = (i + 1) & mask)
        if (m_slotCells[i].low == low && m_slotCells[i].high == high) return m_slotCells[i].slot - 1;
    const auto index = static_cast<std::uint32_t>(m_slots.size());
    m_slots.emplace_back().key = key;
    // Keeps the table at most half full, so the probing loops are sure to meet a free cell. With
    // 64 cells, the 33rd slot gives 2 x 33 = 66, which is above 64, and the table grows to 128.
    if (2 * m_slots.size() > m_slotCells.size()) {
        std::vector<SlotCell> cells(m_slotCells.size() * 2);
        mask = cells.size() - 1;
        for (const SlotCell& c : m_slotCells) {
            if (c.slot == 0) continue;
            std::size_t j = home(c.low, c.high, mask);
            while (cells[j].slot != 0) j = (j + 1) & mask;
            cells[j] = c;
        }
        m_slotCells.swap(cells);
        // The free cell found before the growth belongs to the old layout, so a new one is
        // searched for this key, which is not in the table yet.
        i = home(low, high, mask);
        while (m_slotCells[i].slot != 0) i = (i + 1) & mask;
    }
    m_slotCells[i] = SlotCell{low, high, index + 1};
    return index;
}

void Render::SetValue(std::wstring_view name, const Value& value, int level) {
    // Tested here as well as in SetAtSlot, so that a bad level returns before SlotOf adds a slot
    // for the name.
    if (level < 0 || level > 3) return;
    SetValue(IconName(name), value, level);
}

void Render::SetValue(const IconName& key, const Value& value, int level) {
    SetAtSlot(SlotOf(key), value.number, value.text, level);
}

void Render::SetNumber(const IconName& key, double number, int level) {
    // The empty text goes along on purpose: a number replaces an earlier string completely, just
    // as SetString stores 0 with its text, so no half of the former value survives.
    SetAtSlot(SlotOf(key), number, {}, level);
}

void Render::SetString(const IconName& key, std::wstring_view text, int level) {
    SetAtSlot(SlotOf(key), 0, text, level);
}

void Render::SetValue(const IconName& key, double number, std::wstring_view text, int level) {
    SetAtSlot(SlotOf(key), number, text, level);
}

// Writes of a single value end here. ResetLevel is the bulk counterpart and has to keep the same
// books: the level bit, the level's slot list, the map flag and the write count.
void Render::SetAtSlot(std::uint32_t index, double number, std::wstring_view text, int level) {
    if (level < 0 || level > 3 || index >= m_slots.size()) return;
    VariableSlot& slot = m_slots[index];
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << level);
    // The bit and the list change together, so a slot is listed at most once per level and
    // ClearLevel can reach the set bits through the list. Level 2, for example, uses bit value 4.
    if (!(slot.levels & bit)) {
        slot.levels |= bit;
        m_levelSlots[static_cast<std::size_t>(level)].push_back(index);
    }
    Value& stored = slot.values[static_cast<std::size_t>(level)];
    stored.number = number;
    if (text.empty())
        stored.text.clear();
    else
        stored.text.assign(text);  // keeps the slot's buffer
    // The map that GetLevel made from this level no longer matches and will be built again when
    // next asked for.
    m_levelMapMade[static_cast<std::size_t>(level)] = false;
    ++m_levelWrites[static_cast<std::size_t>(level)];
}

// Replaces the whole content of a level by count values given as parallel arrays. It suits callers
// that set the same variables again and again, because repeated slots in the same order need no
// change to the lists.
void Render::ResetLevel(int level, const std::uint32_t* slots, const double* numbers, const std::wstring_view* texts,
                        std::size_t count) {
    if (level < 0 || level > 3) return;
    std::vector<std::uint32_t>& held = m_levelSlots[static_cast<std::size_t>(level)];
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << level);
    // Order counts in this test: slots 3, 5 against a list of 5, 3 fail it and take the longer way
    // below, which ends with the same content. A count of 0 passes it and just empties the level.
    if (held.size() >= count && std::equal(slots, slots + count, held.begin())) {
        // The level starts with these slots already (the last reset put them there): only
        // what came after them goes, and the values are written in place.
        const std::uint8_t keep = static_cast<std::uint8_t>(~bit);
        for (std::size_t i = count; i < held.size(); ++i) m_slots[held[i]].levels &= keep;
        held.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            Value& stored = m_slots[slots[i]].values[static_cast<std::size_t>(level)];
            stored.number = numbers[i];
            if (texts[i].empty())
                stored.text.clear();
            else
                stored.text.assign(texts[i]);
        }
        m_levelMapMade[static_cast<std::size_t>(level)] = false;
        ++m_levelWrites[static_cast<std::size_t>(level)];
        return;
    }
    ClearLevel(level);
    for (std::size_t i = 0; i < count; ++i) {
        // An unknown slot number is skipped here. The way above needs no such test, since a match
        // with the level's list already proves the numbers valid.
        if (slots[i] >= m_slots.size()) continue;
        VariableSlot& slot = m_slots[slots[i]];
        // A slot given twice is listed once and keeps the later of its values.
        if (!(slot.levels & bit)) {
            slot.levels |= bit;
            held.push_back(slots[i]);
        }
        Value& stored = slot.values[static_cast<std::size_t>(level)];
        stored.number = numbers[i];
        if (texts[i].empty())
            stored.text.clear();
        else
            stored.text.assign(texts[i]);
    }
    // ClearLevel has already marked the level's map as out of date, so only the write count is
    // left to raise.
    ++m_levelWrites[static_cast<std::size_t>(level)];
}

// The number is stored as a double, so integers beyond 2 to the power of 53 can lose their last
// digits.
void Render::SetNumber(std::wstring_view name, std::int64_t number, int level) {
    SetValue(name, Value(static_cast<double>(number)), level);
}

void Render::SetString(std::wstring_view name, std::wstring_view text, int level) {
    SetValue(name, Value(0, std::wstring(text)), level);
}

bool Render::GetVariable(std::wstring_view name, Value& value, bool& constant) const {
    const std::uint32_t index = SlotOf(IconName(name));
    const VariableSlot& slot = m_slots[index];
    // A level below 0 means that no level holds the variable; SlotOf has still made a slot for it,
    // which lets a failed read be recorded below.
    const int level = LevelOf(slot);
    const bool found = level >= 0;
    if (found) {
        value = slot.values[static_cast<std::size_t>(level)];
        constant = m_constant[static_cast<std::size_t>(level)];
    } else {
        value = Value();
        constant = false;
    }
    // While a pass is being recorded, the first read of each slot is noted, failed reads included:
    // if the variable is set later, the kept result must stop being used.
    if (m_reads) {
        const auto same = [&](const VariableRead& r) { return r.slot == index; };
        if (std::find_if(m_reads->begin(), m_reads->end(), same) == m_reads->end())
            m_reads->push_back(VariableRead{index, found, constant, value});
    }
    return found;
}

// Goes through the level's own list instead of all slots. Only the bit is taken away; the old
// value stays in the slot, along with its text buffer, until the next write.
void Render::ClearLevel(int level) {
    if (level < 0 || level > 3) return;
    std::vector<std::uint32_t>& held = m_levelSlots[static_cast<std::size_t>(level)];
    const std::uint8_t keep = static_cast<std::uint8_t>(~(1u << level));
    for (std::uint32_t index : held) m_slots[index].levels &= keep;
    held.clear();
    m_levelMapMade[static_cast<std::size_t>(level)] = false;
    ++m_levelWrites[static_cast<std::size_t>(level)];
}

namespace {
// Every entry of a level map with its key, rebuilt from the trie path.
template <typename Visit>
void EachEntry(const Render::VariableMap::Node* node, int depth, std::array<std::uint32_t, 24>& path, Visit&& visit) {
    // A node at full depth is a leaf, and one without a value stands for no entry. Above that,
    // childMask tells which of the 16 children exist.
    if (depth == Render::VariableMap::kLevels) {
        if (!node->value) return;
        Render::IconName key;
        for (int level = 0; level < Render::VariableMap::kLevels; ++level) {
            // With 24 levels, level 0 gives b = 23, the high nibble of byte 11, and level 23 gives
            // b = 0, the low nibble of byte 0.
            const int b = Render::VariableMap::kLevels - 1 - level;  // most significant first
            key.bytes[b / 2] = static_cast<char>(static_cast<std::uint8_t>(key.bytes[b / 2]) |
                                                 (b % 2 == 0 ? path[level] : path[level] << 4));
        }
        visit(key, *node->value);
        return;
    }
    for (std::uint32_t i = 0; i < 16; ++i) {
        if (!(node->childMask & (1u << i))) continue;
        path[depth] = i;
        EachEntry(node->children[i], depth + 1, path, visit);
    }
}
}  // namespace

// Builds the level's map from the slots when it is asked for and keeps it until the level is
// written again. The reference is to that kept map, so its content changes with a later call after
// a write. A level outside 0 to 3 gives level 0.
const Render::VariableMap& Render::GetLevel(int level) const {
    const std::size_t l = static_cast<std::size_t>((level >= 0 && level <= 3) ? level : 0);
    if (!m_levelMapMade[l]) {
        VariableMap& map = m_levelMaps[l];
        map.RemoveAll();
        for (std::uint32_t index : m_levelSlots[l]) map.SetAt(m_slots[index].key, m_slots[index].values[l]);
        m_levelMapMade[l] = true;
    }
    return m_levelMaps[l];
}

void Render::SetLevel(int level, const VariableMap& map) {
    if (level < 0 || level > 3) return;
    const std::size_t l = static_cast<std::size_t>(level);
    // Handing a level its own map while that is still current changes nothing, so the clearing and
    // refilling is saved.
    if (&map == &m_levelMaps[l] && m_levelMapMade[l]) return;
    // The map may be this level's own (made earlier, since changed): read it before clearing.
    std::vector<std::pair<IconName, Value>> entries;
    if (map.GetRoot()) {
        std::array<std::uint32_t, 24> path{};
        if (map.IsMostSignificantFirst()) {
            EachEntry(map.GetRoot(), 0, path,
                      [&](const IconName& key, const Value& v) { entries.emplace_back(key, v); });
        } else {
            VariableMap ordered;  // the keys read back in this engine's nibble order
            ordered.CopyFrom(map);
            EachEntry(ordered.GetRoot(), 0, path,
                      [&](const IconName& key, const Value& v) { entries.emplace_back(key, v); });
        }
    }
    ClearLevel(level);
    for (const auto& [key, value] : entries) SetValue(key, value, level);
}

// The flag is part of each recorded read, so changing it also stops the reuse of kept results that
// read a variable from this level.
void Render::SetLevelConstant(bool constant, int level) {
    if (level >= 0 && level <= 3) m_constant[level] = constant;
}

// --- State -----------------------------------------------------------------------------

plat::DC* Render::SetDefaultDC(plat::DC* dc) {
    // Hands back the former context so that a caller can restore it. DrawIcon falls back on this
    // default when it is given no context.
    plat::DC* old = m_defaultDC;
    m_defaultDC = dc;
    return old;
}

// A slot outside 0 to 3 reads as 0, which is black, and SetColour ignores it.
COLORREF Render::GetColour(int slot) const {
    return (slot >= 0 && slot <= 3) ? m_colours[slot] : 0;
}

void Render::SetColour(int slot, COLORREF colour) {
    if (slot >= 0 && slot <= 3) m_colours[slot] = colour;
}

// The angle is in degrees. Each row of the matrix carries its own scale, so scaling acts after the
// rotation. With both scales 1 and an angle of 90, the point (10, 0) gives x = 0 and y = 10 before
// the origin is added.
void Render::SetTransform(POINT origin, double scaleX, double scaleY, double angle) {
    const double theta = angle * 3.14159265 / 180;
    m_a = scaleX * std::cos(theta);
    m_b = -scaleX * std::sin(theta);
    m_c = scaleY * std::sin(theta);
    m_d = scaleY * std::cos(theta);
    m_translate = origin;
}

void Render::ResetTransform() {
    m_a = m_d = 1;
    m_b = m_c = 0;
    m_translate = {};
}

// The nesting offset and the caller's origin are added before the matrix and so turn and scale
// with the point, while the translation comes after it and does not. Clamping keeps far-off
// results from wrapping round in the 32-bit members.
POINT Render::Map(std::int64_t x, std::int64_t y, POINT origin) const {
    const double X = static_cast<double>(x + m_offset[0] + origin.x);
    const double Y = static_cast<double>(y + m_offset[1] + origin.y);
    return {static_cast<LONG>(
                std::clamp<std::int64_t>(skin::Trunc(m_a * X + m_b * Y) + m_translate.x, INT32_MIN, INT32_MAX)),
            static_cast<LONG>(
                std::clamp<std::int64_t>(skin::Trunc(m_c * X + m_d * Y) + m_translate.y, INT32_MIN, INT32_MAX))};
}

void Render::TransformPoint(POINT origin, POINT& point) const {
    point = Map(point.x, point.y, origin);
}

// Maps two opposite corners and does not sort them. With scaleX -1 and angle 0, left 0 and right
// 10 become 0 and -10, so callers must not count on left being the smaller one.
void Render::TransformRect(POINT origin, RECT& rect) const {
    const POINT a = Map(rect.left, rect.top, origin), b = Map(rect.right, rect.bottom, origin);
    rect = {a.x, a.y, b.x, b.y};
}

// Stores a clone, so the caller keeps its own block. The returned pointer belongs to m_styled and
// ends when the name is set again or the object is cleared.
TextBlock* Render::SetStyledText(std::wstring_view name, const TextBlock& block) {
    auto copy = block.Clone();
    TextBlock* raw = copy.get();
    m_styled[std::wstring(name)] = std::move(copy);
    return raw;
}

// Reads a tag's kind and flags once and keeps them by the tag's address. Later changes to the
// hidden or floating attribute are not seen while the entry exists, and Clear must drop the
// entries with the tree, since a new tag could lie at an old address.
const Render::ElementInfo& Render::Info(const XMLTag* tag) const {
    auto it = m_kinds.find(tag);
    if (it != m_kinds.end()) return it->second;
    ElementInfo info;
    info.kind = KindOfName(tag->name);
    info.hidden = tag->GetAttributeInt(L"hidden", 0) != 0;
    info.floating = tag->GetAttributeInt(L"floating", 0) != 0;
    return m_kinds.emplace(tag, info).first->second;
}

// Gathers the direct var and macro children in document order. definitionsKnown tells an empty
// list from one that has not been gathered yet.
const std::vector<const XMLTag*>& Render::Definitions(const XMLTag* tag) const {
    const ElementInfo& known = Info(tag);
    if (known.definitionsKnown) return known.definitions;
    std::vector<const XMLTag*> definitions;
    for (const XMLTag* c = tag->firstChild; c; c = c->nextSibling) {
        if (c->name.empty()) continue;
        const SkinElement kind = Classify(c);
        if (kind == SkinElement::kVar || kind == SkinElement::kMacro) definitions.push_back(c);
    }
    // Elements of the map keep their place when it grows, so the entry is still ours.
    ElementInfo& info = m_kinds.find(tag)->second;
    info.definitions = std::move(definitions);
    info.definitionsKnown = true;
    return info.definitions;
}

TextBlock* Render::FindStyledText(const std::wstring& name) const {
    auto it = m_styled.find(name);
    return it == m_styled.end() ? nullptr : it->second.get();
}

POINT Render::GetCurrentPoint() const {
    return {static_cast<LONG>(std::clamp<std::int64_t>(m_point[0], INT32_MIN, INT32_MAX)),
            static_cast<LONG>(std::clamp<std::int64_t>(m_point[1], INT32_MIN, INT32_MAX))};
}

void Render::SetCurrentPoint(std::int64_t x, std::int64_t y) {
    // Clamped on the way in, so that 64-bit sums with the current point stay far from overflow.
    m_point[0] = std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX);
    m_point[1] = std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX);
}

// Takes units from the work budget and answers false once it is used up: with 3 left, three calls
// of Spend(1) give true, true, false. The nesting limit bounds only the depth of templates that
// use themselves; this bounds how often they can branch.
bool Render::Spend(std::int64_t units) {
    m_budget -= units;
    return m_budget > 0;
}

// A null context starts a walk that draws nothing. m_lineHeight then keeps its former value, and
// m_dc stays null, so further calls are not refused.
bool Render::StartPass(plat::DC* dc) {
    m_dc = dc;
    m_offset[0] = m_offset[1] = 0;
    if (dc) m_lineHeight = DeviceTextMetrics().Extent(*dc, L"ABC").cy;
    return true;
}

// --- Icons -----------------------------------------------------------------------------

XMLTag* Render::FindIcon(XMLTag* root, std::wstring_view name, std::wstring_view part) const {
    // Results are kept by name and part, null ones included, so an icon that does not exist is
    // searched for only once. The caches describe m_root, which is why another root goes round
    // them.
    if (root != m_root || !root) return FindIconUncached(root, name, part);
    if (!m_lastIconName || *m_lastIconName != name) {
        auto it = m_foundIcons.find(name);
        if (it == m_foundIcons.end()) it = m_foundIcons.emplace(std::wstring(name), std::vector<FoundIcon>()).first;
        // Remembers the entry of the last name, so that asking for several parts of one icon skips
        // the map. Both pointers lead into m_foundIcons, so DropCaches must reset them whenever it
        // empties the map.
        m_lastIconName = &it->first;
        m_lastIconParts = &it->second;
    }
    for (const FoundIcon& f : *m_lastIconParts)
        if (f.part == part) return f.icon;
    XMLTag* icon = FindIconUncached(root, name, part);
    m_lastIconParts->push_back(FoundIcon{std::wstring(part), icon});
    return icon;
}

XMLTag* Render::FindIconUncached(XMLTag* root, std::wstring_view name, std::wstring_view part) const {
    if (Ansi(name).size() < 12) {
        // For a short name the index is complete as to names, so a failed lookup is final and the
        // tree is not searched.
        const PartMap* parts = m_icons.LookupPtr(IconName(name));
        if (!parts) return nullptr;
        if (part.find(L'|') != std::wstring_view::npos) {
            // Alternatives are tried from left to right, so "b|a" prefers part b even when part a
            // comes first in the document.
            for (const std::wstring& alternative : plat::Split(part, L'|')) {
                if (Ansi(alternative).size() >= 12) continue;
                if (XMLTag* const* found = parts->LookupPtr(IconName(alternative))) return *found;
            }
            return nullptr;
        }
        // No part of this length is in the index, so the answer is known without a lookup.
        if (Ansi(part).size() >= 12) return nullptr;
        XMLTag* const* found = parts->LookupPtr(IconName(part));
        return found ? *found : nullptr;
    }
    if (!root) return nullptr;
    // For a long name the first fitting icon in the document wins, whatever the order of the
    // alternatives, and an empty part accepts any icon of that name.
    for (XMLTag* child = root->firstChild; child; child = child->nextSibling) {
        if (!child->NameIs(L"icon") || child->GetAttribute(L"name", L"") != name) continue;
        if (part.empty() || PartListed(part, child->GetAttribute(L"part", L""))) return child;
    }
    return nullptr;
}

XMLTag* Render::FindTemplate(std::wstring_view name, const XMLTag* holder) const {
    if (Ansi(name).size() < 12) {
        XMLTag* const* found = m_templates.LookupPtr(IconName(name));
        return found ? *found : nullptr;
    }
    // A long name is searched among the children of the holder's parent and then outwards through
    // the ancestors, so the nearest template wins. Without a holder the answer is null.
    for (const XMLTag* scope = holder ? holder->parent : nullptr; scope; scope = scope->parent) {
        for (XMLTag* child = scope->firstChild; child; child = child->nextSibling)
            if (child->NameIs(L"template") && child->GetAttribute(L"name", L"") == name) return child;
    }
    return nullptr;
}

// Gives the element whose children are to be walked: the if or ifnot itself when its condition
// fits, else the else that directly follows, or null. An ifnot with cond = 0 is taken, because
// truth and positive are then both false.
XMLTag* Render::TakenBranch(XMLTag* element) {
    const bool positive = Classify(element) == SkinElement::kIf;
    const bool truth = GetAttributeNumber(element, L"cond") != 0;
    if (truth == positive) return element;
    XMLTag* next = NextElement(element);
    return (next && Classify(next) == SkinElement::kElse) ? next : nullptr;
}

bool Render::DrawIcon(std::wstring_view name, std::wstring_view part, POINT origin, plat::DC* dc) {
    plat::DC* target = dc ? dc : m_defaultDC;
    // A context in m_dc means that a draw is running. A second one would reset the offset and
    // context the first still needs.
    if (!target || m_dc) return false;
    XMLTag* icon = FindIcon(m_root, name, part);
    if (!icon) return false;
    Pass pass(*this);
    StartPass(target);
    DrawChildren(icon, origin, 0);
    m_offset[0] = m_offset[1] = 0;
    // Without this, the next draw, measurement, evaluation or anchor search would be refused.
    m_dc = nullptr;
    return true;
}

// Runs a step with the holder's x and y added to the offset. Both are evaluated once, before the
// step, and the same amounts are taken off afterwards, so variables that change in between cannot
// leave the offset out of balance.
template <typename Run>
void Render::WithOffset(XMLTag* holder, Run&& run) {
    const std::int64_t x = skin::Trunc(GetAttributeNumber(holder, L"x"));
    const std::int64_t y = skin::Trunc(GetAttributeNumber(holder, L"y"));
    m_offset[0] += x;
    m_offset[1] += y;
    run();
    m_offset[0] -= x;
    m_offset[1] -= y;
}

// Draws in document order, so later elements cover earlier ones. Groups, branches and templates
// recurse with one more level of nesting; other kinds go to RenderCommands.
void Render::DrawChildren(XMLTag* element, POINT origin, int nesting) {
    if (nesting > kMaxNesting) return;
    for (XMLTag* c = element->firstChild; c; c = c->nextSibling) {
        if (c->name.empty()) continue;
        // Once the budget is used up, further calls fail as well, so the loops of the outer levels
        // stop too and the picture stays as far as it got.
        if (!Spend(1)) return;
        const ElementInfo& info = Info(c);
        if (info.hidden) continue;
        const SkinElement kind = info.kind;
        const bool fill = kind == SkinElement::kFill, block = kind == SkinElement::kBlock,
                   bmpblock = kind == SkinElement::kBmpBlock;
        if (fill || block || bmpblock) {
            // Without the shapes flag the whole group is left out, with any texts or bitmaps
            // inside it.
            if (!(m_drawFlags & kShapes)) continue;
            // Lives to the end of this branch, so the brush and pen chosen below are in place
            // while the children are drawn.
            DCState state(m_dc);
            if (!bmpblock) {
                // A group that names neither attribute selects no brush, so the one from outside
                // stays in force for its children. The pen is handled the same way.
                if (c->FindAttribute(L"back") || c->FindAttribute(L"pattern")) {
                    const double back = fill ? GetAttributeNumberOr(c, L"back", -1) : GetAttributeNumber(c, L"back");
                    state.SelectBrush(skin::ColourArg(back), skin::TruncInt(GetAttributeNumber(c, L"pattern")));
                }
                if (c->FindAttribute(L"fore") || c->FindAttribute(L"pen"))
                    state.SelectPen(skin::TruncInt(GetAttributeNumber(c, L"pen")),
                                    skin::ColourArg(GetAttributeNumber(c, L"fore")));
            } else if (m_drawFlags & kBitmaps) {
                RenderCommands(*this, c, origin).SelectBlockBrush(state);
            }
            WithOffset(c, [&] {
                // The children's outlines are collected in one path, which is then closed,
                // outlined and filled as a whole instead of shape by shape.
                if (fill) m_dc->BeginPath();
                DrawChildren(c, origin, nesting + 1);
                if (fill) {
                    m_dc->CloseFigure();
                    m_dc->EndPath();
                    m_dc->StrokeAndFillPath();
                }
            });
        } else if (kind == SkinElement::kIf || kind == SkinElement::kIfNot) {
            // The offset comes from the branch that is taken, so an else moves its children by its
            // own x and y, not by those of the if before it.
            if (XMLTag* branch = TakenBranch(c)) WithOffset(branch, [&] { DrawChildren(branch, origin, nesting + 1); });
        } else if (kind == SkinElement::kTemplate) {
            const std::wstring name = c->GetAttribute(L"name", L"");
            XMLTag* found = name.empty() ? nullptr : FindTemplate(name, c->parent);
            // The position is that of the using tag and the children are those of the definition,
            // which lets one template appear at several places.
            if (found) WithOffset(c, [&] { DrawChildren(found, origin, nesting + 1); });
        } else {
            RenderCommands(*this, c, origin).Draw(kind);
        }
    }
}

bool Render::MeasureIcon(std::wstring_view name, std::wstring_view part, RECT& rect, plat::DC* dc) {
    rect = RECT{};
    if (m_dc) return false;
    return MeasureIcon(FindIcon(m_root, name, part), rect, dc);
}

bool Render::MeasureIcon(XMLTag* icon, RECT& rect, plat::DC*) {
    rect = RECT{};
    if (m_dc || !icon) return false;
    // Kept results serve calls that are not nested in another pass. An inner call that recorded
    // too would redirect m_reads and cut the outer recording short.
    const bool outermost = m_callDepth == 0;
    Pass pass(*this);
    StartPass(nullptr);  // measuring draws nothing and reads no text sizes
    if (outermost) {
        if (const PassResult* known = FindPassResult(icon, false, {})) {
            rect = known->rect;
            return true;
        }
    }
    PassResult result{};
    // If this count moves during the walk, as DropCaches makes it do, the result may rest on a
    // former state and is not kept.
    const std::uint64_t folds = m_folds;
    if (outermost) m_reads = &result.reads;
    MeasureChildren(icon, rect, 0);
    // The list is part of the local result, so the pointer must be gone before the result is moved
    // or the function ends.
    if (outermost) m_reads = nullptr;
    m_offset[0] = m_offset[1] = 0;
    if (outermost && folds == m_folds) {
        result.rect = rect;
        KeepPassResult(icon, std::move(result));
    }
    return true;
}

// Takes the smallest and largest of the named attributes. Ones the element lacks are skipped, not
// read as 0: with x0 = 5, no x1 and an offset of 10, left and right are both 15. If none is there,
// both sides are 0 without the offset.
bool Render::MeasureAttributes(XMLTag* element, const wchar_t* const* xs, const wchar_t* const* ys, RECT& own) {
    auto gather = [&](const wchar_t* const* names, std::int64_t offset, LONG& low, LONG& high) {
        bool any = false;
        std::int64_t lo = 0, hi = 0;
        for (const wchar_t* const* n = names; *n; ++n) {
            const XMLAttribute* a = element->FindAttribute(*n);
            if (!a) continue;
            const std::int64_t v = skin::Trunc(EvaluateText(a->value, element).number) + offset;
            if (!any) lo = hi = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            any = true;
        }
        low = static_cast<LONG>(std::clamp<std::int64_t>(lo, INT32_MIN, INT32_MAX));
        high = static_cast<LONG>(std::clamp<std::int64_t>(hi, INT32_MIN, INT32_MAX));
    };
    LONG left = 0, right = 0, bottom = 0, top = 0;
    gather(xs, m_offset[0], left, right);
    // The lowest y goes to bottom and the highest to top; the union in MeasureChildren relies on
    // this order.
    gather(ys, m_offset[1], bottom, top);
    own = RECT{left, top, right, bottom};
    return true;
}

void Render::MeasureChildren(XMLTag* element, RECT& rect, int nesting) {
    rect = RECT{};
    if (nesting > kMaxNesting) return;
    static const wchar_t* const kX2[] = {L"x0", L"x1", nullptr};
    static const wchar_t* const kY2[] = {L"y0", L"y1", nullptr};
    static const wchar_t* const kX4[] = {L"x0", L"x1", L"x2", L"x3", nullptr};
    static const wchar_t* const kY4[] = {L"y0", L"y1", L"y2", L"y3", nullptr};
    static const wchar_t* const kBX[] = {L"bx0", L"bx1", L"bx2", L"bx3", nullptr};
    static const wchar_t* const kBY[] = {L"by0", L"by1", L"by2", L"by3", nullptr};
    bool first = true;
    for (XMLTag* c = element->firstChild; c; c = c->nextSibling) {
        if (c->name.empty()) continue;
        if (!Spend(1)) return;
        // A floating element is drawn but does not widen the icon. The hidden flag is not tested
        // here, so a hidden element still takes up its room.
        if (Info(c).floating) continue;
        // Starts as the union so far, so an element that fills in nothing, such as an anchor or an
        // if whose branch is not taken, leaves the union as it was.
        RECT own = rect;
        bool counts = true;
        auto nested = [&](XMLTag* holder, XMLTag* children) {
            WithOffset(holder, [&] { MeasureChildren(children, own, nesting + 1); });
        };
        switch (Classify(c)) {
            case SkinElement::kFill:
            case SkinElement::kBlock:
            case SkinElement::kBmpBlock:
                nested(c, c);
                break;
            case SkinElement::kIf:
            case SkinElement::kIfNot:
                if (XMLTag* branch = TakenBranch(c)) nested(branch, branch);
                break;
            case SkinElement::kElse:
            case SkinElement::kAnchor:
                break;  // the rectangle gathered so far
            case SkinElement::kTemplate: {
                const std::wstring name = c->GetAttribute(L"name", L"");
                if (XMLTag* found = name.empty() ? nullptr : FindTemplate(name, c->parent)) nested(c, found);
                break;
            }
            case SkinElement::kArc:
                MeasureAttributes(c, kBX, kBY, own);
                break;
            case SkinElement::kEllipse:
            case SkinElement::kBezier:
                MeasureAttributes(c, kX4, kY4, own);
                break;
            case SkinElement::kRectangle:
            case SkinElement::kRoundRect:
            case SkinElement::kStar:
            case SkinElement::kLine:
            case SkinElement::kLines:
            case SkinElement::kSine:
            case SkinElement::kBitmap:
            case SkinElement::kTile:
            case SkinElement::kIcon:
            case SkinElement::kText:
            case SkinElement::kStyled:
                MeasureAttributes(c, kX2, kY2, own);
                break;
            default:
                counts = false;
                break;
        }
        if (!counts) continue;
        // The first rectangle is taken over whole, since a union with the initial zeros would
        // stretch a range of 5 to 9 into 0 to 9.
        if (first) {
            rect = own;
            first = false;
        } else {
            rect.left = std::min(rect.left, own.left);
            rect.right = std::max(rect.right, own.right);
            // Top grows upwards and bottom downwards: the y ranges 0 to 10 and 5 to 20 give top 20
            // and bottom 0.
            rect.top = std::max(rect.top, own.top);
            rect.bottom = std::min(rect.bottom, own.bottom);
        }
    }
}

bool Render::EvaluateIcon(std::wstring_view name, std::wstring_view part, int level) {
    if (m_dc) return false;
    return EvaluateIcon(FindIcon(m_root, name, part), level);
}

// Stores the values of the icon's var and macro elements in the given level, for later passes to
// read. It also answers true when the icon defines nothing.
bool Render::EvaluateIcon(XMLTag* icon, int level) {
    if (m_dc || !icon) return false;
    // Most icon parts define nothing: walking them would only spend work of a budget that
    // the next call starts afresh.
    if (m_callDepth == 0 && IsInert(icon, 0)) return true;
    Pass pass(*this);
    StartPass(nullptr);
    EvaluateChildren(icon, level, 0);
    return true;
}

// Tells whether EvaluateChildren would find nothing to define and no condition to look up. The
// answer is kept per tag and worked out again once m_folds has moved. Beyond the nesting limit it
// is false, which costs a walk but skips no definition.
bool Render::IsInert(const XMLTag* element, int nesting) const {
    if (nesting > kMaxNesting) return false;
    const ElementInfo& known = Info(element);
    if (known.inertGeneration == m_folds) return known.inert;
    bool inert = true;
    for (const XMLTag* c = element->firstChild; c && inert; c = c->nextSibling) {
        if (c->name.empty()) continue;
        switch (Classify(c)) {
            case SkinElement::kFill:
            case SkinElement::kBlock:
            case SkinElement::kBmpBlock:
            // Looked into even when its if would be taken, because this check does not decide
            // which branch runs.
            case SkinElement::kElse:
                inert = IsInert(c, nesting + 1);
                break;
            case SkinElement::kIf:
            case SkinElement::kIfNot: {
                // A missing condition is looked up as a variable; a plain number cannot fold.
                const XMLAttribute* cond = c->FindAttribute(L"cond");
                inert = cond && (cond->value.empty() || skin::IsPlainDecimal(cond->value)) && IsInert(c, nesting + 1);
                break;
            }
            case SkinElement::kVar:
            case SkinElement::kMacro:
                inert = false;
                break;
            // Templates end up here and count as inert, because EvaluateChildren does not enter
            // them either.
            default:
                break;
        }
    }
    // Elements of the map keep their place when it grows, so the entry is still ours.
    ElementInfo& info = m_kinds.find(element)->second;
    info.inert = inert;
    info.inertGeneration = m_folds;
    return inert;
}

// Follows groups and the branches taken, in document order, so a macro can refer to variables set
// earlier in the same walk. No offsets are kept, as no positions are worked out.
void Render::EvaluateChildren(XMLTag* element, int level, int nesting) {
    if (nesting > kMaxNesting) return;
    for (XMLTag* c = element->firstChild; c; c = c->nextSibling) {
        if (c->name.empty()) continue;
        if (!Spend(1)) return;
        const SkinElement kind = Classify(c);
        if (kind == SkinElement::kFill || kind == SkinElement::kBlock || kind == SkinElement::kBmpBlock) {
            EvaluateChildren(c, level, nesting + 1);
        } else if (kind == SkinElement::kIf || kind == SkinElement::kIfNot) {
            if (XMLTag* branch = TakenBranch(c)) EvaluateChildren(branch, level, nesting + 1);
        } else if (kind == SkinElement::kVar || kind == SkinElement::kMacro) {
            const std::wstring name = c->GetAttribute(L"name", L"");
            const XMLAttribute* value = c->FindAttribute(L"value");
            if (name.empty() || !value) continue;
            // A var keeps its text as written, with the number read from it, while a macro stores
            // the result of evaluating its text.
            if (kind == SkinElement::kVar)
                SetValue(name, Value(skin::ReadDecimal(value->value), value->value), level);
            else
                SetValue(name, EvaluateText(value->value, c), level);
        }
    }
}

bool Render::FindAnchor(std::wstring_view name, std::wstring_view part, std::wstring_view anchor, POINT& point) {
    point = POINT{};
    if (m_dc) return false;
    return FindAnchor(FindIcon(m_root, name, part), anchor, point);
}

bool Render::FindAnchor(XMLTag* icon, std::wstring_view anchor, POINT& point) {
    point = POINT{};
    if (m_dc || !icon) return false;
    const bool outermost = m_callDepth == 0;
    Pass pass(*this);
    StartPass(nullptr);
    if (outermost) {
        if (const PassResult* known = FindPassResult(icon, true, anchor)) {
            // A failed search is kept as well: found is then false and the point is 0, 0, as in a
            // fresh search.
            point = known->point;
            return known->found;
        }
    }
    PassResult result{};
    result.anchorPass = true;
    result.anchor = anchor;
    const std::uint64_t folds = m_folds;
    if (outermost) m_reads = &result.reads;
    const bool found = SearchAnchor(icon, anchor, point, 0);
    if (outermost) m_reads = nullptr;
    m_offset[0] = m_offset[1] = 0;
    if (outermost && folds == m_folds) {
        result.point = point;
        result.found = found;
        KeepPassResult(icon, std::move(result));
    }
    return found;
}

// --- Kept results ----------------------------------------------------------------------

void Render::DropCaches() {
    m_foundIcons.clear();
    m_lastIconName = nullptr;
    m_lastIconParts = nullptr;
    m_passResults.clear();
    ++m_folds;  // a pass being recorded is not kept
}

// A result may be reused while each variable it read would read the same now, including those that
// were not found. The level that answers may differ, as long as value and constant flag agree.
bool Render::ReadsStillHold(const std::vector<VariableRead>& reads) const {
    for (const VariableRead& r : reads) {
        const VariableSlot& slot = m_slots[r.slot];
        const int level = LevelOf(slot);
        if ((level >= 0) != r.found) return false;
        if (level < 0) continue;
        const Value& now = slot.values[static_cast<std::size_t>(level)];
        // Numbers are compared by their bits, so a NaN matches itself and 0 differs from -0; a
        // plain comparison would do the opposite in both cases.
        if (m_constant[static_cast<std::size_t>(level)] != r.constant ||
            std::bit_cast<std::uint64_t>(now.number) != std::bit_cast<std::uint64_t>(r.value.number) ||
            now.text != r.value.text)
            return false;
    }
    return true;
}

Render::PassResult* Render::FindPassResult(const XMLTag* icon, bool anchorPass, std::wstring_view anchor) {
    auto it = m_passResults.find(icon);
    if (it == m_passResults.end()) return nullptr;
    for (PassResult& r : it->second) {
        if (r.anchorPass != anchorPass || (anchorPass && r.anchor != anchor)) continue;
        // An anchor point has been through Map and holds only for the same matrix and translation.
        // A measured rectangle is made without them, so it needs no such test.
        if (anchorPass && (r.transform[0] != m_a || r.transform[1] != m_b || r.transform[2] != m_c ||
                           r.transform[3] != m_d || r.translate.x != m_translate.x || r.translate.y != m_translate.y))
            continue;
        if (ReadsStillHold(r.reads)) return &r;
    }
    return nullptr;
}

void Render::KeepPassResult(const XMLTag* icon, PassResult&& result) {
    constexpr std::size_t kKeptPerIcon = 64;
    result.transform[0] = m_a;
    result.transform[1] = m_b;
    result.transform[2] = m_c;
    result.transform[3] = m_d;
    result.translate = m_translate;
    std::vector<PassResult>& kept = m_passResults[icon];
    // A full list gives up its oldest entry, so the 65th result of an icon pushes out the first.
    if (kept.size() >= kKeptPerIcon) kept.erase(kept.begin());
    kept.push_back(std::move(result));
}

// Searches depth first, and the first anchor of that name wins. If, ifnot and else are not
// entered, so anchors must stand outside conditional parts to be found.
bool Render::SearchAnchor(XMLTag* element, std::wstring_view anchor, POINT& point, int nesting) {
    if (nesting > kMaxNesting) return false;
    for (XMLTag* c = element->firstChild; c; c = c->nextSibling) {
        if (c->name.empty()) continue;
        if (!Spend(1)) return false;
        XMLTag* inner = nullptr;
        const SkinElement kind = Classify(c);
        if (kind == SkinElement::kFill || kind == SkinElement::kBlock || kind == SkinElement::kBmpBlock) {
            inner = c;
        } else if (kind == SkinElement::kTemplate) {
            const std::wstring name = c->GetAttribute(L"name", L"");
            inner = name.empty() ? nullptr : FindTemplate(name, c->parent);
        } else if (kind == SkinElement::kAnchor && c->GetAttribute(L"name", L"") == anchor) {
            const std::int64_t x = skin::Trunc(GetAttributeNumber(c, L"x"));
            const std::int64_t y = skin::Trunc(GetAttributeNumber(c, L"y"));
            // m_offset holds the summed x and y of the enclosing groups and templates here, and
            // Map adds it before it applies the transform.
            point = Map(x, y, POINT{});
            return true;
        }
        if (!inner) continue;
        bool found = false;
        // The answer comes out through a captured variable, so that WithOffset can take its offset
        // back before this method returns.
        WithOffset(c, [&] { found = SearchAnchor(inner, anchor, point, nesting + 1); });
        if (found) return true;
    }
    return false;
}

double Render::GetIconNumber(std::wstring_view name, std::wstring_view part, std::wstring_view attribute, double def) {
    return GetIconNumber(FindIcon(m_root, name, part), attribute, def);
}

double Render::GetIconNumber(XMLTag* icon, std::wstring_view attribute, double def) {
    if (!icon) return def;
    Pass pass(*this);
    return GetAttributeNumberOr(icon, attribute, def);
}

Render::Value Render::GetSetting(std::wstring_view setting, std::wstring_view attribute, const Value& def) {
    // An empty name is the caller's mistake and throws, whereas an unknown setting or an object
    // with nothing loaded quietly gives def.
    if (setting.empty()) throw std::invalid_argument("Render::GetSetting needs a setting name");
    if (!m_root) return def;
    Pass pass(*this);
    for (XMLTag* child = m_root->firstChild; child; child = child->nextSibling) {
        if (child->NameIs(L"setting") && child->GetAttribute(L"name", L"") == setting)
            return GetAttributeValue(child, attribute, def);
    }
    return def;
}

// --- Bitmaps ---------------------------------------------------------------------------

std::wstring Render::ResolvePath(const std::wstring& path) const {
    // Backslashes are turned first, so ".\pics\a.bmp" passes the "./" test too and, with the
    // folder "/app", gives "/app/pics/a.bmp". Paths without that start get only their slashes
    // changed.
    std::wstring p = path;
    plat::Replace(p, L'\\', L'/');
    if (p.rfind(L"./", 0) == 0) {
        const std::wstring folder = m_programFolder.empty() ? plat::ProgramFolder() : m_programFolder;
        return folder + L"/" + p.substr(2);
    }
    return p;
}

bool Render::RegisterInto(BitmapStore& store, std::wstring_view name, std::unique_ptr<plat::Bitmap> image, int flipX,
                          int flipY) {
    // The former bitmap goes first, so a failed load leaves the name unused instead of showing the
    // old picture. References to it from GetBitmap end here.
    store.erase(std::wstring(name));
    if (!image || image->IsNull()) return false;
    // The image is destroyed when this function returns, so SkinBitmap must not hold on to a
    // reference to it.
    store[std::wstring(name)] = std::make_unique<SkinBitmap>(std::wstring(name), *image, flipX, flipY);
    return true;
}

// Without a resource loader the image is null, which removes the name and returns false.
bool Render::RegisterBitmap(std::wstring_view name, std::uint32_t resourceId, int, int flipX, int flipY) {
    return RegisterInto(m_bitmaps, name, m_resourceLoader ? m_resourceLoader(resourceId) : nullptr, flipX, flipY);
}

bool Render::RegisterBitmapFile(std::wstring_view name, const std::wstring& path, int, int flipX, int flipY) {
    return RegisterInto(m_bitmaps, name, plat::Bitmap::LoadFile(plat::ToUtf8(ResolvePath(path))), flipX, flipY);
}

bool Render::RegisterSharedBitmapFile(std::wstring_view name, const std::wstring& path, int, int flipX, int flipY) {
    return RegisterInto(Render_GlobalBitmaps::Instance().SharedStore(), name,
                        plat::Bitmap::LoadFile(plat::ToUtf8(ResolvePath(path))), flipX, flipY);
}

bool Render::RegisterBitmapImage(std::wstring_view name, const plat::Bitmap& image, int flipX, int flipY) {
    m_bitmaps.erase(std::wstring(name));
    if (image.IsNull()) return false;
    m_bitmaps[std::wstring(name)] = std::make_unique<SkinBitmap>(std::wstring(name), image, flipX, flipY);
    return true;
}

void Render::RemoveBitmap(std::wstring_view name) {
    m_bitmaps.erase(std::wstring(name));
}

void Render::RemoveSharedBitmap(std::wstring_view name) {
    // The shared store serves the whole program, so the bitmap disappears for other Render objects
    // as well.
    Render_GlobalBitmaps::Instance().SharedStore().erase(std::wstring(name));
}

// Looks in the object's own store, then in the shared one, then loads the file, and at last falls
// back on the picture named "blank", so the caller always gets a bitmap. The reference holds until
// that bitmap is replaced, removed or cleared.
SkinBitmap& Render::GetBitmap(std::wstring_view name, std::wstring_view file, COLORREF, bool ownStore) {
    std::wstring wanted(name);
    std::wstring path(file);
    for (;;) {
        if (auto it = m_bitmaps.find(wanted); it != m_bitmaps.end()) return *it->second;
        if (SkinBitmap* shared = Render_GlobalBitmaps::Instance().FindShared(wanted)) return *shared;
        if (!path.empty()) {
            if (ownStore)
                RegisterBitmapFile(wanted, path, -1, 1, 1);
            else
                RegisterSharedBitmapFile(wanted, path, -1, 1, 1);
            // The emptied path makes sure that a file which cannot be loaded is tried once and not
            // forever. The next turn either finds the new bitmap or moves on to "blank".
            path.clear();
            continue;
        }
        if (wanted == L"blank") {
            // Made only when neither store has a picture of that name, and kept in the object's
            // own store, so later fallbacks find it at once.
            auto blank = std::make_unique<SkinBitmap>(L"blank", 24, 24, 0);
            SkinBitmap& ref = *blank;
            m_bitmaps[L"blank"] = std::move(blank);
            return ref;
        }
        wanted = L"blank";
    }
}

// Created at first use, so code that runs during start-up can call it without regard to the order
// of static objects.
Render_GlobalBitmaps& Render_GlobalBitmaps::Instance() {
    static Render_GlobalBitmaps instance;
    return instance;
}

// Null for an unknown name sends GetBitmap on to the file or the blank picture.
SkinBitmap* Render_GlobalBitmaps::FindShared(const std::wstring& name) {
    auto it = OwnStore().find(name);
    return it == OwnStore().end() ? nullptr : it->second.get();
}
