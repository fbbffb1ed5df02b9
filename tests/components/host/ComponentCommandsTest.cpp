// The document's component commands against a frame that answers for the toolbar and the
// dialogs: placing from a toolbar command, the industrial controller's refusal, the pin
// connections and the key map.
#include <gtest/gtest.h>

#include <map>

#include "components/host/ComponentFixture.h"
#include "components/host/DornModuleTable.h"

namespace {

// Stands in for the main frame while the document runs its component commands. The commands map
// decides which class a toolbar command has, and the vectors and counter note each request that
// arrives, so a test can tell a refusal by the document from a failure here.
class CommandFrame : public comptest::PlacingFrame {
public:
    bool GetComponentClsid(UINT command, GUID& clsid) override {
        auto it = commands.find(command);
        if (it == commands.end()) return false;
        clsid = it->second;
        return true;
    }
    // The number is noted before the control is created, so an empty placedInstances proves the
    // document never asked for a placement. On success the document takes ownership and the caller
    // gets a plain pointer; without a control the component is destroyed here and nullptr
    // returned.
    BVComponent* AddComponent(CBrevantoDoc& d, const GUID& clsid, LONG instance) override {
        placedInstances.push_back(instance);
        auto c = std::make_unique<BVComponent>(clsid, nullptr, &d, instance);
        if (!c->HasControl()) return nullptr;
        // Must be taken before the move, which leaves c empty.
        BVComponent* raw = c.get();
        d.AddComponent(std::move(c));
        return raw;
    }
    void RunPinConnections(CBrevantoDoc&, BVComponent& component) override { pinDialogs.push_back(&component); }
    bool RunKeyMap(CBrevantoDoc&, void*) override {
        ++keyMaps;
        return keyMapAnswer;
    }
    std::map<UINT, GUID> commands;
    std::vector<LONG> placedInstances;
    std::vector<BVComponent*> pinDialogs;
    int keyMaps = 0;
    bool keyMapAnswer = true;
};

class ComponentCommandsTest : public comptest::ComponentTest {
protected:
    void SetUp() override {
        // The base creates doc and gives it the fixture's own frame, so it has to run before the
        // roles are pointed at this one.
        comptest::ComponentTest::SetUp();
        commands.document = doc.get();
        doc->SetRoles(commands.Roles());
        commands.commands[32825] = CLSID_HostTestControl;
        commands.commands[32826] = DornModuleTable()[1].clsid;
    }
    CommandFrame commands;
};

TEST_F(ComponentCommandsTest, AToolbarCommandPlacesItsClassWithTheNextFreeNumber) {
    doc->SetModifiedFlag(false);
    doc->OnAddComponent(32825);
    doc->OnAddComponent(32825);
    ASSERT_EQ(doc->GetComponentCount(), 2);
    // Both commands name the same class: the first placement takes 0, so the next free number is
    // 1.
    EXPECT_EQ(commands.placedInstances, (std::vector<LONG>{0, 1}));
    EXPECT_EQ(doc->GetComponent(1)->GetClassId(), CLSID_HostTestControl);
    EXPECT_TRUE(doc->IsModified());
    // The second wants the pins the first holds, and is told so.
    ASSERT_EQ(messages.texts.size(), 1u);
    // A command no button has places nothing and says nothing.
    doc->OnAddComponent(32900);
    EXPECT_EQ(doc->GetComponentCount(), 2);
    EXPECT_EQ(messages.texts.size(), 1u);
}

TEST_F(ComponentCommandsTest, AnIndustrialModuleIsRefusedOnAnotherTarget) {
    doc->OnAddComponent(32826);
    EXPECT_EQ(doc->GetComponentCount(), 0);
    // The refusal comes before the frame is asked to place anything, not from a control that
    // failed to be created.
    EXPECT_TRUE(commands.placedInstances.empty());
    EXPECT_TRUE(messages.Saw(33490));
}

TEST_F(ComponentCommandsTest, PinConnectionsOpenForTheSelectedComponentWithPins) {
    BVComponent* c = Add();
    doc->EditPinConnections();  // nothing selected
    EXPECT_TRUE(commands.pinDialogs.empty());
    doc->SetSelectedComponent(c);
    // Adding the component may have set the flag, so it is cleared to show that the command itself
    // sets it. RunPinConnections returns nothing, so here the document counts as modified once the
    // dialog has run.
    doc->SetModifiedFlag(false);
    doc->EditPinConnections();
    EXPECT_EQ(commands.pinDialogs, std::vector<BVComponent*>{c});
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ComponentCommandsTest, TheKeyMapNeedsAComponentThatTakesKeys) {
    EXPECT_FALSE(doc->EditKeyMap());
    EXPECT_TRUE(messages.Saw(265));
    EXPECT_EQ(commands.keyMaps, 0);
    Add();
    doc->SetModifiedFlag(false);
    commands.keyMapAnswer = false;
    EXPECT_FALSE(doc->EditKeyMap());
    EXPECT_FALSE(doc->IsModified());
    commands.keyMapAnswer = true;
    EXPECT_TRUE(doc->EditKeyMap());
    // The declined run counts too: both calls reached the dialog, but just the accepted one marked
    // the document modified.
    EXPECT_EQ(commands.keyMaps, 2);
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
