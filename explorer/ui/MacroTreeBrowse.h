#pragma once
// The explorer tool as a drop-down: a resizable popup holding a tool, the drop-down button that
// shows it, and an expression editor with that button whose chosen reference goes in at the
// caret. ExplorerBrowseStyle and ExplorerBrowseComboMaker let an expression grid make such
// combos for its browse cells.
#include <memory>
#include <vector>

#include "explorer/MacroTreeReference.h"
#include "explorer/ui/MacroTreeTool.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CSyntaxGrid.h"
#include "support/ui/CMenuDDown.h"
#include "support/ui/CWndMenu.h"

class MacroTree_Popup : public CWndMenu {
public:
    static constexpr int kToolId = 0x12345;
    MacroTreeTool& GetTool() { return m_tool; }
    void CreateContent(const wxRect& client) override;
    void LayoutContent(const wxRect& client) override;
    void FocusContent() override { OnShown(); }
    void OnShown();

private:
    MacroTreeTool m_tool;
};

class MacroTree_DDownPopup : public CMenuDDown, public MacroTreeOwner {
public:
    static constexpr int kPopupCommand = 4641;
    MacroTree_DDownPopup();
    ~MacroTree_DDownPopup() override;
    // Makes the popup window (256 x 448 at most the work area, at least 128 x 256); the button
    // owns the tool's commands.
    bool CreatePopup();
    void ShowDropDown(wxWindow* window, int x, int y) override;
    MacroTreeTool& GetTool() { return m_popup->GetTool(); }
    MacroTree_Popup& GetPopup() { return *m_popup; }
    // A reference was chosen.
    virtual void OnMenuItem(int nodeIndex, const MacroTreeReference& reference) {}
    using CMenuDDown::OnMenuItem;
    // The command rule of a drop-down browser: only a non-group node's default action, answered
    // with its reference; anything else goes to the node.
    bool OnTreeCommand(const MacroTreeCommand& command) override;
    // Who is told of the chosen reference instead of OnMenuItem (the combo).
    void SetReferenceSink(std::function<void(int, const MacroTreeReference&)> sink) { m_sink = std::move(sink); }

private:
    MacroTree_Popup* m_popup;
    std::function<void(int, const MacroTreeReference&)> m_sink;
};

class MacroTree_Combo : public CQVSyntaxCombobox {
public:
    MacroTree_Combo();
    ~MacroTree_Combo() override;
    // Replaces a placeholder of a dialog.
    bool Create(wxWindow* parent, int id, bool visible, wxWindow* placeholder);
    // A cell of an expression grid.
    bool CreateInGrid(wxWindow* parent, int id, bool visible, const wxRect& rect);
    int AddStyle(const MacroTreeStyle& style, bool makeCurrent);
    MacroTreeTool& GetTool() { return m_dropDown->GetTool(); }
    MacroTree_DDownPopup& GetDropDown() { return *m_dropDown; }
    void InsertReference(int nodeIndex, const MacroTreeReference& reference);

private:
    void Finish(bool created);

    MacroTree_DDownPopup* m_dropDown;
    bool m_handedOver = false;
};

// A content style handed to an expression grid for its browse cells.
class ExplorerBrowseStyle : public BrowseStyle {
public:
    explicit ExplorerBrowseStyle(const MacroTreeStyle& style) : m_style(style.Clone()) {}
    std::unique_ptr<BrowseStyle> Clone() const override { return std::make_unique<ExplorerBrowseStyle>(*m_style); }
    const MacroTreeStyle& GetStyle() const { return *m_style; }

private:
    std::unique_ptr<MacroTreeStyle> m_style;
};

// Makes the grid's browse combos: explorer combos over the given document source.
class ExplorerBrowseComboMaker : public BrowseComboMaker {
public:
    explicit ExplorerBrowseComboMaker(MacroTreeDocumentSource* source) : m_source(source) {}
    CQVSyntaxCombobox* CreateBrowseCombo(wxWindow* parent, int id, const wxRect& rect,
                                         const std::vector<const BrowseStyle*>& styles, int current) override;

private:
    MacroTreeDocumentSource* m_source;
};
