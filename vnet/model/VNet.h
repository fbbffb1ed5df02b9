#pragma once
// One simulated network as its diagram shows it: members, placed members, wires and the
// wire being drawn.
#include <cstdint>
#include <vector>

#include "vnet/model/VQVInstance.h"

class VNet : public VObject {
    QV_DECLARE_SERIAL(VNet)
public:
    VNet() : VNet(std::wstring()) {}
    explicit VNet(const std::wstring& name);
    ~VNet() override;

    // Reading checks that the archive's objects form a net (every owned object held once);
    // otherwise it stops with a bad-index archive error.
    void Serialize(plat::Archive& ar) override;

    virtual VNet& Assign(const VNet& other);
    using VObject::Assign;
    virtual std::wstring GetOwnerID() const { return m_ownerId; }
    // Only a non-empty text is taken.
    virtual void SetOwnerID(const std::wstring& id);
    virtual std::wstring GetOwnerName() const;
    virtual void AddPendingVertex(VVertex* vertex);
    virtual bool AddMember(VQVInstance* member);
    // Detaches the member (unplacing it first); the caller deletes it.
    virtual VQVInstance* RemoveMember(const std::wstring& name);
    virtual void DisconnectNode(VNode* node);
    virtual void RemoveSegment(VSegment* segment);
    virtual bool PlaceMember(const std::wstring& name);
    virtual bool UnplaceMember(const std::wstring& name);
    virtual bool UpdateMemberNodes(const std::wstring& name, const std::wstring& nodeList);
    // which: 1 joined, 2 placed, 0 absent.
    virtual VQVInstance* FindMember(const std::wstring& name, int& which, size_t& position) const;
    VQVInstance* FindMember(const std::wstring& name, int& which) const;
    VQVInstance* FindMember(const std::wstring& name) const;
    virtual VNode* FindNodeByConnection(const std::wstring& id) const;
    virtual size_t GetSegmentsAt(const std::wstring& uuid, std::vector<VSegment*>& list) const;
    virtual void GetJoinedMembers(std::wstring& text, std::vector<VQVInstance*>& list) const;
    virtual void GetAllMembers(std::wstring& text, std::vector<VQVInstance*>& list) const;
    virtual bool CancelPendingWire();
    virtual void Clear();
    virtual bool FinishPendingWire();

    VObject* HitTest(POINT point);
    using KTObject::HitTest;
    VVertex* SplitSegmentAt(VSegment* segment);
    // The placed members, the wire being drawn and the wires, each list from its end.
    bool Draw(plat::DC& dc) override;
    void RelinkNodes();
    // Storing hands back the archive bytes; loading reads this net from them.
    std::vector<std::uint8_t> SerializeBuffer();
    void SerializeBuffer(const std::uint8_t* bytes, size_t length);
    std::wstring GetNodeAddress(const std::wstring& connectionId) const;

    const std::vector<VSegment*>& Segments() const { return m_segments; }
    const std::vector<VQVInstance*>& JoinedMembers() const { return m_joined; }
    const std::vector<VQVInstance*>& PlacedMembers() const { return m_placed; }
    const std::vector<VVertex*>& PendingVertices() const { return m_pending; }

    int GetPropertyCount() const override { return 8; }
    int GetPropertyNames(std::vector<std::wstring>& names) const override;
    bool GetProperty(const std::wstring& name, PropertyValue& value) const override;
    bool SetProperty(const std::wstring& name, PropertyValue& value) override;
    bool IsNetObject() const override { return true; }
    std::wstring GetClassName() const override { return L"VNet"; }
    ISerializable* CreateFactoryObject() const override { return new VNet; }
    void DestroyObject(ISerializable* object) const override { delete object; }

private:
    // Deletes everything the net holds, vertices shared between segments once.
    void DeleteContents();
    // Whether a segment, a node or the pending wire still holds the vertex.
    bool IsHeld(const VVertex* vertex) const;
    void ReleaseIfLoose(VVertex* vertex);
    void CheckLoaded() const;

    std::wstring m_ownerId;
    std::vector<VSegment*> m_segments;
    std::vector<VQVInstance*> m_joined;
    std::vector<VQVInstance*> m_placed;
    std::vector<VVertex*> m_pending;
};
