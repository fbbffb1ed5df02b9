#pragma once
// A frame of its own for the flowchart view tests: the icon toolbar above two flowchart
// views (the main macro and a second one) of a real project document, the frame routing the
// drag messages and answering the document's window calls. Message boxes are recorded.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "editor/ui/BVCommandsToolBar.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/HeadlessFlowViewHost.h"
#include "editor/ui/IconDrag.h"
#include "model/BVCalculationCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVFlowline.h"

namespace viewtest {

class ViewFrame : public wxFrame, public HeadlessFlowViewHost, public HeadlessDocumentFrame {
public:
    ViewFrame();
    ~ViewFrame() override;

    // FlowViewHost
    std::vector<CBrevantoView*> GetFlowViews() override { return {left, right}; }
    CBrevantoView* GetActiveFlowView() override { return active; }
    void SetStatusText(const std::wstring& text) override { status = text; }
    // BVDocumentFrame
    bool RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) override;
    void ReplaceMacroInViews(BVFlowline* from, BVFlowline* to) override;
    void RefreshViews(BVFlowline* macro, bool relayout) override {
        CBrevantoView::RefreshViews(&ViewHost(), relayout, macro);
    }
    bool SelectCommandInView(BVFlowline* macro, BVCommand* icon, int part, bool whole) override;

    std::unique_ptr<CBrevantoDoc> doc;
    BVCommandsToolBar* toolbar = nullptr;
    CBrevantoView* left = nullptr;
    CBrevantoView* right = nullptr;
    CBrevantoView* active = nullptr;
    std::unique_ptr<IconDragRouter> router;
    std::wstring status;
};

// Appends the icon before the flowline's end icon.
BVCommand* AddIcon(BVFlowline* flowline, BVCommand* icon);
BVCalculationCmd* Calc(const wchar_t* line);

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The document's current state, written afresh.
    std::vector<std::uint8_t> Snapshot();
    // The screen point of a logical point of a view.
    wxPoint ScreenOf(CBrevantoView* view, POINT logical);
    wxPoint ScreenOfIcon(CBrevantoView* view, BVCommand* icon);
    // The middle of the icon itself (its head), where a press picks the icon up.
    wxPoint ScreenOfHead(CBrevantoView* view, BVCommand* icon);
    // Mouse moves from one screen point to another in steps, letting events run.
    void MoveMouse(wxPoint from, wxPoint to, int steps = 8);
    void Relayout();

    ViewFrame* frame = nullptr;
    BVFlowline* main = nullptr;
    BVFlowline* other = nullptr;
    BVCalculationCmd* first = nullptr;
    BVCalculationCmd* second = nullptr;
    BVDecisionCmd* decision = nullptr;
    BVCalculationCmd* inBranch = nullptr;
    BVCalculationCmd* otherIcon = nullptr;
    std::vector<std::wstring> messages;
};

}  // namespace viewtest
