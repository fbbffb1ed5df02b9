#pragma once
// The panel's owner for the project file: makes, holds, writes and reads the simulation
// panel and its properties pane's docking record, in the order the project file keeps them.
#include <functional>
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
    bool IsPanelComponentSelected() override { return m_pane && m_pane->IsComponentSelected(); }
    bool RemovePanelComponent(BVComponent* component) override { return m_pane && m_pane->RemoveComponent(component); }
    void RedrawPanel() override {
        if (m_pane) m_pane->Redraw();
    }
    void RefreshSelectedComponent() override {
        if (m_pane) m_pane->RefreshSelectedComponent();
    }

    CPanelCreatorPane* GetPanelPane() const { return m_pane.get(); }
    void DestroyPanel();
    void SetFrameHeight(int height) { m_frameHeight = height; }

    // Makes the pane (the window's pane in the program, the bare logic by default).
    using PaneFactory = std::function<std::unique_ptr<CPanelCreatorPane>()>;
    void SetPaneFactory(PaneFactory factory) { m_factory = std::move(factory); }
    // Told before the host deletes its pane.
    void SetDestroyHook(std::function<void(CPanelCreatorPane*)> hook) { m_destroyHook = std::move(hook); }
    // The pane was deleted by its window's owner: the host forgets it without deleting it.
    void ForgetPane(CPanelCreatorPane* pane);

private:
    std::unique_ptr<CPanelCreatorPane> MakePane() const;

    std::unique_ptr<CPanelCreatorPane> m_pane;
    PaneFactory m_factory;
    std::function<void(CPanelCreatorPane*)> m_destroyHook;
    int m_frameHeight;
};
