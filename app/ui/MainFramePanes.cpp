/*
 * Holds the process-wide list of pane kinds, in the order of registration, which is also the order
 * in which FramePanes creates them.
 */
#include "app/ui/MainFramePanes.h"

#include <algorithm>

namespace {

std::vector<MainFramePane>& Panes() {
    // Built on first use, so even a registration during static initialisation finds it ready.
    static std::vector<MainFramePane> panes;
    return panes;
}

}  // namespace

void RegisterMainFramePane(MainFramePane pane) {
    auto& panes = Panes();
    auto it = std::find_if(panes.begin(), panes.end(), [&](const MainFramePane& p) { return p.name == pane.name; });
    pane.info.Name(pane.name);
    // A replacement keeps the old entry's place in that order.
    if (it != panes.end())
        *it = std::move(pane);
    else
        panes.push_back(std::move(pane));
}

void UnregisterMainFramePane(const std::string& name) {
    auto& panes = Panes();
    panes.erase(std::remove_if(panes.begin(), panes.end(), [&](const MainFramePane& p) { return p.name == name; }),
                panes.end());
}

const std::vector<MainFramePane>& GetMainFramePanes() {
    return Panes();
}
