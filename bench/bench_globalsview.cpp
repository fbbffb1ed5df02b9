// The explorer's Globals view of a project of 100,000 global variables, built in its window
// (the explorer tool under a frame, on a virtual display of its own when there is none),
// against wx's own tree given the same items (the heading, a child of the same text, data and
// image for each variable, sorted, the heading expanded), the two in turn. Goal: the view's
// build within 1.5 times the plain tree's (medians of processor time).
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
#include "BenchTiming.h"
#include "document/CBrevantoDoc.h"
#include "explorer/MacroTreeVariables.h"
#include "explorer/MacroTreeView.h"
#include "explorer/ui/MacroTreeTool.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "model/VarManager.h"
#include "model/Variable.h"

namespace {

constexpr double kLimit = 1.5;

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

// Arguments: the number of globals (100,000) and of rounds (5).
int main(int argc, char** argv) {
    const int globals = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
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
        MacroTreeTool tool;
        tool.SetDocumentSource(&source);
        tool.AddStyle(MacroTreeStyle_GlobalVars(), true);
        if (!tool.Create(frame, 0, false)) {
            std::printf("bench_globalsview: the explorer tool was not made\n");
            return kBenchWrongResult;
        }
        tool.Layout(wxRect(0, 0, 340, 440));
        MacroTreeView* view = tool.GetView(0);
        std::printf("bench_globalsview: load average %.2f\n", LoadAverage());
        std::vector<double> viewMs, plainMs;
        for (int r = 0; r < rounds; ++r) {
            double start = CpuMs();
            view->Rebuild(true);
            viewMs.push_back(CpuMs() - start);
            // Every variable listed, once.
            if (view->GetNodeCount() < globals + 1) {
                std::printf("bench_globalsview: %d nodes for %d globals\n", view->GetNodeCount(), globals);
                return kBenchWrongResult;
            }
            plainMs.push_back(BuildPlainTree(frame, names));
            std::printf("bench_globalsview:   round %d: Globals view %.1f ms, plain tree %.1f ms\n", r + 1,
                        viewMs.back(), plainMs.back());
        }
        const double ratio = Median(viewMs) / Median(plainMs);
        std::printf(
            "bench_globalsview: %d globals: the view %.1f ms, the plain tree %.1f ms (processor, medians): x%.2f\n",
            globals, Median(viewMs), Median(plainMs), ratio);
        Goals().AtMost("bench_globalsview: Globals view of 100,000 globals over wx's own tree of the same items", ratio,
                       kLimit);
        status = Goals().Status();
        tool.Reset();
        frame->Destroy();
    }
    wxEntryCleanup();
    return status;
}
