#pragma once
// Marked icons in the explorer: the icons with a bookmark, with a breakpoint, the disabled
// icons, and the entries of one of the document's icon lists (errors, find results, uses).
// Leaves keep an icon reference only and resolve it whenever they act.
#include <memory>
#include <string>

#include "explorer/MacroTreeStyle.h"
#include "model/BVCommandRef.h"

class BVCommand;
class BVFlowline;

class MacroTreeNode_Marker : public MacroTreeNode {
public:
    using MacroTreeNode::MacroTreeNode;
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Marker]" + MacroTreeNode::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Marker]"; }
    bool HasActions() override { return !IsGroup(); }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;
    bool OnDefaultAction() override { return IsGroup(); }
    std::wstring GetInfoTip() override;
    void GetBannerText(std::wstring& labels, std::wstring& values) override;

    // Adds the icon as a leaf of this node's kind under the item; the new item.
    TreeItem AddMarker(TreeItem item, TreeItem after, BVCommand* icon, const std::wstring& text);
    // Image and selected image of an icon kind.
    static std::int32_t GetKindImages(int kind);
    // The leaf text of an icon: the text given, else its first non-empty search text, cut
    // before the first line break.
    static std::wstring MarkerText(BVCommand* icon, const std::wstring& text);
    const BVCommandRef& GetRef() const { return m_ref; }
    void SetRef(const BVCommandRef& ref) { m_ref = ref; }
    // The icon, or null when it no longer exists.
    BVCommand* Resolve(BVFlowline** macro = nullptr) const;

protected:
    // What the marker kinds have in common: show, enable, disable. False when not one of them.
    bool CommonCommand(int command, BVCommand* icon, BVFlowline* macro);
    // Clears a flag on both parts of every icon of the document.
    void ClearEverywhere(int flag);
    // Lists the document's icons whose flag is set (on part 0, or on either part).
    TreeItem ListFlagged(TreeItem item, int flag, bool secondPartToo);
    void Notify(BVFlowline* macro);
    void RebuildAndRepaint();

    BVCommandRef m_ref;
};

// The icons carrying one flag: the bookmarked, the breakpoint and the disabled icons.
class MacroTreeNode_FlagMarker : public MacroTreeNode_Marker {
public:
    using MacroTreeNode_Marker::MacroTreeNode_Marker;
    TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) override;
    bool HasActions() override { return true; }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;

protected:
    struct MenuEntry {
        std::uint32_t text;
        int command;
        std::uint32_t flags;
    };
    struct Marks {
        int flag;
        bool secondPartToo;           // an icon is listed when either part carries the flag
        std::uint32_t clearQuestion;  // asked before command 67 clears the flag everywhere
        MenuEntry leaf[4];            // a leaf's own commands, up to the first with no text
        std::uint32_t clearAllFlags;  // menu flags of command 67
    };
    virtual const Marks& GetMarks() const = 0;
    // Command 3 on a leaf: the flag cleared from both parts of the icon.
    virtual void RemoveMark(BVCommand* icon, BVFlowline* macro);
};

class MacroTreeNode_Bookmark : public MacroTreeNode_FlagMarker {
public:
    using MacroTreeNode_FlagMarker::MacroTreeNode_FlagMarker;
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Bookmark]" + MacroTreeNode_Marker::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Bookmark]"; }

protected:
    const Marks& GetMarks() const override;
};

class MacroTreeNode_Breakpoint : public MacroTreeNode_FlagMarker {
public:
    using MacroTreeNode_FlagMarker::MacroTreeNode_FlagMarker;
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Breakpoint]" + MacroTreeNode_Marker::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Breakpoint]"; }

protected:
    const Marks& GetMarks() const override;
};

class MacroTreeNode_Disabled : public MacroTreeNode_FlagMarker {
public:
    using MacroTreeNode_FlagMarker::MacroTreeNode_FlagMarker;
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Disabled]" + MacroTreeNode_Marker::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Disabled]"; }

protected:
    const Marks& GetMarks() const override;
    // Deletes the icon, unless its macro is locked or hidden.
    void RemoveMark(BVCommand* icon, BVFlowline* macro) override;
};

class MacroTreeNode_Iconlist : public MacroTreeNode_Marker {
public:
    MacroTreeNode_Iconlist(bool group, const std::wstring& name, std::int32_t images, int list = 0)
        : MacroTreeNode_Marker(group, name, images), m_list(list) {}
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Iconlist]" + MacroTreeNode_Marker::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[Iconlist]"; }
    TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) override;
    bool HasActions() override { return true; }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;
    int GetList() const { return m_list; }

private:
    int m_list;
};

// The styles of the markers pane.
class MacroTreeStyle_Bookmarks : public MacroTreeStyle {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_Bookmarks>(); }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 10; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
};

class MacroTreeStyle_Breakpoints : public MacroTreeStyle {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_Breakpoints>(); }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 12; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
};

class MacroTreeStyle_Disabled : public MacroTreeStyle {
public:
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<MacroTreeStyle_Disabled>(); }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 11; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
};

// One of the document's icon lists; the variant shows the errors' title and image.
class MacroTreeStyle_Iconlist : public MacroTreeStyle {
public:
    MacroTreeStyle_Iconlist(int listKind, bool variant) : m_kind(listKind), m_variant(variant) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<MacroTreeStyle_Iconlist>(m_kind, m_variant);
    }
    std::wstring GetTitle() const override;
    int GetImage() const override { return m_variant ? 16 : 13; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
    virtual int GetListKind() const { return m_kind; }

private:
    int m_kind;
    bool m_variant;
};
