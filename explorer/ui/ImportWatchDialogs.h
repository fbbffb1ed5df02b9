#pragma once
// The element of an array to watch. (The import name clash is macrodlg::DlgVariableConflict.)
#include <string>

#include "platform/ui/Dialog.h"

class CBrevantoDoc;
class VarManager;
class wxWindow;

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

// The elements of the array name to watch, asked through DlgWatchVariable: true after OK,
// with the chosen element or range in name.
bool PickWatchElements(CBrevantoDoc* document, std::wstring& name, wxWindow* parent);
