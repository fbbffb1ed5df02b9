// Print preview under the virtual display: a frame of its own with the bars and panes the
// preview puts away; after the preview they are as before and the menu bar is enabled again.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/sizer.h>

#include <array>

#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/HeadlessFlowViewHost.h"
#include "support/MessageBox.h"
#include "ui/UiTestSupport.h"

namespace {

using uitest::Pump;
using uitest::PumpUntil;

// The bars in the order the host's accessors name them; the last three are explorer panes 0-2.
enum Bar { kComponents, kIcons, kMainBar, kChip, kPanel, kExplorer0, kExplorer1, kExplorer2, kBarCount };

// Plays both the view's host and the document's frame. Each bar is a plain panel whose real
// visibility answers the host's questions, while maximising, reshowing and explorer list calls are
// only noted in members for the tests to read.
class PreviewHostFrame : public wxFrame, public HeadlessFlowViewHost, public HeadlessDocumentFrame {
public:
    PreviewHostFrame() : wxFrame(nullptr, wxID_ANY, "Preview host", wxPoint(40, 40), wxSize(900, 650)) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        for (int i = 0; i < kBarCount; ++i) {
            // The panels are children of the frame, which destroys them; the array only points at
            // them. Their order follows Bar, so an enum value is also the index.
            bars[static_cast<std::size_t>(i)] = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 12));
            sizer->Add(bars[static_cast<std::size_t>(i)], 0, wxEXPAND);
        }
        view = new CBrevantoView(this, &ViewHost());
        sizer->Add(view, 1, wxEXPAND);
        SetSizer(sizer);
        auto* menus = new wxMenuBar;
        menus->Append(new wxMenu, "&File");
        menus->Append(new wxMenu, "&View");
        menus->Append(new wxMenu, "&Help");
        SetMenuBar(menus);
    }

    // Fills in a chip and accepts without opening a dialog, so nothing waits for a user.
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) override {
        data.chipName = L"ATMEGA328P";
        return true;
    }
    std::vector<CBrevantoView*> GetFlowViews() override { return {view}; }
    CBrevantoView* GetActiveFlowView() override { return view; }
    bool IsComponentsToolBarVisible() override { return Shown(kComponents); }
    bool IsIconToolBarVisible() override { return Shown(kIcons); }
    bool IsMainToolBarVisible() override { return Shown(kMainBar); }
    bool IsChipViewVisible() override { return Shown(kChip); }
    bool IsPanelVisible() override { return Shown(kPanel); }
    // Pane numbers are offsets from the first explorer entry: pane 2 is kExplorer0 + 2, which is
    // kExplorer2. Nothing checks the range, so a pane must be 0 to 2.
    bool IsExplorerPaneVisible(int pane) override { return Shown(kExplorer0 + pane); }
    void ShowComponentsToolBar(bool show) override { ShowBar(kComponents, show); }
    void ShowIconToolBar(bool show) override { ShowBar(kIcons, show); }
    void ShowMainToolBar(bool show) override { ShowBar(kMainBar, show); }
    void ShowChipView(bool show) override { ShowBar(kChip, show); }
    bool ShowPanel(bool show) override {
        ShowBar(kPanel, show);
        return true;
    }
    void ShowExplorerPane(int pane, bool show) override { ShowBar(kExplorer0 + pane, show); }
    // Notes the call before changing the panel. ShowExplorerPane changes the same panel but leaves
    // no note, which lets a test tell the two ways apart.
    void ShowExplorerList(int pane, bool show, int page, bool atOnce) override {
        explorerList.push_back({pane, show, page, atOnce});
        ShowBar(kExplorer0 + pane, show);
    }
    void EnableMenuBar(bool enable) override {
        for (std::size_t i = 0; i < GetMenuBar()->GetMenuCount(); ++i) GetMenuBar()->EnableTop(i, enable);
    }
    void ReshowMainWindow() override { ++reshown; }
    // The maximised state is just a flag; the real window keeps its size.
    bool IsViewFrameMaximized(CBrevantoView&) override { return maximized; }
    void MaximizeViewFrame(CBrevantoView&) override { maximized = true; }
    void RestoreViewFrame(CBrevantoView&) override { maximized = false; }

    bool Shown(int bar) const { return bars[static_cast<std::size_t>(bar)]->IsShown(); }
    void ShowBar(int bar, bool show) { bars[static_cast<std::size_t>(bar)]->Show(show); }
    // Not the opposite of MenusDisabled: with some menus enabled and others disabled both return
    // false, so a half-done change fails either check.
    bool MenusEnabled() const {
        for (std::size_t i = 0; i < GetMenuBar()->GetMenuCount(); ++i)
            if (!GetMenuBar()->IsEnabledTop(i)) return false;
        return true;
    }
    bool MenusDisabled() const {
        for (std::size_t i = 0; i < GetMenuBar()->GetMenuCount(); ++i)
            if (GetMenuBar()->IsEnabledTop(i)) return false;
        return true;
    }

    struct ListCall {
        int pane;
        bool show;
        int page;
        bool atOnce;
    };
    std::array<wxPanel*, kBarCount> bars{};
    CBrevantoView* view = nullptr;
    std::vector<ListCall> explorerList;
    int reshown = 0;
    bool maximized = false;
};

// A closed top-level window can stay in wxTopLevelWindows until its delayed deletion runs, so
// windows already being deleted are passed over. Returns null when no preview is open.
wxPreviewFrame* OpenPreviewFrame() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(w); preview && !preview->IsBeingDeleted()) return preview;
    return nullptr;
}

class PrintPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Answers message boxes with OK, so none can block the test.
        SetMessageBoxHook([](const std::wstring&, UINT, UINT) { return IDOK; });
        frame = new PreviewHostFrame;
        doc = CreateProjectDocument();
        // The roles are set before OnNewDocument, so the frame can already answer if the document
        // asks for its options.
        doc->SetRoles(frame->Roles());
        ASSERT_TRUE(doc->OnNewDocument());
        frame->Show();
        frame->view->SetFlowline(doc->GetFirstMacro());
        // Waits until the sizer has given the view a usable height. If this fails the test body is
        // skipped, but TearDown still runs.
        ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen() && frame->view->GetClientSize().y > 100; }));
    }
    // The order matters: a preview left open by a failed test goes first, then document and view
    // are detached from each other. Destroy only schedules the frame's deletion, so events are
    // pumped before the document is freed, and the view never outlives the macro it showed.
    void TearDown() override {
        if (wxPreviewFrame* preview = OpenPreviewFrame()) preview->Close(true);
        Pump(20);
        doc->ClearRoles();
        frame->view->SetFlowline(nullptr);
        frame->Destroy();
        Pump(20);
        doc.reset();
        SetMessageBoxHook(nullptr);
    }

    PreviewHostFrame* frame = nullptr;
    std::unique_ptr<CBrevantoDoc> doc;
};

TEST_F(PrintPreviewTest, BarsArePutAwayAndComeBackAsTheyWere) {
    // Some shown, some hidden before the preview.
    const bool before[kBarCount] = {true, true, false, true, false, true, false, true};
    // The mix has panes 0 and 2 shown and pane 1 hidden, so a restore that simply shows or hides
    // everything would fail.
    for (int i = 0; i < kBarCount; ++i) frame->ShowBar(i, before[i]);

    frame->view->PrintPreview();
    wxPreviewFrame* preview = OpenPreviewFrame();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(frame->view->IsPrintPreview());
    for (int i = 0; i < kBarCount; ++i) EXPECT_FALSE(frame->Shown(i)) << "bar " << i;
    EXPECT_TRUE(frame->MenusDisabled());
    EXPECT_TRUE(frame->maximized);
    EXPECT_EQ(frame->reshown, 1);
    // A second preview command while one is open does nothing.
    frame->view->PrintPreview();
    EXPECT_EQ(frame->reshown, 1);

    // Closing finishes through the event loop, so the state is checked only once the view has left
    // preview and the window is gone.
    preview->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame->view->IsPrintPreview() && !OpenPreviewFrame(); }, 5000));
    for (int i = 0; i < kBarCount; ++i) EXPECT_EQ(frame->Shown(i), before[i]) << "bar " << i;
    EXPECT_TRUE(frame->MenusEnabled());
    // The frame was not maximised before, so it is restored; pane 1 comes back through the
    // explorer list, keeping its page and rebuilt at once.
    EXPECT_FALSE(frame->maximized);
    // A single entry means that only pane 1 came back this way; show is false because it was
    // hidden before.
    ASSERT_EQ(frame->explorerList.size(), 1u);
    EXPECT_EQ(frame->explorerList[0].pane, 1);
    EXPECT_FALSE(frame->explorerList[0].show);
    EXPECT_EQ(frame->explorerList[0].page, -1);
    EXPECT_TRUE(frame->explorerList[0].atOnce);
    EXPECT_EQ(frame->reshown, 2);
}

TEST_F(PrintPreviewTest, AMaximisedFrameStaysMaximised) {
    // Opening the preview sets the flag in any case, so what counts is that closing does not call
    // RestoreViewFrame, which would clear it.
    frame->maximized = true;
    frame->view->PrintPreview();
    wxPreviewFrame* preview = OpenPreviewFrame();
    ASSERT_NE(preview, nullptr);
    preview->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame->view->IsPrintPreview(); }, 5000));
    EXPECT_TRUE(frame->maximized);
}

// The record itself, on a host that shows nothing: every bar is asked for and put away.
TEST(PreviewRecordTest, RecordsTheSevenStatesInOrder) {
    struct Host : HeadlessFlowViewHost {
        std::vector<CBrevantoView*> GetFlowViews() override { return {}; }
        bool IsComponentsToolBarVisible() override { return true; }
        bool IsIconToolBarVisible() override { return false; }
        bool IsMainToolBarVisible() override { return true; }
        bool IsChipViewVisible() override { return false; }
        bool IsPanelVisible() override { return true; }
        bool IsExplorerPaneVisible(int pane) override { return pane == 1; }
        // Packs pane and state into one number: hiding pane 2 gives 20, showing it would give 21.
        void ShowExplorerPane(int pane, bool show) override { shownPanes.push_back(pane * 10 + show); }
        void EnableMenuBar(bool enable) override { menus.push_back(enable); }
        std::vector<int> shownPanes;
        std::vector<bool> menus;
    } host;
    // The host's answers are fixed and do not change when bars are put away, so the record can be
    // compared with them directly. The last true entry is pane 1, the only pane reported visible.
    const PreviewRecord record = PutAwayFrameBars(host.ViewHost());
    const bool expected[7] = {true, false, true, false, true, false, true};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(record.shown[i], expected[i]) << i;
    EXPECT_FALSE(record.webLinksShown);
    // Each pane is hidden once, in order 0, 1, 2, even those that already report being hidden.
    EXPECT_EQ(host.shownPanes, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(host.menus, (std::vector<bool>{false}));
    // Only the pane list is emptied; menus keeps its history, so it ends as false, then true.
    host.shownPanes.clear();
    // Panes 0 and 2 were recorded as hidden and are hidden again, giving 0 and 20. This host does
    // not override ShowExplorerList, so pane 1 leaves no trace here.
    RestoreFrameBars(host.ViewHost(), record);
    EXPECT_EQ(host.shownPanes, (std::vector<int>{0, 20}));  // pane 1 goes through the explorer list
    EXPECT_EQ(host.menus, (std::vector<bool>{false, true}));
}

}  // namespace
