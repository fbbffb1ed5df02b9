// Placed components removed from the panel through the document: Delete on a component item
// asks the document's question and removes the component from the document, the key map and
// the panel; a component whose macro is called stays; the component commands of the pane
// follow the document's selection. A panel file that cannot be read leaves the project a panel
// that saves and opens again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelHost.h"
#include "components/host/ComponentFixture.h"
#include "model/BVMacroCallCmd.h"
#include "tools/ProjectBuilder.h"

using namespace comptest;

namespace {

class PanelComponentRemovalTest : public ComponentTest {
protected:
    void SetUp() override {
        texts = std::make_unique<paneltest::PanelTexts>();
        ComponentTest::SetUp();
        Use(*doc);
    }
    void TearDown() override {
        host.DestroyPanel();
        ComponentTest::TearDown();
        texts.reset();
    }
    // The document gets the real panel's host and a new panel.
    void Use(CBrevantoDoc& d) {
        Attach(d);
        d.SetPanelHost(&host);
        ASSERT_TRUE(host.CreateDefaultPanel(&d));
        pane = host.GetPanelPane();
        ASSERT_NE(pane, nullptr);
    }
    // A new test control, in the document and on the panel.
    CPanelComponent* Place(CBrevantoDoc& d) {
        BVComponent* c = Add(d);
        return pane->AddComponent(c);
    }
    int ComponentItems() const {
        int n = 0;
        for (const auto& item : pane->GetItems()) n += dynamic_cast<CPanelComponent*>(item.get()) != nullptr;
        return n;
    }

    std::unique_ptr<paneltest::PanelTexts> texts;
    CPanelHost host;
    CPanelCreatorPane* pane = nullptr;
};

TEST_F(PanelComponentRemovalTest, DeleteOnAComponentItemAsksAndRemovesTheComponentEverywhere) {
    CPanelComponent* first = Place(*doc);
    CPanelComponent* second = Place(*doc);
    BVComponent* gone = first->GetComponent();
    const std::wstring name = gone->FormatName(1);
    doc->GetKeyMap().SetName(3, name);
    doc->GetKeyMap().SetValue(3, 1);
    doc->GetKeyMap().SetName(4, second->GetName());
    doc->SetModifiedFlag(false);
    const bool couldUndo = doc->CanUndo();

    // Nothing current: the component commands are off and Delete does nothing.
    EXPECT_FALSE(doc->IsComponentSelected());
    EXPECT_FALSE(pane->IsCommandEnabled(kCmdPanelComponentProperties));
    EXPECT_FALSE(pane->OnCommand(kCmdPanelDelete));

    pane->Select(first);
    EXPECT_EQ(doc->GetSelectedComponent(), gone);
    EXPECT_TRUE(doc->IsComponentSelected());
    EXPECT_TRUE(pane->IsCommandEnabled(kCmdPanelDelete));

    // No keeps everything.
    messages.answers = {IDNO};
    EXPECT_FALSE(pane->OnCommand(kCmdPanelDelete));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], L"Delete " + name + L"?");
    EXPECT_EQ(doc->GetComponentCount(), 2);
    EXPECT_EQ(ComponentItems(), 2);
    EXPECT_FALSE(doc->IsModified());

    // Yes: out of the document, the key map and the panel; the program counts as changed
    // without an undo step (the undo history holds no components).
    messages.answers = {IDYES};
    EXPECT_TRUE(pane->OnCommand(kCmdPanelDelete));
    EXPECT_EQ(messages.texts.size(), 2u);
    ASSERT_EQ(doc->GetComponentCount(), 1);
    EXPECT_EQ(doc->GetComponent(0), second->GetComponent());
    EXPECT_EQ(doc->FindComponent(name), nullptr);
    EXPECT_EQ(ComponentItems(), 1);
    EXPECT_EQ(pane->FindItem(name), nullptr);
    EXPECT_EQ(pane->GetCurrentItem(), nullptr);
    EXPECT_EQ(doc->GetSelectedComponent(), nullptr);
    EXPECT_FALSE(doc->IsComponentSelected());
    EXPECT_EQ(doc->GetKeyMap().GetName(3), L"");
    EXPECT_EQ(doc->GetKeyMap().GetName(4), second->GetName());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->CanUndo(), couldUndo);

    // The other one goes through the Delete key the same way.
    pane->Select(second);
    messages.answers = {IDYES};
    EXPECT_TRUE(pane->OnDeleteKeyUp());
    EXPECT_EQ(doc->GetComponentCount(), 0);
    EXPECT_EQ(ComponentItems(), 0);
}

TEST_F(PanelComponentRemovalTest, AComponentWhoseMacroIsCalledStays) {
    CPanelComponent* item = Place(*doc);
    BVComponent* c = item->GetComponent();
    auto* call = new BVMacroCallCmd(true);
    call->SetComponentName(c->FormatName(1));
    call->SetCall(L"Add", {L"1", L"2"}, L"");
    call->SetDescription(L"Sum up");
    qvexamples::Add(doc->GetFirstMacro(), call);
    doc->SetModifiedFlag(false);

    pane->Select(item);
    EXPECT_FALSE(pane->OnCommand(kCmdPanelDelete));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], L"This component cannot be removed: one of its macros is called in macro " +
                                     doc->GetFirstMacro()->GetName() + L" by the icon \"Sum up\".");
    EXPECT_EQ(doc->GetComponentCount(), 1);
    EXPECT_EQ(pane->FindItem(c->FormatName(1)), item);
    EXPECT_EQ(doc->GetSelectedComponent(), c);
    EXPECT_FALSE(doc->IsModified());
    // Without asking the call still keeps it.
    EXPECT_FALSE(doc->RemoveComponent(c, false));
    EXPECT_EQ(doc->GetComponentCount(), 1);
}

TEST_F(PanelComponentRemovalTest, RemovingWithoutAskingAndWhatIsNotTheDocumentsToRemove) {
    CPanelComponent* item = Place(*doc);
    BVComponent* c = item->GetComponent();
    const std::wstring name = c->FormatName(1);
    EXPECT_FALSE(doc->RemoveComponent(nullptr, false));
    BVComponent stranger(CLSID_HostTestControl, nullptr, doc.get(), 7);
    EXPECT_FALSE(doc->RemoveComponent(&stranger, true));
    // Nothing selected: nothing to remove.
    EXPECT_FALSE(doc->RemoveSelectedComponent());
    EXPECT_TRUE(messages.texts.empty());

    EXPECT_TRUE(doc->RemoveComponent(c, false));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(doc->GetComponentCount(), 0);
    EXPECT_EQ(pane->FindItem(name), nullptr);
}

TEST_F(PanelComponentRemovalTest, TheComponentCommandsFollowTheDocumentsSelection) {
    CommandDoc d;
    Attach(d);
    ASSERT_TRUE(d.OnNewDocument());
    Use(d);
    CPanelComponent* item = Place(d);
    pane->AddText(L"label");
    CPanelItem* text = pane->GetItems().back().get();  // below the component

    // A text item current: the document has no selected component.
    pane->Select(text);
    EXPECT_EQ(d.GetSelectedComponent(), nullptr);
    EXPECT_FALSE(pane->IsCommandEnabled(kCmdPanelComponentProperties));
    EXPECT_FALSE(pane->IsCommandEnabled(kCmdPanelPinConnections));
    EXPECT_FALSE(pane->OnCommand(kCmdPanelPinConnections));

    pane->Select(item);
    EXPECT_TRUE(pane->IsCommandEnabled(kCmdPanelComponentProperties));
    EXPECT_TRUE(pane->IsCommandEnabled(kCmdPanelPinConnections));
    EXPECT_TRUE(pane->OnCommand(kCmdPanelComponentProperties));
    EXPECT_TRUE(pane->OnCommand(kCmdPanelPinConnections));
    EXPECT_EQ(d.asked, (std::vector<std::wstring>{L"pages", L"pins"}));

    // The selected component alone is not enough: the panel's current item must be one too.
    pane->Select(nullptr);
    d.SetSelectedComponent(item->GetComponent());
    EXPECT_FALSE(d.IsComponentSelected());
    EXPECT_FALSE(pane->IsCommandEnabled(kCmdPanelComponentProperties));
    // Nor is a component item without a panel the document knows.
    pane->Select(item);
    d.SetPanelHost(nullptr);
    EXPECT_FALSE(d.IsComponentSelected());
    d.SetPanelHost(&host);

    // Actions set from outside take the document's place.
    struct Refusing : CPanelComponentActions {
        void SetCurrentComponent(BVComponent*) override {}
        bool IsComponentSelected() override { return false; }
        bool RemoveSelectedComponent() override { return false; }
        void ShowComponentProperties(bool) override {}
        void EditPinConnections() override {}
    } refusing;
    pane->SetComponentActions(&refusing);
    EXPECT_EQ(pane->GetComponentActions(), &refusing);
    EXPECT_FALSE(pane->IsCommandEnabled(kCmdPanelComponentProperties));
    pane->SetComponentActions(nullptr);
    EXPECT_TRUE(pane->IsCommandEnabled(kCmdPanelComponentProperties));
    host.DestroyPanel();
}

// The project's panel goes before the file is read: a file cut inside the panel's record leaves
// an empty panel (not none), and the project saves and opens again. Without any panel the save
// fails rather than write a project that would not open.
TEST_F(PanelComponentRemovalTest, ACutPanelFileLeavesAnEmptyPanelThatSavesAndOpensAgain) {
    const std::filesystem::path whole = dir / "whole.qvp", cut = dir / "cut.qvp";
    ASSERT_TRUE(doc->ExportPanel(qvdoc::W(whole)));
    std::vector<std::uint8_t> stream = qvdoc::ReadMainStream(whole);
    ASSERT_GT(stream.size(), 80u);
    // No components (a count of 2 bytes) and the dock record (44) whole, the background's
    // record cut in its identifier.
    stream.resize(60);
    qvdoc::WriteMainStream(cut, stream);
    EXPECT_FALSE(doc->ImportPanel(qvdoc::W(cut)));
    ASSERT_NE(host.GetPanelPane(), nullptr);
    const std::vector<std::uint8_t> saved = doc->SaveToMemory();
    ASSERT_FALSE(saved.empty()) << plat::ToUtf8(doc->GetFileIO().GetLastError());
    CPanelHost otherHost;
    CBrevantoDoc again;
    Attach(again);
    again.SetPanelHost(&otherHost);
    EXPECT_TRUE(again.OpenFromMemory(saved));
    EXPECT_NE(otherHost.GetPanelPane(), nullptr);
    otherHost.DestroyPanel();
    frame.document = doc.get();

    host.DestroyPanel();
    EXPECT_TRUE(doc->SaveToMemory().empty());
    EXPECT_FALSE(doc->ExportPanel(qvdoc::W(dir / "none.qvp")));
}

}  // namespace
