#pragma once
// The main frame's explorer panes (0 the project explorer, 1 the markers, 2 the web links) and
// the frame's explorer roles over them: marking them for a rebuild at the next idle pass,
// showing a pane on one of its icon lists, and what the explorer's nodes ask of the program
// (the drag messages, the macro dialogs, the browser).
#include <wx/weakref.h>

#include <array>
#include <string>

#include "document/BVDocumentFrame.h"
#include "editor/ui/FlowViewHost.h"
#include "explorer/MacroTreeProgram.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeWebLinks.h"
#include "model/BVSimulationViews.h"

class MacroTree_Pane;
class wxFrame;
class wxAuiManager;

class ExplorerPanes : public BVDocumentExplorer,
                      public FlowViewExplorer,
                      public BVRunExplorer,
                      public MacroTreeProgram,
                      public MacroTreeDocumentSource {
public:
    static constexpr int kPaneCount = 3;
    static constexpr const char* kPaneNames[kPaneCount] = {"ExplorerPane", "MarkersPane", "WebLinksPane"};

    ExplorerPanes(wxFrame& frame, wxAuiManager& aui);
    ~ExplorerPanes() override;
    // Registers the three panes with the frame's panes, made by this object; they are
    // unregistered when it goes.
    void RegisterPanes();

    // The pane of an index, null while it does not exist.
    MacroTree_Pane* GetPane(int index) const;
    // Lets each pane rebuild once when marked.
    void IdleUpdate();

    // --- BVDocumentExplorer and FlowViewExplorer
    void InvalidateExplorer() override;
    void ShowExplorerList(int pane, int list) override { ShowList(pane, true, list, true); }
    bool IsExplorerPaneVisible(int pane) override;
    void ShowExplorerPane(int pane, bool show) override;
    void ShowExplorerList(int pane, bool show, int page, bool atOnce) override { ShowList(pane, show, page, atOnce); }
    // --- BVRunExplorer
    void ShowExplorerList(int pane, int show, int list, int rebuild) override {
        ShowList(pane, show != 0, list, rebuild != 0);
    }
    // Shows or hides a pane; unless the list kind is -1, selects its icon-list style of that
    // kind (the last icon-list style when it has none); rebuilds now or at the next idle pass.
    void ShowList(int pane, bool show, int listKind, bool rebuildNow);

    // --- MacroTreeProgram
    void PostMainWindowMessage(int message, long wParam, long lParam) override;
    void SetDragCursor(int resource) override;
    // The number of the drag cursor shown now (0 none).
    int GetDragCursor() const { return m_dragCursor; }
    bool HasMainWindow() override { return true; }
    void NewMacro(CBrevantoDoc& document, const std::wstring& from) override;
    void EditCurrentMacro(CBrevantoDoc& document) override;
    void OpenAddress(const std::wstring& address) override;
    bool ShowOptions(int page) override;
    // Restarts the catalogue request after one second, the failure count reset.
    void RequestCatalogue() override { StartCatalogue(1000, true); }
    // The catalogue request after the delay (the frame's creation: 5000 ms, the count kept).
    void StartCatalogue(unsigned delay, bool resetFailures);
    // Command 603: the status text, a changed catalogue parsed, the web-links pane refreshed.
    void OnCatalogueArrived();
    // How many arrivals were handled.
    int GetArrivalCount() const { return m_arrivals; }
    // --- MacroTreeDocumentSource
    CBrevantoDoc* GetDocument() override;
    BVFlowline* GetActiveMacro() override;

    WebLinkCatalogue& GetCatalogue() { return m_catalogue; }
    const std::wstring& GetCatalogueStatus() const { return m_status; }

    // Makes pane index as a child of parent (the frame's pane registration calls it).
    wxWindow* CreatePane(int index, wxWindow* parent);

private:
    wxFrame& m_frame;
    wxAuiManager& m_aui;
    std::array<wxWeakRef<MacroTree_Pane>, kPaneCount> m_panes;
    WebLinkCatalogue m_catalogue;
    std::wstring m_status;
    int m_arrivals = 0;
    int m_dragCursor = 0;
};

// The catalogue's command to the main frame, posted by the fetcher's worker.
inline constexpr int kCatalogueArrivedCommand = 603;
