#include <gtest/gtest.h>

#include "platform/gfx/RecordingDC.h"
#include "vnet/model/VNet.h"

namespace {

std::vector<std::string> Shapes(const plat::RecordingDC& dc) {
    std::vector<std::string> out;
    for (const plat::RecordedCall& c : dc.Calls()) out.push_back(c.ToString());
    return out;
}

// A placed member with two nodes, a wire from its first node through a bend to a junction
// of a second wire, and a wire being drawn.
TEST(VNetDrawTest, MembersNodesWiresAndPendingWire) {
    VNet net(L"lab");
    net.AddMember(new VQVInstance(L"A"));
    net.PlaceMember(L"A");
    VQVInstance* a = net.FindMember(L"A");
    a->SetRect(RECT{100, 100, 200, 150});
    for (const wchar_t* n : {L"rx", L"tx"}) {
        auto* node = new VNode(n, 1);
        node->SetRect(RECT{0, 0, 10, 10});
        a->AddNode(node);
    }
    plat::RecordingDC first;
    a->Draw(first);  // lays the nodes out above the box
    VNode* rx = a->FindNode(L"rx");
    EXPECT_EQ(rx->GetRect(), (RECT{110, 80, 120, 90}));
    EXPECT_EQ(a->FindNode(L"tx")->GetRect(), (RECT{130, 80, 140, 90}));

    net.AddPendingVertex(rx->ConnectVertex());
    net.AddPendingVertex(new VVertex(POINT{115, 40}, VVertex::bend));
    net.AddPendingVertex(new VVertex(POINT{300, 40}, VVertex::junction));
    ASSERT_TRUE(net.FinishPendingWire());
    net.AddPendingVertex(new VVertex(POINT{400, 60}, VVertex::bend));
    net.AddPendingVertex(new VVertex(POINT{400, 90}, VVertex::bend));

    plat::RecordingDC dc;
    ASSERT_TRUE(net.Draw(dc));
    const std::vector<std::string> calls = Shapes(dc);
    const std::string all = dc.Dump();
    // The member: its rounded box, each node's box and upright name, the wire end at the
    // node's centre, then the member's name centred in its box.
    EXPECT_NE(all.find("RoundRect(100,100,200,150,10,10)"), std::string::npos) << all;
    EXPECT_NE(all.find("Rectangle(110,80,120,90)"), std::string::npos) << all;
    EXPECT_NE(all.find("'rx' [font 7px"), std::string::npos) << all;
    EXPECT_NE(all.find("rotated 900"), std::string::npos) << all;
    EXPECT_NE(all.find("Rectangle(112,82,118,88)"), std::string::npos) << all;  // node end, centred
    EXPECT_NE(all.find("'A'"), std::string::npos) << all;
    // The pending wire: two hollow bends, then one polyline through them.
    EXPECT_NE(all.find("Ellipse(397,57,403,63)"), std::string::npos) << all;
    EXPECT_NE(all.find("Polyline(400,60,400,90)"), std::string::npos) << all;
    // The finished wire: junction filled black, lines joining the vertices in order.
    EXPECT_NE(all.find("Ellipse(297,37,303,43)"), std::string::npos) << all;
    EXPECT_NE(all.find("Line(115,85,115,40)"), std::string::npos) << all;
    EXPECT_NE(all.find("Line(115,40,300,40)"), std::string::npos) << all;
    // Order: members, then the pending wire, then the wires.
    auto at = [&](const std::string& s) { return all.find(s); };
    EXPECT_LT(at("RoundRect"), at("Polyline"));
    EXPECT_LT(at("Polyline"), at("Line(115,85"));
}

TEST(VNetDrawTest, HiddenObjectsDrawNothingAndStateIsRestored) {
    VNet net(L"lab");
    net.AddMember(new VQVInstance(L"A"));
    net.PlaceMember(L"A");
    net.FindMember(L"A")->SetVisible(false);
    net.AddPendingVertex(new VVertex(POINT{5, 5}, VVertex::junction));
    plat::RecordingDC dc;
    const int level = dc.SaveDC();
    ASSERT_TRUE(net.Draw(dc));
    EXPECT_EQ(dc.Dump().find("RoundRect"), std::string::npos);
    EXPECT_NE(dc.Dump().find("Ellipse(2,2,8,8)"), std::string::npos);
    EXPECT_TRUE(dc.RestoreDC(level));
    net.SetVisible(false);
    plat::RecordingDC hidden;
    ASSERT_TRUE(net.Draw(hidden));
    EXPECT_TRUE(hidden.Calls().empty());
    net.CancelPendingWire();
}

}  // namespace
