/*
 * Implements the property entries as a tree in which each group owns its members and each entry
 * points back to the panel item that receives changes. An entry's value is a variant read through
 * converting getters, while colours and fonts have typed fields of their own. Edits from a grid
 * enter through SetValueFromUser, which stores the value and then notifies the item; SetValue
 * stores without notifying, so items can refresh entries without being called back.
 */
#include "components/host/PanelProperty.h"

#include "components/host/CPanelItem.h"

CPanelProperty::CPanelProperty(Kind kind, CPanelItem* item, std::wstring name, std::wstring description, DWORD id)
    : m_kind(kind), m_item(item), m_name(std::move(name)), m_description(std::move(description)), m_id(id) {}

CPanelProperty::CPanelProperty(CPanelItem* item, std::wstring name, DWORD id, bool valueList)
    : CPanelProperty(Kind::kGroup, item, std::move(name), {}, id) {
    m_valueList = valueList;
    if (valueList) m_allowEdit = false;
}

// The kind follows the type held by the initial value; one holding nothing becomes a text entry.
// The value is moved only in the body, after the kind has been read from it.
CPanelProperty::CPanelProperty(CPanelItem* item, std::wstring name, Value initial, std::wstring description, DWORD id)
    : CPanelProperty(std::holds_alternative<LONG>(initial)   ? Kind::kInteger
                     : std::holds_alternative<bool>(initial) ? Kind::kBool
                                                             : Kind::kText,
                     item, std::move(name), std::move(description), id) {
    m_value = std::move(initial);
}

// Members are owned, so deleting a group deletes its whole subtree and ends every raw pointer
// handed out for it.
CPanelProperty::~CPanelProperty() = default;

// Takes ownership; sub must not be null. The returned pointer stays valid as more members are
// added, because the vector moves only the owning pointers, not the entries.
CPanelProperty* CPanelProperty::AddSubItem(std::unique_ptr<CPanelProperty> sub) {
    sub->m_parent = this;
    m_subItems.push_back(std::move(sub));
    return m_subItems.back().get();
}

CPanelProperty* CPanelProperty::GetSubItem(int i) const {
    return i >= 0 && i < GetSubItemsCount() ? m_subItems[static_cast<std::size_t>(i)].get() : nullptr;
}

// Matches by address and never tests this entry itself. A match is destroyed with its own members,
// so the caller's pointer dangles after true is returned.
bool CPanelProperty::RemoveSubItem(const CPanelProperty* sub) {
    for (auto it = m_subItems.begin(); it != m_subItems.end(); ++it) {
        if (it->get() == sub) {
            // Erasing invalidates the iterator, so the loop must end here.
            m_subItems.erase(it);
            return true;
        }
        if ((*it)->RemoveSubItem(sub)) return true;
    }
    return false;
}

// Where ids repeat, the entry met first wins, a group before its members.
CPanelProperty* CPanelProperty::FindById(DWORD id) {
    if (m_id == id) return this;
    for (auto& sub : m_subItems)
        if (CPanelProperty* found = sub->FindById(id)) return found;
    return nullptr;
}

std::wstring CPanelProperty::GetText() const {
    if (const auto* text = std::get_if<std::wstring>(&m_value)) return *text;
    if (const auto* number = std::get_if<LONG>(&m_value)) return std::to_wstring(*number);
    if (const auto* flag = std::get_if<bool>(&m_value)) return *flag ? L"True" : L"False";
    return {};
}

// Text is not parsed: an entry holding "12" gives 0, as does one without a value.
LONG CPanelProperty::GetInteger() const {
    if (const auto* number = std::get_if<LONG>(&m_value)) return *number;
    if (const auto* flag = std::get_if<bool>(&m_value)) return *flag ? 1 : 0;
    return 0;
}

// Any non-zero integer is true; text gives false, even "True".
bool CPanelProperty::GetBool() const {
    if (const auto* flag = std::get_if<bool>(&m_value)) return *flag;
    if (const auto* number = std::get_if<LONG>(&m_value)) return *number != 0;
    return false;
}

// Only stores the range: the current value is not adjusted, and later SetValue calls are not
// limited by it.
void CPanelProperty::EnableSpinControl(bool on, LONG min, LONG max) {
    m_spin = on;
    m_min = min;
    m_max = max;
}

bool CPanelProperty::SetValueFromUser(Value value) {
    // Limits the local copy before it is stored: with a range of 0 to 100, 250 becomes 100.
    // Without the spin control the range is ignored.
    if (auto* number = std::get_if<LONG>(&value); number && m_spin) {
        if (*number < m_min) *number = m_min;
        if (*number > m_max) *number = m_max;
    }
    // Stored before notifying, so the item's handler already reads the new value. The type is not
    // checked against the entry's kind, so the caller must pass a matching one.
    m_value = std::move(value);
    return NotifyChanged();
}

bool CPanelProperty::NotifyChanged() {
    // An entry without an item reports false and calls nothing.
    return m_item && m_item->OnPropertyChanged(m_id);
}

// The colour lives in its own field and the base value stays empty, so it must be read with
// GetColor, not GetText or GetInteger.
CPanelColorProperty::CPanelColorProperty(CPanelItem* item, std::wstring name, COLORREF colour, std::wstring description,
                                         DWORD id)
    : CPanelProperty(Kind::kColour, item, std::move(name), std::move(description), id), m_colour(colour) {}

CPanelFileProperty::CPanelFileProperty(CPanelItem* item, std::wstring name, bool openDialog, std::wstring fileName,
                                       std::wstring defaultExtension, DWORD flags, std::wstring filter,
                                       std::wstring description, DWORD id)
    : CPanelProperty(Kind::kFile, item, std::move(name), std::move(description), id),
      m_open(openDialog),
      m_defaultExtension(std::move(defaultExtension)),
      m_flags(flags),
      m_filter(std::move(filter)) {
    // The file name goes into the base value, so GetText returns it; no change is reported during
    // construction.
    SetValue(std::move(fileName));
}

// As with colours, the font is held outside the base value, and SetLogFont alone does not notify
// the item.
CPanelFontProperty::CPanelFontProperty(CPanelItem* item, std::wstring name, const LOGFONT& font, DWORD flags,
                                       std::wstring description, DWORD id, COLORREF colour)
    : CPanelProperty(Kind::kFont, item, std::move(name), std::move(description), id),
      m_font(font),
      m_flags(flags),
      m_colour(colour) {}

CPanelComponentProperty::CPanelComponentProperty(CPanelItem* item, std::wstring name, std::wstring value,
                                                 std::wstring description, DWORD id)
    : CPanelProperty(Kind::kButton, item, std::move(name), std::move(description), id) {
    SetValue(std::move(value));
    // The text cannot be typed over, though the entry itself stays enabled.
    AllowEdit(false);
}
