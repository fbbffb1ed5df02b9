// Editing a macro through its flowline, the icon clipboard with its listing, and the C
// function of a macro.
#include <gtest/gtest.h>

#include <map>

#include "engine/CompileFixture.h"
#include "model/BVFlowView.h"
#include "model/FlowchartBuilder.h"
#include "model/ModelHooks.h"
#include "support/MessageBox.h"

using namespace icontest;
using namespace flowtest;

namespace {

// A clipboard of named blocks in memory.
class MemoryClipboard : public BVClipboard {
public:
    // Each Put replaces the whole content, so a format left from an earlier copy cannot be pasted
    // by mistake.
    bool Put(const std::vector<std::pair<std::wstring, std::vector<std::uint8_t>>>& put,
             const std::wstring& listing) override {
        blocks.clear();
        for (const auto& [format, data] : put) blocks[format] = data;
        text = listing;
        return true;
    }
    // A missing format answers false and leaves data untouched; an empty clipboard therefore fails
    // for every format.
    bool Get(const std::wstring& format, std::vector<std::uint8_t>& data) override {
        auto it = blocks.find(format);
        if (it == blocks.end()) return false;
        data = it->second;
        return true;
    }
    std::map<std::wstring, std::vector<std::uint8_t>> blocks;
    std::wstring text;
};

// A view whose hit tests answer from a table of icons by position.
class TableView : public BVFlowView {
public:
    // Just x is looked up and the part is always 0, so a click through this view never lands on an
    // icon's second part.
    BVCommand* CommandAt(BVFlowline&, std::int32_t x, std::int32_t, int& part) override {
        part = 0;
        auto it = at.find(x);
        return it == at.end() ? nullptr : it->second;
    }
    // The icon found here is the one a new icon goes in behind; the anchor is simply the click
    // point. A position outside the table gives null.
    BVCommand* InsertPointAt(BVFlowline&, BVPoint point, BVPoint& anchor) override {
        anchor = point;
        auto it = at.find(point.x);
        return it == at.end() ? nullptr : it->second;
    }
    std::vector<BVCommand*> CommandsInRect(BVFlowline&, const BVRect& r) override {
        std::vector<BVCommand*> found;
        for (auto& [x, icon] : at) {
            // Left counts and right does not: a rectangle from 0 to 15 finds the icon at 10 and
            // leaves out the one at 20.
            if (x >= r.left && x < r.right) found.push_back(icon);
        }
        return found;
    }
    BVPoint GetExtent(BVFlowline&) override { return {100, 200}; }
    std::map<std::int32_t, BVCommand*> at;
};

class FlowlineEdit : public ::testing::Test {
protected:
    FlowlineEdit() {
        // Messages are recorded instead of shown, and each is answered with 1, so a test can count
        // them and compare their text.
        SetMessageBoxHook([this](std::wstring_view text, UINT, UINT) {
            shown.emplace_back(text);
            return 1;
        });
        // The tests' calculations and conditions use a; without this global they would name an
        // unknown variable.
        project.Global(L"a", VAR_BYTE);
    }
    // The hook captures this fixture, so it has to be taken out before the fixture goes.
    ~FlowlineEdit() override { SetMessageBoxHook(nullptr); }

    // Members are built in this order and destroyed in reverse, so the texts and rules outlive the
    // project that is declared after them.
    Texts texts;
    compiletest::BuiltinRules rules;
    Project project;
    std::vector<std::wstring> shown;
};

// The key flag that OnMouseDown and OnMouseUp receive while Ctrl is held.
constexpr unsigned kCtrl = 8;

}  // namespace

// A Ctrl press on an icon that is already selected decides nothing yet; the release does. Its
// first argument tells whether the mouse moved in between: true keeps the icon selected, false
// takes it out of the selection.
TEST_F(FlowlineEdit, CtrlClickDeselectsOnlyWithoutDragging) {
    BVFlowline& m = project.main;
    auto* one = Add(&m, Calc({L"a = 1"}));
    auto* two = Add(&m, Calc({L"a = 2"}));
    TableView view;
    view.at = {{10, one}, {20, two}};
    EXPECT_TRUE(m.OnMouseDown(10, 0, view, 0));
    EXPECT_TRUE(m.OnMouseDown(20, 0, view, kCtrl));
    EXPECT_EQ(m.GetSelection().size(), 2u);
    EXPECT_EQ(m.GetFirstSelected(), two);  // newest first
    m.OnMouseDown(10, 0, view, kCtrl);
    m.OnMouseUp(true, 10, 0, view, kCtrl);  // moved in between: stays selected
    EXPECT_TRUE(one->IsSelected());
    m.OnMouseDown(10, 0, view, kCtrl);
    EXPECT_TRUE(m.OnMouseUp(false, 10, 0, view, kCtrl));
    EXPECT_FALSE(one->IsSelected());
    EXPECT_TRUE(m.HasSingleSelection());

    // Empty space: the selection goes and a rectangle starts; changed only when it had one.
    EXPECT_TRUE(m.OnMouseDown(99, 0, view, 0));
    EXPECT_TRUE(m.IsDragging());
    EXPECT_FALSE(m.OnMouseDown(99, 0, view, 0));
    EXPECT_TRUE(m.SelectInRect(view, {0, 0, 15, 10}));
    // The icon at 20 lies outside the rectangle, so one is the whole selection.
    EXPECT_EQ(m.GetSelection(), std::vector<BVCommand*>{one});
}

// Moving or deleting an icon with branches has to carry its inner icons along, in the tree and in
// the macro's id map alike.
TEST_F(FlowlineEdit, MovesAndDeletesKeepTheTreeAndMapSound) {
    BVFlowline& m = project.main;
    auto* d = Add(&m, Decision(&m, L"a"));
    auto* inside = Add(d->GetIfBranch(), Calc({L"a = 1"}));
    auto* after = Add(&m, Calc({L"a = 2"}));
    m.SelectCommand(d);
    // Onto the selection or into one of its branches: nothing moves.
    EXPECT_FALSE(m.MoveSelectionAfter(d));
    EXPECT_FALSE(m.MoveSelectionAfter(inside));
    EXPECT_TRUE(m.MoveSelectionAfter(after));
    // The order goes from start, d, after, end to start, after, d, end, which puts d at index 2.
    EXPECT_EQ(m.GetCommands()[2], d);
    EXPECT_EQ(m.LookupCommand(inside->GetId()), inside);

    // Deleting the decision that holds the cursor clears the focus first.
    m.SetFocusedCommand(inside);
    // The map holds 9 entries here: start, end, d, inside, after and the four hidden icons of the
    // decision's branches. After the delete 3 are left.
    const int before = m.GetIdMapCount();
    EXPECT_TRUE(m.DeleteSelected());
    EXPECT_EQ(m.GetFocusedCommand(), nullptr);
    EXPECT_EQ(m.GetIdMapCount(), before - 6);  // the decision, its icon and both hidden pairs
    EXPECT_EQ(m.LookupCommand(after->GetId()), after);
    EXPECT_FALSE(m.DeleteSelected());  // nothing selected
}

TEST_F(FlowlineEdit, LockedAndHiddenMacrosRefuseEveryEdit) {
    BVFlowline& m = project.main;
    auto* icon = Add(&m, Calc({L"a = 1"}));
    m.SelectCommand(icon);
    MemoryClipboard clipboard;
    // The clipboard is filled while the macro can still be edited, so the refused paste below
    // cannot be put down to an empty clipboard.
    m.CopyToClipboard(clipboard);
    TableView view;
    view.at = {{10, icon}};
    for (bool hidden : {false, true}) {
        shown.clear();
        // One state is on at a time, first locked and then hidden, which shows that either is
        // enough to refuse an edit.
        m.SetLocked(!hidden);
        m.SetBodyHidden(hidden);
        const size_t count = m.GetCommands().size();
        EXPECT_EQ(m.InsertNewCommand(32810, false, 10, 0, &view), nullptr);
        EXPECT_FALSE(m.DeleteSelected());
        EXPECT_FALSE(m.MoveSelectionAfter(icon));
        EXPECT_FALSE(m.PasteFromClipboard(clipboard, &project.doc.globals));
        EXPECT_EQ(m.GetCommands().size(), count);
        // One message for each of the four edits. The count matters for the move: its target is
        // the selected icon itself, so it would return false on an open macro too, but the message
        // shows that the lock stopped it.
        ASSERT_EQ(shown.size(), 4u);
        for (const std::wstring& text : shown) EXPECT_EQ(text, L"This macro is locked and cannot be changed.");
    }
    m.SetLocked(false);
    m.SetBodyHidden(false);
    shown.clear();
    // The macro is open again, yet this command id still gives one message and no icon.
    EXPECT_EQ(m.InsertNewCommand(32817, false, 10, 0, &view), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    BVCommand* inserted = m.InsertNewCommand(32805, false, 10, 0, &view);
    ASSERT_NE(inserted, nullptr);
    // The click at 10 hits icon at index 1, so the new one lands at index 2. Its branch 1 already
    // has a hidden start and end, hence the count of 2 below.
    EXPECT_EQ(m.GetCommands()[2], inserted);
    EXPECT_EQ(inserted->GetBranch(1)->GetCommands().size(), 2u);
    // With the dialog cancelled (no dialogs registered) the new icon goes again.
    EXPECT_EQ(m.InsertNewCommand(32808, true, 10, 0, &view), nullptr);
    // Start, icon, inserted and end; the cancelled icon has left no trace.
    EXPECT_EQ(m.GetCommands().size(), 4u);
}

TEST_F(FlowlineEdit, ClipboardRoundTripKeepsOrderBranchesAndModifiedFlags) {
    BVFlowline& m = project.main;
    auto* d = Add(&m, Decision(&m, L"a"));
    Add(d->GetIfBranch(), Calc({L"a = 1"}));
    auto* loop = Add(&m, CondLoop(&m, BVLoopCmd::kWhile, true, L"a"));
    auto* inBody = Add(loop->GetBody(), Calc({L"a = 3"}));
    auto* third = Add(&m, Calc({L"a = 4"}));
    d->SetFlag(kFlagModified, true, 0);
    m.SelectCommand(d);
    m.AddToSelection(inBody);  // inside a loop that is not selected: listed at indent 0
    MemoryClipboard clipboard;
    m.CopyToClipboard(clipboard);
    ASSERT_EQ(clipboard.blocks.count(kClipboardFormatV5), 1u);
    const std::wstring& listing = clipboard.text;
    // A result of 0 means that the listing begins with this text. The empty false branch is still
    // listed, as the next check shows.
    EXPECT_EQ(listing.find(L"----------------------------------------\nDecision:\n\nIs a ?\n\t<TRUE BRANCH>"), 0u)
        << plat::ToUtf8(listing);
    EXPECT_NE(listing.find(L"\t<FALSE BRANCH>"), std::wstring::npos);
    EXPECT_NE(listing.find(L"\n----------------------------------------\nCalculation:\n\na = 3\n"), std::wstring::npos);

    // Pasted after the focused third icon, in their copied order, as new objects.
    m.ClearSelection();
    m.SetFocusedCommand(third);
    ASSERT_TRUE(m.PasteFromClipboard(clipboard, &project.doc.globals));
    const std::vector<BVCommand*> icons = m.GetCommands();
    // Start, d, loop, third, the pasted decision, the pasted calculation and end. The loop was not
    // copied, so its inner calculation arrives at the top level of the macro.
    ASSERT_EQ(icons.size(), 7u);
    auto* pasted = dynamic_cast<BVDecisionCmd*>(icons[4]);
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, d);
    EXPECT_TRUE(pasted->GetIfBranch()->HasInnerIcons());
    EXPECT_EQ(icons[5]->GetIconText(), L"a = 3");
    EXPECT_TRUE(icons[5]->GetFlag(kFlagModified, 0));
    EXPECT_EQ(m.GetFocusedCommand(), third);
    // Index 1 is the icon behind the branch's hidden start. The macro's map has to know it, since
    // lookups by id go through the macro and not through the branch.
    EXPECT_EQ(m.LookupCommand(pasted->GetIfBranch()->GetCommands()[1]->GetId()),
              pasted->GetIfBranch()->GetCommands()[1]);
    // The pasted icons use just a, which is known here, so no error is reported.
    EXPECT_TRUE(shown.empty());

    // Nothing selected: version, tag and an empty list.
    m.ClearSelection();
    std::wstring empty;
    // The version as a 32-bit 42, the tag, then a 16-bit icon count of zero.
    EXPECT_EQ(Hex(m.WriteSelectionBlock(&empty)), I32(42) + " " + Str("schema") + " 00 00");
    EXPECT_TRUE(empty.empty());
}

TEST_F(FlowlineEdit, OldAndForeignBlocks) {
    BVFlowline& m = project.main;
    // The older format: icons only, read as version 31 (description and marker).
    MemoryClipboard old;
    // The block reads as a count of 1, the new-class mark FF FF, schema 1, a name length of 16 (10
    // 00) and the class name in 16 characters. The icon's own fields follow.
    old.blocks[kClipboardFormatOld] = FromHex(
        "01 00 FF FF 01 00 10 00" +
        Hex(std::vector<std::uint8_t>{'B', 'V', 'C', 'a', 'l', 'c', 'u', 'l', 'a', 't', 'i', 'o', 'n', 'C', 'm', 'd'}) +
        " " + Str("Old") + " " + I32(5) + " 00 00");
    ASSERT_TRUE(m.PasteFromClipboard(old, &project.doc.globals));
    EXPECT_EQ(m.GetCommands()[1]->GetDescription(), L"Old");
    EXPECT_EQ(m.GetCommands()[1]->GetMarker(0), 5);

    // Later and earlier versions paste nothing; a cut block raises the archive error and
    // leaves the version and the switch as they were.
    for (std::int32_t v : {31, 43}) {
        MemoryClipboard later;
        // The versions lie on either side of the accepted 42. The icon list behind them is cut
        // off, so getting false and no exception shows that the version is judged before the list
        // is read.
        later.blocks[kClipboardFormatV5] = FromHex(I32(v) + " " + Str("schema") + " 01 00 FF FF");
        EXPECT_FALSE(m.PasteFromClipboard(later, &project.doc.globals)) << v;
    }
    MemoryClipboard cut;
    // The version is right, but five icons are promised and the bytes end inside the first class
    // header.
    cut.blocks[kClipboardFormatV5] = FromHex(I32(42) + " " + Str("schema") + " 05 00 FF FF 01 00");
    const int version = plat::DocumentVersion();
    EXPECT_THROW(m.PasteFromClipboard(cut, &project.doc.globals), plat::ArchiveException);
    // Loading sets global state for its duration; it has to be put back on the way out of an
    // exception too, or the next read would use the wrong version.
    EXPECT_EQ(plat::DocumentVersion(), version);
    EXPECT_FALSE(plat::ModifiedFlagsSwitch());
    MemoryClipboard none;
    EXPECT_FALSE(m.PasteFromClipboard(none, &project.doc.globals));
}

TEST_F(FlowlineEdit, PastedIconWithUnknownVariableReportsText404) {
    qvfix::TestMacro other{L"Other"};
    project.Add(other);
    Add(&other, Calc({L"b = 2"}));  // b is nobody's
    other.SelectCommand(other.GetCommands()[1]);
    MemoryClipboard clipboard;
    other.CopyToClipboard(clipboard);
    // An unknown variable does not stop the paste: the icon goes in and the error is reported
    // afterwards.
    ASSERT_TRUE(project.main.PasteFromClipboard(clipboard, &project.doc.globals));
    ASSERT_EQ(shown.size(), 1u);
    // The message names the macro that was pasted into, not the one the icon came from.
    EXPECT_EQ(shown[0].find(L"The icon \"Calculation\" in macro Main has an error:\n\n"), 0u) << plat::ToUtf8(shown[0]);
    EXPECT_EQ(project.main.GetCommands().size(), 3u);
}

TEST_F(FlowlineEdit, BreakpointsBookmarksAndAnnotations) {
    BVFlowline& m = project.main;
    auto* loop = Add(&m, CondLoop(&m, BVLoopCmd::kWhile, true, L"a"));
    auto* calc = Add(&m, Calc({L"a = 1"}));
    m.SelectCommand(loop);
    m.AddToSelection(calc);
    BVHitInfo hit;
    // The hit picks the part for the icon under the mouse. The loop therefore gets its flag on
    // part 1, while the selected calculation gets it on part 0.
    hit.Set(loop, true);  // the loop's end part
    m.ToggleBreakpoints(hit);
    EXPECT_TRUE(loop->GetFlag(kFlagBreakpoint, 1));
    EXPECT_FALSE(loop->GetFlag(kFlagBreakpoint, 0));
    EXPECT_TRUE(calc->GetFlag(kFlagBreakpoint, 0));
    m.ToggleBookmarks(hit);
    EXPECT_TRUE(loop->GetFlag(kFlagBookmark, 1));

    // The test enters the annotation's extent by hand, 80 wide and the height as -40.
    calc->GetViewRecord(1).annotationWidth = 80;
    calc->GetViewRecord(1).annotationNegHeight = -40;
    calc->SetAnnotationSize({0, 0});
    m.SelectCommand(calc);
    // Shrinking by 200 each way stops at 1 x 1 and never turns negative. The next resize, by 500,
    // goes beyond the 80 by 40 entered above; the size then reads {0, 0} and the shown flag comes
    // on.
    m.ResizeSelectedAnnotations({-200, -200}, 7);
    EXPECT_EQ(calc->GetAnnotationSize(true), (BVPoint{1, 1}));
    EXPECT_FALSE(calc->GetFlag(kFlagAnnotationShown, 0));
    m.ResizeSelectedAnnotations({500, 500}, 8);
    EXPECT_EQ(calc->GetAnnotationSize(true), (BVPoint{0, 0}));
    EXPECT_TRUE(calc->GetFlag(kFlagAnnotationShown, 0));
    // The stamp is the last argument of the latest resize, 8 and no longer 7.
    EXPECT_EQ(calc->GetViewRecord(0).layoutStamp, 8u);
    const auto bounds = calc->GetAnnotationBounds();
    // The move is far larger than the allowed area, so the position stops at the limits read just
    // before.
    m.MoveSelectedAnnotations({-10000, 10000}, 9);
    EXPECT_EQ(calc->GetAnnotationPos(), (BVPoint{bounds[0], bounds[1]}));
}

TEST_F(FlowlineEdit, MacroFunctionText) {
    qvfix::TestMacro text{L"Text"};
    // A C function cannot return a string buffer by value here, so the macro becomes void and
    // takes a result pointer and a size in front of its own parameters.
    text.SetReturnType(VAR_STRING);
    text.AddParam(L"s", VAR_STRING, 10);
    text.AddParam(L"n", VAR_BYTE);
    text.AddLocal(L"k", VAR_INT);
    // In C a backslash at the end of a // comment would pull the next line into the comment; the
    // expected text below has it removed.
    text.SetDescription(L"Line one\nLine two\\");
    project.Add(text);
    // This scope makes text the current macro for the rest of the test, prototype and function
    // body included.
    BVMacroScope scope(&project.doc.globals, &text);
    std::wstring prototype;
    project.main.GetPrototype(prototype);
    EXPECT_EQ(prototype, L"void QVM_Main()");
    text.GetPrototype(prototype);
    EXPECT_EQ(prototype.find(L"void QVM_Text(KT_CHAR* QVR_RETVAL, KT_UINT8 QV_TEXT_SZ_RETURN, KT_CHAR* PQVL_"), 0u)
        << plat::ToUtf8(prototype);
    // String parameters appear as pointers, so no array brackets may turn up in the prototype.
    EXPECT_EQ(prototype.find(L'['), std::wstring::npos);

    CodeBuffer out;
    BeginCodeScope(&project.doc, &out);
    text.WriteFunction(&project.doc, nullptr, out);
    // The scope is closed before the buffer is read, in the same order that ProgramText uses.
    EndParseScope();
    const std::wstring c = out.GetText();
    EXPECT_EQ(c.find(L"//Line one\n//Line two\n\nvoid QVM_Text("), 0u) << plat::ToUtf8(c);
    EXPECT_NE(c.find(L"\t//Local variable declarations\n\t"), std::wstring::npos);
    EXPECT_NE(c.find(L"\tQVI_CONCATENATE(PQVL_"), std::wstring::npos);
    EXPECT_EQ(c.find(L"return (QVR_RETVAL)"), std::wstring::npos);  // a string returns through its pointer
    ASSERT_GE(out.GetSpanCount(), 2);
    // The last span is the function's closing brace, and it carries flag value 4.
    EXPECT_EQ(out.GetSpans().back().flags, 4);
    EXPECT_EQ(out.GetSpanText(out.GetSpans().back()), L"}\n");
}

TEST_F(FlowlineEdit, NewIconsOpenTheirKindsDialogThroughTheEditorsHook) {
    // A stub for the editor's dialogs: EditIcon accepts new icons, the others answer false, which
    // counts as cancelled.
    struct Dialogs : BVIconDialogs {
        bool EditCCode(BVProject*, BVCommand&, CCodeFields&) override { return false; }
        bool EditComment(BVProject*, BVCommand&, std::wstring&) override { return false; }
        bool EditConPt(BVProject*, BVCommand&, ConPtFields&) override { return false; }
        bool EditCalculation(BVProject*, BVCommand&, std::vector<Calculation*>&, std::wstring&,
                             std::wstring&) override {
            return false;
        }
        bool EditCurrentMacro(BVProject*) override { return false; }
        bool EditIcon(BVProject*, BVCommand& icon, int dialogTemplate, bool isNew) override {
            templates.push_back(dialogTemplate);
            // The change shows that the dialog works on the very icon that is kept: the loop
            // returned by InsertNewCommand has a count of 7.
            if (auto* loop = dynamic_cast<BVLoopCmd*>(&icon)) loop->SetCount(7);
            return isNew;
        }
        std::vector<int> templates;
    } dialogs;
    SetIconDialogs(&dialogs);
    BVFlowline& m = project.main;
    TableView view;
    // Position 10 stands for the start icon, so each new icon goes in directly behind it.
    view.at = {{10, m.GetFirstCommand()}};
    auto* loop = dynamic_cast<BVLoopCmd*>(m.InsertNewCommand(32808, true, 10, 0, &view));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetCount(), 7);
    for (int id : {32802, 32803, 32804, 32805, 32809, 32811, 32816})
        EXPECT_NE(m.InsertNewCommand(id, true, 10, 0, &view), nullptr);
    // The dialogs object lives on this stack frame, so it is unregistered before the test ends.
    SetIconDialogs(nullptr);
    // One template for each of the eight insertions, in order; the loop's 185 comes first.
    EXPECT_EQ(dialogs.templates, (std::vector<int>{185, 162, 163, 135, 133, 138, 137, 195}));
    // Start, end, the loop and the seven icons from the list.
    EXPECT_EQ(m.GetCommands().size(), 10u);
}
