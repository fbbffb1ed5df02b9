#pragma once
// The modal dialogs of the watch view: a new value for a watched variable, an address to
// watch on the target, and the variable browser (pick variables to watch during a run, or copy
// their names outside one).
#include <string>
#include <vector>

#include "document/VariableWatch.h"
#include "platform/ui/Dialog.h"

class BVFlowline;
class CBrevantoDoc;
class wxListCtrl;

class DlgChangeVarVal : public plat::ui::Dialog {
public:
    DlgChangeVarVal(CBrevantoDoc* document, wxWindow* parent);
    bool OnInitDialog() override;
    void OnOK() override { Validate(); }
    // OK: closes only when "name = value" reads as an assignment (else message 307);
    // true when it closed.
    bool Validate() override;

    std::wstring m_name;
    std::wstring m_value;

private:
    CBrevantoDoc* m_document;
};

class DlgAddWatchAddress : public plat::ui::Dialog {
public:
    explicit DlgAddWatchAddress(wxWindow* parent);
    bool OnInitDialog() override;
    void OnOK() override { Validate(); }
    // OK: closes with the address when the text is hexadecimal (else message 601); true
    // when it closed.
    bool Validate() override;

    std::wstring m_text;
    LONG m_address = -1;
};

class DlgBrowseVar : public plat::ui::Dialog {
public:
    // watchMode: the document is simulating and the picked names become watches.
    DlgBrowseVar(CBrevantoDoc* document, bool watchMode, wxWindow* parent);
    void SetMacro(BVFlowline* macro) { m_macro = macro; }
    bool OnInitDialog() override;
    void OnOK() override;
    // A variable picked by its text: qualified, its index made "[]", and for an array the
    // elements asked for; then the dialog closes with OK.
    void AddPicked(const std::wstring& name, const Variable* variable);
    // Watch mode: as OK; browse mode: every listed name on the clipboard, one a line.
    void CopyNames();
    const std::vector<std::wstring>& GetPicked() const { return m_picked; }
    const std::vector<BrowseEntry>& GetEntries() const { return m_entries; }
    wxListCtrl* GetList() const { return m_list; }

    // What asks for the elements of an array (the element picker); the text is the name
    // with "[]", replaced by the answer. False: cancelled. Tests answer it.
    using ElementPicker = std::function<bool(std::wstring& name)>;
    static void SetElementPicker(ElementPicker picker);

private:
    CBrevantoDoc* m_document;
    bool m_watchMode;
    BVFlowline* m_macro = nullptr;
    std::vector<BrowseEntry> m_entries;
    std::vector<std::wstring> m_picked;
    wxListCtrl* m_list = nullptr;
    bool m_closing = false;
};
