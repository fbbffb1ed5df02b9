#pragma once
// The placed components in the explorer: a heading listing them, each component with its
// macros (the control's public ones, then those the user added), and the styles that list them.
// Nodes keep a name and a position only and find their component again whenever they act.
#include <memory>
#include <string>

#include "explorer/MacroTreeStyle.h"

class BVComponent;

class MacroTreeNode_Component : public MacroTreeNode {
public:
    using MacroTreeNode::MacroTreeNode;
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Component]" + MacroTreeNode::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Component]"; }
    TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) override;
    bool HasActions() override { return !IsGroup(); }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;
    bool OnDefaultAction() override { return IsGroup(); }
    std::wstring GetInfoTip() override { return {}; }
    void GetBannerText(std::wstring& labels, std::wstring& values) override;
    // 1-based position in the document's list of placed components; 0 when not set.
    int GetPosition() const { return m_position; }
    void SetPosition(int position) { m_position = position; }
    BVComponent* FindComponent() const;

private:
    int m_position = 0;
};

class MacroTreeNode_CMacro : public MacroTreeNode {
public:
    using MacroTreeNode::MacroTreeNode;
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[CMacro]" + MacroTreeNode::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[CMacro]"; }
    TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) override { return after; }
    bool BeginTrackDrag(MacroTreePoint start) override;
    bool TrackDrag(MacroTreePoint start, MacroTreePoint screen) override;
    void DropOutside(MacroTreePoint start, MacroTreePoint screen) override;
    bool HasActions() override { return !IsGroup(); }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;
    bool OnDefaultAction() override { return IsGroup(); }
    std::wstring GetInfoTip() override { return {}; }
    void GetBannerText(std::wstring& labels, std::wstring& values) override;
    // The macro's number in its component: its index among the control's macros, or -n for
    // the n-th function the user added.
    int GetMacroNumber() const { return m_macro; }
    void SetMacroNumber(int number) { m_macro = number; }
    // The drop's data word: the component's position in the low 16 bits, the macro number
    // shifted left by 16; 0 without a component node above.
    long GetDropData() const;
    // The name of the component node above; empty when there is none.
    std::wstring GetComponentName() const;

private:
    int m_macro = 0;
};

class MacroTreeStyle_Components : public MacroTreeStyle {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_Components>(); }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 9; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
};

// The macros of one placed component, by the component's display name.
class MacroTreeStyle_CMacro : public MacroTreeStyle {
public:
    explicit MacroTreeStyle_CMacro(std::wstring component) : m_component(std::move(component)) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<MacroTreeStyle_CMacro>(m_component);
    }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 9; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;

private:
    std::wstring m_component;
};

// The drop word of a component-macro call.
long MakeComponentMacroDropData(int position, int macroNumber);
