#pragma once
// The explorer tool as a docking pane of the main window: it rebuilds lazily, once at idle
// time however many change notices came in between.
#include <wx/panel.h>

#include <string>

#include "explorer/ui/MacroTreeTool.h"

class MacroTree_Pane : public wxPanel {
public:
    static constexpr int kToolId = 4641;

    explicit MacroTree_Pane(std::wstring title);
    ~MacroTree_Pane() override;
    // Before Create: a pane without option toolbar.
    void SetWithToolbar(bool on) { m_withToolbar = on; }
    bool Create(wxWindow* parent, int id);

    // One more change to show at the next idle pass.
    void Invalidate() { ++m_pending; }
    // Rebuilds the current view when changes are pending; true when it did.
    bool OnIdleUpdate();
    void RebuildNow();
    int GetPendingCount() const { return m_pending; }
    const std::wstring& GetTitle() const { return m_title; }
    MacroTreeTool& GetTool() { return m_tool; }

private:
    void LayoutTool();

    std::wstring m_title;
    int m_pending = 0;
    bool m_withToolbar = true;
    MacroTreeTool m_tool;
};
