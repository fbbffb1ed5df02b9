#pragma once
// Dialog templates shown inside other windows: the embedded dialog class, the registry of
// factories that give a template its class with code, and the tab control whose tabs each
// show one embedded dialog. A template embedded this way is a panel template (wx cannot turn
// a top-level window into a child); Enter and Escape of the embedded dialog go to its host.
#include <wx/notebook.h>
#include <wx/panel.h>

#include <string>
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

class CChildDialog : public wxPanel {
public:
    explicit CChildDialog(UINT templateId = 0);

    UINT GetTemplateId() const { return m_templateId; }
    void SetTemplateId(UINT id) { m_templateId = id; }
    // Creates the window from its template as a child of parent (an empty panel for
    // template 0); false when the template cannot be loaded.
    bool CreateFromTemplate(wxWindow* parent);

    // Embedded (popup false): IDOK / IDCANCEL are posted to the parent window. As an
    // ordinary dialog (popup true): the dialog holding it ends with that result.
    virtual void OnOK();
    virtual void OnCancel();

    bool popup = false;

private:
    void EndWith(int id);
    UINT m_templateId;
};

// A factory of the dialog class that has code behind one or more templates; registered while
// it lives.
class CWndMenuChildDlg {
public:
    CWndMenuChildDlg();
    virtual ~CWndMenuChildDlg();
    CWndMenuChildDlg(const CWndMenuChildDlg&) = delete;
    CWndMenuChildDlg& operator=(const CWndMenuChildDlg&) = delete;
    // A new dialog object (no window yet) for that template, or null.
    virtual CChildDialog* Create(UINT templateId) { return nullptr; }
};

void RegisterChildDialogFactory(CWndMenuChildDlg* factory);
void UnregisterChildDialogFactory(CWndMenuChildDlg* factory);
// The first registered factory's answer, else a plain embedded dialog. The caller owns it.
CChildDialog* CreateChildDialog(UINT templateId);

// A tab control whose tabs each show an embedded dialog. The pages are the notebook's
// children (wx places and shows them); the control does not own the page objects' lifetime
// beyond the window tree: destroying the control destroys their windows.
class CDlgTabCtrl : public wxNotebook {
public:
    bool Create(wxWindow* parent, int id, long style, const wxRect& rect);
    bool CreateOver(wxWindow* parent, int id, long style, wxWindow* placeholder);
    // Adds a tab titled by the language text of that number (the page's label for 0). A page
    // without a window is created from the template, embedded.
    bool AddPage(UINT titleNumber, UINT templateId, CChildDialog* page);
    CChildDialog* GetDialogPage(size_t index) const;

private:
    struct Page {
        std::wstring title;
        UINT templateId;
        CChildDialog* page;
    };
    std::vector<Page> m_pages;
};

QV_SUPPORT_API_END
