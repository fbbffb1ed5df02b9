#pragma once
// The base of the variable-like nodes (variables, constants, parameters, ports, functions,
// macros offered for a call): what a drop-down browser inserts for them. The kinds themselves
// fill GetReference; this base answers the node's name.
#include <string>

#include "explorer/MacroTreeNode.h"

class BVFlowline;

class MacroTreeNode_Variable : public MacroTreeNode {
public:
    using MacroTreeNode::MacroTreeNode;
    std::wstring GetClassPath() const override { return L"[Variable]" + MacroTreeNode::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Variable]"; }
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override {
        return FinishClone(std::make_unique<MacroTreeNode_Variable>(group, name, images), *this);
    }
    // The full reference an expression uses for the node.
    virtual std::wstring GetReference() { return GetName(); }
    // The macro that owns what the node stands for (null for a global), the node's name and
    // the reference text expressions use ("Macro.name" for a macro's own variable).
    static BVFlowline* GetReference(MacroTreeNode& node, std::wstring& name, std::wstring& reference);
};
