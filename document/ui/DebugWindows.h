#pragma once
// The debug windows of the main frame: the watch, call stack and analogue input panes (made
// when the frame makes its panes), the C code viewer (made hidden at its first use), and what
// the document and its run ask of them. The frame forwards its simulation views' refreshes
// here and hands this object the debugger's and the code viewer's roles.
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>

#include "document/BVDocumentFrame.h"
#include "document/ui/BVAnalogueView.h"
#include "document/ui/CDlgCViewer.h"
#include "document/ui/CallStackView.h"
#include "document/ui/VariableView.h"

class AnalogState;
class KTE_Core;
class VarManager;
class wxWindow;

class DebugWindows : public BVDebugViews, public BVCodeViewer {
public:
    using DocumentSource = std::function<CBrevantoDoc*()>;
    // Shows or hides a docking pane by name; sets a pane's caption.
    using PaneShower = std::function<void(const std::string& pane, bool show)>;
    using PaneCaption = std::function<void(const std::string& pane, const wxString& caption)>;

    DebugWindows(wxWindow* owner, DocumentSource document);
    ~DebugWindows() override;
    void SetPaneHandlers(PaneShower show, PaneCaption caption);
    void SetPainterFactory(CDlgCViewer::PainterFactory factory) { m_painter = std::move(factory); }

    // The panes' windows, made in the parent the frame gives; null when one cannot be made.
    wxWindow* CreateVariablePane(wxWindow* parent);
    wxWindow* CreateCallStackPane(wxWindow* parent);
    wxWindow* CreateAnaloguePane(wxWindow* parent);

    // What the run refreshes.
    void UpdateVariableView(VarManager& variables);
    void UpdateCallStack(KTE_Core& core);
    void UpdateAnalogueView(AnalogState* analogues);
    void SetCallStackViewActive(bool active);
    void SetVariableViewActive(bool active);
    // A run starts (mode 1: the panes remembered as visible are shown) or ends (mode 0: they
    // are hidden, their visibility remembered).
    void OnRunMode(int mode, const std::function<bool(const std::string&)>& isVisible);

    // --- BVDebugViews, BVCodeViewer
    void ShowTargetCallStack(const IcdCallStack& stack) override;
    bool ShowCodeViewer(CBrevantoDoc& document, const CodeBuffer& code) override;

    VariableView* GetVariableView() const;
    CallStackView* GetCallStackView() const;
    BVAnalogueView* GetAnalogueView() const;
    // The viewer, made hidden on first use.
    CDlgCViewer* GetCodeViewer();
    CDlgCViewer* GetCodeViewerIfMade() const { return m_viewer.get(); }

private:
    wxWindow* m_owner;
    DocumentSource m_document;
    PaneShower m_show;
    PaneCaption m_caption;
    CDlgCViewer::PainterFactory m_painter;
    wxWeakRef<VariableView> m_variables;
    wxWeakRef<CallStackView> m_callStack;
    wxWeakRef<BVAnalogueView> m_analogue;
    wxWeakRef<CDlgCViewer> m_viewer;
    bool m_running = false;
};
