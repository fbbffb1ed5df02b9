// Saving and opening a generated project file of 1,000, 10,000 and 100,000 icons in the
// main macro (ten icons a round: seven calculations, a decision with a calculation in each
// branch, a count loop around one), with a few globals and the real panel. The figures are
// medians; the growth columns give the time per 1,000 icons, so linear growth keeps them
// level, and the last line compares 100,000 icons with 100 times 1,000.
#include "BenchTiming.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "components/host/CPanelHost.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "model/BVCalculationCmd.h"
#include "model/BVDecisionCmd.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

class ChipFrame : public BVDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) override {
        data.chipName = L"ATMEGA328P";
        return true;
    }
};

BVCalculationCmd* Calc(const std::wstring& line) {
    auto* icon = new BVCalculationCmd();
    icon->AddCalculation(line);
    return icon;
}

// Appends before the flowline's end icon.
void Append(BVFlowline* flowline, BVCommand* icon) {
    BVCommand* end = flowline->GetLastCommand();
    flowline->InsertCommand(icon, dynamic_cast<BVCommand*>(end->link.prev->owner));
}

void BuildProject(CBrevantoDoc& doc, int icons) {
    VarManager& globals = doc.GetVarManager();
    globals.AddVariable(L"count", VAR_INT, L"");
    globals.AddVariable(L"x", VAR_BYTE, L"");
    globals.AddVariable(L"ratio", VAR_FLOAT, L"");
    BVFlowline* main = doc.GetFirstMacro();
    for (int made = 0; made < icons; made += 10) {
        for (int i = 0; i < 7; ++i) Append(main, Calc(L"count = count + " + std::to_wstring(made + i)));
        auto* decision = new BVDecisionCmd(main->GetName());
        decision->GetCondition().SetText(L"count > 10", L"@exp");
        Append(main, decision);
        Append(decision->GetBranch(0), Calc(L"x = 0"));
        Append(decision->GetBranch(1), Calc(L"x = 1"));
        auto* loop = new BVLoopCmd(main->GetName());
        loop->SetLoopKind(BVLoopCmd::kCount);
        loop->SetCount(3);
        Append(main, loop);
        Append(loop->GetBranch(0), Calc(L"ratio = ratio * 1.5"));
    }
}

struct Figures {
    int icons = 0;
    double saveMs = 0, openMs = 0;
    std::uintmax_t bytes = 0;
};

Figures Measure(int icons, const std::wstring& folder) {
    ChipFrame frame;
    CPanelHost panel;
    CBrevantoDoc doc;
    doc.SetFrame(&frame);
    doc.SetPanelHost(&panel);
    if (!doc.OnNewDocument()) {
        std::printf("bench_project: the new project has no chip\n");
        std::exit(1);
    }
    BuildProject(doc, icons);
    const std::wstring path = folder + L"bench" + std::to_wstring(icons) + L".qvf";
    const int rounds = icons >= 100000 ? 3 : 7;
    Figures f;
    f.icons = icons;
    bool ok = true;
    f.saveMs = MedianMs(rounds, [&] { ok = doc.OnSaveDocument(path) && ok; });
    CBrevantoDoc loaded;
    loaded.SetFrame(&frame);
    loaded.SetPanelHost(&panel);
    f.openMs = MedianMs(rounds, [&] { ok = loaded.OnOpenDocument(path) && ok; });
    if (!ok || loaded.GetFirstMacro()->GetCommands().size() != doc.GetFirstMacro()->GetCommands().size()) {
        std::printf("bench_project: the %d-icon project did not save and open again\n", icons);
        std::exit(1);
    }
    std::error_code ec;
    f.bytes = std::filesystem::file_size(plat::ToUtf8(path), ec);
    return f;
}

}  // namespace

int main() {
    const std::wstring folder = plat::TempFolder();
    std::vector<Figures> all;
    for (int icons : {1000, 10000, 100000}) all.push_back(Measure(icons, folder));
    std::printf("bench_project: icons      file bytes   save ms   open ms   save ms/1k   open ms/1k\n");
    for (const Figures& f : all)
        std::printf("bench_project: %7d %14ju %9.2f %9.2f %12.3f %12.3f\n", f.icons, f.bytes, f.saveMs, f.openMs,
                    f.saveMs * 1000.0 / f.icons, f.openMs * 1000.0 / f.icons);
    const Figures& ten = all[1];
    std::printf("bench_project: 10,000 icons: save %.2f ms (goal 100 ms: %.0f%% of it), open %.2f ms (%.0f%%)\n",
                ten.saveMs, ten.saveMs, ten.openMs, ten.openMs);
    std::printf("bench_project: 100,000 icons against 100 x 1,000: save x%.2f, open x%.2f (1.00 is linear)\n",
                all[2].saveMs / (100.0 * all[0].saveMs), all[2].openMs / (100.0 * all[0].openMs));
    return 0;
}
