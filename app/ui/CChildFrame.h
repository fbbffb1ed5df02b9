#pragma once
// One macro window: a page of the main frame's notebook holding the macro's view. Its title
// is the macro's name. Its view asks the host it is given of the frame around it.
#include <wx/panel.h>

class CBrevantoView;
class FlowViewHost;

class CChildFrame : public wxPanel {
public:
    explicit CChildFrame(wxWindow* parent, FlowViewHost* host = nullptr);
    CBrevantoView* GetActiveView() const { return m_view; }

private:
    CBrevantoView* m_view;
};
