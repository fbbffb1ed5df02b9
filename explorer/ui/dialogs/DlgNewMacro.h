#pragma once
// The new-macro and macro-properties dialog: name, description, return type, and the
// parameters and locals in an embedded explorer. It edits a macro the caller owns (as a rule a
// working copy); after OK the caller reads the name-changed and private flags and packs the
// slots (PackVariables).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

class BVFlowline;
class CBrevantoDoc;
class MacroTreeDocumentSource;
class MacroTreeTool;

namespace macrodlg {

// Help topics go to the handler the program installs (topic, help command).
using HelpHandler = std::function<void(unsigned long topic, int command)>;
void SetHelpHandler(HelpHandler handler);
bool HasHelpHandler();
void AskForHelp(unsigned long topic);

class DlgNewMacro : public plat::ui::Dialog {
public:
    static constexpr int kTemplate = 159;
    static constexpr int kNameId = 1092;
    static constexpr int kDescriptionId = 1177;
    static constexpr int kReturnTypeId = 1270;
    static constexpr int kPlaceholderId = 1275;
    static constexpr int kExplorerId = 1276;
    static constexpr int kPrivateId = 1516;
    static constexpr int kHelpId = 1136;
    static constexpr unsigned long kHelpTopic = 131231;
    static constexpr size_t kMaxDescription = 255;

    DlgNewMacro(CBrevantoDoc* document, BVFlowline* macro, bool mainMacro, bool interruptMacro, bool componentMacro,
                wxWindow* parent);
    ~DlgNewMacro() override;

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

    // Moves the used parameter and local slots to the front and frees the rest.
    void PackVariables();

    // In component mode: the component's function names, set before the run.
    std::vector<std::wstring> m_componentFunctions;
    bool m_private = false;
    bool m_nameChanged = false;

    MacroTreeTool* GetExplorer() const { return m_tree.get(); }

private:
    void OnReturnTypeChosen();

    CBrevantoDoc* m_document;
    BVFlowline* m_macro;
    bool m_main, m_interrupt, m_component;
    std::wstring m_openedName;
    std::wstring m_name, m_description;
    std::vector<std::wstring> m_typeEntries;
    // The embedded explorer lists the edited macro's records of this document.
    std::unique_ptr<MacroTreeDocumentSource> m_source;
    std::unique_ptr<MacroTreeTool> m_tree;
};

}  // namespace macrodlg
