/*
 * Models an instance box with a row of nodes, where a node may hold one wire end. A node's link
 * has two parts: the connection id, which is the vertex's uuid text and is stored, and the vertex
 * pointer, which is not. ConnectVertex creates both, while after a load AttachVertex must supply
 * the pointer for the id that was read. The instance deletes its nodes and a node deletes its
 * vertex, except during a load, when the load scope does the deleting. Drawing an instance also
 * repositions its nodes, and drawing a node moves its vertex to the node's centre.
 */
#include "vnet/model/VQVInstance.h"

#include <cmath>

#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"

QV_IMPLEMENT_SERIAL(VNode, VObject, 1)
QV_IMPLEMENT_SERIAL(VQVInstance, VObject, 1)

// --- VNode ---------------------------------------------------------------------------------

VNode::VNode(const std::wstring& name, LONG protocol) : VObject(name, POINT{}, 10, 20), m_protocol(protocol) {}

VNode::~VNode() {
    // During a load the vertex is recorded in the scope too and may already be gone, so it must
    // not be touched here.
    if (!Loading()) Disconnect();
}

// Reads in the order it writes: base, protocol, connection id. The vertex itself is not written,
// so a loaded node reports IsConnected from its id while GetVertex is still null.
void VNode::Serialize(plat::Archive& ar) {
    VObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_protocol << m_connectionId;
    } else {
        LONG protocol = 0;
        ar >> protocol;
        SetProtocol(protocol);
        ar >> m_connectionId;
    }
}

VNode& VNode::Assign(const VNode& other) {
    VObject::Assign(other);
    m_protocol = other.m_protocol;
    m_connectionId = other.m_connectionId;
    m_vertex = other.m_vertex;
    return *this;
}

LONG VNode::SetProtocol(LONG protocol) {
    const LONG previous = m_protocol;
    m_protocol = protocol;
    return previous;
}

// Repeated calls return the same vertex, so the connection id stays stable. The node keeps
// ownership of what it returns.
VVertex* VNode::ConnectVertex() {
    if (m_vertex) return m_vertex;
    // The sum is made in 64 bits because two large LONG edges can exceed 32 bits. A box from 10 to
    // 20 across and 30 to 50 down gives (15, 40).
    const POINT centre{static_cast<LONG>((std::int64_t{m_rect.left} + m_rect.right) / 2),
                       static_cast<LONG>((std::int64_t{m_rect.top} + m_rect.bottom) / 2)};
    m_vertex = new VVertex(centre, VVertex::nodeEnd);
    m_connectionId = m_vertex->GetUuidString();
    return m_vertex;
}

bool VNode::AttachVertex(VVertex* vertex) {
    // Matching on the id ties a separately read vertex to the node that named it when it was
    // stored.
    if (!vertex || vertex->GetUuidString() != m_connectionId) return false;
    m_vertex = vertex;
    return true;
}

// The vertex is destroyed, so a segment that lists it must drop the pointer first.
void VNode::Disconnect() {
    if (!m_vertex) return;
    delete m_vertex;
    m_vertex = nullptr;
    m_connectionId.clear();
}

int VNode::GetPropertyNames(std::vector<std::wstring>& names) const {
    VObject::GetPropertyNames(names);
    names.insert(names.end(), {L"protocol", L"connectionID"});
    return GetPropertyCount();
}

// Names not known here fall through to the base, which also decides whether the name exists at
// all.
bool VNode::GetProperty(const std::wstring& name, PropertyValue& value) const {
    std::wstring text;
    if (name == L"protocol")
        text = DecimalText(m_protocol);
    else if (name == L"connectionID")
        text = m_connectionId;
    else
        return VObject::GetProperty(name, value);
    value.Reset();
    value.kind = PropertyValue::kindText;
    value.text = std::move(text);
    return true;
}

bool VNode::SetProperty(const std::wstring& name, PropertyValue& value) {
    if (name == L"protocol")
        m_protocol = DecimalValue(value.text);
    else if (name == L"connectionID")
        m_connectionId = value.text;
    else
        return VObject::SetProperty(name, value);
    return true;
}

// --- VQVInstance ---------------------------------------------------------------------------

VQVInstance::VQVInstance(const std::wstring& name) : VObject(name, POINT{}, 90, 50) {}

VQVInstance::~VQVInstance() {
    if (Loading()) return;
    // Deleting a node also deletes its vertex, so segments that end on these nodes must be gone by
    // then.
    for (VNode* node : m_nodes) delete node;
}

void VQVInstance::Serialize(plat::Archive& ar) {
    VObject::Serialize(ar);
    if (ar.IsStoring())
        WriteObjectList(ar, m_nodes);
    else
        ReadObjectList(ar, m_nodes);
}

VQVInstance& VQVInstance::Assign(const VQVInstance& other) {
    VObject::Assign(other);
    m_nodes = other.m_nodes;
    return *this;
}

// The instance's own box wins over its nodes and clears the hover node. The qualified KTObject
// calls test plain boxes, and a miss leaves the hover node as it was.
bool VQVInstance::HitTest(POINT point) const {
    if (KTObject::HitTest(point)) {
        m_hoverNode = nullptr;
        return true;
    }
    for (VNode* node : m_nodes)
        if (node->KTObject::HitTest(point)) {
            m_hoverNode = node;
            return true;
        }
    return false;
}

// The instance takes ownership. Duplicates are not checked: a node must be added once only, since
// the destructor deletes every entry.
bool VQVInstance::AddNode(VNode* node) {
    if (!node) return false;
    m_nodes.push_back(node);
    return true;
}

void VQVInstance::CollectConnectedNodes(std::vector<VNode*>& list) const {
    for (VNode* node : m_nodes)
        if (node->IsConnected()) list.push_back(node);
}

bool VQVInstance::HasConnectedNodes() const {
    for (VNode* node : m_nodes)
        if (node->IsConnected()) return true;
    return false;
}

VNode* VQVInstance::FindNode(const std::wstring& name) const {
    size_t position = 0;
    return FindNode(name, position);
}

// With equal names the first node wins; position is written only on success.
VNode* VQVInstance::FindNode(const std::wstring& name, size_t& position) const {
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i]->GetName() == name) {
            position = i;
            return m_nodes[i];
        }
    return nullptr;
}

VNode* VQVInstance::FindNodeByConnection(const std::wstring& id) const {
    // Unconnected nodes have an empty id, so an empty search text would otherwise match the first
    // of them.
    if (id.empty()) return nullptr;
    for (VNode* node : m_nodes)
        if (node->GetConnectionID() == id) return node;
    return nullptr;
}

VNode* VQVInstance::RemoveNode(const std::wstring& name) {
    size_t position = 0;
    VNode* node = FindNode(name, position);
    if (node) m_nodes.erase(m_nodes.begin() + static_cast<std::ptrdiff_t>(position));
    // The caller may delete the returned node, so the hover pointer must not keep pointing at it.
    if (node == m_hoverNode) m_hoverNode = nullptr;
    return node;
}

void VQVInstance::GetNodeNames(std::vector<std::wstring>& names) const {
    for (VNode* node : m_nodes) names.push_back(node->GetName());
}

// With the box at left 100 and top 50, node 2 goes to (150, 30). Order in m_nodes is the order on
// screen, so removing a node shifts the later ones at the next layout.
void VQVInstance::LayoutNodes() {
    for (size_t i = 0; i < m_nodes.size(); ++i)
        m_nodes[i]->SetPosition(
            POINT{static_cast<LONG>(m_rect.left + 10 + 20 * static_cast<LONG>(i)), m_rect.top - 20});
}

int VQVInstance::GetPropertyNames(std::vector<std::wstring>& names) const {
    VObject::GetPropertyNames(names);
    names.push_back(L"nodelist");
    return GetPropertyCount();
}

bool VQVInstance::GetProperty(const std::wstring& name, PropertyValue& value) const {
    if (name != L"nodelist") return VObject::GetProperty(name, value);
    GetListProperty(m_nodes, value);
    return true;
}

bool VQVInstance::SetProperty(const std::wstring& name, PropertyValue& value) {
    if (name != L"nodelist") return VObject::SetProperty(name, value);
    // Cleared first because SetListProperty deletes held nodes that the new list does not contain,
    // and the hover node may be one of them.
    m_hoverNode = nullptr;
    return SetListProperty(m_nodes, value);
}

bool VNode::Draw(plat::DC& dc, bool vertical) {
    const int saved = dc.SaveDC();
    bool drawn = true;
    if (IsVisible()) {
        dc.Rectangle(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
        // 5 points come to 6.67 pixels, rounded to 7. In GDI a negative height asks for character
        // height rather than cell height.
        plat::LogFont lf;
        // 5 points at the screen's 96 dots per inch.
        lf.lfHeight = -static_cast<LONG>(std::lround(5.0 * 96.0 / 72.0));
        lf.lfWeight = plat::FW_NORMAL;
        lf.lfFaceName = L"Arial";
        // Escapement counts tenths of a degree, so 900 turns the text a quarter turn to read
        // upwards.
        lf.lfEscapement = vertical ? 900 : 0;
        const plat::Font font(lf);
        const plat::Font* oldFont = dc.SelectObject(&font);
        dc.SetTextAlign(plat::TA_BOTTOM);
        const int oldMode = dc.SetBkMode(plat::TRANSPARENT);
        dc.TextOut(m_rect.left, m_rect.top, GetName());
        dc.SetBkMode(oldMode);
        if (m_vertex) {
            // The node may have moved since the vertex was made; this brings the wire end back to
            // the centre before it is drawn.
            m_vertex->Set((m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2, m_vertex->GetType());
            drawn = m_vertex->Draw(dc);
        }
        // The local font is destroyed at the end of this block, so it must be out of the DC before
        // then.
        dc.SelectObject(oldFont);
    }
    // RestoreDC stands first so that the state is restored even when the vertex failed to draw.
    return dc.RestoreDC(saved) && drawn;
}

bool VQVInstance::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    if (IsVisible()) {
        dc.RoundRect(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom, 10, 10);
        // Must run before the nodes are drawn, as they draw at their own stored boxes. A hidden
        // instance skips both.
        LayoutNodes();
        for (VNode* node : m_nodes) node->Draw(dc, true);
        dc.SetBkColor(RGB(255, 255, 255));
        dc.SelectObject(&plat::Font::DefaultFont());
        // DrawText gets a copy, so m_rect cannot change through it.
        RECT box = m_rect;
        dc.DrawText(GetName(), box, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
    return dc.RestoreDC(saved);
}
