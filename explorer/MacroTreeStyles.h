#pragma once
// Content styles of the explorer and the node kinds they list: the built-in functions by kind,
// the document's macros, and the known target chips. Nodes keep names and indexes only and look
// their object up in the document whenever they act.
#include <memory>
#include <string>
#include <vector>

#include "explorer/MacroTreeNode_Variable.h"
#include "explorer/MacroTreeStyle.h"

class BVFlowline;

// A function list heading (index -1) or one catalogue entry of a kind (0 numeric, else string).
class MacroTreeNode_Funct : public MacroTreeNode_Variable {
public:
    MacroTreeNode_Funct(bool group, const std::wstring& name, std::int32_t images, std::uint8_t kind, int index);
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Funct]" + MacroTreeNode_Variable::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Funct]"; }
    TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) override;
    bool BeginOleDrag(MacroTreePoint start, std::wstring& text) override;
    void GetBannerText(std::wstring& labels, std::wstring& values) override;
    std::wstring GetReference() override { return GetName(); }
    std::uint8_t GetKind() const { return m_kind; }
    int GetIndex() const { return m_index; }

private:
    std::uint8_t m_kind;
    int m_index;
};

class MacroTreeStyle_Functions : public MacroTreeStyle {
public:
    explicit MacroTreeStyle_Functions(std::uint8_t kind) : m_kind(kind) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<MacroTreeStyle_Functions>(m_kind);
    }
    std::wstring GetTitle() const override;
    int GetImage() const override { return m_kind == 0 ? 6 : 7; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;

private:
    std::uint8_t m_kind;
};
class MacroTreeStyle_Functions_Num : public MacroTreeStyle_Functions {
public:
    MacroTreeStyle_Functions_Num() : MacroTreeStyle_Functions(0) {}
};
class MacroTreeStyle_Functions_String : public MacroTreeStyle_Functions {
public:
    MacroTreeStyle_Functions_String() : MacroTreeStyle_Functions(1) {}
};

// A macro of the document by name (the group form, as the macros style lists with the main macro).
class MacroTreeNode_Macro : public MacroTreeNode {
public:
    using MacroTreeNode::MacroTreeNode;
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Macro]" + MacroTreeNode::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Macro]"; }
    // The macro, looked up now; null when it went.
    BVFlowline* FindMacro() const;
    void GetBannerText(std::wstring& labels, std::wstring& values) override;
    // Commands, menus, the tracked drag onto a flowchart and the tip (MacroTreeMacroNodes.cpp).
    // A leaf lists its macro's return value, parameters, constants and variables.
    TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) override;
    bool BeginTrackDrag(MacroTreePoint start) override;
    bool TrackDrag(MacroTreePoint start, MacroTreePoint screen) override;
    void DropOutside(MacroTreePoint start, MacroTreePoint screen) override;
    bool HasActions() override { return true; }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;
    bool OnDefaultAction() override;
    std::wstring GetInfoTip() override;
    // The drop's data word: how many macros come before this one in the document.
    long GetDropData() const;
};

// A macro offered for a call: its name followed by "()".
class MacroTreeNode_MacroFn : public MacroTreeNode_Variable {
public:
    using MacroTreeNode_Variable::MacroTreeNode_Variable;
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[MacroFn]" + MacroTreeNode_Variable::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[MacroFn]"; }
    bool BeginOleDrag(MacroTreePoint start, std::wstring& text) override;
    std::wstring GetInfoTip() override;
    void GetBannerText(std::wstring& labels, std::wstring& values) override;
};

class MacroTreeStyle_Macros : public MacroTreeStyle {
public:
    explicit MacroTreeStyle_Macros(bool withMain) : m_withMain(withMain) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<MacroTreeStyle_Macros>(m_withMain);
    }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 8; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;

private:
    bool m_withMain;
};

// One known chip by its upper-case name.
class MacroTreeNode_Chiplist : public MacroTreeNode {
public:
    using MacroTreeNode::MacroTreeNode;
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Chiplist]" + MacroTreeNode::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Chiplist]"; }
};

// The known chips matching (or, with others set, not matching) a wildcard list.
class MacroTreeStyle_TargetChips : public MacroTreeStyle {
public:
    using ChipNames = std::shared_ptr<const std::vector<std::wstring>>;
    MacroTreeStyle_TargetChips(std::wstring title, std::wstring filter, bool others, ChipNames names);
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<MacroTreeStyle_TargetChips>(m_title, m_filter, m_others, m_names);
    }
    std::wstring GetTitle() const override { return m_title; }
    int GetImage() const override { return 1; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
    // How many known chips the same test lists.
    static int CountMatching(const std::vector<std::wstring>& names, const std::wstring& filter, bool others);

private:
    static bool Lists(const std::wstring& upperName, const std::wstring& filter, bool others);
    std::wstring m_title;
    std::wstring m_filter;
    bool m_others;
    ChipNames m_names;
};
