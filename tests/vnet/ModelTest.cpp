/*
 * Checks the network model as plain objects: dotted names, hit areas, the wires between nodes, and
 * the binary archive. The wire tests follow one path: members are added, placed and given nodes,
 * ConnectVertex supplies wire ends, AddPendingVertex collects them and FinishPendingWire turns
 * them into a segment. The archive tests spell out expected bytes with the Bytes builder or save a
 * net, then load the result to see that shared objects are still shared. Members made with new
 * pass to the net that accepts them; a refused one stays with the caller.
 */
#include <gtest/gtest.h>

#include "vnet/model/VName.h"
#include "vnet/model/VNet.h"

namespace {

struct NameCase {
    const wchar_t* text;
    bool valid;
    const wchar_t *net, *instance, *node;
};

TEST(VNameTest, ParsesDottedTexts) {
    // Empty parts are skipped, so leading and doubled dots make no difference, and parts after the
    // third are dropped. A name needs two parts: "a." has one and fails, leaving all three strings
    // empty.
    const NameCase cases[] = {
        {L"net.inst", true, L"net", L"inst", L""},
        {L"net..inst...node", true, L"net", L"inst", L"node"},
        {L".lab.inst", true, L"lab", L"inst", L""},
        {L"a.b.c.d", true, L"a", L"b", L"c"},
        {L"net", false, L"", L"", L""},
        {L"", false, L"", L"", L""},
        {L"...", false, L"", L"", L""},
        {L"a.", false, L"", L"", L""},
    };
    for (const NameCase& c : cases) {
        const VName name{std::wstring(c.text)};
        EXPECT_EQ(name.IsValid(), c.valid) << c.text;
        EXPECT_EQ(name.GetNet(), c.net) << c.text;
        EXPECT_EQ(name.GetInstance(), c.instance) << c.text;
        EXPECT_EQ(name.GetNode(), c.node) << c.text;
    }
    EXPECT_EQ(VName(std::wstring(L"net.inst")).ToString(), L"net.inst");
    // An empty net still gets its dot when written. GetTextLength below counts the dots too, so
    // a.b.c is 5 long.
    EXPECT_EQ(VName(L"", L"bench").ToString(), L".bench");
    EXPECT_EQ(VName(std::wstring(L"a.b.c")).GetTextLength(), 5u);
}

TEST(VNameTest, FailedParseKeepsPartsAndCaseCounts) {
    VName name(L"a", L"b", L"c");
    EXPECT_FALSE(name.Parse(L"x"));
    EXPECT_EQ(name.ToString(), L"a.b.c");
    // A successful parse replaces all three parts: the old node c is gone, or the text would be
    // x.y.c.
    EXPECT_TRUE(name.Parse(L"x.y"));
    EXPECT_EQ(name.ToString(), L"x.y");
    EXPECT_FALSE(VName(L"Net", L"a", L"b").Equals(VName(L"net", L"a", L"b")));
    EXPECT_TRUE(VName(L"Net", L"a", L"b").NotEquals(VName(L"net", L"a", L"b")));
}

TEST(VSegmentTest, HitTestTable) {
    VSegment segment;
    VVertex a(POINT{0, 0}, VVertex::nodeEnd), b(POINT{100, 0}, VVertex::nodeEnd);
    segment.AddVertex(&a);
    segment.AddVertex(&b);
    // The hit area is half open. For a wire from (0, 0) to (100, 0) it starts at x = 0 and stops
    // before 100, and y = -6 hits while y = 6 misses.
    const struct {
        POINT p;
        bool hit;
    } cases[] = {{{50, 5}, true},  {{50, -6}, true}, {{50, 6}, false},  {{50, 7}, false},
                 {{-3, 0}, false}, {{0, 0}, true},   {{100, 0}, false}, {{99, 0}, true}};
    for (const auto& c : cases) EXPECT_EQ(segment.HitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
    segment.Vertices().clear();  // the stack vertices are not the segment's
}

TEST(VVertexTest, BoxHitAndRectangleSetter) {
    VVertex v(POINT{10, 10}, VVertex::bend);
    // Names the base class to bypass the vertex's own hit test. With the vertex at 10 the box
    // starts at 2 and ends before 18, 8 units to either side.
    EXPECT_TRUE(v.KTObject::HitTest(POINT{2, 10}));
    EXPECT_FALSE(v.KTObject::HitTest(POINT{18, 10}));
    EXPECT_TRUE(v.KTObject::HitTest(POINT{17, 17}));
    // Setting a rectangle moves the vertex to its centre: (20 + 40) / 2 = 30 and (30 + 50) / 2 =
    // 40.
    v.SetRect(RECT{20, 30, 40, 50});
    EXPECT_EQ(v.GetX(), 30);
    EXPECT_EQ(v.GetY(), 40);
    std::vector<std::wstring> names;
    EXPECT_EQ(v.GetPropertyNames(names), 7);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"name", L"KTRect", L"uuid", L"visible", L"x", L"y", L"type"}));
}

TEST(VQVInstanceTest, NodeRowAndHitAreas) {
    VQVInstance member(L"m");
    member.SetPosition(POINT{100, 100});
    for (const wchar_t* n : {L"a", L"b", L"c"}) member.AddNode(new VNode(n, 1));
    // The row starts 10 right of the member's corner and 20 above it, with a step of 20, which
    // puts the nodes at x = 110, 130 and 150.
    member.LayoutNodes();
    EXPECT_EQ(member.Nodes()[0]->GetPosition(), (POINT{110, 80}));
    EXPECT_EQ(member.Nodes()[2]->GetPosition(), (POINT{150, 80}));
    EXPECT_TRUE(member.HitTest(POINT{112, 85}));  // a node's top part
    // GetHoverNode reports on the latest HitTest, so each check has to follow its own hit test; a
    // hit on the member itself clears the hover node.
    EXPECT_EQ(member.GetHoverNode(), member.Nodes()[0]);
    EXPECT_TRUE(member.HitTest(POINT{112, 97}));  // its lower 5 units are the member's
    EXPECT_EQ(member.GetHoverNode(), nullptr);
    EXPECT_FALSE(member.HitTest(POINT{300, 300}));
    VNode* a = member.Nodes()[0];
    VVertex* v = a->ConnectVertex();
    // A second call must return the existing vertex, since the node's connection id is that
    // vertex's uuid.
    EXPECT_EQ(a->ConnectVertex(), v);
    EXPECT_EQ(a->GetConnectionID(), v->GetUuidString());
    // Nodes b and c have no vertex yet, and an empty id must not match one of them.
    EXPECT_EQ(member.FindNodeByConnection(L""), nullptr);
}

TEST(VNetTest, MembersAndNodeLists) {
    VNet net(L"lab");
    EXPECT_TRUE(net.AddMember(new VQVInstance(L"a")));
    auto* dup = new VQVInstance(L"a");
    EXPECT_FALSE(net.AddMember(dup));
    // The net does not take over a member it refuses, so the caller still has to delete it.
    delete dup;
    EXPECT_TRUE(net.AddMember(new VQVInstance(L"b")));
    std::wstring text;
    std::vector<VQVInstance*> list;
    net.GetJoinedMembers(text, list);
    EXPECT_EQ(text, L"a,b,");
    EXPECT_TRUE(net.PlaceMember(L"a"));
    EXPECT_FALSE(net.PlaceMember(L"a"));
    VQVInstance* a = net.FindMember(L"a");
    a->AddNode(new VNode(L"a", 1));
    a->AddNode(new VNode(L"c", 1));
    // The text is the complete node list: a is kept with its new value 6, b is created, and c,
    // which is not in the text, is removed.
    EXPECT_TRUE(net.UpdateMemberNodes(L"a", L"a:6,b:2"));
    ASSERT_EQ(a->Nodes().size(), 2u);
    EXPECT_EQ(a->FindNode(L"a")->GetProtocol(), 6);
    EXPECT_EQ(a->FindNode(L"b")->GetProtocol(), 2);
    EXPECT_EQ(a->FindNode(L"c"), nullptr);
    // When a name is given twice the later value wins, here 2.
    EXPECT_TRUE(net.UpdateMemberNodes(L"a", L"a:1,a:2,b:2"));
    EXPECT_EQ(a->FindNode(L"a")->GetProtocol(), 2);
    EXPECT_FALSE(net.UpdateMemberNodes(L"zz", L"a:1"));
}

TEST(VNetTest, SplitRemoveAndMergeAtJunction) {
    VNet net(L"lab");
    net.AddMember(new VQVInstance(L"A"));
    net.AddMember(new VQVInstance(L"B"));
    net.AddMember(new VQVInstance(L"C"));
    net.PlaceMember(L"A");
    net.PlaceMember(L"B");
    net.PlaceMember(L"C");
    VNode* na = new VNode(L"n", 1);
    VNode* nb = new VNode(L"n", 1);
    VNode* nc = new VNode(L"n", 1);
    net.FindMember(L"A")->AddNode(na);
    net.FindMember(L"B")->AddNode(nb);
    net.FindMember(L"C")->AddNode(nc);
    na->SetPosition(POINT{-5, -10});  // vertex at (0, 0)
    nb->SetPosition(POINT{95, -10});  // (100, 0)
    nc->SetPosition(POINT{45, 90});   // (50, 100)
    net.AddPendingVertex(na->ConnectVertex());
    net.AddPendingVertex(nb->ConnectVertex());
    ASSERT_TRUE(net.FinishPendingWire());
    VSegment* wire = net.Segments()[0];
    ASSERT_TRUE(wire->HitTest(POINT{50, 2}));
    // The split is given only the segment and no point, so keep the hit test on the wire before
    // it. The two resulting segments share the junction.
    VVertex* junction = net.SplitSegmentAt(wire);
    ASSERT_NE(junction, nullptr);
    EXPECT_EQ(junction->GetType(), VVertex::junction);
    ASSERT_EQ(net.Segments().size(), 2u);
    net.AddPendingVertex(junction);
    net.AddPendingVertex(nc->ConnectVertex());
    ASSERT_TRUE(net.FinishPendingWire());
    ASSERT_EQ(net.Segments().size(), 3u);
    // Removing the wire to C leaves two segments at the junction: they merge into one.
    net.RemoveSegment(net.Segments()[2]);
    ASSERT_EQ(net.Segments().size(), 1u);
    EXPECT_EQ(junction->GetType(), VVertex::bend);
    // The three vertices are A's end, the former junction and B's end. The junction stays as a
    // bend, so the merged wire keeps its course.
    EXPECT_EQ(net.Segments()[0]->Vertices().size(), 3u);
    EXPECT_FALSE(nc->IsConnected());
    EXPECT_EQ(net.GetNodeAddress(na->GetConnectionID()), L"lab.A.n");
    // Unplacing A removes its wire; A lands at (0, 0) at the end of the joined list.
    net.FindMember(L"A")->SetPosition(POINT{40, 40});
    EXPECT_TRUE(net.UnplaceMember(L"A"));
    EXPECT_TRUE(net.Segments().empty());
    EXPECT_FALSE(na->IsConnected());
    // B loses its connection too, as the one wire left ran between the two nodes.
    EXPECT_FALSE(nb->IsConnected());
    EXPECT_EQ(net.JoinedMembers().back()->GetPosition(), (POINT{0, 0}));
}

TEST(VNetTest, PendingWireAndProperties) {
    VNet net(L"lab");
    net.AddPendingVertex(new VVertex(POINT{1, 1}, VVertex::junction));
    // One vertex does not make a wire. The failed call leaves it pending, so it has to be
    // cancelled.
    EXPECT_FALSE(net.FinishPendingWire());
    EXPECT_EQ(net.PendingVertices().size(), 1u);
    EXPECT_TRUE(net.CancelPendingWire());
    PropertyValue v;
    // The comparison is case-sensitive: "False" is accepted without an error but leaves the net
    // visible, and only "false" hides it.
    v.text = L"False";
    EXPECT_TRUE(net.SetProperty(L"visible", v));
    EXPECT_TRUE(net.IsVisible());
    v.text = L"false";
    EXPECT_TRUE(net.SetProperty(L"visible", v));
    EXPECT_FALSE(net.IsVisible());
    EXPECT_FALSE(net.SetProperty(L"nothing", v));
    EXPECT_EQ(net.GetPropertyCount(), 8);
    EXPECT_TRUE(net.GetProperty(L"KTRect", v));
    EXPECT_EQ(v.kind, PropertyValue::kindObject);
    net.SetRect(RECT{10, 20, 100, 80});
    // The rectangle is written as top, left, bottom, right, so {10, 20, 100, 80} reads (20, 10,
    // 80, 100), which is 17 characters long.
    const std::wstring full = net.ToString(false);
    EXPECT_EQ(full.substr(full.size() - 17), L"(20, 10, 80, 100)");
}

// --- archive ---------------------------------------------------------------------------------

struct Bytes {
    // Collects the expected bytes, low byte first. The builder calls return the object itself, so
    // they chain in the order the archive is written.
    std::vector<BYTE> b;
    Bytes& u8(BYTE v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(WORD v) { return u8(BYTE(v)).u8(BYTE(v >> 8)); }
    Bytes& u32(DWORD v) { return u16(WORD(v)).u16(WORD(v >> 16)); }
    Bytes& str(const std::wstring& s) {
        // A text is FF FE FF, one length byte and then 16-bit units, so "A" becomes FF FE FF 01 41
        // 00. One length byte is enough for the short texts used here.
        u8(0xFF).u16(0xFFFE).u8(BYTE(s.size()));
        for (wchar_t c : s) u16(WORD(c));
        return *this;
    }
    Bytes& cls(const char* name) {
        // FFFF announces a class that appears for the first time; its name follows with its length
        // and no terminator. Later objects of that class use a short reference instead.
        u16(0xFFFF).u16(1).u16(WORD(strlen(name)));
        for (const char* p = name; *p; ++p) u8(BYTE(*p));
        return *this;
    }
    Bytes& part(const std::wstring& uuid, const std::wstring& name, RECT r) {
        return str(uuid).str(name).u32(r.left).u32(r.top).u32(r.right).u32(r.bottom).u8(1);
    }
    Bytes& vertex(const std::wstring& uuid, LONG x, LONG y, LONG type) {
        // The box reaches 3 units from the point on each side, so (10, 20) is stored as 7, 17, 13,
        // 23 and then the point itself.
        return part(uuid, L"", RECT{x - 3, y - 3, x + 3, y + 3}).u32(x).u32(y).u32(type);
    }
};

const std::wstring U0 = L"00000000-0000-0000-0000-000000000000";
std::wstring Uuid(int n) {
    std::wstring s = U0;
    // Replaces the last of the 36 characters, so n must lie between 0 and 15.
    s[35] = L"0123456789abcdef"[n];
    return s;
}

TEST(VNetArchiveTest, GoldenBytesWriteSharedJunctionOnce) {
    VNet net(L"lab");
    // The ids used below match the archive's own numbering, where classes and objects share one
    // count: VSegment is 1, the first segment 2, VVertex 3, v1 4, j 5, the second segment 6 and v2
    // 7.
    net.SetUuidString(Uuid(1));
    auto* v1 = new VVertex(POINT{10, 20}, VVertex::nodeEnd);
    auto* j = new VVertex(POINT{50, 20}, VVertex::junction);
    auto* v2 = new VVertex(POINT{90, 20}, VVertex::nodeEnd);
    v1->SetUuidString(Uuid(4));
    j->SetUuidString(Uuid(5));
    v2->SetUuidString(Uuid(7));
    net.AddPendingVertex(v1);
    net.AddPendingVertex(j);
    ASSERT_TRUE(net.FinishPendingWire());
    net.AddPendingVertex(j);
    net.AddPendingVertex(v2);
    ASSERT_TRUE(net.FinishPendingWire());
    net.Segments()[0]->SetUuidString(Uuid(2));
    net.Segments()[1]->SetUuidString(Uuid(6));

    Bytes want;
    want.part(Uuid(1), L"lab", RECT{}).str(L"").u16(2);
    want.cls("VSegment").part(Uuid(2), L"", RECT{}).u16(2);
    want.cls("VVertex").vertex(Uuid(4), 10, 20, 1);
    // 0x8000 plus a number refers to a class already written, here 3 for VVertex; a plain number
    // refers to an object already written.
    want.u16(0x8003).vertex(Uuid(5), 50, 20, 2);
    want.u16(0x8001).part(Uuid(6), L"", RECT{}).u16(2);
    want.u16(5);  // the junction, written once
    want.u16(0x8003).vertex(Uuid(7), 90, 20, 1);
    want.u16(0).u16(0);
    const std::vector<BYTE> got = net.SerializeBuffer();
    EXPECT_EQ(got, want.b);

    VNet back;
    back.SerializeBuffer(got.data(), got.size());
    ASSERT_EQ(back.Segments().size(), 2u);
    EXPECT_EQ(back.GetName(), L"lab");
    // Compares pointers: both loaded segments must hold the same vertex object, not two equal
    // ones.
    EXPECT_EQ(back.Segments()[0]->Vertices().back(), back.Segments()[1]->Vertices().front());
    EXPECT_EQ(back.Segments()[0]->Vertices().back()->GetUuidString(), Uuid(5));
    EXPECT_EQ(back.SerializeBuffer(), got);
}

TEST(VNetArchiveTest, EmptyNetAndRelinkedNodes) {
    VNet empty(L"n");
    empty.SetUuidString(Uuid(1));
    Bytes want;
    want.part(Uuid(1), L"n", RECT{}).str(L"").u16(0).u16(0).u16(0);
    EXPECT_EQ(empty.SerializeBuffer(), want.b);

    VNet net(L"lab");
    net.SetOwnerID(Uuid(3));
    net.AddMember(new VQVInstance(L"A"));
    net.AddMember(new VQVInstance(L"B"));
    net.PlaceMember(L"A");
    net.PlaceMember(L"B");
    auto* na = new VNode(L"rs", 5);
    auto* nb = new VNode(L"rs", 5);
    net.FindMember(L"A")->AddNode(na);
    net.FindMember(L"B")->AddNode(nb);
    net.AddPendingVertex(na->ConnectVertex());
    net.AddPendingVertex(nb->ConnectVertex());
    ASSERT_TRUE(net.FinishPendingWire());
    const std::vector<BYTE> bytes = net.SerializeBuffer();
    VNet back;
    back.SerializeBuffer(bytes.data(), bytes.size());
    VNode* a = back.FindMember(L"A")->FindNode(L"rs");
    ASSERT_NE(a->GetVertex(), nullptr);
    // The loaded node must point at the very vertex in the segment, so that both sides see the
    // same object.
    EXPECT_EQ(a->GetVertex(), back.Segments()[0]->Vertices().front());
    EXPECT_EQ(back.GetOwnerID(), Uuid(3));
}

TEST(VNetArchiveTest, JoinedMembersComeBeforePlacedOnes) {
    Bytes want;
    want.part(Uuid(1), L"lab", RECT{}).str(L"").u16(0);
    want.u16(1).cls("VQVInstance").part(Uuid(2), L"A", RECT{}).u16(0);  // joined
    // The class took number 1 and A number 2, so B needs only the reference 0x8001 and no class
    // name.
    want.u16(1).u16(0x8001).part(Uuid(3), L"B", RECT{}).u16(0);         // placed
    VNet net;
    net.SerializeBuffer(want.b.data(), want.b.size());
    ASSERT_EQ(net.JoinedMembers().size(), 1u);
    ASSERT_EQ(net.PlacedMembers().size(), 1u);
    EXPECT_EQ(net.JoinedMembers()[0]->GetName(), L"A");
    EXPECT_EQ(net.PlacedMembers()[0]->GetName(), L"B");
    EXPECT_EQ(net.SerializeBuffer(), want.b);
}

TEST(VNetArchiveTest, ANodeKeepsTheFirstVertexWithItsId) {
    VNet net(L"lab");
    net.AddMember(new VQVInstance(L"A"));
    net.AddMember(new VQVInstance(L"B"));
    net.PlaceMember(L"A");
    net.PlaceMember(L"B");
    auto* na = new VNode(L"rs", 5);
    auto* nb = new VNode(L"rs", 5);
    net.FindMember(L"A")->AddNode(na);
    net.FindMember(L"B")->AddNode(nb);
    net.AddPendingVertex(na->ConnectVertex());
    net.AddPendingVertex(nb->ConnectVertex());
    ASSERT_TRUE(net.FinishPendingWire());
    // A second wire whose end claims the same node.
    auto* impostor = new VVertex(POINT{200, 200}, VVertex::nodeEnd);
    net.AddPendingVertex(impostor);
    net.AddPendingVertex(new VVertex(POINT{300, 300}, VVertex::junction));
    ASSERT_TRUE(net.FinishPendingWire());
    // Two vertices now carry the id of A's node. Loading must link the node to the one in the
    // first segment and not let the later one replace it.
    impostor->SetUuidString(na->GetConnectionID());
    const std::vector<BYTE> bytes = net.SerializeBuffer();

    VNet back;
    back.SerializeBuffer(bytes.data(), bytes.size());
    ASSERT_EQ(back.Segments().size(), 2u);
    VNode* a = back.FindMember(L"A")->FindNode(L"rs");
    ASSERT_NE(a->GetVertex(), nullptr);
    EXPECT_EQ(a->GetVertex(), back.Segments()[0]->Vertices().front());
    EXPECT_NE(a->GetVertex(), back.Segments()[1]->Vertices().front());
    EXPECT_EQ(back.FindMember(L"B")->FindNode(L"rs")->GetVertex(), back.Segments()[0]->Vertices().back());
}

TEST(VNetArchiveTest, MalformedArchivesAreRefusedWithoutLeaks) {
    VNet net(L"lab");
    net.AddMember(new VQVInstance(L"A"));
    net.FindMember(L"A")->AddNode(new VNode(L"x", 1));
    const std::vector<BYTE> good = net.SerializeBuffer();
    // Cuts at 0, 7, 14 and so on stay below the full size, so each load runs out of bytes. A fresh
    // net each time keeps a failed load from affecting the next.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        VNet back;
        EXPECT_THROW(back.SerializeBuffer(good.data(), cut), plat::ArchiveException) << cut;
    }
    // One member in both lists would be owned twice.
    Bytes twice;
    twice.part(Uuid(1), L"n", RECT{}).str(L"").u16(0).u16(1).cls("VQVInstance").part(Uuid(2), L"m", RECT{}).u16(0);
    // The class is number 1 and the member number 2, so the one entry in the placed list points
    // back at the joined member.
    twice.u16(1).u16(2);
    VNet back;
    EXPECT_THROW(back.SerializeBuffer(twice.b.data(), twice.b.size()), plat::ArchiveException);
}

}  // namespace
