#pragma once
// The main frame's chip windows: the chip view of the open project (its chip-picture role)
// and the project options dialog run for a document.
#include <wx/gdicmn.h>

#include <functional>
#include <memory>
#include <string>

#include "document/BVDocumentFrame.h"
#include "editor/ui/FlowViewHost.h"
#include "model/BVSimulationViews.h"
#include "targets/ui/PICView.h"

class CBrevantoDoc;
class wxDialog;
class wxShowEvent;
class wxSizeEvent;
class wxTopLevelWindow;
class wxWindow;

// The open project as the chip view sees it.
class DocumentChipView : public ChipViewDocument {
public:
    BVPICDevice* GetDevice() override;
    bool IsSimulating() override;
    PortState* GetSimulationPortState() override;
    std::vector<std::wstring> ComponentsOnPin(DWORD rawPort, int bit, int adcChannel) override;
    int CountPinConnections(int pin) override;
    void ShowHelp(UINT context) override;
};

// Where the chip window's placement is kept between runs (the profile value "PicWindow").
class ChipWindowPlacement {
public:
    virtual ~ChipWindowPlacement() = default;
    // Applies the stored placement; false when none is stored.
    virtual bool Restore(wxTopLevelWindow& window, const std::wstring& valueName) = 0;
    virtual void Save(wxTopLevelWindow& window, const std::wstring& valueName) = 0;
};

// The placement kept in the user's profile (section "WindowPlacement"), as the main window's is:
// a hidden window is stored hidden and comes back hidden; the place is kept on the screen.
class ProfileChipWindowPlacement : public ChipWindowPlacement {
public:
    bool Restore(wxTopLevelWindow& window, const std::wstring& valueName) override;
    void Save(wxTopLevelWindow& window, const std::wstring& valueName) override;
};

// The chip view window of the frame: made when the project has its chip, closed with it;
// shown and hidden by the view's command and repainted by a run.
class ChipViewRole : public BVChipPicture, public FlowViewChipView, public BVRunChipView {
public:
    explicit ChipViewRole(wxWindow& frame) : m_frame(frame) {}
    ~ChipViewRole() override;
    // --- BVChipPicture
    void CreateChipView() override;
    void DestroyChipView() override;
    // --- FlowViewChipView
    bool IsChipViewVisible() override;
    void ShowChipView(bool show) override;
    // --- BVRunChipView: the pins' levels drawn at once while the window is shown.
    void UpdateChipView() override;
    PICView* GetView() const { return m_view; }
    static constexpr const wchar_t* kPlacementName = L"PicWindow";
    // The window's stored placement, restored when it is made and saved when it goes; without
    // one it starts at the top-right corner of the flowchart windows. Null: the profile's.
    void SetPlacement(ChipWindowPlacement* placement) { m_placement = placement ? placement : &m_profile; }
    // The window's place at a corner of the frame's client area (1 top-right, 2 bottom-left,
    // 3 bottom-right, else top-left) plus the offsets, kept on the screen.
    static wxPoint FloatingPosition(const wxRect& client, const wxSize& window, const wxSize& screen, int corner,
                                    int dx, int dy);

    // The screen rectangle of the frame's flowchart windows (its docking centre); without a
    // stored placement the window starts at its top-right corner.
    static wxRect FlowchartArea(wxWindow& frame);

private:
    void PlaceAtFlowchartCorner();
    void PlaceIfPending();
    void OnFrameShown(wxShowEvent& event);
    // Until the user moves it, the window keeps to the corner as the panes around the
    // flowcharts settle (a new project's come after its chip window).
    void FollowFlowchartCorner();
    void OnFlowchartsSized(wxSizeEvent& event);
    bool m_placePending = false;
    wxPoint m_placedAt = wxDefaultPosition;
    wxWindow* m_followed = nullptr;

    wxWindow& m_frame;
    DocumentChipView m_document;
    PICView* m_view = nullptr;
    ProfileChipWindowPlacement m_profile;
    ChipWindowPlacement* m_placement = &m_profile;
};

// The compiler options dialog over the profile's "Compiler" section (the tool defaults where a
// value is unset), shown through runner when one is given; the values are written back on OK.
bool RunCompilerOptionsDialog(wxWindow* parent, bool programmerLocked, bool configLocked,
                              const std::function<int(wxDialog&)>& runner);

// The programmer's configuration step alone for the open document's chip, in the compiler
// messages window; false when the document is no longer open or the window is busy.
bool StartConfigurationProgramming(CBrevantoDoc* document);

// The project options dialog for the document, shown through runner when one is given.
bool RunProjectOptionsDialog(wxWindow* parent, CBrevantoDoc& document, ProjectOptionsData& data,
                             const std::function<int(wxDialog&)>& runner);
