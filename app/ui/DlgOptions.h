#pragma once
// The Options dialog: the user preferences on three pages (flowchart looks, annotations,
// application), edited on a copy of the application's options; with "apply at once" ticked
// every change reaches the program while the dialog is open.
#include <wx/odcombo.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/ui/Dialog.h"
#include "support/ApplicationOptions.h"
#include "support/ui/CChildDialog.h"

class DlgOptions;

// Colour swatches whose item data is the colour; the table's last entry opens the colour
// chooser and shows text 316.
class CComboColorPicker : public wxOwnerDrawnComboBox {
public:
    CComboColorPicker(wxWindow* parent, int id, std::vector<COLORREF>* table);
    void Fill();
    COLORREF GetSelectedColour() const;
    bool SelectColour(COLORREF colour);
    bool AddColour(COLORREF colour, bool select);
    bool IsLastEntrySelected() const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override { return 18; }

private:
    std::vector<COLORREF>* m_table;
    bool m_filled = false;
};

// The four background patterns, drawn in the current background colour.
class CComboBackStyle : public wxOwnerDrawnComboBox {
public:
    CComboBackStyle(wxWindow* parent, int id, const COLORREF* colour);

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override { return 40; }

private:
    const COLORREF* m_colour;
};

class DlgOptions_Flowchart : public CChildDialog {
public:
    explicit DlgOptions_Flowchart(DlgOptions& owner) : CChildDialog(313), m_owner(owner) {}
    void Attach();
    void Init();
    bool Apply();

    CComboColorPicker* icon = nullptr;
    CComboColorPicker* back = nullptr;
    CComboColorPicker* selected = nullptr;
    CComboBackStyle* pattern = nullptr;

private:
    void ShowColour(CComboColorPicker* picker, LONG colour);
    void PickColour(CComboColorPicker* changed);
    void FillSkins(int control, std::vector<std::wstring>& files, const std::wstring& type, const std::wstring& chosen);
    DlgOptions& m_owner;
    std::vector<std::wstring> m_iconFiles, m_sourceFiles;
    COLORREF m_backColour = 0;
};

class DlgOptions_Annotate : public CChildDialog {
public:
    explicit DlgOptions_Annotate(DlgOptions& owner) : CChildDialog(314), m_owner(owner) {}
    void Attach();
    void Init();
    bool Apply();

private:
    DlgOptions& m_owner;
};

class DlgOptions_Application : public CChildDialog {
public:
    explicit DlgOptions_Application(DlgOptions& owner) : CChildDialog(315), m_owner(owner) {}
    void Attach();
    void Init();
    bool Apply();

private:
    void EnableWeb();
    DlgOptions& m_owner;
};

class DlgOptions : public plat::ui::Dialog {
public:
    static constexpr DWORD kHelpContext = 0x20136;

    explicit DlgOptions(wxWindow* owner);

    bool OnInitDialog() override;
    void OnOK() override;
    bool ApplyAll();
    void ApplyNow(int fontSize);
    void Defaults();

    ApplicationOptions options;
    int initialPage = -1;
    // The application's colour table the pickers mirror, its options and the re-apply of its
    // display settings (the caller's).
    std::vector<COLORREF>* colourTable = nullptr;
    ApplicationOptions* appOptions = nullptr;
    std::function<void()> applySettings;

    // Any control of the dialog or its pages by number (pages first, as numbers repeat).
    wxWindow* Control(int page, int id) const;
    CDlgTabCtrl* GetTabs() const { return m_tabs; }
    DlgOptions_Flowchart* FlowchartPage() const { return m_flowchart; }

private:
    void FillFonts();
    CDlgTabCtrl* m_tabs = nullptr;
    std::vector<std::wstring> m_fonts;
    // Windows of the tab control (it deletes them).
    DlgOptions_Flowchart* m_flowchart = nullptr;
    DlgOptions_Annotate* m_annotate = nullptr;
    DlgOptions_Application* m_application = nullptr;
};
