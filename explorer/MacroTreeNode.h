#pragma once
// The node behind every line of an explorer tree: what the line shows (name, images, group
// flag, tip), the context it works in, and the operations the tree view calls for insertion,
// drag and drop, commands, menus, default actions, info tips and the banner. Node kinds
// override them. MacroTreeNode_Host wraps another node so that a dialog can put its own
// behaviour in front of a standard node.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "explorer/ExplorerTree.h"

class BVFlowline;
class CBrevantoDoc;
class MacroTreeMenu;
class MacroTreeToolCore;
class MacroTreeView;

// The saved selection path of a view (item first, one entry per level).
using MacroTreePaths = std::vector<std::wstring>;

struct MacroTreePoint {
    int x = 0;
    int y = 0;
};

// Plain data copied by value; the node owns none of it.
struct MacroTreeContext {
    CBrevantoDoc* document = nullptr;
    BVFlowline* activeMacro = nullptr;  // the macro of the active flowchart view
    MacroTreeToolCore* tool = nullptr;
    MacroTreeView* view = nullptr;
    ExplorerTree* tree = nullptr;
    TreeItem item = nullptr;
};

// Image index in the low 16 bits, selected image in the high 16 bits; -1 sets image 0 and
// leaves the selected image alone.
inline constexpr std::int32_t MakeTreeImages(int image, int selected) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(selected) << 16) |
                                     (static_cast<std::uint32_t>(image) & 0xFFFFu));
}

class MacroTreeNode {
public:
    MacroTreeNode(bool group, std::wstring name, std::int32_t images);
    virtual ~MacroTreeNode() = default;
    MacroTreeNode(const MacroTreeNode&) = delete;
    MacroTreeNode& operator=(const MacroTreeNode&) = delete;

    virtual std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const;
    virtual MacroTreeNode* GetInner() { return this; }
    virtual std::wstring GetClassPath() const { return L"[]"; }
    virtual std::wstring GetClassTag() const { return L"[]"; }
    virtual void SetContext(const MacroTreeContext& context) { m_context = context; }
    void SetContext(const MacroTreeNode& other) { SetContext(other.m_context); }
    virtual void SetContextFromView(MacroTreeView& view, TreeItem item);
    virtual bool IsGroup() const { return m_group; }
    virtual std::wstring GetName() const { return m_name; }
    virtual std::int32_t GetImages() const { return m_images; }
    virtual std::wstring GetTip() const { return m_tip; }
    virtual TreeItem AddToTree(TreeItem parent, TreeItem after, MacroTreePaths& paths, bool bold);
    virtual TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths);
    virtual TreeItem InsertItem(TreeItem parent, TreeItem after, bool bold, bool expanded);
    virtual bool BeginOleDrag(MacroTreePoint start, std::wstring& text) { return false; }
    virtual bool BeginTrackDrag(MacroTreePoint start) { return false; }
    virtual bool TrackDrag(MacroTreePoint start, MacroTreePoint screen) { return false; }
    virtual void EndTrackDrag(MacroTreePoint start, MacroTreePoint screen) {}
    virtual void DropOutside(MacroTreePoint start, MacroTreePoint screen) {}
    virtual void DropInside(MacroTreePoint start, MacroTreePoint screen) {}
    virtual bool HasActions() { return false; }
    virtual bool BuildMenu(MacroTreeMenu& menu) { return false; }
    virtual bool OnCommand(int command) { return false; }
    virtual bool OnDefaultAction() { return false; }
    virtual std::wstring GetInfoTip() { return m_tip; }
    virtual void GetBannerText(std::wstring& labels, std::wstring& values) {}

    // Last step of every clone: the source's context, then the tool's wrapper when it has one.
    static std::unique_ptr<MacroTreeNode> FinishClone(std::unique_ptr<MacroTreeNode> node, const MacroTreeNode& source);
    bool IsKindOf(const std::wstring& tag) const;
    bool IsExactly(const std::wstring& tag) const;

    const MacroTreeContext& GetContext() const { return m_context; }
    void SetTip(std::wstring tip) { m_tip = std::move(tip); }
    void SetName(std::wstring name) { m_name = std::move(name); }
    void SetImages(std::int32_t images) { m_images = images; }

protected:
    MacroTreeContext m_context;
    bool m_group;
    std::wstring m_name;
    std::int32_t m_images;
    std::wstring m_tip;
};

class MacroTreeNode_Host : public MacroTreeNode {
public:
    explicit MacroTreeNode_Host(std::unique_ptr<MacroTreeNode> wrapped);

    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    MacroTreeNode* GetInner() override { return m_wrapped->GetInner(); }
    std::wstring GetClassPath() const override { return m_wrapped->GetClassPath(); }
    std::wstring GetClassTag() const override { return m_wrapped->GetClassTag(); }
    void SetContext(const MacroTreeContext& context) override;
    void SetContextFromView(MacroTreeView& view, TreeItem item) override;
    bool IsGroup() const override { return m_wrapped->IsGroup(); }
    std::wstring GetName() const override { return m_wrapped->GetName(); }
    std::int32_t GetImages() const override { return m_wrapped->GetImages(); }
    TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) override;
    bool BeginOleDrag(MacroTreePoint start, std::wstring& text) override;
    bool BeginTrackDrag(MacroTreePoint start) override;
    bool TrackDrag(MacroTreePoint start, MacroTreePoint screen) override;
    void EndTrackDrag(MacroTreePoint start, MacroTreePoint screen) override;
    void DropOutside(MacroTreePoint start, MacroTreePoint screen) override;
    void DropInside(MacroTreePoint start, MacroTreePoint screen) override;
    bool HasActions() override { return m_wrapped->HasActions(); }
    bool BuildMenu(MacroTreeMenu& menu) override { return m_wrapped->BuildMenu(menu); }
    bool OnCommand(int command) override { return m_wrapped->OnCommand(command); }
    bool OnDefaultAction() override { return m_wrapped->OnDefaultAction(); }
    std::wstring GetInfoTip() override { return m_wrapped->GetInfoTip(); }
    void GetBannerText(std::wstring& labels, std::wstring& values) override {
        m_wrapped->GetBannerText(labels, values);
    }

    MacroTreeNode& GetWrapped() const { return *m_wrapped; }

private:
    std::unique_ptr<MacroTreeNode> m_wrapped;
};
