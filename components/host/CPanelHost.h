#pragma once
// The panel's owner for the project file: makes, holds, writes and reads the simulation
// panel and its properties pane's docking record, in the order the project file keeps them.
#include <memory>

#include "components/host/CPanelCreatorPane.h"
#include "document/BVPanelHost.h"

class CPanelHost : public BVPanelHost {
public:
    // The height of the frame a new panel is a quarter of.
    explicit CPanelHost(int frameHeight = 600) : m_frameHeight(frameHeight) {}
    ~CPanelHost() override;

    // The panel, then its properties pane; false when there is no panel.
    bool SerializePanel(plat::Archive& ar) override;
    // Destroys any panel and reads one; archive errors pass to the caller (no panel then).
    bool LoadPanel(CBrevantoDoc* document, plat::Archive& ar) override;
    bool CreateDefaultPanel(CBrevantoDoc* document) override;

    CPanelCreatorPane* GetPanelPane() const { return m_pane.get(); }
    void DestroyPanel();
    void SetFrameHeight(int height) { m_frameHeight = height; }

private:
    std::unique_ptr<CPanelCreatorPane> m_pane;
    int m_frameHeight;
};
