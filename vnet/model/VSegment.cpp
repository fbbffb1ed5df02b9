/*
 * Models wires as ordered lists of vertices, with tools to hit, split and join them. A vertex
 * keeps a point and a small box around it, and its type marks it as a node end, a junction or a
 * bend. Segments may share their end vertices with nodes or with other segments, so a segment
 * deletes only its inner ones. HitTest records the stretch and point it hit, and SplitAtHit uses
 * that record to cut the wire at a new junction. Merge does the reverse, joining two segments at a
 * common end that then becomes a bend.
 */
#include "vnet/model/VSegment.h"

#include <cmath>

#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"

QV_IMPLEMENT_SERIAL(VVertex, VObject, 1)
QV_IMPLEMENT_SERIAL(VSegment, VObject, 1)

// --- VVertex -------------------------------------------------------------------------------

VVertex::VVertex(POINT point, LONG type) : VObject(std::wstring()) {
    Set(point.x, point.y, type);
}

void VVertex::Serialize(plat::Archive& ar) {
    VObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_point.x << m_point.y << m_type;
    } else {
        LONG x = 0, y = 0, type = 0;
        ar >> x >> y >> type;
        // Set comes after the base has been read, so the box is rebuilt from the stored point,
        // whatever rectangle the base restored.
        Set(x, y, type);
    }
}

VVertex& VVertex::Assign(const VVertex& other) {
    VObject::Assign(other);
    Set(other.m_point.x, other.m_point.y, other.m_type);
    return *this;
}

LONG VVertex::SetType(LONG type) {
    const LONG previous = m_type;
    m_type = type;
    return previous;
}

LONG VVertex::SetX(LONG x) {
    const LONG previous = m_point.x;
    m_point.x = x;
    return previous;
}

LONG VVertex::SetY(LONG y) {
    const LONG previous = m_point.y;
    m_point.y = y;
    return previous;
}

// Centres a box reaching 3 units each way on the point: (100, 50) gives left 97, top 47, right
// 103, bottom 53.
void VVertex::Set(LONG x, LONG y, LONG type) {
    m_type = type;
    m_point = POINT{x, y};
    // Coordinates near the 32-bit limits wrap as the platform's arithmetic does.
    auto wrap = [](std::int64_t v) { return static_cast<LONG>(static_cast<std::uint32_t>(v)); };
    // The qualified call bypasses VVertex::SetRect, which would recompute the point from the box.
    // With wrapped edges that midpoint would be wrong: in the case above x would become -1.
    KTObject::SetRect(RECT{wrap(std::int64_t{x} - 3), wrap(std::int64_t{y} - 3), wrap(std::int64_t{x} + 3),
                           wrap(std::int64_t{y} + 3)});
}

// Works the other way round from Set: the box is taken as given, whatever its size, and the point
// follows to its centre. Halves are cut toward zero, so edges 10 and 15 give 12.
RECT VVertex::SetRect(RECT rect) {
    m_point = POINT{static_cast<LONG>((std::int64_t{rect.left} + rect.right) / 2),
                    static_cast<LONG>((std::int64_t{rect.top} + rect.bottom) / 2)};
    return KTObject::SetRect(rect);
}

int VVertex::GetPropertyNames(std::vector<std::wstring>& names) const {
    VObject::GetPropertyNames(names);
    names.insert(names.end(), {L"x", L"y", L"type"});
    return GetPropertyCount();
}

bool VVertex::GetProperty(const std::wstring& name, PropertyValue& value) const {
    // One pointer serves the three numeric fields; null means the name is left to the base.
    const LONG* field = name == L"x" ? &m_point.x : name == L"y" ? &m_point.y : name == L"type" ? &m_type : nullptr;
    if (!field) return VObject::GetProperty(name, value);
    value.Reset();
    value.kind = PropertyValue::kindText;
    value.text = DecimalText(*field);
    return true;
}

bool VVertex::SetProperty(const std::wstring& name, PropertyValue& value) {
    LONG* field = name == L"x" ? &m_point.x : name == L"y" ? &m_point.y : name == L"type" ? &m_type : nullptr;
    if (!field) return VObject::SetProperty(name, value);
    *field = DecimalValue(value.text);
    return true;
}

// --- VSegment ------------------------------------------------------------------------------

VSegment::VSegment() : VObject(std::wstring()) {}

VSegment::~VSegment() {
    // Loading() is tested first because IsValid reads the end vertices, which the load scope may
    // already have deleted. Outside a load the ends must still be alive here, so segments go
    // before the nodes that own their ends. An invalid segment deletes nothing.
    if (Loading() || !IsValid()) return;
    // The ends are left to their other holders. The comparison also spares an inner entry that
    // repeats an end vertex; i + 1 keeps the bound from wrapping below zero.
    for (size_t i = 1; i + 1 < m_vertices.size(); ++i)
        if (m_vertices[i] != m_vertices.front() && m_vertices[i] != m_vertices.back()) delete m_vertices[i];
}

void VSegment::Serialize(plat::Archive& ar) {
    VObject::Serialize(ar);
    if (ar.IsStoring())
        WriteObjectList(ar, m_vertices);
    else
        ReadObjectList(ar, m_vertices);
}

VSegment& VSegment::Assign(const VSegment& other) {
    VObject::Assign(other);
    m_vertices = other.m_vertices;
    // The hit record refers to the vertices this segment held before, so it is dropped rather than
    // copied.
    m_hitFrom = m_hitTo = nullptr;
    m_hitPoint = POINT{};
    return *this;
}

// Compares by address, unlike HasVertexId, which also finds a different object with the same uuid.
bool VSegment::ContainsVertex(const VVertex* vertex) const {
    return vertex && std::find(m_vertices.begin(), m_vertices.end(), vertex) != m_vertices.end();
}

bool VSegment::HasVertexId(const std::wstring& uuid) const {
    for (const VVertex* v : m_vertices)
        if (v->GetUuidString() == uuid) return true;
    return false;
}

// A wire needs two vertices and at least one end that is not a bend. The size test must stay
// first, since front() and back() need a non-empty list.
bool VSegment::IsValid() const {
    return m_vertices.size() >= 2 &&
           (m_vertices.front()->GetType() != VVertex::bend || m_vertices.back()->GetType() != VVertex::bend);
}

// 0 is invalid, 1 joins two node ends, 2 joins two junctions, and 3 is any other valid pair,
// including one with a bend at one end.
int VSegment::GetKind() const {
    if (!IsValid()) return 0;
    const LONG a = m_vertices.front()->GetType(), b = m_vertices.back()->GetType();
    if (a == VVertex::nodeEnd && b == VVertex::nodeEnd) return 1;
    if (a == VVertex::junction && b == VVertex::junction) return 2;
    return 3;
}

VVertex* VSegment::GetFirstVertex() const {
    return IsValid() ? m_vertices.front() : nullptr;
}

VVertex* VSegment::GetLastVertex() const {
    return IsValid() ? m_vertices.back() : nullptr;
}

// Takes the first stretch that passes and records it for SplitAtHit. A miss leaves the earlier
// record in place, so split only after a hit.
bool VSegment::HitTest(POINT point) const {
    const double x = point.x, y = point.y;
    for (size_t i = 0; i + 1 < m_vertices.size(); ++i) {
        const POINT p = m_vertices[i]->GetPoint(), q = m_vertices[i + 1]->GetPoint();
        const double minX = std::min(p.x, q.x), maxX = std::max(p.x, q.x);
        const double minY = std::min(p.y, q.y), maxY = std::max(p.y, q.y);
        // A cheap box test comes first, widened by 6 in one direction at a time. A horizontal
        // stretch has no height, so inX cannot hold and inY accepts it; a vertical one is the
        // mirror case.
        const bool inX = x >= minX - 6 && x < maxX + 6 && y >= minY && y < maxY;
        const bool inY = x >= minX && x < maxX && y >= minY - 6 && y < maxY + 6;
        if (!inX && !inY) continue;
        // Converted to double before subtracting, so distant LONG coordinates cannot overflow.
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length == 0) continue;
        // Distance from p along the stretch. For p (0, 0), q (30, 40) and point (20, 20) it is
        // 1400 / 50 = 28, within the length of 50.
        const double along = ((y - p.y) * dy + (x - p.x) * dx) / length;
        if (along < 0 || along > length) continue;
        // Signed distance from the line. The same point gives -200 / 50 = -4 and is a hit; (28, 4)
        // lies inside the box too but gives -20 and is rejected.
        const double across = ((y - p.y) * dx - (x - p.x) * dy) / length;
        if (across < -6 || across > 6) continue;
        m_hitFrom = m_vertices[i];
        m_hitTo = m_vertices[i + 1];
        m_hitPoint = point;
        return true;
    }
    return false;
}

VVertex* VSegment::FindVertexAt(POINT point) const {
    for (VVertex* v : m_vertices)
        if (v->KTObject::HitTest(point)) return v;
    return nullptr;
}

// Splits A B C D, hit between B and C, into A B J here and J C D in the returned segment, which
// the caller must take over. Without a recorded hit nothing changes and null is returned.
VSegment* VSegment::SplitAtHit() {
    if (!m_hitFrom) return nullptr;
    auto* second = new VSegment;
    while (!m_vertices.empty()) {
        VVertex* v = m_vertices.back();
        m_vertices.pop_back();
        if (v == m_hitFrom) {
            // The vertex before the hit was popped to be examined and belongs to this half, so it
            // goes back.
            m_vertices.push_back(v);
            break;
        }
        // Vertices arrive last first, so inserting at the front keeps their original order.
        second->m_vertices.insert(second->m_vertices.begin(), v);
    }
    // Both halves hold the same junction as an end, so neither destructor deletes it.
    auto* junction = new VVertex(m_hitPoint, VVertex::junction);
    m_vertices.push_back(junction);
    second->m_vertices.insert(second->m_vertices.begin(), junction);
    // The record is used up: a second split needs a new hit.
    m_hitFrom = m_hitTo = nullptr;
    m_hitPoint = POINT{};
    return second;
}

// The vertex must be an end of both segments; otherwise null is returned and both stay unchanged.
// On success the other segment is deleted, so callers must drop their pointers to it.
VSegment* VSegment::Merge(VSegment* other, VVertex* vertex) {
    if (!other || other == this || !vertex || m_vertices.empty() || other->m_vertices.empty()) return nullptr;
    auto& mine = m_vertices;
    auto& theirs = other->m_vertices;
    const bool atMyFront = mine.front() == vertex, atMyBack = mine.back() == vertex;
    const bool atTheirFront = theirs.front() == vertex, atTheirBack = theirs.back() == vertex;
    if ((!atMyFront && !atMyBack) || (!atTheirFront && !atTheirBack)) return nullptr;
    // Removed from the other list first, so the shared vertex appears only once in the joined
    // wire.
    if (atTheirFront)
        theirs.erase(theirs.begin());
    else
        theirs.pop_back();
    // V B joined with C D V gives C D V B; had the other been V C D, the result would be D C V B.
    if (atMyFront) {
        // Moved one by one to the front: the far end of the other ends up first.
        while (!theirs.empty()) {
            if (atTheirFront) {
                mine.insert(mine.begin(), theirs.front());
                theirs.erase(theirs.begin());
            } else {
                mine.insert(mine.begin(), theirs.back());
                theirs.pop_back();
            }
        }
    } else {
        // A B V joined with V C D gives A B V C D. When the shared vertex was the other's last,
        // its list is taken from the back, which reverses it.
        while (!theirs.empty()) {
            if (atTheirFront) {
                mine.push_back(theirs.front());
                theirs.erase(theirs.begin());
            } else {
                mine.push_back(theirs.back());
                theirs.pop_back();
            }
        }
    }
    // Its list is empty by now, so its destructor finds an invalid segment and leaves the moved
    // vertices alone.
    delete other;
    // Now an inner vertex, it is deleted with this segment, so nothing else may go on owning it.
    vertex->SetType(VVertex::bend);
    return this;
}

int VSegment::GetPropertyNames(std::vector<std::wstring>& names) const {
    VObject::GetPropertyNames(names);
    names.push_back(L"vertexlist");
    return GetPropertyCount();
}

bool VSegment::GetProperty(const std::wstring& name, PropertyValue& value) const {
    if (name != L"vertexlist") return VObject::GetProperty(name, value);
    GetListProperty(m_vertices, value);
    return true;
}

bool VSegment::SetProperty(const std::wstring& name, PropertyValue& value) {
    if (name != L"vertexlist") return VObject::SetProperty(name, value);
    return SetListProperty(m_vertices, value);
}

bool VVertex::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    if (IsVisible()) {
        const RECT box = GetRect();
        if (m_type == nodeEnd) {
            dc.Rectangle(box.left, box.top, box.right, box.bottom);
        } else {
            // Junctions are filled black and bends are hollow; RestoreDC puts the former brush
            // back.
            dc.SelectObject(m_type == junction ? &plat::Brush::BlackBrush() : &plat::Brush::NullBrush());
            dc.Ellipse(box.left, box.top, box.right, box.bottom);
        }
    }
    return dc.RestoreDC(saved);
}

bool VSegment::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    if (IsVisible()) {
        // The markers go first, so the line is drawn over them. A single vertex yields a marker
        // and no line.
        for (VVertex* vertex : m_vertices) vertex->Draw(dc);
        for (size_t i = 0; i < m_vertices.size(); ++i) {
            const POINT p = m_vertices[i]->GetPoint();
            if (i == 0)
                dc.MoveTo(p.x, p.y);
            else
                dc.LineTo(p.x, p.y);
        }
    }
    return dc.RestoreDC(saved);
}
