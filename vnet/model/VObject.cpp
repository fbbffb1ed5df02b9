/*
 * Gives net objects a named-property view, a load-time safety net and their common stored state.
 * Getters fill a PropertyValue with text or with a nested object that carries its own factory, and
 * setters take the same form back. While a VNetLoadScope is active on a thread, the VObject
 * constructor and destructor keep that scope's set in step with the live objects. Unless Keep was
 * called, the scope deletes what is left in the set when it ends. Derived classes ask Loading() in
 * their destructors, so that they do not delete children the scope will delete itself.
 */
#include "vnet/model/VObject.h"

#include <cerrno>
#include <climits>
#include <cwchar>

#include "platform/text/Text.h"

namespace {
// The innermost scope on this thread, or null outside a load. Being thread-local, it keeps a load
// on one thread from recording objects made on another.
thread_local VNetLoadScope* t_loadScope = nullptr;
}

QV_IMPLEMENT_SERIAL(VObject, plat::Object, 1)

// --- PropertyValue ------------------------------------------------------------------

PropertyValue::~PropertyValue() {
    Reset();
}

// Leaves the value empty and reusable, so setters and getters can call it at will. An object that
// has no factory is only forgotten, not deleted.
void PropertyValue::Reset() {
    if (kind == kindObject && object && factory) {
        // The nested object may be its own factory: dispose of it last.
        IObjectFactory* f = factory;
        ISerializable* o = object;
        object = nullptr;
        factory = nullptr;
        f->DestroyObject(o);
    } else if (kind == kindList) {
        // Only the default element that served as factory is deleted; the list's elements stay
        // with their holder.
        delete factory;
    }
    kind = kindNone;
    text.clear();
    object = nullptr;
    list.clear();
    factory = nullptr;
}

// --- numbers --------------------------------------------------------------------------

LONG DecimalValue(const std::wstring& text) {
    // "  -12ab" gives -12: blanks are skipped, the sign is taken once, and the first non-digit
    // ends the number.
    size_t i = 0;
    while (i < text.size() && plat::IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Capping at 2147483648 on every digit keeps the 64-bit product from overflowing on long
        // input. The cap is one above INT_MAX so that the negated value is exactly the smallest
        // LONG; the positive case is cut to INT_MAX below.
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<LONG>(value);
}

std::wstring DecimalText(LONG value) {
    return std::to_wstring(value);
}

// --- KTRect ---------------------------------------------------------------------------

KTRect& KTRect::Assign(const KTRect& other) {
    static_cast<RECT&>(*this) = other;
    return *this;
}

void KTRect::SetRect(const RECT& rect) {
    static_cast<RECT&>(*this) = rect;
}

int KTRect::GetPropertyNames(std::vector<std::wstring>& names) const {
    names.insert(names.end(), {L"top", L"left", L"bottom", L"right"});
    return GetPropertyCount();
}

bool KTRect::GetProperty(const std::wstring& name, PropertyValue& value) const {
    const LONG* field = name == L"top"      ? &top
                        : name == L"left"   ? &left
                        : name == L"bottom" ? &bottom
                        : name == L"right"  ? &right
                                            : nullptr;
    // An unknown name fails before Reset, so the caller's value is left as it was.
    if (!field) return false;
    value.Reset();
    value.kind = PropertyValue::kindText;
    value.text = DecimalText(*field);
    return true;
}

bool KTRect::SetProperty(const std::wstring& name, PropertyValue& value) {
    LONG* field = name == L"top"      ? &top
                  : name == L"left"   ? &left
                  : name == L"bottom" ? &bottom
                  : name == L"right"  ? &right
                                      : nullptr;
    if (!field) return false;
    *field = DecimalValue(value.text);
    return true;
}

// --- load scope -------------------------------------------------------------------------

VNetLoadScope::VNetLoadScope() : m_outer(t_loadScope) {
    t_loadScope = this;
}

// The scope stays current while it deletes, so Loading() is still true in those destructors.
// Scopes nest through m_outer and must therefore end in reverse order of their creation.
VNetLoadScope::~VNetLoadScope() {
    if (!m_keep) {
        // Containers own nothing while the scope is active: each object goes once.
        while (!m_created.empty()) {
            VObject* object = *m_created.begin();
            // Taken out before the delete, because the VObject destructor erases from this same
            // set and would otherwise invalidate the entry in use.
            m_created.erase(m_created.begin());
            delete object;
        }
    }
    t_loadScope = m_outer;
}

// --- VObject ----------------------------------------------------------------------------

VObject::VObject(const std::wstring& name, POINT topLeft, LONG width, LONG height)
    : KTObject(name, topLeft, width, height) {
    if (t_loadScope) t_loadScope->m_created.insert(this);
}

VObject::~VObject() {
    // An object deleted during the load leaves the set here, so the scope does not delete it a
    // second time.
    if (t_loadScope) t_loadScope->m_created.erase(this);
}

bool VObject::Loading() {
    return t_loadScope != nullptr;
}

void VObject::Serialize(plat::Archive& ar) {
    KTObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_visible;
    } else {
        bool visible = false;
        ar >> visible;
        m_visible = visible;
    }
}

VObject& VObject::Assign(const VObject& other) {
    KTObject::Assign(other);
    m_visible = other.m_visible;
    return *this;
}

bool VObject::IsSameObject(const VObject& other) const {
    return m_uuid.Guid() == other.m_uuid.Guid();
}

bool VObject::SetVisible(bool visible) {
    const bool previous = m_visible;
    m_visible = visible;
    return previous;
}

std::wstring VObject::ToString(bool brief) const {
    if (brief) return m_name + L"{" + GetObjectId() + L"}";
    return GetClassName() + L": " + GetObjectId() + L"\t" + m_name + L"\t" +
           plat::Format(L"(%d, %d, %d, %d)", m_rect.top, m_rect.left, m_rect.bottom, m_rect.right);
}

int VObject::GetPropertyNames(std::vector<std::wstring>& names) const {
    names.insert(names.end(), {L"name", L"KTRect", L"uuid", L"visible"});
    // The qualified call gives the base count even for a derived object; overrides append their
    // own names and return their own total.
    return VObject::GetPropertyCount();
}

bool VObject::GetProperty(const std::wstring& name, PropertyValue& value) const {
    // The value gets its own copy of the rectangle, which is also its factory, so Reset on the
    // value frees it and changes to it do not reach this object.
    if (name == L"KTRect") {
        value.Reset();
        auto* rect = new KTRect(m_rect);
        value.kind = PropertyValue::kindObject;
        value.object = rect;
        value.factory = rect;
        return true;
    }
    std::wstring text;
    if (name == L"name")
        text = m_name;
    else if (name == L"uuid")
        text = GetObjectId();
    else if (name == L"visible")
        text = m_visible ? L"true" : L"false";
    else
        return false;
    value.Reset();
    value.kind = PropertyValue::kindText;
    value.text = std::move(text);
    return true;
}

bool VObject::SetProperty(const std::wstring& name, PropertyValue& value) {
    if (name == L"name") {
        SetName(value.text);
    } else if (name == L"KTRect") {
        auto* rect = dynamic_cast<KTRect*>(value.object);
        // A null object or one of another class is refused, and the value keeps it.
        if (!rect) return false;
        SetRect(*rect);
        // The rectangle has been copied, so the setter consumes the nested object here.
        value.Reset();
    } else if (name == L"uuid") {
        SetUuidString(value.text);
    } else if (name == L"visible") {
        // Only the exact text "false" hides the object; "0", "False" and an empty text show it.
        m_visible = value.text != L"false";
    } else {
        return false;
    }
    return true;
}

bool VObject::Draw(plat::DC&) {
    return false;
}
