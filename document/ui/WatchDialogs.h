#pragma once
// The modal dialogs of the watch view: a new value for a watched variable, an address to
// watch on the target, and the variable browser (pick variables to watch during a run, or copy
// their names outside one).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/VariableWatch.h"
#include "platform/ui/Dialog.h"

class BVFlowline;
class CBrevantoDoc;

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

class DlgBrowseVar;

// The variable browser's lists on the explorer's tree tool (the ports, the globals and the
// macro's locals). The program makes it, as the document's windows know no explorer;
// activating a variable in it reaches DlgBrowseVar::AddPicked.
class BrowseVarTree {
public:
    virtual ~BrowseVarTree() = default;
    // The tree's window, a child of the dialog.
    virtual wxWindow* GetWindow() = 0;
    // Activates every selected variable of the current list.
    virtual void ActivateSelection() = 0;
    // The texts of the current list's items that are not groups.
    virtual std::vector<std::wstring> ListedNames() = 0;
};

class DlgBrowseVar : public plat::ui::Dialog {
public:
    static constexpr int kTreeId = 4641;

    // watchMode: the document is simulating and the picked names become watches.
    DlgBrowseVar(CBrevantoDoc* document, bool watchMode, wxWindow* parent);
    ~DlgBrowseVar() override;
    void SetMacro(BVFlowline* macro) { m_macro = macro; }
    bool OnInitDialog() override;
    void OnOK() override;
    // A variable picked by its text: qualified, its index made "[]", and for an array the
    // elements asked for; then the dialog closes with OK.
    void AddPicked(const std::wstring& name, const Variable* variable);
    // Watch mode: as OK; browse mode: every listed name on the clipboard, one a line.
    void CopyNames();
    const std::vector<std::wstring>& GetPicked() const { return m_picked; }
    CBrevantoDoc* GetDocument() const { return m_document; }
    BVFlowline* GetMacro() const { return m_macro; }
    bool IsWatchMode() const { return m_watchMode; }
    // Null until the dialog is made, or when the program has no tree maker.
    BrowseVarTree* GetTree() const { return m_tree.get(); }

    // What asks for the elements of an array (the element picker); the text is the name
    // with "[]", replaced by the answer. False: cancelled. Tests answer it.
    using ElementPicker = std::function<bool(std::wstring& name)>;
    static void SetElementPicker(ElementPicker picker);
    static bool HasElementPicker();
    // What makes the tree for a dialog, as a child of parent with the id kTreeId.
    using TreeMaker = std::function<std::unique_ptr<BrowseVarTree>(DlgBrowseVar& dialog, wxWindow* parent)>;
    static void SetTreeMaker(TreeMaker maker);
    static bool HasTreeMaker();

private:
    CBrevantoDoc* m_document;
    bool m_watchMode;
    BVFlowline* m_macro = nullptr;
    std::vector<std::wstring> m_picked;
    std::unique_ptr<BrowseVarTree> m_tree;
    bool m_closing = false;
};
