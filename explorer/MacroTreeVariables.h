#pragma once
// The program's data in the explorer: the variable node kinds (chip registers, globals,
// global constants, and a macro's parameters, locals, local constants and return value) with
// their menus, commands, drags, tips and banner, and the ports, globals and locals styles that
// list them. Nodes keep names only and find their variable whenever they act.
#include <memory>
#include <string>

#include "explorer/MacroTreeNode_Variable.h"
#include "explorer/MacroTreeStyle.h"

class BVFlowline;
class VarManager;
class Variable;

// The image of a variable type.
int GetVariableTypeImage(int type);

// The shared base of the seven kinds.
class MacroTreeNode_VariableKind : public MacroTreeNode_Variable {
public:
    MacroTreeNode_VariableKind(bool group, const std::wstring& name, std::int32_t images, bool local);
    bool IsLocal() const { return m_local; }
    TreeItem AddToTree(TreeItem parent, TreeItem after, MacroTreePaths& paths, bool bold) override;
    bool BeginOleDrag(MacroTreePoint start, std::wstring& text) override;
    bool HasActions() override { return true; }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;
    bool OnDefaultAction() override;
    std::wstring GetInfoTip() override;
    void GetBannerText(std::wstring& labels, std::wstring& values) override;
    std::wstring GetReference() override;
    using MacroTreeNode_Variable::GetReference;

    // A leaf for the variable when it passes the filters; the new item, else after.
    TreeItem AddVariableItem(TreeItem item, TreeItem after, Variable& variable, bool chip, bool includeLocal,
                             bool constant);
    static int GetTypeImages(int type) { return GetVariableTypeImage(type); }

protected:
    // Appends the shared variable menu (parameters, globals, locals and constants use it).
    void AddSharedMenu(MacroTreeMenu& menu);
    // The macro whose records a macro-owned heading lists.
    BVFlowline* FindListedMacro(TreeItem item) const;
    // Ends a listing: drops what follows the last leaf, sorts when asked.
    TreeItem FinishListing(TreeItem item, TreeItem last, bool sort);
    TreeItem AddVariablesOf(TreeItem item, const VarManager& set, bool chip, bool constant, bool sort);
    TreeItem AddVariableArray(TreeItem item, Variable* records, int count, bool chip, bool constant, bool sort);

private:
    bool m_local;
};

#define QV_VARIABLE_NODE_KIND(Kind, Tag)                                                                              \
    class Kind : public MacroTreeNode_VariableKind {                                                                  \
    public:                                                                                                           \
        Kind(bool group, const std::wstring& name, std::int32_t images);                                              \
        std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name,                                    \
                                             std::int32_t images) const override {                                    \
            return FinishClone(std::make_unique<Kind>(group, name, images), *this);                                   \
        }                                                                                                             \
        std::wstring GetClassPath() const override { return L"[" Tag L"]" + MacroTreeNode_Variable::GetClassPath(); } \
        std::wstring GetClassTag() const override { return L"[" Tag L"]"; }                                           \
        TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) override;                          \
        bool BuildMenu(MacroTreeMenu& menu) override;                                                                 \
    };

QV_VARIABLE_NODE_KIND(MacroTreeNode_PVar, L"PVar")
QV_VARIABLE_NODE_KIND(MacroTreeNode_GVar, L"GVar")
QV_VARIABLE_NODE_KIND(MacroTreeNode_GConst, L"GConst")
QV_VARIABLE_NODE_KIND(MacroTreeNode_LVar, L"LVar")
QV_VARIABLE_NODE_KIND(MacroTreeNode_LConst, L"LConst")
QV_VARIABLE_NODE_KIND(MacroTreeNode_Param, L"Param")
QV_VARIABLE_NODE_KIND(MacroTreeNode_Return, L"Return")

#undef QV_VARIABLE_NODE_KIND

// --- Styles

// A style that lists one heading of a variable kind.
template <class Node, int TitleText, int HeadingText, int Image>
class MacroTreeStyle_VariableHeading : public MacroTreeStyle {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<MacroTreeStyle_VariableHeading>();
    }
    std::wstring GetTitle() const override;
    int GetImage() const override { return Image; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
};

class MacroTreeStyle_Ports : public MacroTreeStyle_VariableHeading<MacroTreeNode_PVar, 33371, 33371, 3> {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_Ports>(); }
};
class MacroTreeStyle_GlobalConsts : public MacroTreeStyle_VariableHeading<MacroTreeNode_GConst, 33375, 33375, 4> {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_GlobalConsts>(); }
};
class MacroTreeStyle_GlobalVars : public MacroTreeStyle_VariableHeading<MacroTreeNode_GVar, 33374, 222, 4> {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_GlobalVars>(); }
};
class MacroTreeStyle_LocalConsts : public MacroTreeStyle_VariableHeading<MacroTreeNode_LConst, 33375, 33375, 14> {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_LocalConsts>(); }
};
class MacroTreeStyle_LocalVars : public MacroTreeStyle_VariableHeading<MacroTreeNode_LVar, 33374, 33374, 5> {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_LocalVars>(); }
};

// The parameters heading; nothing for the main macro unless it has parameters.
class MacroTreeStyle_LocalParams : public MacroTreeStyle {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_LocalParams>(); }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 15; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
};

// The return value's line; nothing for the main macro.
class MacroTreeStyle_LocalReturn : public MacroTreeStyle {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_LocalReturn>(); }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 5; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
};

class MacroTreeStyle_Globals : public MacroTreeStyle {
public:
    MacroTreeStyle_Globals(bool constants = true, bool variables = true)
        : m_constants(constants), m_variables(variables) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<MacroTreeStyle_Globals>(m_constants, m_variables);
    }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 4; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;

private:
    bool m_constants, m_variables;
};

class MacroTreeStyle_Locals : public MacroTreeStyle {
public:
    MacroTreeStyle_Locals(bool returnValue = true, bool parameters = true, bool constants = true, bool variables = true)
        : m_return(returnValue), m_params(parameters), m_constants(constants), m_variables(variables) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<MacroTreeStyle_Locals>(m_return, m_params, m_constants, m_variables);
    }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 5; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;

private:
    bool m_return, m_params, m_constants, m_variables;
};

// The macro the local styles list: the tool's, else the active flowchart's.
BVFlowline* LocalStyleMacro(const MacroTreeContext& context);
