#pragma once
// What the explorer tests share: a tree in memory, a style listing a described tree of lines
// (groups, twins, action nodes with menus), and a style listing a real document's macros whose
// nodes find their macro by name when they act.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/CBrevantoDoc.h"
#include "explorer/ExplorerTree.h"
#include "explorer/MacroTreeMenu.h"
#include "explorer/MacroTreeNode.h"
#include "explorer/MacroTreeStyle.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeView.h"
#include "model/BVFlowline.h"

namespace explorertest {

class MemoryTree : public ExplorerTree {
public:
    struct Item {
        std::wstring text;
        int data = -1, image = -1, selectedImage = -1;
        bool bold = false, expanded = false, selected = false;
        Item* parent = nullptr;
        std::vector<std::unique_ptr<Item>> children;
    };
    TreeItem GetFirstChild(TreeItem parent) const override {
        const Item& p = parent ? *At(parent) : m_root;
        return p.children.empty() ? nullptr : p.children.front().get();
    }
    TreeItem GetNextSibling(TreeItem item) const override {
        const Item* i = At(item);
        const Item& p = i->parent ? *i->parent : m_root;
        for (size_t n = 0; n + 1 < p.children.size(); ++n)
            if (p.children[n].get() == i) return p.children[n + 1].get();
        return nullptr;
    }
    TreeItem GetParentItem(TreeItem item) const override { return At(item)->parent; }
    std::wstring GetItemText(TreeItem item) const override { return At(item)->text; }
    void SetItemText(TreeItem item, const std::wstring& text) override { At(item)->text = text; }
    TreeItem AppendItem(TreeItem parent, const std::wstring& text) override {
        Item& p = parent ? *At(parent) : m_root;
        auto item = std::make_unique<Item>();
        item->text = text;
        item->parent = parent ? &p : nullptr;
        p.children.push_back(std::move(item));
        ++appended;
        return p.children.back().get();
    }
    void DeleteItem(TreeItem item) override {
        Item* i = At(item);
        if (caret && Within(caret, i)) caret = nullptr;
        Item& p = i->parent ? *i->parent : m_root;
        for (auto it = p.children.begin(); it != p.children.end(); ++it)
            if (it->get() == i) {
                p.children.erase(it);
                return;
            }
    }
    void DeleteAllItems() override {
        m_root.children.clear();
        caret = nullptr;
    }
    void SetItemData(TreeItem item, int data) override { At(item)->data = data; }
    int GetItemData(TreeItem item) const override { return At(item)->data; }
    void SetItemImage(TreeItem item, int image) override { At(item)->image = image; }
    void SetItemSelectedImage(TreeItem item, int image) override { At(item)->selectedImage = image; }
    void SetItemBold(TreeItem item, bool bold) override { At(item)->bold = bold; }
    bool IsItemBold(TreeItem item) const override { return At(item)->bold; }
    void ExpandItem(TreeItem item) override { At(item)->expanded = true; }
    bool IsItemExpanded(TreeItem item) const override { return At(item)->expanded; }
    void SortChildren(TreeItem parent) override {}
    std::vector<TreeItem> GetSelectedItems() const override {
        std::vector<TreeItem> out;
        Collect(m_root, out);
        return out;
    }
    void SelectItem(TreeItem item) override {
        At(item)->selected = true;
        caret = At(item);
    }
    void ClearSelection() override { Clear(m_root); }
    TreeItem GetCaretItem() const override { return caret; }
    void FocusItem(TreeItem item) override { caret = At(item); }
    void Repaint() override {}

    // The item at a path of texts from the top level ("a/b"); null when missing.
    TreeItem Find(const std::wstring& path) const;
    // The tree as text: one line per item, two blanks per level, "*" selected, "+" expanded,
    // "!" bold.
    std::wstring Dump() const;

    Item* caret = nullptr;
    int appended = 0;

private:
    static Item* At(TreeItem item) { return static_cast<Item*>(item); }
    static bool Within(const Item* item, const Item* ancestor) {
        for (; item; item = item->parent)
            if (item == ancestor) return true;
        return false;
    }
    static void Collect(const Item& item, std::vector<TreeItem>& out) {
        for (const auto& child : item.children) {
            if (child->selected) out.push_back(child.get());
            Collect(*child, out);
        }
    }
    static void Clear(Item& item) {
        for (auto& child : item.children) {
            child->selected = false;
            Clear(*child);
        }
    }
    Item m_root;
};

// One line of a described tree.
struct Line {
    std::wstring name;
    bool group = false;
    std::vector<Line> children;
    bool actions = false;
    std::vector<MacroTreeMenu::Entry> menu;
    std::wstring tip;
    std::wstring bannerLabels, bannerValues;
};

// What the line nodes did, in order ("cmd 3 b", "default b").
struct Log {
    std::vector<std::wstring> events;
    // Called from a node's command before it answers (a test's side effect).
    std::function<bool(MacroTreeNode&, int)> onCommand;
    std::wstring Joined() const;
};

class LineNode : public MacroTreeNode {
public:
    LineNode(const Line& line, Log* log);
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[Line][]"; }
    std::wstring GetClassTag() const override { return L"[Line]"; }
    TreeItem AddChildren(TreeItem item, TreeItem after, MacroTreePaths& paths) override;
    bool HasActions() override { return m_line.actions; }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;
    bool OnDefaultAction() override;
    void GetBannerText(std::wstring& labels, std::wstring& values) override {
        labels = m_line.bannerLabels;
        values = m_line.bannerValues;
    }

private:
    Line m_line;
    Log* m_log;
};

// Lists the lines of a shared description at the top level.
class LineStyle : public MacroTreeStyle {
public:
    LineStyle(std::shared_ptr<std::vector<Line>> lines, Log* log, std::wstring title = L"Lines", int image = 0)
        : m_lines(std::move(lines)), m_log(log), m_title(std::move(title)), m_image(image) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<LineStyle>(m_lines, m_log, m_title, m_image);
    }
    std::wstring GetTitle() const override { return m_title; }
    int GetImage() const override { return m_image; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;
    std::shared_ptr<std::vector<Line>> lines() const { return m_lines; }

private:
    std::shared_ptr<std::vector<Line>> m_lines;
    Log* m_log;
    std::wstring m_title;
    int m_image;
};

// A macro of the document, found again by name whenever it acts: deleting (command 3) removes
// the macro and asks for a rebuild; the default action renames nothing and logs.
class TestMacroNode : public MacroTreeNode {
public:
    TestMacroNode(const std::wstring& name, Log* log) : MacroTreeNode(false, name, MakeTreeImages(8, 8)), m_log(log) {}
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override {
        return FinishClone(std::make_unique<TestMacroNode>(name, m_log), *this);
    }
    std::wstring GetClassPath() const override { return L"[TestMacro][]"; }
    std::wstring GetClassTag() const override { return L"[TestMacro]"; }
    bool HasActions() override { return true; }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;
    bool OnDefaultAction() override;
    void GetBannerText(std::wstring& labels, std::wstring& values) override;
    // The macro, looked up now; null when it is gone.
    BVFlowline* Find() const;

private:
    Log* m_log;
};

// A "Macros" heading listing every macro of the document in document order.
class TestMacroStyle : public MacroTreeStyle {
public:
    explicit TestMacroStyle(Log* log) : m_log(log) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override { return std::make_unique<TestMacroStyle>(m_log); }
    std::wstring GetTitle() const override { return L"Macros"; }
    int GetImage() const override { return 8; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;

private:
    Log* m_log;
};

// A document source over a document the test owns.
class DocumentSource : public MacroTreeDocumentSource {
public:
    CBrevantoDoc* GetDocument() override { return document; }
    BVFlowline* GetActiveMacro() override { return active; }
    CBrevantoDoc* document = nullptr;
    BVFlowline* active = nullptr;
};

Line Group(const std::wstring& name, std::vector<Line> children);
Line Leaf(const std::wstring& name, bool actions = false);

}  // namespace explorertest
