/*
 * Links the chip view and the option dialogs to the open project. DocumentChipView answers the
 * view's questions from whichever document is open at that moment. ChipViewRole makes, places and
 * destroys the view, keeping it at the flowcharts' upper right corner until it is moved, and
 * ProfileChipWindowPlacement stores its place between runs. The two dialog functions fill a
 * dialog, run it and take the values back only on OK. Confirmed project options can also start a
 * configuration programming run once control is back in the event loop.
 */
#include "app/ui/ChipWindows.h"

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

#include "app/AppTables.h"
#include "app/CBrevantoApp.h"
#include "app/ui/DlgSupplementaryCode.h"
#include "app/ui/WindowPlacements.h"
#include "components/host/BVComponent.h"
#include "document/CBrevantoDoc.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"
#include "targets/ChipCategories.h"
#include "targets/ui/DlgCompilerOption.h"
#include "targets/ui/DlgProjectOptions.h"

// The document is looked up again at each call, so no pointer to a closed project is kept.
BVPICDevice* DocumentChipView::GetDevice() {
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    return doc ? doc->GetDevice() : nullptr;
}

bool DocumentChipView::IsSimulating() {
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    return doc && doc->IsSimulationRunning();
}

// Null unless a simulation runs without in-circuit debugging; callers must expect null even with a
// project open.
PortState* DocumentChipView::GetSimulationPortState() {
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    return doc && doc->IsSimulationRunning() && !doc->IsInCircuitDebugging() ? doc->GetPortState() : nullptr;
}

// Lists the component pins wired to a port bit as "name.pin". Each search goes on from the
// component and pin it found last, so several pins of one component can each get an entry, and it
// ends when null comes back.
std::vector<std::wstring> DocumentChipView::ComponentsOnPin(DWORD rawPort, int bit, int adcChannel) {
    std::vector<std::wstring> list;
    CBrevantoDoc* doc = CBrevantoApp::GetDocument();
    if (!doc) return list;
    int pin = -1, direction = 0;
    for (BVComponent* c = doc->FindComponentOnPin(rawPort, bit, pin, direction); c;
         c = doc->FindComponentOnPin(rawPort, bit, pin, direction, c, pin))
        list.push_back(c->FormatName(1) + L"." + std::to_wstring(pin));
    // A negative channel means the pin has no analogue input to search for. The entries found here
    // are added to the port's entries without comparing the two.
    if (adcChannel >= 0)
        for (BVComponent* c = doc->FindComponentOnADCChannel(adcChannel, pin); c;
             c = doc->FindComponentOnADCChannel(adcChannel, pin, c, pin))
            list.push_back(c->FormatName(1) + L"." + std::to_wstring(pin));
    return list;
}

int DocumentChipView::CountPinConnections(int pin) {
    BVPICDevice* chip = GetDevice();
    if (!chip) return 0;
    int bit = -1;
    // GetPinPortRef also fills in the bit, so it must run before the list is asked for. The count
    // is the length of the list ComponentsOnPin makes.
    const PortRef ref = chip->GetPinPortRef(pin, &bit);
    return static_cast<int>(ComponentsOnPin(ref.GetRaw(true), bit, chip->GetADCChannelOfPin(pin)).size());
}

void DocumentChipView::ShowHelp(UINT context) {
    if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(context, 15);
}

bool ProfileChipWindowPlacement::Restore(wxTopLevelWindow& window, const std::wstring& valueName) {
    WindowPlacement stored;
    // False tells CreateChipView that no stored place exists and that it must place the view
    // itself.
    if (!PersistentPlacement(valueName).Read(stored, false, nullptr, GetVirtualScreen())) return false;
    const RECT& r = stored.normalPosition;
    // An empty or reversed rectangle is skipped, and the window keeps its size and position while
    // its show state is still applied. Left 100, top 50, right 400, bottom 250 gives a window of
    // 300 by 200 at (100, 50).
    if (r.right > r.left && r.bottom > r.top) window.SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (stored.showCmd == 0)
        window.Hide();
    else
        window.ShowWithoutActivating();
    return true;
}

void ProfileChipWindowPlacement::Save(wxTopLevelWindow& window, const std::wstring& valueName) {
    WindowPlacement current;
    current.showCmd = window.IsShown() ? 1 : 0;
    const wxRect r = window.GetRect();
    // wxRect's right and bottom edges are the last pixels inside, while the stored ones lie one
    // past them. With x 100 and width 300, GetRight is 399 and 400 is stored, from which Restore
    // gets 300 back.
    current.normalPosition = {r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1};
    PersistentPlacement(valueName).Save(current);
}

ChipViewRole::~ChipViewRole() {
    // Unbind does nothing when the handler is not bound, so it needs no test of whether the frame
    // was ever waited for. The followed window must still exist here.
    m_frame.Unbind(wxEVT_SHOW, &ChipViewRole::OnFrameShown, this);
    if (m_followed) m_followed->Unbind(wxEVT_SIZE, &ChipViewRole::OnFlowchartsSized, this);
}

wxPoint ChipViewRole::FloatingPosition(const wxRect& client, const wxSize& window, const wxSize& screen, int corner,
                                       int dx, int dy) {
    // Corner 0 is upper left, 1 upper right, 2 lower left and 3 lower right. For a client area
    // from x 0 with width 800 and a window 200 wide, corner 1 gives 799 + 1 - 200 = 600.
    wxPoint at = client.GetTopLeft();
    if (corner == 1 || corner == 3) at.x = client.GetRight() + 1 - window.x;
    if (corner == 2 || corner == 3) at.y = client.GetBottom() + 1 - window.y;
    at.x += dx;
    at.y += dy;
    // Only a window wholly off the screen is brought back. On a screen 1920 wide, a window 300
    // wide at 1900 stays there, partly outside, while one at 1920 moves to 1620. On the left, one
    // 80 wide at -100 goes to 0, but at -50 it stays.
    if (at.x >= screen.x) at.x = screen.x - window.x;
    if (at.y >= screen.y) at.y = screen.y - window.y;
    if (at.x + window.x < 0) at.x = 0;
    if (at.y + window.y < 0) at.y = 0;
    return at;
}

void ChipViewRole::CreateChipView() {
    // A view that already exists is only fitted to its picture again; its place is left alone.
    if (m_view) {
        m_view->FitToPicture();
        return;
    }
    auto* view = new PICView(&m_document);
    if (!view->Create(&m_frame)) {
        // A window that failed to be created goes through Destroy, as wx top-level windows do, and
        // m_view stays null.
        view->Destroy();
        return;
    }
    m_view = view;
    // A stored placement brings its own place and show state.
    if (m_placement && m_placement->Restore(*m_view, kPlacementName)) return;
    // Placed now, and again once the opening project's panes are laid out (unless it was
    // moved meanwhile); a frame not yet on the screen places it when it is shown.
    m_placePending = true;
    if (m_frame.IsShownOnScreen()) {
        PlaceAtFlowchartCorner();
        m_frame.CallAfter([this] { PlaceIfPending(); });
    } else {
        // OnFrameShown takes this binding away again once the frame appears.
        m_frame.Bind(wxEVT_SHOW, &ChipViewRole::OnFrameShown, this);
    }
}

void ChipViewRole::OnFrameShown(wxShowEvent& event) {
    event.Skip();
    // A hide event leaves the binding in place, so the handler goes on waiting for the frame to be
    // shown.
    if (!event.IsShown()) return;
    m_frame.Unbind(wxEVT_SHOW, &ChipViewRole::OnFrameShown, this);
    m_frame.CallAfter([this] { PlaceIfPending(); });
}

void ChipViewRole::PlaceIfPending() {
    if (!m_placePending || !m_view) return;
    // Cleared before the position test, so a view that was moved is not tried again. With
    // m_placedAt still at wxDefaultPosition the view has not been placed yet, and the test is
    // skipped.
    m_placePending = false;
    if (m_placedAt != wxDefaultPosition && m_view->GetPosition() != m_placedAt) return;
    PlaceAtFlowchartCorner();
}

wxRect ChipViewRole::FlowchartArea(wxWindow& frame) {
    // The docking manager's centre pane, inside the bars and panes.
    if (wxAuiManager* aui = wxAuiManager::GetManager(&frame))
        for (size_t i = 0; i < aui->GetAllPanes().GetCount(); ++i) {
            const wxAuiPaneInfo& pane = aui->GetAllPanes().Item(i);
            // The rectangle the last layout gave it (its window may not have moved there yet).
            if (pane.IsOk() && pane.dock_direction == wxAUI_DOCK_CENTER && pane.window && pane.window->IsShown() &&
                !pane.rect.IsEmpty())
                return wxRect(frame.ClientToScreen(pane.rect.GetTopLeft()), pane.rect.GetSize());
        }
    // Without a docking manager or a shown centre pane with a laid-out rectangle, the frame's
    // whole client area is used. Both results are in screen coordinates, as the floating view
    // needs.
    return wxRect(frame.ClientToScreen(wxPoint(0, 0)), frame.GetClientSize());
}

void ChipViewRole::PlaceAtFlowchartCorner() {
    if (!m_view) return;
    const wxRect area = FlowchartArea(m_frame);
    const wxRect display = wxGetClientDisplayRect();
    // Corner 1 without offsets is the upper right of the flowcharts. The position is kept in
    // m_placedAt as the mark of automatic placing: while the view still stands there, it has not
    // been moved since.
    m_placedAt =
        FloatingPosition(area, m_view->GetSize(), wxSize(display.GetRight() + 1, display.GetBottom() + 1), 1, 0, 0);
    // Moved before it is shown, so it does not appear at its old place first.
    m_view->Move(m_placedAt);
    m_view->ShowWithoutActivating();
    FollowFlowchartCorner();
}

void ChipViewRole::FollowFlowchartCorner() {
    wxAuiManager* aui = wxAuiManager::GetManager(&m_frame);
    // One window is followed for as long as this object lives, so repeated placing does not bind
    // the handler twice.
    if (!aui || m_followed) return;
    for (size_t i = 0; i < aui->GetAllPanes().GetCount(); ++i) {
        const wxAuiPaneInfo& pane = aui->GetAllPanes().Item(i);
        if (pane.IsOk() && pane.dock_direction == wxAUI_DOCK_CENTER && pane.window) {
            m_followed = pane.window;
            m_followed->Bind(wxEVT_SIZE, &ChipViewRole::OnFlowchartsSized, this);
            return;
        }
    }
}

void ChipViewRole::OnFlowchartsSized(wxSizeEvent& event) {
    event.Skip();
    // Once the view stands anywhere else, resizing the flowcharts no longer moves it.
    if (!m_view || m_placedAt == wxDefaultPosition || m_view->GetPosition() != m_placedAt) return;
    // After the layout that sized the flowcharts has placed every pane.
    m_frame.CallAfter([this] {
        // Tested again because the view may have been destroyed or moved before this deferred call
        // runs.
        if (m_view && m_placedAt != wxDefaultPosition && m_view->GetPosition() == m_placedAt) PlaceAtFlowchartCorner();
    });
}

void ChipViewRole::DestroyChipView() {
    // Cleared even when there is no view, so a placement still waiting finds nothing to do and the
    // next view starts unplaced.
    m_placePending = false;
    m_placedAt = wxDefaultPosition;
    if (!m_view) return;
    // Saved before Hide, because the stored show state comes from IsShown; the other way round the
    // view would be stored as hidden.
    if (m_placement) m_placement->Save(*m_view, kPlacementName);
    m_view->Hide();
    m_view->Destroy();
    // Cleared at once, as wx may put off the actual deletion of a top-level window. Deferred calls
    // then see that there is no view.
    m_view = nullptr;
}

bool ChipViewRole::IsChipViewVisible() {
    return m_view && m_view->IsShown();
}

void ChipViewRole::ShowChipView(bool show) {
    if (!m_view) return;
    if (show)
        m_view->ShowWithoutActivating();
    else
        m_view->Hide();
}

void ChipViewRole::UpdateChipView() {
    // A hidden view is not redrawn.
    if (!m_view || !m_view->IsShown()) return;
    m_view->UpdateImage();
    if (wxWindow* canvas = m_view->GetCanvas()) {
        canvas->Refresh(false);
        // Paints now instead of waiting for the event loop, so the picture also changes while the
        // caller is busy.
        canvas->Update();
    }
}

bool StartConfigurationProgramming(CBrevantoDoc* document) {
    // The document may have closed in between: only the open one is programmed.
    if (!document || CBrevantoApp::GetDocument() != document) return false;
    const DocumentRoles* frame = document->GetRoles();
    if (!frame || !document->GetDevice()) return false;
    BVBuildWindows::BuildRequest request;
    request.chip = document->GetDevice();
    // Both flags are set, which asks for the programmer's configuration step and not for a full
    // build. The result is false when the document has no roles or no chip.
    request.program = true;
    request.configuration = true;
    return frame->build.StartBuild(*document, std::move(request));
}

// Copies data into the dialog's fields, runs the dialog and copies the fields back on OK. On any
// other result, or when the dialog cannot be created, data stays unchanged. A runner, if given,
// takes the place of ShowModal and must return the answer code.
bool RunProjectOptionsDialog(wxWindow* parent, CBrevantoDoc& document, ProjectOptionsData& data,
                             const std::function<int(wxDialog&)>& runner) {
    const std::wstring folder = CBrevantoApp::GetAppFolder() + L"/QVD";
    ProjectOptionsHost host;
    host.knownChips = ListKnownChips(folder);
    host.categoriesFile = folder + L"/categories.xml";
    // The host's callbacks hold the document and local variables by reference. That holds because
    // the dialog that takes them over is itself local and ends with this function.
    host.loadDevice = [&document](const std::wstring& name, int& error) { return document.LoadDevice(name, error); };
    host.defaultIcdDelay = [](long clock) { return static_cast<long>(CBrevantoDoc::DefaultIcdDelay(clock)); };
    host.expandSwitches = [&document](const BVPICDevice* chip, const std::wstring& text, bool configuration) {
        std::wstring expanded = text;
        document.ExpandToolSwitchesFor(chip, expanded, configuration);
        return expanded;
    };
    host.showHelp = [](UINT context) {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(context, 15);
    };
    const ToolDefaults& d = GetToolDefaults();
    host.toolDefaults.configAllowed = static_cast<int>(d.allowConfigProgram);
    host.toolDefaults.configProgram = d.configProgram;
    host.toolDefaults.configSwitches = d.programmerConfigSwitches;

    // The configuration dialog's program button: once the options are confirmed and the
    // document holds the edited configuration, the programmer runs its configuration step
    // alone for the document's chip. Cancelled options program nothing.
    bool programAfter = false;
    host.programConfiguration = [&programAfter](BVPICDevice&) { programAfter = true; };

    // Captured by reference because the host is moved into the dialog's constructor before the
    // dialog can be named as owner. It is pointed at the dialog just after, so the code editor
    // opens above the options dialog and not above its parent.
    wxWindow* owner = parent;
    host.editSupplementary = [&owner](std::wstring& definitions, std::wstring& functions) {
        DlgSupplementaryCode code(owner);
        code.definitions = definitions;
        code.functions = functions;
        // The editor works on its own copies, so cancelling leaves both texts as they were.
        if (code.DoModal() != IDOK) return false;
        definitions = code.definitions;
        functions = code.functions;
        return true;
    };

    DlgProjectOptions dialog(std::move(host), data.fixedClock, parent);
    owner = &dialog;
    DlgProjectOptions::Fields& f = dialog.fields;
    f.chipName = data.chipName;
    f.clock = data.clock;
    f.speed = data.speed;
    f.supplementaryOn = data.supplementaryOn;
    f.codeOption1 = data.codeOption1;
    f.icdMode = data.icdMode;
    f.codeOption2 = data.codeOption2;
    f.supplementaryDefinitions = data.supplementaryDefinitions;
    f.supplementaryFunctions = data.supplementaryFunctions;
    f.title = data.title;
    f.description = data.description;
    f.icdBreakpoints = data.icdBreakpoints;
    f.icdStackSize = data.icdStackSize;
    f.icdDelay = data.icdDelay;
    f.icdCustomPins = data.icdCustomPins;
    for (size_t i = 0; i < 4; ++i) f.icdPins[i] = data.icdPins[i];
    f.hasConfig = data.hasConfig;
    f.configValues = data.configValues;
    f.configNames = data.configNames;
    f.configOptions = data.configOptions;
    const bool hasChip = document.GetDevice() != nullptr;
    dialog.keepSettings = hasChip;
    // With a chip chosen, the dialog opens on page 2; without one, on page 0.
    dialog.startPage = hasChip ? 2 : 0;
    if (!dialog.CreateFromTemplate()) return false;
    const int answer = runner ? runner(dialog) : dialog.ShowModal();
    if (answer != IDOK) return false;
    if (programAfter && wxTheApp) {
        CBrevantoDoc* const target = &document;
        // Put off until this function has returned and the caller has had the chance to store the
        // edited data in the document. Only the pointer is kept, and StartConfigurationProgramming
        // checks it first.
        wxTheApp->CallAfter([target] { StartConfigurationProgramming(target); });
    }

    data.chipName = f.chipName;
    // The fixed clock was passed to the constructor and not through the fields, so it is read back
    // from the dialog itself.
    data.fixedClock = dialog.GetClockOverride();
    data.clock = f.clock;
    data.speed = f.speed;
    data.supplementaryOn = f.supplementaryOn;
    data.codeOption1 = f.codeOption1;
    data.icdMode = f.icdMode;
    data.codeOption2 = f.codeOption2;
    data.supplementaryDefinitions = f.supplementaryDefinitions;
    data.supplementaryFunctions = f.supplementaryFunctions;
    data.title = f.title;
    data.description = f.description;
    data.icdBreakpoints = f.icdBreakpoints;
    data.icdStackSize = f.icdStackSize;
    data.icdDelay = f.icdDelay;
    data.icdCustomPins = f.icdCustomPins;
    for (size_t i = 0; i < 4; ++i) data.icdPins[i] = f.icdPins[i];
    data.hasConfig = f.hasConfig;
    data.configValues = f.configValues;
    data.configNames = f.configNames;
    data.configOptions = f.configOptions;
    return true;
}

// Edits the tool settings kept in the application profile. Nothing is written unless the dialog is
// confirmed. A runner replaces ShowModal, as in RunProjectOptionsDialog.
bool RunCompilerOptionsDialog(wxWindow* parent, bool programmerLocked, bool configLocked,
                              const std::function<int(wxDialog&)>& runner) {
    const ToolDefaults& d = GetToolDefaults();
    CompilerOptionValues defaults;
    defaults.compiler = d.compiler;
    defaults.compilerSwitches = d.compilerSwitches;
    // The dialog's linker fields hold the assembler settings, and the table below stores them
    // under the assembler keys.
    defaults.linker = d.assembler;
    defaults.linkerSwitches = d.assemblerSwitches;
    defaults.programmer = d.programmer;
    defaults.programmerSwitches = d.programmerSwitches;
    defaults.configAllowed = static_cast<int>(d.allowConfigProgram);
    defaults.configSwitches = d.programmerConfigSwitches;
    defaults.configProgram = d.configProgram;
    defaults.viewerAllowed = static_cast<int>(d.allowViewer);
    defaults.viewer = d.viewer;
    defaults.viewerSwitches = d.viewerSwitches;

    constexpr const wchar_t* kSection = L"Compiler";
    struct Text {
        const wchar_t* key;
        std::wstring CompilerOptionValues::*field;
    };
    // Ties each profile key to its member, so the same rows serve loading, defaults and writing. A
    // new text option needs a row here and a default above.
    const Text texts[] = {{L"Compiler", &CompilerOptionValues::compiler},
                          {L"CompilerSwitches", &CompilerOptionValues::compilerSwitches},
                          {L"Assembler", &CompilerOptionValues::linker},
                          {L"AssemblerSwitches", &CompilerOptionValues::linkerSwitches},
                          {L"Programmer", &CompilerOptionValues::programmer},
                          {L"ProgSwitches", &CompilerOptionValues::programmerSwitches},
                          {L"ProgConfig", &CompilerOptionValues::configSwitches},
                          {L"ConfigProgram", &CompilerOptionValues::configProgram},
                          {L"Viewer", &CompilerOptionValues::viewer},
                          {L"ViewerSwitches", &CompilerOptionValues::viewerSwitches}};
    struct Flag {
        const wchar_t* key;
        int CompilerOptionValues::*field;
    };
    const Flag flags[] = {{L"AllowProgConfig", &CompilerOptionValues::configAllowed},
                          {L"AllowExtViewer", &CompilerOptionValues::viewerAllowed}};

    DlgCompilerOption dialog(programmerLocked, configLocked, parent);
    dialog.defaults = defaults;
    // A key missing from the profile takes the matching member of the tool defaults.
    for (const Text& t : texts) dialog.values.*t.field = AppProfile::GetString(kSection, t.key, defaults.*t.field);
    for (const Flag& f : flags) dialog.values.*f.field = AppProfile::GetInt(kSection, f.key, defaults.*f.field);
    dialog.showHelp = [](UINT context) {
        if (CBrevantoApp* app = CBrevantoApp::Get()) app->ShowHelp(context, 15);
    };
    if (!dialog.CreateFromTemplate()) return false;
    const int answer = runner ? runner(dialog) : dialog.ShowModal();
    // The two OK codes have different values, Windows' own and wxWidgets', and either one
    // confirms.
    if (answer != IDOK && answer != wxID_OK) return false;
    // Every value is written, also those left at their defaults. After the first OK the profile
    // holds them all, and a later change of the tool defaults no longer shows through.
    for (const Text& t : texts) AppProfile::WriteString(kSection, t.key, dialog.values.*t.field);
    for (const Flag& f : flags) AppProfile::WriteInt(kSection, f.key, dialog.values.*f.field);
    return true;
}
