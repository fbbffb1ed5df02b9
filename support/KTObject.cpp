#include "support/KTObject.h"

#include <algorithm>
#include <cstdint>

#include "platform/archive/Archive.h"

namespace {

// Coordinates wrap as the platform's 32-bit arithmetic does, without overflow traps.
LONG Wrap(std::int64_t v) {
    return static_cast<LONG>(static_cast<std::uint32_t>(v));
}

bool IsRectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The platform's intersection: (0,0,0,0) when the rectangles do not meet.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) return RECT{};
    return r;
}

}  // namespace

KTObject::KTObject(const std::wstring& name, POINT topLeft, LONG width, LONG height)
    : m_name(name),
      m_rect{topLeft.x, topLeft.y, Wrap(std::int64_t{topLeft.x} + width), Wrap(std::int64_t{topLeft.y} + height)} {
    m_uuid.Generate();
}

KTObject& KTObject::Assign(const KTObject& other) {
    m_uuid.Assign(other.m_uuid);
    m_name = other.m_name;
    m_rect = other.m_rect;
    m_flag = other.m_flag;
    return *this;
}

bool KTObject::IsSameObject(const KTObject& other) const {
    return m_uuid.Guid() == other.m_uuid.Guid();
}

std::wstring KTObject::GetUuidString() const {
    return m_uuid.ToString();
}

std::wstring KTObject::GetName() const {
    return m_name;
}

std::wstring KTObject::SetName(const std::wstring& name) {
    std::wstring previous = std::move(m_name);
    m_name = name;
    return previous;
}

POINT KTObject::GetPosition() const {
    return POINT{m_rect.left, m_rect.top};
}

POINT KTObject::SetPosition(POINT topLeft) {
    const POINT previous = GetPosition();
    const std::int64_t width = std::int64_t{m_rect.right} - m_rect.left;
    const std::int64_t height = std::int64_t{m_rect.bottom} - m_rect.top;
    m_rect = RECT{topLeft.x, topLeft.y, Wrap(topLeft.x + width), Wrap(topLeft.y + height)};
    return previous;
}

SIZE KTObject::GetSize() const {
    return SIZE{Wrap(std::int64_t{m_rect.right} - m_rect.left), Wrap(std::int64_t{m_rect.bottom} - m_rect.top)};
}

SIZE KTObject::SetSize(SIZE size) {
    const SIZE previous = GetSize();
    m_rect.right = Wrap(std::int64_t{m_rect.left} + size.cx);
    m_rect.bottom = Wrap(std::int64_t{m_rect.top} + size.cy);
    return previous;
}

RECT KTObject::GetRect() const {
    return m_rect;
}

RECT KTObject::SetRect(RECT rect) {
    const RECT previous = m_rect;
    SetPosition(POINT{rect.left, rect.top});
    SetSize(SIZE{Wrap(std::int64_t{rect.right} - rect.left), Wrap(std::int64_t{rect.bottom} - rect.top)});
    return previous;
}

int KTObject::TestRect(RECT rect) const {
    const RECT common = Intersect(rect, m_rect);
    if (common == m_rect) return 1;
    return IsRectEmpty(common) ? 0 : 2;
}

bool KTObject::HitTest(POINT point) const {
    const std::int64_t x = point.x, y = point.y;
    return x >= std::int64_t{m_rect.left} - 5 && x < std::int64_t{m_rect.right} + 5 &&
           y >= std::int64_t{m_rect.top} - 5 && y < std::int64_t{m_rect.bottom} + 5;
}

bool KTObject::GetFlag() const {
    return m_flag;
}

bool KTObject::SetFlag(bool flag) {
    const bool previous = m_flag;
    m_flag = flag;
    return previous;
}

void KTObject::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar << m_uuid.ToString();
        ar << m_name;
        ar << m_rect.left << m_rect.top << m_rect.right << m_rect.bottom;
        return;
    }
    std::wstring uuidText, name;
    ar >> uuidText;
    m_uuid.FromString(uuidText);  // a bad text leaves the uuid as it was
    ar >> name;
    KTObject::SetName(name);
    BYTE bytes[16];
    if (ar.Read(bytes, sizeof bytes) != sizeof bytes)
        throw plat::ArchiveException(plat::ArchiveException::endOfFile, ar.GetFile()->GetFilePath());
    LONG v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = static_cast<LONG>(static_cast<std::uint32_t>(bytes[4 * i]) |
                                 (static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8) |
                                 (static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16) |
                                 (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24));
    KTObject::SetRect(RECT{v[0], v[1], v[2], v[3]});
}

std::wstring KTObject::SetUuidString(const std::wstring& text) {
    std::wstring previous = m_uuid.ToString();
    m_uuid.FromString(text);
    return previous;
}
