/*
 * Builds the window and project the flowchart view tests run on and turns places in a view into
 * screen points for simulated mouse input. SetUp creates the frame and a document with two macros,
 * shows one in each view, waits until the window is on screen and lays both views out. The point
 * helpers read the painter's layout, so Relayout has to run after a change before they are used.
 * TearDown detaches document and views before either is destroyed.
 */
#include "editor/ui/ViewFixture.h"

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "document/ProjectDocumentFactory.h"
#include "editor/FlowPainter.h"
#include "platform/file/File.h"
#include "support/MessageBox.h"
#include "ui/UiTestSupport.h"

namespace viewtest {

// Toolbar and views are children of the frame, which destroys them; only the router and the
// document are held by unique_ptr.
ViewFrame::ViewFrame() : wxFrame(nullptr, wxID_ANY, "Flowchart views", wxPoint(30, 30), wxSize(1000, 700)) {
    toolbar = new BVCommandsToolBar;
    toolbar->Create(this);
    left = new CBrevantoView(this, &ViewHost());
    right = new CBrevantoView(this, &ViewHost());
    auto* views = new wxBoxSizer(wxHORIZONTAL);
    views->Add(left, 1, wxEXPAND | wxRIGHT, 8);
    views->Add(right, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(toolbar, 0, wxEXPAND | wxBOTTOM, 20);
    sizer->Add(views, 1, wxEXPAND);
    SetSizer(sizer);
    router = std::make_unique<IconDragRouter>(*this);
    router->Attach(*this);
    active = left;
}

// Matters only if the document was not moved out beforehand: the member is destroyed after this
// body, when it must no longer reach the frame through its roles.
ViewFrame::~ViewFrame() {
    if (doc) doc->ClearRoles();
}

bool ViewFrame::RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) {
    data.chipName = L"ATMEGA328P";
    return true;
}

void ViewFrame::ReplaceMacroInViews(BVFlowline* from, BVFlowline* to) {
    for (CBrevantoView* view : GetFlowViews())
        if (view->GetMacro() == from) view->SetFlowline(to);
}

// The left view is tried first and the part number is ignored. Returns false when neither view
// shows the macro.
bool ViewFrame::SelectCommandInView(BVFlowline* macro, BVCommand* icon, int, bool whole) {
    for (CBrevantoView* view : GetFlowViews())
        if (view->GetMacro() == macro) return view->EnsureCommandVisible(icon, false, whole);
    return false;
}

BVCommand* AddIcon(BVFlowline* flowline, BVCommand* icon) {
    const auto icons = flowline->GetCommands();
    // The new icon goes behind the last but one: with start and end present it follows start, and
    // the next one follows it, so icons stand in call order. With fewer than two icons there is no
    // such neighbour and null is passed.
    flowline->InsertCommand(icon, icons.size() >= 2 ? icons[icons.size() - 2] : nullptr);
    return icon;
}

BVCalculationCmd* Calc(const wchar_t* line) {
    auto* icon = new BVCalculationCmd;
    icon->AddCalculation(line);
    return icon;
}

void ViewTest::SetUp() {
    SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
        messages.push_back(text);
        return IDOK;
    });
    frame = new ViewFrame;
    frame->doc = CreateProjectDocument();
    frame->doc->SetRoles(frame->Roles());
    ASSERT_TRUE(frame->doc->OnNewDocument());
    CBrevantoDoc& doc = *frame->doc;
    main = doc.GetFirstMacro();
    first = static_cast<BVCalculationCmd*>(AddIcon(main, Calc(L"a = 1")));
    second = static_cast<BVCalculationCmd*>(AddIcon(main, Calc(L"b = 2")));
    decision = new BVDecisionCmd(main->GetName());
    decision->GetCondition().SetText(L"a > 0", L"@exp");
    AddIcon(main, decision);
    inBranch = static_cast<BVCalculationCmd*>(AddIcon(decision->GetBranch(1), Calc(L"c = 3")));
    auto macro = std::make_unique<BVFlowline>();
    macro->InitEmpty(L"Other");
    other = doc.AppendMacro(std::move(macro));
    otherIcon = static_cast<BVCalculationCmd*>(AddIcon(other, Calc(L"d = 4")));
    // Saved after building, so the finished macros are the state that later undo steps start from.
    doc.SaveUndoStep();
    frame->Show();
    frame->left->SetFlowline(main);
    frame->right->SetFlowline(other);
    frame->left->OnActivateView(true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return frame->IsShownOnScreen() && frame->left->GetClientSize().x > 100; }));
    frame->Raise();
    uitest::Pump(100);
    Relayout();
}

void ViewTest::TearDown() {
    if (frame) {
        frame->doc->ClearRoles();
        frame->left->SetFlowline(nullptr);
        frame->right->SetFlowline(nullptr);
        // Taken out of the frame so that the document outlives the views; the frame's deletion
        // runs while events are pumped.
        std::unique_ptr<CBrevantoDoc> doc = std::move(frame->doc);
        frame->Destroy();
        uitest::Pump(20);
        doc.reset();
    }
    SetMessageBoxHook(nullptr);
}

void ViewTest::Relayout() {
    frame->left->Refresh(true);
    frame->right->Refresh(true);
    uitest::Pump(50);
}

std::vector<std::uint8_t> ViewTest::Snapshot() {
    // Without this the snapshot could miss edits made since the last undo step.
    frame->doc->SaveUndoStep();
    return frame->doc->GetCurrentSnapshot();
}

wxPoint ViewTest::ScreenOf(CBrevantoView* view, POINT logical) {
    view->LogicalToDevice(&logical, 1);
    return view->ClientToScreen(wxPoint(logical.x, logical.y));
}

wxPoint ViewTest::ScreenOfIcon(CBrevantoView* view, BVCommand* icon) {
    const RECT r = view->GetPainter()->GetIconRect(icon);
    return ScreenOf(view, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

wxPoint ViewTest::ScreenOfHead(CBrevantoView* view, BVCommand* icon) {
    const IconLayout* layout = view->GetPainter()->GetIconLayout(icon, kFlowViewIcons);
    if (!layout) return ScreenOfIcon(view, icon);
    const RECT& h = layout->head;
    // The head is relative to the icon's origin: origin 500 with a head from -40 to 60 gives x =
    // 510.
    return ScreenOf(view, POINT{layout->origin.x + (h.left + h.right) / 2, layout->origin.y + (h.top + h.bottom) / 2});
}

void ViewTest::MoveMouse(wxPoint from, wxPoint to, int steps) {
    wxUIActionSimulator sim;
    for (int i = 1; i <= steps; ++i) {
        // Counting from 1 skips the start point and lands exactly on the target: 80 pixels in 8
        // steps move by 10 each. Multiplying before dividing keeps short distances from collapsing
        // to zero.
        sim.MouseMove(from + (to - from) * i / steps);
        uitest::Pump(15);
    }
}

}  // namespace viewtest
