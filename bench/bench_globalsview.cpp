// The explorer pane's Globals view of a project of 100,000 global variables in its window (the
// explorer tool with the pane's styles and toolbar under a frame, on a virtual display of its
// own when there is none), switched to as the user does: the first switch to it, then to the
// Macros view and back again; against wx's own tree given the same items (the heading, a child
// of the same text, data and image for each variable, sorted, the heading expanded). Each
// round makes a new tool and times the first switch, the switch back and the plain tree in
// processor time. Then the view's rebuild and refresh per item at 100,000 globals against
// 1,000, in the same rounds. Goals: both switches within 1.5 times the plain tree, the rebuild
// and the refresh per item within 1.3 times (medians of the rounds' ratios).
#include <time.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchDisplay.h"
#include "BenchDocument.h"
#include "BenchGoal.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreePaneStyles.h"
#include "explorer/MacroTreeStyles.h"
#include "explorer/MacroTreeVariables.h"
#include "explorer/MacroTreeView.h"
#include "explorer/ui/MacroTreeTool.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "model/VarManager.h"
#include "model/Variable.h"

namespace {

constexpr double kLimit = 1.5;
constexpr double kScaleLimit = 1.3;

class Source : public MacroTreeDocumentSource {
public:
    explicit Source(CBrevantoDoc* document) : m_document(document) {}
    CBrevantoDoc* GetDocument() override { return m_document; }
    BVFlowline* GetActiveMacro() override { return nullptr; }

private:
    CBrevantoDoc* m_document;
};

class IndexData : public wxTreeItemData {
public:
    explicit IndexData(int index) : index(index) {}
    int index;
};

double CpuMs() {
    return ClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

// The reference: the same items put into a plain tree of the same style.
double BuildPlainTree(wxWindow* parent, const std::vector<wxString>& names) {
    auto* tree = new wxTreeCtrl(parent, wxID_ANY, wxPoint(340, 0), wxSize(300, 440),
                                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxBORDER_NONE);
    const wxTreeItemId root = tree->AddRoot(wxString());
    const double start = CpuMs();
    const wxTreeItemId heading = tree->AppendItem(root, "Globals");
    tree->SetItemBold(heading);
    for (size_t i = 0; i < names.size(); ++i) {
        const wxTreeItemId item = tree->AppendItem(heading, names[i]);
        tree->SetItemData(item, new IndexData(static_cast<int>(i)));
        tree->SetItemImage(item, 4, wxTreeItemIcon_Normal);
        tree->SetItemImage(item, 4, wxTreeItemIcon_Selected);
    }
    tree->SortChildren(heading);
    tree->Expand(heading);
    const double spent = CpuMs() - start;
    tree->Destroy();
    return spent;
}

}  // namespace

// Arguments: the number of globals (100,000) and of rounds (7).
int main(int argc, char** argv) {
    const int globals = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    bench::VirtualDisplay display;
    if (!display.Ok()) {
        std::printf("bench_globalsview: no display and Xvfb could not be started\n");
        return kBenchWrongResult;
    }
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        std::printf("bench_globalsview: the toolkit did not start\n");
        return kBenchWrongResult;
    }
    int status = 0;
    {
        bench::ChipFrame chipFrame;
        bench::EmptyPanel panel;
        CBrevantoDoc doc;
        doc.SetRoles(chipFrame.Roles());
        doc.SetPanelHost(&panel);
        if (!doc.OnNewDocument()) {
            std::printf("bench_globalsview: the new project has no chip\n");
            return kBenchWrongResult;
        }
        std::vector<wxString> names;
        for (int i = 0; i < globals; ++i) {
            const std::wstring name = L"g" + std::to_wstring(i);
            doc.GetVarManager().AddVariable(name, VAR_INT, L"");
            names.emplace_back(name);
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(700, 480));
        frame->Show();
        Source source(&doc);
        // The explorer pane's styles, in its order; the Globals and Macros views among them.
        int globalsStyle = -1, macrosStyle = -1;
        const auto styles = MakeExplorerPaneStyles(0);
        for (size_t i = 0; i < styles.size(); ++i) {
            if (dynamic_cast<MacroTreeStyle_Globals*>(styles[i].get())) globalsStyle = static_cast<int>(i);
            if (dynamic_cast<MacroTreeStyle_Macros*>(styles[i].get())) macrosStyle = static_cast<int>(i);
        }
        if (globalsStyle < 0 || macrosStyle < 0) {
            std::printf("bench_globalsview: the explorer pane has no Globals or no Macros view\n");
            return kBenchWrongResult;
        }
        std::printf("bench_globalsview: load average %.2f\n", LoadAverage());
        bench::RoundRatios first("bench_globalsview: first switch to the Globals view over the plain tree");
        bench::RoundRatios back("bench_globalsview: switch back to the Globals view over the plain tree");
        for (int r = 0; r < rounds; ++r) {
            MacroTreeTool tool;
            tool.SetDocumentSource(&source);
            for (size_t i = 0; i < styles.size(); ++i) tool.AddStyle(*styles[i], i == 0);
            if (!tool.Create(frame, 0, true)) {
                std::printf("bench_globalsview: the explorer tool was not made\n");
                return kBenchWrongResult;
            }
            tool.Layout(wxRect(0, 0, 340, 440));
            double start = CpuMs();
            tool.SelectStyle(globalsStyle);
            const double firstMs = CpuMs() - start;
            tool.SelectStyle(macrosStyle);
            start = CpuMs();
            tool.SelectStyle(globalsStyle);
            const double backMs = CpuMs() - start;
            // Every variable listed, once.
            MacroTreeView* view = tool.GetView(globalsStyle);
            if (tool.GetCurrentStyle() != globalsStyle || view->GetNodeCount() < globals + 1) {
                std::printf("bench_globalsview: %d nodes for %d globals\n", view->GetNodeCount(), globals);
                return kBenchWrongResult;
            }
            const double plainMs = BuildPlainTree(frame, names);
            first.Add(firstMs, plainMs);
            back.Add(backMs, plainMs);
            std::printf(
                "bench_globalsview:   round %d: first switch %.1f ms, switch back %.1f ms, plain tree %.1f ms\n", r + 1,
                firstMs, backMs, plainMs);
            tool.Reset();
        }
        first.Print();
        back.Print();
        // The Globals view's rebuild (items made anew) and refresh (items kept) per item, of
        // 100,000 globals over those of 1,000 (each timed over 100 rebuilds or refreshes).
        bench::ChipFrame smallFrame;
        bench::EmptyPanel smallPanel;
        CBrevantoDoc small;
        small.SetRoles(smallFrame.Roles());
        small.SetPanelHost(&smallPanel);
        small.OnNewDocument();
        const int fewGlobals = std::min(1000, globals);
        for (int i = 0; i < fewGlobals; ++i) small.GetVarManager().AddVariable(L"g" + std::to_wstring(i), VAR_INT, L"");
        Source smallSource(&small);
        MacroTreeTool bigTool, smallTool;
        bigTool.SetDocumentSource(&source);
        smallTool.SetDocumentSource(&smallSource);
        bigTool.AddStyle(*styles[static_cast<size_t>(globalsStyle)], true);
        smallTool.AddStyle(*styles[static_cast<size_t>(globalsStyle)], true);
        if (!bigTool.Create(frame, 0, false) || !smallTool.Create(frame, 0, false)) {
            std::printf("bench_globalsview: the explorer tool was not made\n");
            return kBenchWrongResult;
        }
        bigTool.Layout(wxRect(0, 0, 340, 440));
        smallTool.Layout(wxRect(0, 0, 340, 440));
        const int repeats = std::max(1, globals / fewGlobals);
        auto perItem = [](MacroTreeTool& tool, bool clear, int times, int items) {
            const double start = CpuMs();
            for (int i = 0; i < times; ++i) tool.GetView(0)->Rebuild(clear);
            return (CpuMs() - start) / times / items;
        };
        bench::RoundRatios rebuild("bench_globalsview: Globals view rebuild per item, 100,000 globals over 1,000");
        bench::RoundRatios refresh("bench_globalsview: Globals view refresh per item, 100,000 globals over 1,000");
        for (int r = 0; r < rounds; ++r) {
            const double smallRebuild = perItem(smallTool, true, repeats, fewGlobals);
            const double bigRebuild = perItem(bigTool, true, 1, globals);
            const double smallRefresh = perItem(smallTool, false, repeats, fewGlobals);
            const double bigRefresh = perItem(bigTool, false, 1, globals);
            rebuild.Add(bigRebuild * 1e6, smallRebuild * 1e6);
            refresh.Add(bigRefresh * 1e6, smallRefresh * 1e6);
        }
        if (bigTool.GetView(0)->GetNodeCount() < globals + 1 || smallTool.GetView(0)->GetNodeCount() < fewGlobals + 1) {
            std::printf("bench_globalsview: not every global listed after the rebuilds\n");
            return kBenchWrongResult;
        }
        rebuild.Print("ns an item");
        refresh.Print("ns an item");
        bigTool.Reset();
        smallTool.Reset();
        bench::RatioAtMost("bench_globalsview: first switch to the Globals view of 100,000 globals over wx's own tree",
                           first.Figure(), kLimit);
        bench::RatioAtMost("bench_globalsview: switch back to the Globals view of 100,000 globals over wx's own tree",
                           back.Figure(), kLimit);
        bench::RatioAtMost("bench_globalsview: Globals view rebuild per item, 100,000 globals over 1,000",
                           rebuild.Figure(), kScaleLimit);
        bench::RatioAtMost("bench_globalsview: Globals view refresh per item, 100,000 globals over 1,000",
                           refresh.Figure(), kScaleLimit);
        status = Goals().Status();
        frame->Destroy();
    }
    wxEntryCleanup();
    return status;
}
