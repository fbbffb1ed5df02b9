#pragma once
// The window of one macro inside its child frame. Until the flowchart view exists it is a plain
// placeholder that names the macro.
#include <wx/panel.h>

class BVFlowline;

class CBrevantoView : public wxPanel {
public:
    explicit CBrevantoView(wxWindow* parent);

    void SetFlowline(BVFlowline* macro);
    BVFlowline* GetMacro() const { return m_macro; }
    // 0 flowchart; the other kinds (1-3) come with the flowchart view.
    int GetViewKind() const { return 0; }
    void SetRelayoutPending(bool pending) { m_relayoutPending = pending; }
    // A pending re-layout is done at the next refresh.
    void RequestRelayout();

private:
    void OnPaint(wxPaintEvent& event);

    BVFlowline* m_macro = nullptr;
    bool m_relayoutPending = false;
};
