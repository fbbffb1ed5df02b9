#pragma once
// The pane "AnalogueWindow": one labelled bar per analogue input of the target chip, filled to
// the input's value during a run.
#include <vector>

#include "support/ui/KTPaneDialog.h"

class AnalogState;
class wxGauge;
class wxStaticText;

class BVAnalogueView : public KTPaneDialog {
public:
    static constexpr const char* kPaneName = "AnalogueWindow";

    BVAnalogueView();
    ~BVAnalogueView() override;

    bool CreatePane(wxWindow* parent);
    // One row per input (show false: no rows).
    void Rebuild(int count, bool show);
    void UpdateValues(const AnalogState* analogues);

    const std::vector<wxGauge*>& GetBars() const { return m_bars; }
    const std::vector<wxStaticText*>& GetLabels() const { return m_labels; }

private:
    void DeleteRows();

    std::vector<wxGauge*> m_bars;
    std::vector<wxStaticText*> m_labels;
};
