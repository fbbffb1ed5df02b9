#pragma once
// Two small decisions about variables: an imported global whose name the project already has
// (keep the project's variable or import under a checked new name), and the element of an
// array to watch.
#include <string>

#include "platform/ui/Dialog.h"

class CBrevantoDoc;
class VarManager;

class DlgVariableConflict : public plat::ui::Dialog {
public:
    static constexpr UINT kTemplate = 189;
    static constexpr int kNewNameId = 1191;
    static constexpr int kDocumentDeclarationId = 1190;
    static constexpr int kImportedDeclarationId = 1192;
    static constexpr int kKeepId = 1188;
    static constexpr int kRenameId = 1189;
    static constexpr unsigned long kHelpTopic = 98332;

    DlgVariableConflict(CBrevantoDoc* document, VarManager* imported, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    // Set by the caller before the run: the qualified names with their sizes.
    std::wstring m_documentDeclaration;
    std::wstring m_importedDeclaration;
    // Answers: the new name as typed and its name part; 1 to keep the project's variable.
    std::wstring m_newName;
    std::wstring m_newNamePart;
    int m_useExisting = 0;

private:
    void OnRename();
    void OnKeep();

    CBrevantoDoc* m_document;
    VarManager* m_imported;
};

class DlgWatchVariable : public plat::ui::Dialog {
public:
    // Template 33239, numbered below the window-id limit.
    static constexpr UINT kTemplate = 3239;
    static constexpr int kTextId = 1099;
    static constexpr int kPromptId = 1194;

    // A type of -1 is looked up in the document.
    DlgWatchVariable(CBrevantoDoc* document, const std::wstring& name, int type, wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    std::wstring m_text;

private:
    CBrevantoDoc* m_document;
    std::wstring m_name;
    int m_type;
    int m_size = 0;
};
