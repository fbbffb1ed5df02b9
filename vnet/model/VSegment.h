#pragma once
// Wires of a net diagram: a segment is a polyline of vertices.
#include <vector>

#include "vnet/model/VObject.h"

// 0 bend, 1 node end, 2 junction.
class VVertex : public VObject {
    QV_DECLARE_SERIAL(VVertex)
public:
    enum Type { bend = 0, nodeEnd = 1, junction = 2 };

    VVertex() : VVertex(POINT{}, bend) {}
    VVertex(POINT point, LONG type);

    void Serialize(plat::Archive& ar) override;

    virtual VVertex& Assign(const VVertex& other);
    using VObject::Assign;
    virtual LONG GetType() const { return m_type; }
    virtual LONG SetType(LONG type);
    virtual LONG GetX() const { return m_point.x; }
    virtual LONG SetX(LONG x);
    virtual LONG GetY() const { return m_point.y; }
    virtual LONG SetY(LONG y);
    // The type, the point and the 6 by 6 box around it.
    virtual void Set(LONG x, LONG y, LONG type);
    // The point becomes the centre of the new rectangle.
    RECT SetRect(RECT rect) override;
    POINT GetPoint() const { return m_point; }
    // A node end as its box, a junction filled black, a bend hollow.
    bool Draw(plat::DC& dc) override;

    int GetPropertyCount() const override { return 7; }
    int GetPropertyNames(std::vector<std::wstring>& names) const override;
    bool GetProperty(const std::wstring& name, PropertyValue& value) const override;
    bool SetProperty(const std::wstring& name, PropertyValue& value) override;
    bool IsNetObject() const override { return true; }
    std::wstring GetClassName() const override { return L"VVertex"; }
    ISerializable* CreateFactoryObject() const override { return new VVertex; }
    void DestroyObject(ISerializable* object) const override { delete object; }

private:
    POINT m_point;
    LONG m_type = bend;
};

class VSegment : public VObject {
    QV_DECLARE_SERIAL(VSegment)
public:
    VSegment();
    // A valid segment deletes its inner vertices; its ends belong to nodes or are shared.
    ~VSegment() override;

    void Serialize(plat::Archive& ar) override;

    virtual VSegment& Assign(const VSegment& other);
    using VObject::Assign;
    virtual bool ContainsVertex(const VVertex* vertex) const;
    virtual bool HasVertexId(const std::wstring& uuid) const;
    // At least two vertices, and the first or the last is not a bend.
    virtual bool IsValid() const;
    // 0 not valid, 1 both ends on nodes, 2 both junctions, 3 otherwise.
    virtual int GetKind() const;
    virtual VVertex* GetFirstVertex() const;
    virtual VVertex* GetLastVertex() const;

    bool HitTest(POINT point) const override;
    // The vertices, joined by lines in the current pen.
    bool Draw(plat::DC& dc) override;

    void AddVertex(VVertex* vertex) { m_vertices.push_back(vertex); }
    VVertex* FindVertexAt(POINT point) const;
    // Splits at the last hit; the new second part starts with the new junction.
    VSegment* SplitAtHit();
    // Joins other into this one at a shared end vertex; deletes other and makes the
    // vertex a bend when it worked.
    VSegment* Merge(VSegment* other, VVertex* vertex);
    bool HasHit() const { return m_hitFrom != nullptr; }

    std::vector<VVertex*>& Vertices() { return m_vertices; }
    const std::vector<VVertex*>& Vertices() const { return m_vertices; }

    int GetPropertyCount() const override { return 5; }
    int GetPropertyNames(std::vector<std::wstring>& names) const override;
    bool GetProperty(const std::wstring& name, PropertyValue& value) const override;
    bool SetProperty(const std::wstring& name, PropertyValue& value) override;
    bool IsNetObject() const override { return true; }
    std::wstring GetClassName() const override { return L"VSegment"; }
    ISerializable* CreateFactoryObject() const override { return new VSegment; }
    void DestroyObject(ISerializable* object) const override { delete object; }

private:
    std::vector<VVertex*> m_vertices;
    mutable VVertex* m_hitFrom = nullptr;
    mutable VVertex* m_hitTo = nullptr;
    mutable POINT m_hitPoint;
};
