/*
 * Makes the debug panes and the code viewer, forwards the run's updates to them, and shows or
 * hides the panes as a run starts and ends. Windows are held by weak references, so one that is
 * destroyed elsewhere reads as null and later updates skip it. Pane visibility goes through the
 * handlers given to SetPaneHandlers and is kept between runs in the application profile.
 */
#include "document/ui/DebugWindows.h"

#include "document/CBrevantoDoc.h"
#include "support/AppProfile.h"
#include "targets/BVPICDevice.h"

namespace {

// The profile values that remember which panes a run shows.
struct RunPane {
    const char* pane;
    const wchar_t* entry;
};
constexpr RunPane kRunPanes[] = {{CallStackView::kPaneName, L"CallStackVisibility"},
                                 {VariableView::kPaneName, L"VariableViewVisibility"},
                                 {BVAnalogueView::kPaneName, L"AnalogueViewVisibility"}};
constexpr const wchar_t* kSection = L"SimulationDialogs";

}  // namespace

DebugWindows::DebugWindows(wxWindow* owner, DocumentSource document)
    : m_owner(owner), m_document(std::move(document)) {}

DebugWindows::~DebugWindows() = default;

void DebugWindows::SetPaneHandlers(PaneShower show, PaneCaption caption) {
    m_show = std::move(show);
    m_caption = std::move(caption);
}

wxWindow* DebugWindows::CreateVariablePane(wxWindow* parent) {
    // The caption handler is looked up when the caption changes, so SetPaneHandlers may be called
    // after the pane is made. The lambda keeps this object's address, which must stay valid while
    // the view can report captions.
    auto* view = new VariableView(m_document, [this](const wxString& caption) {
        if (m_caption) m_caption(VariableView::kPaneName, caption);
    });
    if (!view->CreatePane(parent)) {
        view->Destroy();
        return nullptr;
    }
    m_variables = view;
    return view;
}

wxWindow* DebugWindows::CreateCallStackPane(wxWindow* parent) {
    auto* view = new CallStackView(m_document, [this](const wxString& caption) {
        if (m_caption) m_caption(CallStackView::kPaneName, caption);
    });
    if (!view->CreatePane(parent)) {
        view->Destroy();
        return nullptr;
    }
    m_callStack = view;
    return view;
}

wxWindow* DebugWindows::CreateAnaloguePane(wxWindow* parent) {
    auto* view = new BVAnalogueView;
    if (!view->CreatePane(parent)) {
        view->Destroy();
        return nullptr;
    }
    m_analogue = view;
    return view;
}

void DebugWindows::UpdateVariableView(VarManager& variables) {
    if (m_variables) m_variables->Refresh(variables);
}

void DebugWindows::UpdateCallStack(KTE_Core& core) {
    if (m_callStack) m_callStack->ShowCallStack(core);
}

void DebugWindows::UpdateAnalogueView(AnalogState* analogues) {
    if (m_analogue) m_analogue->UpdateValues(analogues);
}

void DebugWindows::SetCallStackViewActive(bool active) {
    if (m_callStack) m_callStack->SetActive(active);
}

void DebugWindows::SetVariableViewActive(bool active) {
    if (m_variables) m_variables->SetActive(active);
}

void DebugWindows::OnRunMode(int mode, const std::function<bool(const std::string&)>& isVisible) {
    const bool running = mode != 0;
    // Only a change between zero and non-zero counts: going from mode 1 to 2 does nothing, so the
    // panes are not shown again over the user's choices.
    if (running == m_running) return;
    m_running = running;
    if (running) {
        CBrevantoDoc* doc = m_document ? m_document() : nullptr;
        const BVPICDevice* chip = doc ? doc->GetDevice() : nullptr;
        // Without a document or a device the count is 0, which keeps the analogue pane hidden even
        // if its profile value is 1.
        const int inputs = chip ? chip->GetADCCount() : 0;
        if (m_analogue) m_analogue->Rebuild(inputs, inputs > 0);
        for (const RunPane& p : kRunPanes) {
            bool show = AppProfile::GetInt(kSection, p.entry, 1) != 0;
            // This compares pointers, not text; it works because the table entry is a copy of
            // kPaneName itself.
            if (p.pane == BVAnalogueView::kPaneName) show = show && inputs > 0;
            if (m_show) m_show(p.pane, show);
        }
        return;
    }
    for (const RunPane& p : kRunPanes) {
        // Visibility must be read before the pane is hidden below, or each run would end by
        // storing 0.
        const bool shown = isVisible && isVisible(p.pane);
        // A hidden analogue pane is not recorded, because it may be hidden merely for lack of
        // inputs; its earlier value then stays for the next run.
        if (p.pane != BVAnalogueView::kPaneName || shown) AppProfile::WriteInt(kSection, p.entry, shown ? 1 : 0);
        if (m_show) m_show(p.pane, false);
    }
}

void DebugWindows::ShowTargetCallStack(const IcdCallStack& stack) {
    if (m_callStack) m_callStack->ShowTargetCallStack(stack);
}

CDlgCViewer* DebugWindows::GetCodeViewer() {
    // Also true after a made viewer has been destroyed, so the next request builds a new one.
    if (!m_viewer) {
        auto* viewer = new CDlgCViewer(m_owner, m_document, m_painter);
        if (!viewer->CreateFromTemplate()) {
            viewer->Destroy();
            return nullptr;
        }
        viewer->InitDialog();
        viewer->Hide();
        m_viewer = viewer;
    }
    return m_viewer.get();
}

bool DebugWindows::ShowCodeViewer(CBrevantoDoc&, const CodeBuffer& code) {
    CDlgCViewer* viewer = GetCodeViewer();
    if (!viewer) return false;
    viewer->ShowCode(code);
    viewer->Show();
    viewer->Raise();
    return true;
}

VariableView* DebugWindows::GetVariableView() const {
    return m_variables.get();
}
CallStackView* DebugWindows::GetCallStackView() const {
    return m_callStack.get();
}
BVAnalogueView* DebugWindows::GetAnalogueView() const {
    return m_analogue.get();
}
