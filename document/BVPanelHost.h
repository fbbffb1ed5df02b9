#pragma once
// What the document needs of the simulation panel when the project file is transferred:
// the panel record is written and read by the panel's owner, not by the document.
namespace plat {
class Archive;
}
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
};
