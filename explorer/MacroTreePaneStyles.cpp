/*
 * Maps numbers to factories for the explorer's styles, one table for the panes and one for the
 * browse lists. Both tables are created with their built-in entries on first use, so a
 * registration made while other files' statics are being initialised still finds them filled and
 * replaces the entry it names. Each request calls the factories again and gives the caller fresh
 * styles to own.
 */
#include "explorer/MacroTreePaneStyles.h"

#include <map>
#include <utility>

#include "explorer/MacroTreeComponents.h"
#include "explorer/MacroTreeMarkers.h"
#include "explorer/MacroTreeStyles.h"
#include "explorer/MacroTreeVariables.h"

namespace {

// The map sorts by pane, then by order number, and that gives the toolbar order. A style
// registered for pane 0 with order 25 lands between Globals (20) and Macros (30), wherever the
// call is made.
std::map<std::pair<int, int>, MacroTreeStyleMaker>& Registry() {
    static std::map<std::pair<int, int>, MacroTreeStyleMaker> styles = [] {
        std::map<std::pair<int, int>, MacroTreeStyleMaker> built;
        built[{0, 10}] = [] { return std::make_unique<MacroTreeStyle_Ports>(); };
        built[{0, 20}] = [] { return std::make_unique<MacroTreeStyle_Globals>(); };
        built[{0, 30}] = [] { return std::make_unique<MacroTreeStyle_Macros>(true); };
        built[{0, 40}] = [] { return std::make_unique<MacroTreeStyle_Components>(); };
        built[{1, 10}] = [] { return std::make_unique<MacroTreeStyle_Bookmarks>(); };
        built[{1, 20}] = [] { return std::make_unique<MacroTreeStyle_Breakpoints>(); };
        built[{1, 30}] = [] { return std::make_unique<MacroTreeStyle_Disabled>(); };
        built[{1, 40}] = [] { return std::make_unique<MacroTreeStyle_Iconlist>(1, false); };
        built[{1, 50}] = [] { return std::make_unique<MacroTreeStyle_Iconlist>(0, true); };
        return built;
    }();
    return styles;
}

}  // namespace

void RegisterExplorerPaneStyle(int pane, int order, MacroTreeStyleMaker make) {
    Registry()[{pane, order}] = std::move(make);
}

// Walks the table in key order and keeps the entries of the asked pane. Registering an empty maker
// therefore removes a built-in style from the pane, and a maker that answers null adds no gap. An
// unknown pane gives an empty vector.
std::vector<std::unique_ptr<MacroTreeStyle>> MakeExplorerPaneStyles(int pane) {
    std::vector<std::unique_ptr<MacroTreeStyle>> styles;
    for (const auto& [key, make] : Registry())
        if (key.first == pane && make)
            if (std::unique_ptr<MacroTreeStyle> style = make()) styles.push_back(std::move(style));
    return styles;
}

namespace {

std::map<int, MacroTreeStyleMaker>& BrowseRegistry() {
    static std::map<int, MacroTreeStyleMaker> styles = [] {
        std::map<int, MacroTreeStyleMaker> built;
        built[0] = [] { return std::make_unique<MacroTreeStyle_Ports>(); };
        built[1] = [] { return std::make_unique<MacroTreeStyle_Globals>(); };
        built[2] = [] { return std::make_unique<MacroTreeStyle_Locals>(); };
        built[3] = [] { return std::make_unique<MacroTreeStyle_Macros>(false); };
        built[6] = [] { return std::make_unique<MacroTreeStyle_Locals>(true, true, true, true); };
        built[4] = [] { return std::make_unique<MacroTreeStyle_Functions_Num>(); };
        built[5] = [] { return std::make_unique<MacroTreeStyle_Functions_String>(); };
        return built;
    }();
    return styles;
}

}  // namespace

void RegisterExplorerBrowseStyle(int list, MacroTreeStyleMaker make) {
    BrowseRegistry()[list] = std::move(make);
}

// An empty maker counts as not registered; calling an empty std::function would throw.
std::unique_ptr<MacroTreeStyle> MakeExplorerBrowseStyle(int list) {
    const auto it = BrowseRegistry().find(list);
    return it == BrowseRegistry().end() || !it->second ? nullptr : it->second();
}
