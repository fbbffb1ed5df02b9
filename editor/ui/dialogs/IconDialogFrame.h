#pragma once
// What the icon property dialogs share: the document and icon, the description with its
// comment drop-down, help, the expression fields with their drop-down explorer, and the
// resizing and placement memory of the resizable ones.
#include <wx/gdicmn.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/MessageDialog.h"

class BVCommand;
class BVFlowline;
class BVProject;
class BrowseComboMaker;
class BrowseStyle;
class CDlgDDown;
class CQVSyntaxCombobox;
class CQVSyntaxControl;
class ValidatorList;

namespace icondlg {

// Asks the application for help: data, command (15: a context id).
using HelpHandler = std::function<void(unsigned long data, unsigned command)>;
void SetHelpHandler(HelpHandler handler);
bool HasHelpHandler();
void AskForHelp(int helpId);

// The explorer's lists that the expression fields and the embedded explorers offer.
enum class BrowseList { Ports, Globals, Locals, Macros, NumericFunctions, StringFunctions };

// The project explorer's part in the dialogs: its list styles, its name-picking combo and
// its embedded explorer. Until the explorer installs one, the fields are plain expression
// combos and the explorer placeholders stay empty.
class IconDialogExplorer {
public:
    virtual ~IconDialogExplorer() = default;
    // The style of a list for an icon's macro (null when the list does not exist).
    virtual std::unique_ptr<BrowseStyle> MakeStyle(BrowseList list, BVFlowline* macro) = 0;
    virtual BrowseComboMaker& GetComboMaker() = 0;

    // What an embedded explorer tells its dialog.
    class Owner {
    public:
        virtual ~Owner() = default;
        // The default action of a node (its reference text); true when handled.
        virtual bool OnNodeChosen(const std::wstring& reference, bool isGroup) = 0;
        // The explorer rebuilt a list.
        virtual void OnListsRebuilt() = 0;
        // The text a drag of the node carries; empty for no text drag.
        virtual std::wstring DragText(const std::wstring& reference, bool isGroup) { return {}; }
    };
    // An embedded explorer over rect with the styles, the one at current shown first.
    virtual wxWindow* CreateEmbedded(wxWindow* parent, int id, const wxRect& rect,
                                     const std::vector<const BrowseStyle*>& styles, int current, BVFlowline* macro,
                                     Owner* owner) = 0;
};
void SetIconDialogExplorer(IconDialogExplorer* explorer);
IconDialogExplorer* GetIconDialogExplorer();

// The state of a radio button or check box (false for any other window, or none).
bool IsButtonOn(wxWindow* button);
void SetButtonOn(wxWindow* button, bool on);

// A window placement kept for one dialog class during the run.
struct PlacementRecord {
    bool set = false;
    wxRect rect;
};

// How a control follows a resize.
struct ResizeRule {
    int id;
    bool followX, keepLeft, followY, keepTop;
};

class IconDialogFrame : public plat::ui::Dialog {
public:
    static constexpr int kDescriptionId = 1108;
    static constexpr int kCommentButtonId = 1105;
    static constexpr int kCommentTemplate = 190;
    static constexpr int kCommentEditId = 1188;
    static constexpr int kHelpId = 1136;

    IconDialogFrame(UINT templateId, BVProject* document, BVCommand* icon, wxWindow* parent);
    ~IconDialogFrame() override;

    // DoModal, then the placement kept when the dialog is resizable.
    int RunModal();

    std::wstring m_description;
    std::wstring m_comment;

    BVCommand* GetIcon() const { return m_icon; }
    BVProject* GetDocument() const { return m_document; }
    BVFlowline* GetMacro() const;
    CDlgDDown* GetCommentButton() const { return m_commentButton; }
    int GetHelpContext() const;

protected:
    void LimitDescription();
    void CreateCommentDropDown();
    // The explorer's styles of those lists for the icon's macro (none until it is installed).
    std::vector<std::unique_ptr<BrowseStyle>> MakeStyles(const std::vector<BrowseList>& lists) const;
    // The standard lists of an expression field (all six, or the first three).
    std::vector<std::unique_ptr<BrowseStyle>> MakeStandardStyles(bool allSix) const;
    // An explorer embedded in the place of the placeholder, which is hidden, showing the lists
    // with the second one first; null until the explorer is installed.
    wxWindow* CreateEmbeddedExplorer(int placeholderId, int id, const std::vector<std::unique_ptr<BrowseStyle>>& lists,
                                     BVFlowline* macro, IconDialogExplorer::Owner* owner);
    // An embedded explorer on the right follows a resize: it moves across and grows downwards.
    static void MoveEmbeddedExplorer(wxWindow* explorer, int dx, int dy);
    // An expression combo over the placeholder: the explorer's when it is installed.
    CQVSyntaxCombobox* CreateExpressionField(int placeholderId, bool allSix);
    // Such a field holding one line of text, its errors marked, parsed by the grammar in the
    // icon's macro and checked by that record of the validators when they are given.
    CQVSyntaxCombobox* CreateLineField(int placeholderId, bool allSix, const std::wstring& grammar,
                                       const std::wstring& text, ValidatorList* validators = nullptr, int record = 0);

    // Resizing: the minimum in Cancel-button widths and heights, the rules, the placement.
    void MakeResizable(int minWidthUnits, int minHeightUnits, std::vector<ResizeRule> rules,
                       PlacementRecord* placement);
    // After the rules: the embedded explorer and the syntax editor follow.
    virtual void LayoutExtras(int dx, int dy) {}
    // Help, F1 and the Help button: the dialog's help context.
    virtual void OnHelpAsked() { AskForHelp(GetHelpContext()); }
    void RestorePlacement();

    BVProject* m_document;
    BVCommand* m_icon;

private:
    void OnSized();

    CDlgDDown* m_commentButton = nullptr;
    std::vector<ResizeRule> m_rules;
    PlacementRecord* m_placement = nullptr;
    wxSize m_lastClient;
    bool m_layoutReady = false;
};

}  // namespace icondlg
