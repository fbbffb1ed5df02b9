#pragma once
// What one explorer view lists: a style makes its heading and lets node kinds fill it, or lists
// items itself. Styles are small values: a tool keeps a clone of each style it is given.
#include <cstdint>
#include <memory>
#include <string>

#include "explorer/MacroTreeNode.h"

class MacroTreeStyle {
public:
    virtual ~MacroTreeStyle() = default;

    virtual std::unique_ptr<MacroTreeStyle> Clone() const;
    virtual std::wstring GetTitle() const { return {}; }
    virtual int GetImage() const { return 0; }
    // Lists the content and answers the item after which a caller may continue.
    virtual TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) {
        return nullptr;
    }
    virtual int Spare(int, int) { return 0; }
    // Takes the node: it ends in the view's node list or is deleted.
    virtual TreeItem AddNode(const MacroTreeContext& context, std::unique_ptr<MacroTreeNode> node, TreeItem parent,
                             TreeItem after, MacroTreePaths& paths);
    // On success the view owns the node (node is then empty); on failure node still holds it.
    virtual TreeItem InsertNode(const MacroTreeContext& context, std::unique_ptr<MacroTreeNode>& node, TreeItem parent,
                                TreeItem after, bool bold, bool expanded);

    std::int32_t GetPopulationCount() const { return m_populations; }
    void CountPopulation() { ++m_populations; }

    MacroTreeStyle() = default;

protected:
    // A copy starts with no population.
    MacroTreeStyle(const MacroTreeStyle&) : m_populations(0) {}
    MacroTreeStyle& operator=(const MacroTreeStyle&) { return *this; }

private:
    std::int32_t m_populations = 0;
};
