#pragma once
// A tracker loop that plays a fixed list of pointer positions instead of a window's mouse:
// the last position is the button's release unless the drag is to end another way.
#include <vector>

#include "components/host/CPanelTrackerLoop.h"

namespace paneltest {

class ScriptLoop : public CPanelTrackerLoop {
public:
    ScriptLoop() = default;
    ScriptLoop(std::vector<POINT> points, PanelTrackEnd end = PanelTrackEnd::finished)
        : moves(std::move(points)), ending(end) {}

    PanelTrackEnd Run(CPanelTrackSteps& steps, const RECT& clip) override {
        ++runs;
        lastClip = clip;
        if (captureHeld) return PanelTrackEnd::notStarted;
        const RECT bound = paneltrack::IsEmpty(clip) ? client : clip;
        for (size_t i = 0; i < moves.size(); ++i) {
            const bool final = ending == PanelTrackEnd::finished && i + 1 == moves.size();
            steps.OnPointer(paneltrack::Clamp(moves[i], bound), final);
        }
        return ending;
    }
    bool IsCaptureHeld() const override { return captureHeld; }
    RECT GetClientRect() const override { return client; }

    std::vector<POINT> moves;
    PanelTrackEnd ending = PanelTrackEnd::finished;
    RECT client{0, 0, 600, 400};
    bool captureHeld = false;
    RECT lastClip{};
    int runs = 0;
};

}  // namespace paneltest
