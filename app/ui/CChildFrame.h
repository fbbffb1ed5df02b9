#pragma once
// One macro window: a page of the main frame's notebook holding the macro's view. Its title
// is the macro's name.
#include <wx/panel.h>

class CBrevantoView;

class CChildFrame : public wxPanel {
public:
    explicit CChildFrame(wxWindow* parent);
    CBrevantoView* GetActiveView() const { return m_view; }

private:
    CBrevantoView* m_view;
};
