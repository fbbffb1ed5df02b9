#pragma once
// The name clash of an imported global variable: keep the document's variable (the imported
// macro then uses it) or import the variable under a new, checked name.
#include <functional>
#include <string>

#include "platform/ui/Dialog.h"

class CBrevantoDoc;

namespace macrodlg {

class DlgVariableConflict : public plat::ui::Dialog {
public:
    static constexpr int kTemplate = 189;
    static constexpr int kExistingId = 1190;
    static constexpr int kNewNameId = 1191;
    static constexpr int kImportedId = 1192;
    static constexpr int kKeepId = 1188;
    static constexpr int kRenameId = 1189;
    static constexpr int kHelpId = 1136;
    static constexpr unsigned long kHelpTopic = 98332;

    // takenInImport: whether another imported variable has the name (null: none).
    DlgVariableConflict(CBrevantoDoc* document, std::function<bool(const std::wstring&)> takenInImport,
                        wxWindow* parent);

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;

    // Set before the run: both declarations with their sizes.
    std::wstring m_existing, m_imported;
    // After IDOK: keep the document's variable, or the new name.
    bool m_useExisting = false;
    std::wstring m_newName;

private:
    void OnRename();

    CBrevantoDoc* m_document;
    std::function<bool(const std::wstring&)> m_takenInImport;
};

}  // namespace macrodlg
