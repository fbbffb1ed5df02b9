#pragma once
// The customisation of one placed component's C code: its records (fixed sections, the
// macros of its code file, macros the user added) with their prototypes, and the commands
// that add, edit and delete a macro, edit a record's code, and export or import all
// customisations as a ".qvc" file. It changes the component's store at once; Cancel does not
// undo what the buttons did.
#include <functional>
#include <string>

#include "platform/ui/Dialog.h"

class BVComponent;
class CBrevantoDoc;
class CCustomCode;
class CDlgCompCodeEdit;
class wxListCtrl;
class wxListEvent;

class CDlgCustomiseCode : public plat::ui::Dialog {
public:
    static constexpr UINT kTemplate = 463;

    CDlgCustomiseCode(CBrevantoDoc& document, BVComponent& component, const wchar_t* macro, wxWindow* parent);
    ~CDlgCustomiseCode() override;

    bool OnInitDialog() override;
    void OnOK() override;

    virtual void SelectListItem(int row);
    virtual void OnSelectItem(int row);

    void OnAddMacro();
    void OnEditMacro();
    void OnDeleteMacro();
    void OnImport();
    void OnExport();
    void OnEditCode();

    int GetSelectedId() const { return m_selectedId; }
    const std::wstring& GetSelectedName() const { return m_selectedName; }

    // Tests answer the file choosers (open: true) and run the code editor.
    using FileChooser = std::function<bool(bool open, std::wstring& path)>;
    static void SetFileChooser(FileChooser chooser);
    using EditorRunner = std::function<int(CDlgCompCodeEdit& editor)>;
    static void SetEditorRunner(EditorRunner runner);

private:
    void OnListItem(wxListEvent& event);
    void FillList();
    void SelectByName();
    void SizeFirstColumn();
    void ShowSelection();
    // Text 640 and true when a flowchart calls the macro.
    bool IsInUse(const std::wstring& macro);
    bool ChooseFile(bool open, std::wstring& path);

    int m_selectedId = 0;
    int m_selectedRow = 0;
    CCustomCode& m_store;
    BVComponent& m_component;
    std::wstring m_prototype;
    std::wstring m_secondText;
    std::wstring m_selectedName;
    wxListCtrl* m_list = nullptr;
    CBrevantoDoc& m_document;
};
