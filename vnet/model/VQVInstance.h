#pragma once
// A member of a net (one running instance) and its nodes (network ports of components).
#include <vector>

#include "vnet/model/VSegment.h"

class VNode : public VObject {
    QV_DECLARE_SERIAL(VNode)
public:
    VNode() : VNode(std::wstring(), 0) {}
    VNode(const std::wstring& name, LONG protocol);
    ~VNode() override;

    void Serialize(plat::Archive& ar) override;

    virtual VNode& Assign(const VNode& other);
    using VObject::Assign;
    virtual LONG GetProtocol() const { return m_protocol; }
    virtual LONG SetProtocol(LONG protocol);
    virtual std::wstring GetConnectionID() const { return m_connectionId; }
    virtual bool IsConnected() const { return !m_connectionId.empty(); }

    // The node's own wire end, made at the node's centre when there is none yet.
    VVertex* ConnectVertex();
    // Keeps the vertex when its uuid text is the connection id.
    bool AttachVertex(VVertex* vertex);
    // Deletes the node's vertex and empties the connection id; nothing without a vertex.
    void Disconnect();
    VVertex* GetVertex() const { return m_vertex; }

    // The box, the name in small type (reading upwards when vertical) and the wire end.
    virtual bool Draw(plat::DC& dc, bool vertical);
    bool Draw(plat::DC& dc) override { return Draw(dc, false); }

    int GetPropertyCount() const override { return 6; }
    int GetPropertyNames(std::vector<std::wstring>& names) const override;
    bool GetProperty(const std::wstring& name, PropertyValue& value) const override;
    bool SetProperty(const std::wstring& name, PropertyValue& value) override;
    bool IsNetObject() const override { return true; }
    std::wstring GetClassName() const override { return L"VNode"; }
    ISerializable* CreateFactoryObject() const override { return new VNode; }
    void DestroyObject(ISerializable* object) const override { delete object; }

private:
    friend class VNet;
    LONG m_protocol = 0;
    std::wstring m_connectionId;
    VVertex* m_vertex = nullptr;
};

class VQVInstance : public VObject {
    QV_DECLARE_SERIAL(VQVInstance)
public:
    VQVInstance() : VQVInstance(std::wstring()) {}
    explicit VQVInstance(const std::wstring& name);
    ~VQVInstance() override;

    void Serialize(plat::Archive& ar) override;

    virtual VQVInstance& Assign(const VQVInstance& other);
    using VObject::Assign;
    // The box grown by 5, else the first node so grown (which becomes the hover node).
    bool HitTest(POINT point) const override;

    bool AddNode(VNode* node);
    void CollectConnectedNodes(std::vector<VNode*>& list) const;
    bool HasConnectedNodes() const;
    VNode* FindNode(const std::wstring& name) const;
    VNode* FindNode(const std::wstring& name, size_t& position) const;
    VNode* FindNodeByConnection(const std::wstring& id) const;
    // Takes the node out; the caller deletes it.
    VNode* RemoveNode(const std::wstring& name);
    void GetNodeNames(std::vector<std::wstring>& names) const;
    VNode* GetHoverNode() const { return m_hoverNode; }
    // Places node i at (left + 10 + 20 i, top - 20), as drawing lays them out.
    void LayoutNodes();
    // A rounded box with the name inside and the nodes in a row above it.
    bool Draw(plat::DC& dc) override;

    std::vector<VNode*>& Nodes() { return m_nodes; }
    const std::vector<VNode*>& Nodes() const { return m_nodes; }

    int GetPropertyCount() const override { return 5; }
    int GetPropertyNames(std::vector<std::wstring>& names) const override;
    bool GetProperty(const std::wstring& name, PropertyValue& value) const override;
    bool SetProperty(const std::wstring& name, PropertyValue& value) override;
    bool IsNetObject() const override { return true; }
    std::wstring GetClassName() const override { return L"VQVInstance"; }
    ISerializable* CreateFactoryObject() const override { return new VQVInstance; }
    void DestroyObject(ISerializable* object) const override { delete object; }

private:
    std::vector<VNode*> m_nodes;
    mutable VNode* m_hoverNode = nullptr;
};
