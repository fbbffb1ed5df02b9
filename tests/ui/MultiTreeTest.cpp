// The multi-selection tree: caret and selection with Ctrl and Shift clicks, the keys, the rubber
// band, collapse deselection, the parent's veto, and switching multi-selection off.
#include <gtest/gtest.h>

#include "support/ui/CMultiTree.h"
#include "ui/UiTestSupport.h"

namespace {

// Each test gets a tree whose visible order is A, A1, A2, B, C, D, E. Handlers on the frame record
// the tree's notices, while the helpers build mouse and key events and hand them straight to the
// tree, so a test can check the selection right after each step.
class MultiTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = std::make_unique<uitest::TestFrame>(wxSize(400, 400), wxPoint(60, 60));
        m_tree = new CMultiTree(m_frame->get(), 1300, wxPoint(0, 0), wxSize(380, 360),
                                wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT);
        // The root is hidden by the style, so A to E are the top rows and the root never counts in
        // ranges or in the visible order.
        const wxTreeItemId root = m_tree->AddRoot("root");
        m_a = m_tree->AppendItem(root, "A");
        m_a1 = m_tree->AppendItem(m_a, "A1");
        m_a2 = m_tree->AppendItem(m_a, "A2");
        m_b = m_tree->AppendItem(root, "B");
        m_c = m_tree->AppendItem(root, "C");
        m_d = m_tree->AppendItem(root, "D");
        m_e = m_tree->AppendItem(root, "E");
        // A must be open, because GetBoundingRect fails for items that are not visible and the
        // click helpers need the rows of A1 and A2.
        m_tree->Expand(m_a);
        m_frame->get()->Bind(wxEVT_TREE_SEL_CHANGING, [this](wxTreeEvent& event) {
            // The event may carry no new item; the old item then says which one the notice is
            // about.
            const wxTreeItemId item = event.GetItem().IsOk() ? event.GetItem() : event.GetOldItem();
            m_changing.push_back(item);
            // Our own notices while multi-selecting; the base control's own in a plain tree.
            EXPECT_EQ(m_tree->IsNotifying(), m_tree->IsMultiSelect());
            // Tests set m_veto to make the parent refuse one item. It starts unset, so until then
            // no valid item is refused.
            if (item == m_veto) event.Veto();
        });
        m_frame->get()->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
            m_changed.push_back(event.GetItem().IsOk() ? event.GetItem() : event.GetOldItem());
        });
        m_frame->get()->Bind(wxEVT_COMMAND_LEFT_CLICK, [this](wxCommandEvent&) { ++m_clicks; });
        m_frame->get()->Bind(wxEVT_TREE_BEGIN_DRAG, [this](wxTreeEvent& event) { m_dragged = event.GetItem(); });
        uitest::Pump(50);
    }

    // Gives the centre of the label in the tree's client coordinates, the same system a mouse
    // event's position uses. The item must be visible.
    wxPoint LabelPoint(const wxTreeItemId& item) const {
        wxRect r;
        EXPECT_TRUE(m_tree->GetBoundingRect(item, r, true));
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }
    // A point of the item's row right of its label: empty space.
    wxPoint EmptyPoint(const wxTreeItemId& item) const {
        wxRect r;
        EXPECT_TRUE(m_tree->GetBoundingRect(item, r, true));
        // 60 pixels past the label's right edge, at the row's middle height: a press here hits no
        // label and starts a rubber band, while the height still decides which row the band
        // covers.
        return wxPoint(r.GetRight() + 60, r.y + r.height / 2);
    }
    void Mouse(wxEventType type, const wxPoint& at, bool ctrl = false, bool shift = false) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_controlDown = ctrl;
        event.m_shiftDown = shift;
        // The button counts as held for a press and for motion but not for the release, so that
        // motion events look like dragging.
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        event.SetEventObject(m_tree);
        // ProcessEvent runs the handlers before it returns, so callers need no event pump.
        m_tree->GetEventHandler()->ProcessEvent(event);
    }
    void Click(const wxTreeItemId& item, bool ctrl = false, bool shift = false) {
        Mouse(wxEVT_LEFT_DOWN, LabelPoint(item), ctrl, shift);
        Mouse(wxEVT_LEFT_UP, LabelPoint(item), ctrl, shift);
    }
    void Key(int code, bool ctrl = false, bool shift = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = ctrl;
        event.m_shiftDown = shift;
        event.SetEventObject(m_tree);
        m_tree->GetEventHandler()->ProcessEvent(event);
    }
    // The items come back in visible order from top to bottom, not in the order they were
    // selected, and the expected lists below are written that way.
    std::vector<wxTreeItemId> Selected() const {
        std::vector<wxTreeItemId> items;
        m_tree->GetSelectedItems(items);
        return items;
    }

    std::unique_ptr<uitest::TestFrame> m_frame;
    CMultiTree* m_tree = nullptr;
    wxTreeItemId m_a, m_a1, m_a2, m_b, m_c, m_d, m_e, m_veto;
    std::vector<wxTreeItemId> m_changing, m_changed;
    int m_clicks = 0;
    wxTreeItemId m_dragged;
};

using Items = std::vector<wxTreeItemId>;

}  // namespace

TEST_F(MultiTreeTest, StateCallsAndTheParentsVeto) {
    // One accepted state change gives one changing notice followed by one changed notice, both for
    // the item itself.
    EXPECT_TRUE(m_tree->SetItemStateEx(m_b, TVIS_SELECTED, TVIS_SELECTED));
    EXPECT_EQ(m_changing, Items{m_b});
    EXPECT_EQ(m_changed, Items{m_b});
    EXPECT_EQ(m_tree->GetItemStateEx(m_b, TVIS_SELECTED | TVIS_FOCUSED), TVIS_SELECTED) << "selection is not the caret";
    m_veto = m_c;
    EXPECT_FALSE(m_tree->SetItemStateEx(m_c, TVIS_SELECTED, TVIS_SELECTED));
    EXPECT_FALSE(m_tree->IsSelected(m_c));
    EXPECT_EQ(m_changed, Items{m_b}) << "no change notice after a veto";
    // The caret moves without selecting; the old caret keeps its selection.
    m_tree->SelectItem(m_b);
    EXPECT_EQ(m_tree->GetItemStateEx(m_b, TVIS_SELECTED | TVIS_FOCUSED), TVIS_SELECTED | TVIS_FOCUSED);
    m_tree->FocusItem(m_d);
    EXPECT_EQ(m_tree->GetCaret(), m_d);
    EXPECT_FALSE(m_tree->IsSelected(m_d));
    EXPECT_TRUE(m_tree->IsSelected(m_b));
    // An invalid item is accepted here and removes the caret.
    m_tree->FocusItem(wxTreeItemId());
    EXPECT_FALSE(m_tree->GetCaret().IsOk());
    // The range is given from bottom to top and still comes back in visible order. m_veto is still
    // C, so C is left out while the rows on both sides of it are selected.
    m_tree->SelectRange(m_e, m_a2, false);
    EXPECT_EQ(Selected(), (Items{m_a2, m_b, m_d, m_e})) << "C's veto holds inside a range";
    EXPECT_EQ(m_tree->GetFirstSelectedItem(), m_a2);
    EXPECT_EQ(m_tree->GetNextSelectedItem(m_b), m_d);
    EXPECT_EQ(m_tree->GetSelectedCount(), 4u);
    // Selecting an invalid item clears the whole selection.
    m_tree->SelectItem(wxTreeItemId());
    EXPECT_EQ(m_tree->GetSelectedCount(), 0u);
}

TEST_F(MultiTreeTest, CtrlAndShiftClicks) {
    Click(m_b);
    EXPECT_EQ(Selected(), Items{m_b});
    EXPECT_EQ(m_tree->GetCaret(), m_b);
    // The plain click on B set the starting point, so Shift extends from B to D and takes in C.
    Click(m_d, false, true);
    EXPECT_EQ(Selected(), (Items{m_b, m_c, m_d})) << "Shift+click selects the range";
    EXPECT_EQ(m_tree->GetCaret(), m_d);
    Click(m_a1);
    EXPECT_EQ(Selected(), Items{m_a1});
    Click(m_c, true);
    EXPECT_EQ(Selected(), (Items{m_a1, m_c})) << "Ctrl+click adds";
    // The Ctrl+click before this left the caret on C, so the range is C to E. A1 lies outside it
    // and stays selected because Ctrl is held.
    Click(m_e, true, true);
    EXPECT_EQ(Selected(), (Items{m_a1, m_c, m_d, m_e})) << "Ctrl+Shift+click adds the range from the caret";
    Click(m_c, true);
    EXPECT_EQ(Selected(), (Items{m_a1, m_d, m_e})) << "Ctrl+click toggles";
    // The caret follows a Ctrl+click even when the click deselects the item.
    EXPECT_EQ(m_tree->GetCaret(), m_c);
    // Six clicks have been made so far, on B, D, A1, C, E and C, and each must have reached the
    // parent.
    EXPECT_GE(m_clicks, 6);
    // A plain click on a selected item makes it the only selection once the button comes up.
    Click(m_d);
    EXPECT_EQ(Selected(), Items{m_d});
}

TEST_F(MultiTreeTest, ArrowKeys) {
    Click(m_b);
    Key(WXK_DOWN);
    EXPECT_EQ(Selected(), Items{m_c});
    EXPECT_EQ(m_tree->GetCaret(), m_c);
    // Two Shift+Down steps extend from C to E. Shift+Up then moves the caret back to D and drops
    // E, since the range still starts at C.
    Key(WXK_DOWN, false, true);
    Key(WXK_DOWN, false, true);
    EXPECT_EQ(Selected(), (Items{m_c, m_d, m_e}));
    Key(WXK_UP, false, true);
    EXPECT_EQ(Selected(), (Items{m_c, m_d}));
    EXPECT_EQ(m_tree->GetCaret(), m_d);
    Key(WXK_UP, true);
    EXPECT_EQ(m_tree->GetCaret(), m_c) << "Ctrl moves the caret only";
    EXPECT_EQ(Selected(), (Items{m_c, m_d}));
}

TEST_F(MultiTreeTest, RubberBand) {
    Click(m_b);
    // A press on empty space that never moves clears the selection and counts as a click.
    const int clicks = m_clicks;
    // The press hits no label, so it starts a band at once, before any motion.
    Mouse(wxEVT_LEFT_DOWN, EmptyPoint(m_c));
    EXPECT_TRUE(m_tree->IsBanding());
    Mouse(wxEVT_LEFT_UP, EmptyPoint(m_c));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(m_clicks, clicks + 1);

    Mouse(wxEVT_LEFT_DOWN, EmptyPoint(m_b));
    Mouse(wxEVT_MOTION, EmptyPoint(m_c));
    Mouse(wxEVT_MOTION, EmptyPoint(m_d));
    EXPECT_EQ(Selected(), (Items{m_b, m_c, m_d}));
    // Moving back up shrinks the band to B and C, so D must lose the selection it gained a step
    // earlier.
    Mouse(wxEVT_MOTION, EmptyPoint(m_c));
    EXPECT_EQ(Selected(), (Items{m_b, m_c})) << "rows leaving the band are deselected";
    Mouse(wxEVT_LEFT_UP, EmptyPoint(m_c));
    EXPECT_FALSE(m_tree->IsBanding());
    EXPECT_EQ(Selected(), (Items{m_b, m_c}));

    // With Ctrl the band inverts what it covers of the remembered selection.
    Mouse(wxEVT_LEFT_DOWN, EmptyPoint(m_c), true);
    Mouse(wxEVT_MOTION, EmptyPoint(m_d), true);
    EXPECT_EQ(Selected(), (Items{m_b, m_d}));
    Mouse(wxEVT_LEFT_UP, EmptyPoint(m_d), true);

    // Escape during a band clears the selection.
    Mouse(wxEVT_LEFT_DOWN, EmptyPoint(m_a1), false, true);
    Mouse(wxEVT_MOTION, EmptyPoint(m_e), false, true);
    EXPECT_EQ(Selected().size(), 6u);
    // No release event has been sent yet, so Escape itself must end the band and give up the mouse
    // capture.
    Key(WXK_ESCAPE);
    EXPECT_FALSE(m_tree->IsBanding());
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(m_tree->HasCapture());
}

TEST_F(MultiTreeTest, CollapseDragAndSingleSelection) {
    Click(m_a1);
    ASSERT_EQ(m_tree->GetCaret(), m_a1);
    // Hiding A1 must take away both its selection and the caret, and neither passes to A.
    m_tree->Collapse(m_a);
    uitest::Pump(20);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(m_tree->IsSelected(m_a1));
    EXPECT_FALSE(m_tree->GetCaret().IsOk()) << "the collapsed branch held the caret";
    m_tree->Expand(m_a);

    // A press on an item that moves beyond the drag distance starts a drag.
    Mouse(wxEVT_LEFT_DOWN, LabelPoint(m_c));
    // The press alone has already made C the caret and selected it, so the drag begins with the
    // item under the pointer.
    Mouse(wxEVT_MOTION, LabelPoint(m_c) + wxPoint(0, 30));
    EXPECT_EQ(m_dragged, m_c);
    EXPECT_EQ(m_tree->GetCaret(), m_c);
    EXPECT_TRUE(m_tree->IsSelected(m_c));
    Mouse(wxEVT_LEFT_UP, LabelPoint(m_c) + wxPoint(0, 30));

    m_tree->SelectRange(m_b, m_e, true);
    // Moves the caret into the middle of the four selected rows, so that the item kept below is
    // the caret and not simply the first or last one.
    m_tree->FocusItem(m_d);
    ASSERT_EQ(Selected().size(), 4u);
    EXPECT_TRUE(m_tree->SetMultiSelect(false));
    EXPECT_EQ(Selected(), Items{m_d}) << "only the caret stays selected";
    EXPECT_EQ(m_tree->GetFirstSelectedItem(), m_d);
    // Both results match the mode before the call: multi-selection was on for the first call and
    // off for this one.
    EXPECT_FALSE(m_tree->SetMultiSelect(true));
}

TEST_F(MultiTreeTest, VisibleOrderInOneWalk) {
    // A deeper branch, one collapsed branch, and selections in and under them.
    const wxTreeItemId a21 = m_tree->AppendItem(m_a2, "A21");
    // C is not expanded, so C1 exists but must be missing from the first visible list.
    const wxTreeItemId c1 = m_tree->AppendItem(m_c, "C1");
    m_tree->Expand(m_a2);
    // Walks the tree one item at a time until the next item is invalid. VisibleItems must give the
    // same list from its own walk.
    auto stepwise = [this] {
        Items items;
        for (wxTreeItemId at = m_tree->GetFirstVisibleInOrder(); at.IsOk(); at = m_tree->GetNextVisibleInOrder(at))
            items.push_back(at);
        return items;
    };
    EXPECT_EQ(m_tree->VisibleItems(), (Items{m_a, m_a1, m_a2, a21, m_b, m_c, m_d, m_e}));
    EXPECT_EQ(m_tree->VisibleItems(), stepwise());
    // In multi-selection mode SelectItem adds to the selection, so these three calls leave three
    // items selected.
    m_tree->SelectItem(a21);
    m_tree->SelectItem(m_b);
    m_tree->SelectItem(m_e);
    EXPECT_EQ(Selected(), (Items{a21, m_b, m_e}));
    m_tree->Expand(m_c);
    m_tree->SelectItem(c1);
    // Collapsing A also hides A21 two levels down, although its own parent A2 was expanded, and so
    // A21 must leave the selection too.
    m_tree->Collapse(m_a);
    EXPECT_EQ(m_tree->VisibleItems(), (Items{m_a, m_b, m_c, c1, m_d, m_e}));
    EXPECT_EQ(m_tree->VisibleItems(), stepwise());
    EXPECT_EQ(Selected(), (Items{m_b, c1, m_e})) << "the collapsed branch's item is no longer selected";
    // The row above D is C1, the last visible child of C, and not D's sibling C.
    EXPECT_EQ(m_tree->GetPrevVisibleInOrder(m_d), c1);
}
