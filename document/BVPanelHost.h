#pragma once
// What the document needs of the simulation panel when the project file is transferred:
// the panel record is written and read by the panel's owner, not by the document.
namespace plat {
class Archive;
}
class BVComponent;
class CBrevantoDoc;

class BVPanelHost {
public:
    virtual ~BVPanelHost() = default;
    // Writes the panel, then its properties pane; false when there is no panel.
    virtual bool SerializePanel(plat::Archive& ar) = 0;
    // Replaces any panel with one read from the archive; false when it cannot be created.
    virtual bool LoadPanel(CBrevantoDoc* document, plat::Archive& ar) = 0;
    // The panel of a new project or of a file older than the panel record.
    virtual bool CreateDefaultPanel(CBrevantoDoc* document) = 0;

    // --- The panel's component items (nothing without a panel)
    // The panel's current item is a component item.
    virtual bool IsPanelComponentSelected() { return false; }
    // Drops the item of the component's name; false when there is none.
    virtual bool RemovePanelComponent(BVComponent* component) { return false; }
    virtual void RedrawPanel() {}
    // Redraws the current item's component (its properties may have changed).
    virtual void RefreshSelectedComponent() = 0;
};
