// The properties pane in a frame of its own under the virtual display, docked by wxAUI beside
// a stand-in for the panel pane that holds real panel items: the object list and its order,
// picking and cancelling, the toolbar's states, editing in the grid, the entry order, and the
// docking record.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/propgrid/propgrid.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

#include "components/host/CPanelShape.h"
#include "components/host/CPanelText.h"
#include "components/host/PanelFixture.h"
#include "components/host/ui/CPanelPropertyGrid.h"
#include "components/host/ui/CPropertiesPane.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"
#include "platform/sys/Sys.h"
#include "support/LanguageText.h"
#include "ui/UiTestSupport.h"

namespace {

// The panel as the panel pane keeps it: items, the current item and its selection.
class Panel : public CPanelCreatorPane {
public:
    bool IsWindow() const override { return true; }
    void InvalidateAndUpdate() override { ++repaints; }
    // Closes the loop the tests rely on: the pane's select handler calls this, and it answers by
    // showing the item in the pane. Null stands for the background. The counter rises on each
    // call, even for the item that is current already, which is how a test sees the reselection
    // after a cancelled pick.
    void Select(CPanelItem* item) {
        ++selections;
        current = item;
        if (properties) properties->ShowItem(item);
    }
    CPanelItem* current = nullptr;
    // Not owned. MakePane points it at the newest pane, so a test that destroys a pane must make
    // another before it selects anything.
    CPropertiesPane* properties = nullptr;
    int repaints = 0, selections = 0;
};

// An item without entries.
class BareItem : public CPanelItem {
public:
    // The list is handed out by reference, so the empty one has to be a member that lives as long
    // as the item.
    const PropertyList& GetProperties() const override { return m_none; }

private:
    PropertyList m_none;
};

class PropertiesPaneTest : public ::testing::Test {
protected:
    // The texts come before the panel and the panel before the pane, which keeps a pointer to it;
    // TearDown goes the other way round.
    void SetUp() override {
        texts = std::make_unique<paneltest::PanelTexts>();
        panel = std::make_unique<Panel>();
        panel->InitBackground(L"Panel");
        frame = new wxFrame(nullptr, wxID_ANY, "Panel", wxPoint(20, 20), wxSize(900, 650));
        manager = std::make_unique<wxAuiManager>(frame);
        manager->AddPane(new wxPanel(frame), wxAuiPaneInfo().Name("panel").CenterPane());
        frame->Show();
        pane = MakePane();
        // The two flags are floating and visible, so this pane is docked and shown. A failed
        // assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(
            pane->CreatePane(*manager, RECT{0, 0, 260, 500}, false, true, PanelDockState::kAlignRight, "Properties"));
        uitest::Pump();
    }
    // The order matters. A pane is detached before it is destroyed, so the manager keeps no
    // pointer to a dead window. UnInit takes the manager's event handler off the frame while the
    // frame still exists. Destroying a top-level window is deferred, so the pump lets it go before
    // the panel that the pane refers to.
    void TearDown() override {
        for (CPropertiesPane* p : {pane, other}) {
            if (!p) continue;
            manager->DetachPane(p);
            p->Destroy();
        }
        manager->UnInit();
        manager.reset();
        frame->Destroy();
        uitest::Pump();
        panel.reset();
        texts.reset();
    }

    CPropertiesPane* MakePane() {
        auto* p = new CPropertiesPane(panel.get());
        p->SetSelectHandler([this](CPanelItem* item) { panel->Select(item); });
        panel->properties = p;
        return p;
    }
    // The raw pointer is taken before the move, since the panel owns the item afterwards. It keeps
    // the concrete type, so a test can call the class's own methods, and it holds good while the
    // panel keeps the item.
    template <class T>
    T* Add(std::unique_ptr<T> item, const wchar_t* name) {
        T* raw = item.get();
        panel->AppendItem(std::move(item));
        raw->SetName(name);
        return raw;
    }
    // Reads what the box holds at that moment: just the current name while it is closed, the full
    // list after a drop-down event.
    std::vector<std::wstring> ListNames() const {
        std::vector<std::wstring> out;
        for (unsigned i = 0; i < pane->GetObjectList()->GetCount(); ++i)
            out.push_back(pane->GetObjectList()->GetString(i).ToStdWstring());
        return out;
    }
    // SetSelection sends no event of its own, so the event is built and sent by hand. With the
    // default -1 the box's selection is left alone. The pump afterwards runs work the handlers
    // have put off.
    void ListEvent(wxEventType type, int selection = -1) {
        wxComboBox* list = pane->GetObjectList();
        if (selection >= 0) list->SetSelection(selection);
        wxCommandEvent event(type, list->GetId());
        event.SetEventObject(list);
        event.SetInt(selection);
        list->GetEventHandler()->ProcessEvent(event);
        uitest::Pump();
    }
    // Goes straight to the handler without a click, so neither the button's enabled state nor its
    // check mark plays a part. The mark catches up at the next UI update, which ToolsEnabled
    // forces.
    void Command(int id) {
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(pane->GetToolBar());
        pane->GetToolBar()->GetEventHandler()->ProcessEvent(event);
    }
    // The states are set by update events, so these are sent first. The loop needs the command ids
    // to be consecutive; the tests expect four results.
    std::vector<bool> ToolsEnabled() {
        pane->GetToolBar()->UpdateWindowUI();
        std::vector<bool> out;
        for (int id = CPropertiesPane::kCmdExpand; id <= CPropertiesPane::kCmdUnused2; ++id)
            out.push_back(pane->GetToolBar()->GetToolEnabled(id));
        return out;
    }
    // The labels of the entries the grid shows, in its order (a font's own parts are wx's).
    std::vector<std::wstring> GridLabels() const {
        // This iteration also covers groups and rows inside collapsed parents, so the result
        // doesn't depend on what is expanded. Rows without client data are not entries and are
        // left out.
        std::vector<std::wstring> out;
        for (auto it = pane->GetGrid()->GetPage(0)->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
            if ((*it)->GetClientData()) out.push_back((*it)->GetLabel().ToStdWstring());
        return out;
    }
    // The entries' names depth first, as the item lists them.
    static void EntryNames(const CPanelProperty& entry, std::vector<std::wstring>& out) {
        // A parent comes before its children, as in the grid's own iteration, so the result can be
        // compared directly with GridLabels.
        out.push_back(entry.GetName());
        for (int i = 0; i < entry.GetSubItemsCount(); ++i) EntryNames(*entry.GetSubItem(i), out);
    }
    static std::vector<std::wstring> EntryNames(const CPanelItem& item) {
        std::vector<std::wstring> out;
        for (const auto& entry : item.GetProperties()) EntryNames(*entry, out);
        return out;
    }

    std::unique_ptr<paneltest::PanelTexts> texts;
    std::unique_ptr<Panel> panel;
    wxFrame* frame = nullptr;
    std::unique_ptr<wxAuiManager> manager;
    // The windows belong to wx, not to the fixture. A test that destroys one sets its pointer to
    // null, or TearDown would destroy it a second time.
    CPropertiesPane* pane = nullptr;
    CPropertiesPane* other = nullptr;
};

TEST_F(PropertiesPaneTest, TheListOffersTheBackgroundFirstThenTheItemsInListOrder) {
    // No item current: the background's name and entries.
    EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"Panel"}));
    EXPECT_EQ(GridLabels(), EntryNames(panel->GetBackground()));
    EXPECT_EQ(manager->GetPane(pane).dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_TRUE(manager->GetPane(pane).IsShown());

    Add(std::make_unique<CPanelShape>(panel.get(), POINT{10, 10}, 30, 40), L"A");
    Add(std::make_unique<CPanelText>(panel.get(), POINT{60, 10}), L"B");
    // Adding items doesn't refresh the box; the drop-down event fills it.
    ListEvent(wxEVT_COMBOBOX_DROPDOWN);
    EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"Panel", L"A", L"B"}));
}

TEST_F(PropertiesPaneTest, PickingANameSelectsTheItemAndCancellingRestoresTheCurrentOne) {
    CPanelShape* a = Add(std::make_unique<CPanelShape>(panel.get(), POINT{10, 10}, 30, 40), L"A");
    CPanelText* b = Add(std::make_unique<CPanelText>(panel.get(), POINT{60, 10}), L"B");

    ListEvent(wxEVT_COMBOBOX_DROPDOWN);
    // Position 2 in Panel, A, B is B. Closing the list then shrinks it to the current name.
    ListEvent(wxEVT_COMBOBOX, 2);
    ListEvent(wxEVT_COMBOBOX_CLOSEUP);
    EXPECT_EQ(panel->current, b);
    EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"B"}));
    EXPECT_EQ(GridLabels(), EntryNames(*b));

    // Closed without a choice: the current item again.
    const int before = panel->selections;
    ListEvent(wxEVT_COMBOBOX_DROPDOWN);
    ASSERT_TRUE(uitest::PumpUntil([&] { return true; }));
    ListEvent(wxEVT_COMBOBOX_CLOSEUP);
    // The current item is restored through the select handler, so the counter rises by one
    // although the item stays B. The wait allows for a reselection that comes after the close-up
    // event has returned.
    ASSERT_TRUE(uitest::PumpUntil([&] { return panel->selections == before + 1; }, 2000));
    EXPECT_EQ(panel->current, b);
    EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"B"}));

    // The background's name: no item current.
    ListEvent(wxEVT_COMBOBOX_DROPDOWN);
    ListEvent(wxEVT_COMBOBOX, 0);
    EXPECT_EQ(panel->current, nullptr);
    EXPECT_EQ(GridLabels(), EntryNames(panel->GetBackground()));

    // A name no item carries any more selects nothing.
    ListEvent(wxEVT_COMBOBOX_DROPDOWN);
    // Renamed after the list was filled, so position 1 still reads A while the item is now Z. The
    // pick finds no match and the handler is not called.
    a->SetName(L"Z");
    const int picks = panel->selections;
    ListEvent(wxEVT_COMBOBOX, 1);
    EXPECT_EQ(panel->selections, picks);
    EXPECT_EQ(panel->current, nullptr);
}

TEST_F(PropertiesPaneTest, ToolbarCommandsNeedAFilledGridAndTwoNeverWork) {
    BareItem* bare = Add(std::make_unique<BareItem>(), L"Bare");
    CPanelShape* a = Add(std::make_unique<CPanelShape>(panel.get(), POINT{10, 10}, 30, 40), L"A");
    panel->Select(bare);
    EXPECT_EQ(pane->GetGrid()->GetPropertyCount(), 0);
    EXPECT_EQ(ToolsEnabled(), (std::vector<bool>{false, false, false, false}));

    panel->Select(a);
    EXPECT_EQ(ToolsEnabled(), (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(pane->GetToolBar()->GetToolState(CPropertiesPane::kCmdExpand));

    // Expanding, then collapsing every group.
    Command(CPropertiesPane::kCmdExpand);
    EXPECT_TRUE(pane->IsExpanded());
    Command(CPropertiesPane::kCmdExpand);
    EXPECT_FALSE(pane->IsExpanded());
    // The shape's first entry is a group, so its row shows whether collapsing reached the groups.
    wxPGProperty* group = pane->GetGrid()->FindEntryProperty(a->GetProperties().front().get());
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->IsExpanded());

    // Alphabetical order: the values without their groups, by name; and back.
    Command(CPropertiesPane::kCmdAlphabetic);
    // Called for its update pass alone; the result is dropped. Without it the check mark read next
    // could be out of date.
    ToolsEnabled();
    EXPECT_TRUE(pane->GetToolBar()->GetToolState(CPropertiesPane::kCmdAlphabetic));
    std::vector<std::wstring> labels;
    // Only rows directly under the root count, since the parts of a compound value keep their own
    // order below it.
    for (auto it = pane->GetGrid()->GetPage(0)->GetIterator(wxPG_ITERATE_NORMAL); !it.AtEnd(); ++it)
        if (!(*it)->GetParent() || (*it)->GetParent()->IsRoot()) labels.push_back((*it)->GetLabel().ToStdWstring());
    ASSERT_FALSE(labels.empty());
    // The comparison goes by character code, so capitals sort before small letters: Z (90) comes
    // before a (97).
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end())) << labels.size();
    EXPECT_EQ(pane->GetGrid()->FindEntryProperty(a->GetProperties().front().get()), nullptr);
    Command(CPropertiesPane::kCmdAlphabetic);
    EXPECT_EQ(GridLabels(), EntryNames(*a));

    pane->SetGridLook(false);
    EXPECT_FALSE(pane->GetGrid()->IsFlatLook());
    pane->SetGridLook(true);
    EXPECT_TRUE(pane->GetGrid()->IsFlatLook());
}

TEST_F(PropertiesPaneTest, EditingTheWidthInTheGridResizesTheItemAtOnce) {
    CPanelShape* a = Add(std::make_unique<CPanelShape>(panel.get(), POINT{10, 10}, 30, 40), L"A");
    panel->Select(a);
    // The item's entries in its own order.
    EXPECT_EQ(GridLabels(), EntryNames(*a));

    wxPGProperty* width = pane->GetGrid()->FindEntryProperty(a->FindProperty(kPropWidth));
    ASSERT_NE(width, nullptr);
    // The simulator types into whatever window has the system's focus, so the frame must be in
    // front and the editor focused before the first key.
    frame->Raise();
    pane->GetGrid()->GetGrid()->Expand(width->GetParent());
    ASSERT_TRUE(pane->GetGrid()->GetGrid()->SelectProperty(width, true));
    ASSERT_TRUE(uitest::PumpUntil([&] { return pane->GetGrid()->GetGrid()->GetEditorControl() != nullptr; }));
    wxWindow* editor = pane->GetGrid()->GetGrid()->GetEditorControl();
    editor->SetFocus();
    // The focus may land on a child inside the editor control, so the parent is checked too.
    ASSERT_TRUE(uitest::PumpUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == editor || focus->GetParent() == editor);
    }));
    // Taken after selecting, so that only repaints from the edit count.
    const int repaints = panel->repaints;
    wxUIActionSimulator sim;
    // Selects the old 30 so that the typed 120 replaces it instead of being inserted into it.
    sim.Char('a', wxMOD_CONTROL);
    sim.Text("120");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(uitest::PumpUntil([&] { return a->GetSize().cx == 120; })) << a->GetSize().cx;
    EXPECT_EQ(a->GetSize().cy, 40);
    EXPECT_GT(panel->repaints, repaints);
    EXPECT_EQ(width->GetValue().GetLong(), 120);
}

// A shape that counts the reports of its entries.
class CountingShape : public CPanelShape {
public:
    using CPanelShape::CPanelShape;
    // Records the id and then passes it on, so the shape still reacts as usual.
    bool OnPropertyChanged(DWORD id) override {
        reports.push_back(id);
        return CPanelShape::OnPropertyChanged(id);
    }
    std::vector<DWORD> reports;
};

TEST_F(PropertiesPaneTest, EveryCommitOfAnEditIsReportedOnceEvenWithoutAChange) {
    CountingShape* a = Add(std::make_unique<CountingShape>(panel.get(), POINT{10, 10}, 30, 40), L"A");
    panel->Select(a);
    CPanelProperty* entry = a->FindProperty(kPropWidth);
    wxPGProperty* width = pane->GetGrid()->FindEntryProperty(entry);
    ASSERT_NE(width, nullptr);
    frame->Raise();
    pane->GetGrid()->GetGrid()->Expand(width->GetParent());
    ASSERT_TRUE(pane->GetGrid()->GetGrid()->SelectProperty(width, true));
    ASSERT_TRUE(uitest::PumpUntil([&] { return pane->GetGrid()->GetGrid()->GetEditorControl() != nullptr; }));
    wxWindow* editor = pane->GetGrid()->GetGrid()->GetEditorControl();
    editor->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == editor || focus->GetParent() == editor);
    }));
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);  // the text as it was
    ASSERT_TRUE(uitest::PumpUntil([&] { return a->reports.size() == 1; })) << a->reports.size();
    EXPECT_EQ(a->reports[0], entry->GetData());
    EXPECT_EQ(a->GetSize().cx, 30);

    // The same entry edited again, now with a new value.
    ASSERT_TRUE(pane->GetGrid()->GetGrid()->SelectProperty(width, true));
    ASSERT_TRUE(uitest::PumpUntil([&] { return pane->GetGrid()->GetGrid()->GetEditorControl() != nullptr; }));
    // Fetched again, because the grid may have replaced the control since the first commit.
    editor = pane->GetGrid()->GetGrid()->GetEditorControl();
    editor->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == editor || focus->GetParent() == editor);
    }));
    sim.Char('a', wxMOD_CONTROL);
    sim.Text("50");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(uitest::PumpUntil([&] { return a->GetSize().cx == 50; })) << a->GetSize().cx;
    // Gives a surplus report time to arrive before the count: one from the unchanged commit and
    // one from the new value make 2.
    uitest::Pump();
    EXPECT_EQ(a->reports.size(), 2u) << "a changed value is reported once";
}

TEST_F(PropertiesPaneTest, TheDockingRecordBringsThePaneBackWhereItWas) {
    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        pane->Serialize(ar);
        ar.Close();
    }
    // Pins the record's length. Reading back what was just written would not reveal a changed
    // layout.
    EXPECT_EQ(file.Data().size(), 44u);
    const PanelDockState docked = pane->GetDockState();
    EXPECT_EQ(docked.alignment, PanelDockState::kAlignRight);
    EXPECT_TRUE(docked.visible);
    EXPECT_FALSE(docked.floating);

    manager->DetachPane(pane);
    pane->Destroy();
    pane = nullptr;
    uitest::Pump();
    other = MakePane();
    {
        plat::MemFile in(file.Data());
        plat::Archive ar(in, plat::Archive::load);
        // The record is loaded before the window exists; CreateFromState then takes the place from
        // it, with no rectangle passed in.
        other->Serialize(ar);
    }
    ASSERT_TRUE(other->CreateFromState(*manager));
    uitest::Pump();
    const wxAuiPaneInfo& info = manager->GetPane(other);
    EXPECT_EQ(info.dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_TRUE(info.IsShown());
    EXPECT_EQ(info.caption, "Properties");
    const PanelDockState back = other->GetDockState();
    EXPECT_EQ(back.alignment, docked.alignment);
    EXPECT_EQ(back.visible, docked.visible);
    EXPECT_EQ(back.floating, docked.floating);
    EXPECT_EQ(back.dockedRect.right - back.dockedRect.left, docked.dockedRect.right - docked.dockedRect.left);
}

TEST_F(PropertiesPaneTest, AHiddenFloatingPaneKeepsItsPlaceAndHelpAsksForItsContext) {
    manager->DetachPane(pane);
    pane->Destroy();
    other = MakePane();
    pane = nullptr;
    ASSERT_TRUE(
        other->CreatePane(*manager, RECT{300, 200, 520, 560}, true, false, PanelDockState::kAlignLeft, "Properties"));
    uitest::Pump();
    const PanelDockState state = other->GetDockState();
    EXPECT_TRUE(state.floating);
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(state.alignment, PanelDockState::kAlignLeft);
    EXPECT_EQ(state.floatingRect.left, 300);
    EXPECT_EQ(state.floatingRect.top, 200);

    std::vector<DWORD> asked;
    // The handler is static, so it outlasts the pane, and it captures a local vector by reference.
    // It has to be cleared before the test returns.
    CPropertiesPane::SetHelpHandler([&](DWORD context) { asked.push_back(context); });
    wxHelpEvent help(wxEVT_HELP, other->GetId());
    help.SetEventObject(other);
    other->GetEventHandler()->ProcessEvent(help);
    CPropertiesPane::SetHelpHandler(nullptr);
    EXPECT_EQ(asked, (std::vector<DWORD>{164085}));
}

}  // namespace
