/*
 * Holds a panel item's state and keeps three things in step with it: the grid entries that show
 * it, the process-wide set of names, and the archive record. Setters store a value and push it
 * into the matching entry; an edit in the grid comes back through OnPropertyChanged, which reads
 * the entry and calls the setter only if the value differs. The constructors build the base
 * entries, so the raw entry pointers work from then on, while the property list owns the entries.
 * Names pass through one shared set, which SetName and the destructor keep up to date.
 */
#include "components/host/CPanelItem.h"

#include <algorithm>
#include <unordered_set>

#include "platform/text/Text.h"
#include "support/LanguageText.h"

QV_IMPLEMENT_SERIAL(CPanelItem, plat::Object, 1)

namespace {

// The names of every panel item of the process.
std::unordered_set<std::wstring>& Names() {
    // Built on first use, so an item created during static initialisation elsewhere still finds a
    // ready set.
    static std::unordered_set<std::wstring> names;
    return names;
}

// The largest 32-bit LONG, so the spin controls of the base entries have no upper bound of their
// own.
constexpr LONG kSpinMax = 2147483647;

// Left and top count as inside, right and bottom do not. The edges are 64-bit so that a caller can
// widen a rectangle near the LONG limits without overflow.
bool Inside(POINT p, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}

}  // namespace

std::wstring PanelText(UINT number) {
    return LoadNumberedText(number);
}

CPanelItem::CPanelItem() : CPanelItem(nullptr, POINT{0, 0}, 10, 10) {}

// The rectangle is stored as edges, so position 5 with width 10 gives right edge 15. The entries
// are built last because they take their first values from the members set before.
CPanelItem::CPanelItem(CPanelOwnerWnd* owner, POINT position, int width, int height)
    : m_rect{position.x, position.y, PanelAdd(position.x, width), PanelAdd(position.y, height)}, m_owner(owner) {
    m_id.Generate();
    BuildBaseProperties();
}

// Name and text are left empty because names must stay unique; a derived copy picks its own name.
// The hidden flag also starts cleared. The entries are built first and SetPosition then refreshes
// X and Y, so a source at (10, 20) gives a copy that shows (35, 45).
CPanelItem::CPanelItem(const CPanelItem& source)
    : plat::Object(),
      m_sizable(source.m_sizable),
      m_rect(source.m_rect),
      m_modified(source.m_modified),
      m_owner(source.m_owner) {
    m_id.Generate();
    BuildBaseProperties();
    const POINT from = source.GetPosition();
    CPanelItem::SetPosition(POINT{PanelAdd(from.x, 25), PanelAdd(from.y, 25)});
}

// The entries hold a pointer to this item, so they go first, while the item's members still exist.
// Releasing the name lets another item take it; for an empty name the call finds nothing to erase.
CPanelItem::~CPanelItem() {
    m_properties.clear();
    UnregisterName(m_name);
}

// --- Record -------------------------------------------------------------------------------

void CPanelItem::Serialize(plat::Archive& ar) {
    // Reading must follow exactly this order: id text, name, text, sizable, then left, top, right,
    // bottom. A derived item's data comes after it.
    if (ar.IsStoring()) {
        ar << GetIdText() << m_name << m_text << m_sizable;
        ar << m_rect.left << m_rect.top << m_rect.right << m_rect.bottom;
        return;
    }
    const std::wstring idText = ar.ReadString();
    m_id.FromString(idText);  // an id that does not parse keeps the one the item has
    const std::wstring name = ar.ReadString();
    const std::wstring text = ar.ReadString();
    bool sizable = true;
    ar >> sizable;
    RECT rect;
    ar >> rect.left >> rect.top >> rect.right >> rect.bottom;
    // If the stored name is already in use, SetName refuses it and the item keeps the name it had,
    // which is empty for a newly created one.
    SetName(name);
    SetText(text);
    SetSizable(sizable);
    // An item that is not sizable still gets its stored size.
    SetSizable(true);
    // The qualified call keeps overrides in derived items from running while only the base part
    // has been read. Edges are first limited to 16777216 either way.
    CPanelItem::SetRect(BoundedPanelRect(rect));
    // Puts the stored flag back, which also sets the enabled state of the size entries again.
    SetSizable(sizable);
}

// --- Operations ---------------------------------------------------------------------------

void CPanelItem::CopyFrom(const CPanelItem& other) {
    m_owner = other.m_owner;
    m_sizable = other.m_sizable;
    m_rect = other.m_rect;
    m_modified = other.m_modified;
    m_id.Assign(other.m_id);
    BuildProperties();
}

bool CPanelItem::IsSameItem(const CPanelItem& other) const {
    return m_id.Guid() == other.m_id.Guid();
}

std::wstring CPanelItem::GetIdText() const {
    return m_id.ToString();
}

std::wstring CPanelItem::GetName() const {
    return m_name;
}

// The previous name is returned whether or not the new one was accepted, so a caller that must
// know compares GetName afterwards.
std::wstring CPanelItem::SetName(const std::wstring& name) {
    std::wstring previous = m_name;
    // The item's own current name is in the set too, so setting it again ends here with nothing
    // changed.
    if (IsNameUsed(name)) {
        SetEntryValue(m_pNameProperty, m_name);
        return previous;
    }
    // The old name is released only after the new one has passed the check, so a refusal leaves
    // the registration intact.
    UnregisterName(m_name);
    m_name = name;
    // An empty name belongs to no one: items left without a name do not share a registration.
    if (!m_name.empty()) RegisterName(m_name);
    SetEntryValue(m_pNameProperty, m_name);
    return previous;
}

std::wstring CPanelItem::GetText() const {
    return m_text;
}

std::wstring CPanelItem::SetText(const std::wstring& text) {
    std::wstring previous = m_text;
    m_text = text;
    SetEntryValue(m_pTextProperty, m_text);
    return previous;
}

POINT CPanelItem::GetPosition() const {
    return POINT{m_rect.left, m_rect.top};
}

// Moves without resizing: (10, 10, 30, 20) moved to (100, 50) becomes (100, 50, 120, 60). The size
// must be read before m_rect is replaced.
POINT CPanelItem::SetPosition(POINT point) {
    const POINT previous = CPanelItem::GetPosition();
    const SIZE size = CPanelItem::GetSize();
    m_rect = RECT{point.x, point.y, PanelAdd(point.x, size.cx), PanelAdd(point.y, size.cy)};
    SetEntryValue(m_pXProperty, point.x);
    SetEntryValue(m_pYProperty, point.y);
    return previous;
}

SIZE CPanelItem::GetSize() const {
    return SIZE{PanelSub(m_rect.right, m_rect.left), PanelSub(m_rect.bottom, m_rect.top)};
}

// Left and top stay fixed and the right and bottom edges move. An item that is not sizable keeps
// its rectangle and its entries untouched.
SIZE CPanelItem::SetSize(SIZE size) {
    const SIZE previous = CPanelItem::GetSize();
    if (!IsSizable()) return previous;
    m_rect.right = PanelAdd(m_rect.left, size.cx);
    m_rect.bottom = PanelAdd(m_rect.top, size.cy);
    SetEntryValue(m_pWidthProperty, size.cx);
    SetEntryValue(m_pHeightProperty, size.cy);
    return previous;
}

// Each edge is clamped on its own, so 20000000 becomes 16777216 with the default limit. Edges are
// not reordered, and the limit must not be negative.
RECT BoundedPanelRect(const RECT& rect, LONG limit) {
    auto bound = [limit](LONG v) { return std::clamp<LONG>(v, -limit, limit); };
    return RECT{bound(rect.left), bound(rect.top), bound(rect.right), bound(rect.bottom)};
}

RECT CPanelItem::GetRect() const {
    return m_rect;
}

// Position goes first because SetSize measures from the new left and top. For an item that is not
// sizable only the move takes effect.
RECT CPanelItem::SetRect(const RECT& rect) {
    const RECT previous = m_rect;
    CPanelItem::SetPosition(POINT{rect.left, rect.top});
    CPanelItem::SetSize(SIZE{PanelSub(rect.right, rect.left), PanelSub(rect.bottom, rect.top)});
    return previous;
}

// The base item has no colour of its own: both colour methods answer white, and the setter ignores
// its argument. Derived items with a colour override them.
COLORREF CPanelItem::GetColour(int) const {
    return 0xFFFFFF;
}

COLORREF CPanelItem::SetColour(int, COLORREF) {
    return 0xFFFFFF;
}

// Works on the common area. An item at (0, 0, 10, 10) against (5, 5, 20, 20) shares (5, 5, 10, 10)
// and gives 2; against (-5, -5, 50, 50) the common area is the item itself and gives 1. Rectangles
// that only touch along an edge do not meet.
int CPanelItem::IntersectsRect(const RECT& rect) const {
    RECT meet{std::max(rect.left, m_rect.left), std::max(rect.top, m_rect.top), std::min(rect.right, m_rect.right),
              std::min(rect.bottom, m_rect.bottom)};
    if (meet.left >= meet.right || meet.top >= meet.bottom) meet = RECT{};  // the platform's empty result
    if (meet == m_rect) return 1;
    return meet == RECT{} ? 0 : 2;
}

// An item at (10, 10, 20, 20) is hit for x from 5 to 24, and likewise for y.
bool CPanelItem::HitTest(POINT point) const {
    return Inside(point, std::int64_t{m_rect.left} - 5, std::int64_t{m_rect.top} - 5, std::int64_t{m_rect.right} + 5,
                  std::int64_t{m_rect.bottom} + 5);
}

// Keeps the grid in line with the flag: height and width can be edited only while the item is
// sizable.
bool CPanelItem::SetSizable(bool sizable) {
    const bool previous = m_sizable;
    m_sizable = sizable;
    for (CPanelProperty* entry : {m_pSizeGroup, m_pHeightProperty, m_pWidthProperty})
        if (entry) entry->Enable(sizable);
    return previous;
}

bool CPanelItem::IsSizable() const {
    return m_sizable;
}

CPanelOwnerWnd* CPanelItem::GetOwnerWnd() const {
    return m_owner;
}

// The window is borrowed; the item does not delete it.
CPanelOwnerWnd* CPanelItem::SetOwnerWnd(CPanelOwnerWnd* owner) {
    CPanelOwnerWnd* previous = m_owner;
    m_owner = owner;
    return previous;
}

bool CPanelItem::SetModified(bool modified) {
    const bool previous = m_modified;
    m_modified = modified;
    return previous;
}

bool CPanelItem::IsModified() const {
    return m_modified;
}

const CPanelItem::PropertyList& CPanelItem::GetProperties() const {
    return m_properties;
}

// The entry already holds the edited value when this runs. Derived items handle their own ids
// first and pass the others here.
bool CPanelItem::OnPropertyChanged(DWORD id) {
    switch (id) {
        case kPropText: {
            const std::wstring text = m_pTextProperty->GetText();
            ApplyIfChanged(GetText(), text, [this](const auto& value) { SetText(value); });
            break;
        }
        case kPropHeight:
        case kPropWidth: {
            const SIZE size = GetSize();
            // Only one side was edited, so the other keeps its current value and the pair is
            // applied as a whole.
            SIZE wanted = size;
            if (id == kPropHeight)
                wanted.cy = m_pHeightProperty->GetInteger();
            else
                wanted.cx = m_pWidthProperty->GetInteger();
            ApplyIfChanged(size, wanted, [this](const SIZE& value) { SetSize(value); });
            break;
        }
        case kPropX:
        case kPropY: {
            const POINT position = GetPosition();
            POINT wanted = position;
            if (id == kPropX)
                wanted.x = m_pXProperty->GetInteger();
            else
                wanted.y = m_pYProperty->GetInteger();
            ApplyIfChanged(position, wanted, [this](const POINT& value) { SetPosition(value); });
            break;
        }
        case kPropName: {
            const std::wstring name = m_pNameProperty->GetText();
            ApplyIfChanged(GetName(), name, [this](const auto& value) { SetName(value); });
            break;
        }
        default:
            return false;
    }
    // The modified flag stays set from earlier edits, so the window may be repainted even if this
    // edit changed nothing.
    RepaintIfModified();
    return true;
}

bool CPanelItem::Draw(plat::DC&) {
    return false;
}

void CPanelItem::BuildProperties() {
    // The base entries exist from construction on; a rebuild shows the current values.
    SetEntryValue(m_pTextProperty, m_text);
    const SIZE size = CPanelItem::GetSize();
    SetEntryValue(m_pHeightProperty, size.cy);
    SetEntryValue(m_pWidthProperty, size.cx);
    SetEntryValue(m_pXProperty, m_rect.left);
    SetEntryValue(m_pYProperty, m_rect.top);
    SetEntryValue(m_pNameProperty, m_name);
}

// Runs inside the constructors, where virtual calls reach this class only. Each spin entry takes
// its description from the text after its own, for example 471 for height, id 470.
void CPanelItem::BuildBaseProperties() {
    auto integer = [this](DWORD id, LONG value) { return MakeSpinEntry(id, value, id + 1, 0, kSpinMax); };
    const SIZE size = GetSize();
    auto itemGroup = std::make_unique<CPanelProperty>(this, PanelText(kPropItemGroup), kPropItemGroup, false);
    m_pItemGroup = itemGroup.get();
    m_pTextProperty = m_pItemGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropText), CPanelProperty::Value(m_text), PanelText(468), kPropText));
    m_pSizeGroup = m_pItemGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropSizeGroup), kPropSizeGroup, true));
    m_pHeightProperty = m_pSizeGroup->AddSubItem(integer(kPropHeight, size.cy));
    m_pWidthProperty = m_pSizeGroup->AddSubItem(integer(kPropWidth, size.cx));
    m_pPositionGroup = m_pItemGroup->AddSubItem(
        std::make_unique<CPanelProperty>(this, PanelText(kPropPositionGroup), kPropPositionGroup, true));
    m_pXProperty = m_pPositionGroup->AddSubItem(integer(kPropX, m_rect.left));
    m_pYProperty = m_pPositionGroup->AddSubItem(integer(kPropY, m_rect.top));
    auto nameGroup = std::make_unique<CPanelProperty>(this, PanelText(kPropNameGroup), kPropNameGroup, false);
    m_pNameGroup = nameGroup.get();
    m_pNameProperty = m_pNameGroup->AddSubItem(std::make_unique<CPanelProperty>(
        this, PanelText(kPropName), CPanelProperty::Value(m_name), PanelText(481), kPropName));
    // Moving the unique_ptr into the list does not move the entry itself, so the raw pointers
    // taken above stay valid.
    AppendProperty(std::move(itemGroup));
    AppendProperty(std::move(nameGroup));
}

CPanelProperty* CPanelItem::FindProperty(DWORD id) const {
    for (const auto& entry : m_properties)
        if (CPanelProperty* found = entry->FindById(id)) return found;
    return nullptr;
}

CPanelProperty* CPanelItem::AppendProperty(std::unique_ptr<CPanelProperty> property) {
    m_properties.push_back(std::move(property));
    return m_properties.back().get();
}

// Removal destroys the entry with its members, so the caller must replace its raw pointers to
// them. Null is ignored, which lets a first build remove groups that do not exist yet.
void CPanelItem::RemoveProperty(CPanelProperty* property) {
    if (!property) return;
    for (auto it = m_properties.begin(); it != m_properties.end(); ++it) {
        if (it->get() == property) {
            m_properties.erase(it);
            // Leaves at once because the erase has made the iterator invalid.
            return;
        }
        if ((*it)->RemoveSubItem(property)) return;
    }
}

void CPanelItem::RepaintIfModified() {
    if (IsModified() && m_owner) m_owner->InvalidateAndUpdate();
}

std::unique_ptr<CPanelColorProperty> CPanelItem::MakeColourEntry(DWORD id, COLORREF colour, UINT description) {
    auto entry = std::make_unique<CPanelColorProperty>(this, PanelText(id), colour, PanelText(description), id);
    entry->EnableOtherButton(PanelText(482));
    return entry;
}

std::unique_ptr<CPanelProperty> CPanelItem::MakeSpinEntry(DWORD id, LONG value, UINT description, LONG min, LONG max) {
    auto entry =
        std::make_unique<CPanelProperty>(this, PanelText(id), CPanelProperty::Value(value), PanelText(description), id);
    entry->EnableSpinControl(true, min, max);
    return entry;
}

// An entry may not exist yet: a line created by class name has no coordinate entries until
// BuildProperties runs.
void CPanelItem::SetEntryValue(CPanelProperty* entry, CPanelProperty::Value value) {
    if (entry) entry->SetValue(std::move(value));
}

// --- Name registry --------------------------------------------------------------------------

bool CPanelItem::IsNameUsed(const std::wstring& name) {
    return Names().count(name) != 0;
}

bool CPanelItem::RegisterName(const std::wstring& name) {
    return Names().insert(name).second;
}

bool CPanelItem::UnregisterName(const std::wstring& name) {
    return Names().erase(name) != 0;
}

// With stem0 and stem1 taken the result is stem2, and a number freed by a destroyed item is used
// again. The name is not registered here; SetName does that.
std::wstring CPanelItem::MakeUniqueName(const std::wstring& stem) {
    for (std::uint32_t counter = 0;; ++counter) {
        std::wstring name = stem + std::to_wstring(counter);
        if (!IsNameUsed(name)) return name;
    }
}

// Living items keep their names, but those names count as free from here on.
void CPanelItem::ClearNames() {
    Names().clear();
}
