#include "vnet/model/VNet.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/file/File.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/GdiObjects.h"
#include "vnet/model/VName.h"

QV_IMPLEMENT_SERIAL(VNet, VObject, 1)

VNet::VNet(const std::wstring& name) : VObject(name, POINT{}, 0, 0) {}

VNet::~VNet() {
    if (Loading()) return;
    CancelPendingWire();
    DeleteContents();
}

void VNet::DeleteContents() {
    // Vertices nobody else deletes: ends of segments (shared junctions, unlinked node ends)
    // and the vertices of segments that are not valid.
    std::unordered_set<VVertex*> loose;
    for (VSegment* s : m_segments)
        for (VVertex* v : s->Vertices()) loose.insert(v);
    for (VVertex* v : m_pending) loose.insert(v);
    for (const auto* list : {&m_joined, &m_placed})
        for (VQVInstance* m : *list)
            for (VNode* n : m->Nodes()) loose.erase(n->GetVertex());
    for (VSegment* s : m_segments) {
        if (!s->IsValid()) continue;
        const auto& vs = s->Vertices();
        for (size_t i = 1; i + 1 < vs.size(); ++i)
            if (vs[i] != vs.front() && vs[i] != vs.back()) loose.erase(vs[i]);
    }
    for (VSegment* s : m_segments) delete s;
    for (VQVInstance* m : m_joined) delete m;
    for (VQVInstance* m : m_placed) delete m;
    for (VVertex* v : loose) delete v;
    m_segments.clear();
    m_joined.clear();
    m_placed.clear();
    m_pending.clear();
}

void VNet::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        VObject::Serialize(ar);
        ar << m_ownerId;
        WriteObjectList(ar, m_segments);
        WriteObjectList(ar, m_joined);
        WriteObjectList(ar, m_placed);
        return;
    }
    CancelPendingWire();
    DeleteContents();
    VNetLoadScope scope;
    try {
        VObject::Serialize(ar);
        ar >> m_ownerId;
        ReadObjectList(ar, m_segments);
        ReadObjectList(ar, m_joined);
        ReadObjectList(ar, m_placed);
        CheckLoaded();
    } catch (...) {
        // The scope deletes every object read; the lists only pointed at them.
        m_segments.clear();
        m_joined.clear();
        m_placed.clear();
        throw;
    }
    scope.Keep();
}

void VNet::CheckLoaded() const {
    const auto bad = [] { throw plat::ArchiveException(plat::ArchiveException::badIndex); };
    std::unordered_set<const void*> owned;
    for (const VSegment* s : m_segments)
        if (!owned.insert(s).second) bad();
    for (const auto* list : {&m_joined, &m_placed})
        for (const VQVInstance* m : *list) {
            if (!owned.insert(m).second) bad();
            for (const VNode* n : m->Nodes())
                if (!owned.insert(n).second) bad();
        }
    // A vertex inside a wire belongs to that one place; only ends may be shared.
    std::unordered_map<const VVertex*, int> uses;
    std::unordered_set<const VVertex*> inner;
    for (const VSegment* s : m_segments) {
        const auto& vs = s->Vertices();
        for (size_t i = 0; i < vs.size(); ++i) {
            ++uses[vs[i]];
            if (i != 0 && i + 1 != vs.size()) inner.insert(vs[i]);
        }
    }
    for (const VVertex* v : inner)
        if (uses[v] != 1) bad();
}

VNet& VNet::Assign(const VNet& other) {
    VObject::Assign(other);
    m_ownerId = other.m_ownerId;
    m_segments = other.m_segments;
    m_joined = other.m_joined;
    m_placed = other.m_placed;
    return *this;
}

void VNet::SetOwnerID(const std::wstring& id) {
    if (!id.empty()) m_ownerId = id;
}

std::wstring VNet::GetOwnerName() const {
    if (m_ownerId.empty()) return {};
    for (const auto* list : {&m_joined, &m_placed})
        for (const VQVInstance* m : *list)
            if (m->GetUuidString() == m_ownerId) return m->GetName();
    return {};
}

void VNet::AddPendingVertex(VVertex* vertex) {
    if (vertex) m_pending.push_back(vertex);
}

bool VNet::AddMember(VQVInstance* member) {
    if (!member || FindMember(member->GetName())) return false;
    m_joined.push_back(member);
    return true;
}

VQVInstance* VNet::RemoveMember(const std::wstring& name) {
    UnplaceMember(name);
    for (auto it = m_joined.begin(); it != m_joined.end(); ++it)
        if ((*it)->GetName() == name) {
            VQVInstance* member = *it;
            m_joined.erase(it);
            return member;
        }
    return nullptr;
}

void VNet::DisconnectNode(VNode* node) {
    if (!node || !node->IsConnected()) return;
    // Every wire on the node goes, so that no segment keeps the node's deleted vertex.
    std::vector<VSegment*> segments;
    GetSegmentsAt(node->GetConnectionID(), segments);
    for (VSegment* s : segments) RemoveSegment(s);
    node->Disconnect();
}

bool VNet::IsHeld(const VVertex* vertex) const {
    for (const VSegment* s : m_segments)
        if (s->ContainsVertex(vertex)) return true;
    if (std::find(m_pending.begin(), m_pending.end(), vertex) != m_pending.end()) return true;
    for (const auto* list : {&m_joined, &m_placed})
        for (const VQVInstance* m : *list)
            for (const VNode* n : m->Nodes())
                if (n->GetVertex() == vertex) return true;
    return false;
}

void VNet::ReleaseIfLoose(VVertex* vertex) {
    if (vertex && !IsHeld(vertex)) delete vertex;
}

void VNet::RemoveSegment(VSegment* segment) {
    auto it = std::find(m_segments.begin(), m_segments.end(), segment);
    if (it == m_segments.end()) return;
    m_segments.erase(it);
    const bool valid = segment->IsValid();
    VVertex* first = segment->GetFirstVertex();
    VVertex* last = segment->GetLastVertex();
    // Vertices the segment's destructor leaves alone: its ends, or all of an invalid one.
    std::vector<VVertex*> kept;
    if (valid)
        kept = {first, last};
    else
        kept = segment->Vertices();
    delete segment;
    if (valid) {
        for (VVertex* end : {first, last}) {
            if (end == last && last == first) break;
            if (end->GetType() == VVertex::junction) {
                std::vector<VSegment*> at;
                GetSegmentsAt(end->GetUuidString(), at);
                if (at.size() != 2) continue;
                std::erase(m_segments, at[0]);
                std::erase(m_segments, at[1]);
                if (at[0]->Merge(at[1], end)) {
                    m_segments.push_back(at[0]);
                } else {
                    m_segments.push_back(at[0]);
                    m_segments.push_back(at[1]);
                }
            } else if (end->GetType() == VVertex::nodeEnd) {
                // The node's vertex is its own: it goes with the node's last wire.
                bool stillUsed = false;
                for (const VSegment* s : m_segments) stillUsed |= s->ContainsVertex(end);
                VNode* node = FindNodeByConnection(end->GetUuidString());
                if (node && !stillUsed && node->GetVertex() == end) {
                    node->Disconnect();
                    std::erase(kept, end);
                }
            }
        }
    }
    for (size_t i = 0; i < kept.size(); ++i)
        if (std::find(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i), kept[i]) ==
            kept.begin() + static_cast<std::ptrdiff_t>(i))
            ReleaseIfLoose(kept[i]);
}

bool VNet::PlaceMember(const std::wstring& name) {
    for (auto it = m_joined.begin(); it != m_joined.end(); ++it)
        if ((*it)->GetName() == name) {
            m_placed.push_back(*it);
            m_joined.erase(it);
            return true;
        }
    return false;
}

bool VNet::UnplaceMember(const std::wstring& name) {
    for (auto it = m_placed.begin(); it != m_placed.end(); ++it)
        if ((*it)->GetName() == name) {
            VQVInstance* member = *it;
            std::vector<VNode*> connected;
            member->CollectConnectedNodes(connected);
            for (VNode* n : connected) DisconnectNode(n);
            m_placed.erase(std::find(m_placed.begin(), m_placed.end(), member));
            m_joined.push_back(member);
            member->SetPosition(POINT{0, 0});
            return true;
        }
    return false;
}

bool VNet::UpdateMemberNodes(const std::wstring& name, const std::wstring& nodeList) {
    VQVInstance* member = FindMember(name);
    if (!member) return false;
    std::vector<std::wstring> working;
    member->GetNodeNames(working);
    std::unordered_set<std::wstring> struck;
    size_t pos = 0;
    for (;;) {
        const std::wstring token = NextToken(nodeList, pos, L',');
        if (token.empty()) break;
        const size_t colon = token.find(L':');
        const std::wstring nodeName = colon == std::wstring::npos ? std::wstring() : token.substr(0, colon);
        const LONG protocol = DecimalValue(colon == std::wstring::npos ? token : token.substr(colon + 1));
        if (VNode* node = member->FindNode(nodeName)) {
            node->SetProtocol(protocol);
            struck.insert(nodeName);
        } else {
            member->AddNode(new VNode(nodeName, protocol));
            struck.insert(nodeName);  // new this time: not one of the old names to drop
        }
    }
    for (const std::wstring& old : working) {
        if (struck.count(old)) continue;
        VNode* node = member->FindNode(old);
        if (!node) continue;
        DisconnectNode(node);
        delete member->RemoveNode(old);
    }
    return true;
}

VQVInstance* VNet::FindMember(const std::wstring& name, int& which, size_t& position) const {
    for (size_t i = 0; i < m_joined.size(); ++i)
        if (m_joined[i]->GetName() == name) {
            which = 1;
            position = i;
            return m_joined[i];
        }
    for (size_t i = 0; i < m_placed.size(); ++i)
        if (m_placed[i]->GetName() == name) {
            which = 2;
            position = i;
            return m_placed[i];
        }
    which = 0;
    return nullptr;
}

VQVInstance* VNet::FindMember(const std::wstring& name, int& which) const {
    size_t position = 0;
    return FindMember(name, which, position);
}

VQVInstance* VNet::FindMember(const std::wstring& name) const {
    int which = 0;
    return FindMember(name, which);
}

VNode* VNet::FindNodeByConnection(const std::wstring& id) const {
    if (id.empty()) return nullptr;
    for (const auto* list : {&m_placed, &m_joined})
        for (const VQVInstance* m : *list)
            if (VNode* n = m->FindNodeByConnection(id)) return n;
    return nullptr;
}

size_t VNet::GetSegmentsAt(const std::wstring& uuid, std::vector<VSegment*>& list) const {
    for (VSegment* s : m_segments)
        if (s->HasVertexId(uuid)) list.push_back(s);
    return list.size();
}

void VNet::GetJoinedMembers(std::wstring& text, std::vector<VQVInstance*>& list) const {
    for (VQVInstance* m : m_joined) {
        text += m->GetName() + L",";
        list.insert(list.begin(), m);
    }
}

void VNet::GetAllMembers(std::wstring& text, std::vector<VQVInstance*>& list) const {
    GetJoinedMembers(text, list);
    for (VQVInstance* m : m_placed) {
        text += m->GetName() + L",";
        list.insert(list.begin(), m);
    }
}

bool VNet::CancelPendingWire() {
    if (m_pending.empty()) return false;
    std::vector<VVertex*> pending = std::move(m_pending);
    m_pending.clear();
    VVertex* first = pending.front();
    if (VNode* node = FindNodeByConnection(first->GetUuidString()); node && node->GetVertex() == first) {
        bool inWire = false;
        for (const VSegment* s : m_segments) inWire |= s->ContainsVertex(first);
        if (!inWire) node->Disconnect();
    } else {
        ReleaseIfLoose(first);
    }
    // A vertex that a wire or a node still holds (a junction, a node end) is not the
    // pending wire's to delete.
    for (size_t i = 1; i < pending.size(); ++i)
        if (std::find(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i), pending[i]) ==
            pending.begin() + static_cast<std::ptrdiff_t>(i))
            ReleaseIfLoose(pending[i]);
    return true;
}

void VNet::Clear() {
    std::vector<std::wstring> names;
    for (const auto* list : {&m_joined, &m_placed})
        for (const VQVInstance* m : *list) names.push_back(m->GetName());
    for (const std::wstring& n : names) delete RemoveMember(n);
    m_ownerId.clear();
}

bool VNet::FinishPendingWire() {
    if (m_pending.size() < 2 || m_pending.front()->GetType() == VVertex::bend ||
        m_pending.back()->GetType() == VVertex::bend)
        return false;
    auto* segment = new VSegment;
    for (VVertex* v : m_pending) segment->AddVertex(v);
    m_pending.clear();
    m_segments.push_back(segment);
    return true;
}

VObject* VNet::HitTest(POINT point) {
    for (VQVInstance* m : m_placed)
        if (m->HitTest(point)) return m;
    for (VVertex* v : m_pending)
        if (v->KTObject::HitTest(point)) return v;
    for (VSegment* s : m_segments) {
        if (VVertex* v = s->FindVertexAt(point)) return v;
        if (s->HitTest(point)) return s;
    }
    return nullptr;
}

VVertex* VNet::SplitSegmentAt(VSegment* segment) {
    auto it = std::find(m_segments.begin(), m_segments.end(), segment);
    if (it == m_segments.end()) return nullptr;
    VSegment* second = segment->SplitAtHit();
    if (!second) return nullptr;
    m_segments.insert(it + 1, second);
    return second->Vertices().front();
}

void VNet::RelinkNodes() {
    for (VSegment* s : m_segments) {
        if (s->Vertices().empty()) continue;
        for (VVertex* end : {s->Vertices().front(), s->Vertices().back()}) {
            if (end->GetType() != VVertex::nodeEnd) continue;
            VNode* node = FindNodeByConnection(end->GetUuidString());
            // A node keeps the first vertex it was given; a second with its uuid stays loose.
            if (node && !node->GetVertex()) node->AttachVertex(end);
        }
    }
}

std::vector<std::uint8_t> VNet::SerializeBuffer() {
    plat::MemFile file(1024);
    {
        plat::Archive ar(file, plat::Archive::store);
        Serialize(ar);
        ar.Close();
    }
    return file.Detach();
}

void VNet::SerializeBuffer(const std::uint8_t* bytes, size_t length) {
    plat::MemFile file(bytes, length);
    plat::Archive ar(file, plat::Archive::load);
    Serialize(ar);
    RelinkNodes();
}

std::wstring VNet::GetNodeAddress(const std::wstring& connectionId) const {
    if (connectionId.empty()) return {};
    for (const VQVInstance* m : m_placed)
        if (const VNode* n = m->FindNodeByConnection(connectionId))
            return GetName() + L"." + m->GetName() + L"." + n->GetName();
    return {};
}

int VNet::GetPropertyNames(std::vector<std::wstring>& names) const {
    VObject::GetPropertyNames(names);
    names.insert(names.end(), {L"ownerID", L"segmentlist", L"joinmemberlist", L"diagmemberlist"});
    return GetPropertyCount();
}

bool VNet::GetProperty(const std::wstring& name, PropertyValue& value) const {
    if (name == L"ownerID") {
        value.Reset();
        value.kind = PropertyValue::kindText;
        value.text = m_ownerId;
    } else if (name == L"segmentlist") {
        GetListProperty(m_segments, value);
    } else if (name == L"joinmemberlist") {
        GetListProperty(m_joined, value);
    } else if (name == L"diagmemberlist") {
        GetListProperty(m_placed, value);
    } else {
        return VObject::GetProperty(name, value);
    }
    return true;
}

bool VNet::SetProperty(const std::wstring& name, PropertyValue& value) {
    if (name == L"ownerID") {
        m_ownerId = value.text;
        return true;
    }
    if (name == L"segmentlist") return SetListProperty(m_segments, value);
    if (name == L"joinmemberlist") return SetListProperty(m_joined, value);
    if (name == L"diagmemberlist") return SetListProperty(m_placed, value);
    return VObject::SetProperty(name, value);
}

bool VNet::Draw(plat::DC& dc) {
    const int saved = dc.SaveDC();
    if (IsVisible()) {
        for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) (*it)->Draw(dc);
        if (!m_pending.empty()) {
            std::vector<POINT> points;
            for (VVertex* vertex : m_pending) {
                vertex->Draw(dc);
                points.push_back(vertex->GetPoint());
            }
            dc.Polyline(points);
        }
        for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) (*it)->Draw(dc);
    }
    return dc.RestoreDC(saved);
}
