/*
 * Turns an XML link catalogue into tree nodes. Loading swaps in the new tree only after a
 * successful parse and then lists its problems. Populating adds a heading and walks the tree below
 * it: entries excluded by a filter are dropped, placeholders are filled in, and only links inside
 * the configured site become nodes. The style reads the catalogue, the program description and the
 * site through one holder pointer, so a reload shows up at the next Populate.
 */
#include "explorer/MacroTreeWebLinks.h"

#include "engine/KTE_Core.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeView.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/TextUtilities.h"
#include "support/XMLReader.h"

// Unpacks by 256: 1282 gives major 5 and minor 2. VersionNumber packs by 100 instead, so the same
// program compares as 502 in filters. The build keeps its default.
WebLinkProgramInfo WebLinkProgramInfo::FromPacked(int packed, std::wstring language) {
    WebLinkProgramInfo info;
    info.major = packed / 256;
    info.minor = packed % 256;
    info.language = std::move(language);
    return info;
}

bool WebLinkCatalogue::LoadText(const std::wstring& text) {
    XMLReader reader;
    XMLTag* root = reader.LoadText(text);
    // Returning before m_tree and m_problems are touched keeps the two describing the same
    // catalogue.
    if (!root) return false;
    m_tree = root;
    m_problems.clear();
    Check(*root, 0);
    return true;
}

bool WebLinkCatalogue::LoadFile(const std::wstring& path) {
    XMLReader reader;
    XMLTag* root = reader.LoadFile(path);
    if (!root) return false;
    m_tree = root;
    m_problems.clear();
    Check(*root, 0);
    return true;
}

// Only reports; nothing is removed from the tree, and AddLevel makes its own test for missing
// attributes. An entry lacking both attributes gets one line, for the link. A title without a name
// is still searched for problems below it.
void WebLinkCatalogue::Check(const XMLTag& tag, int depth) {
    // The reader bounds the nesting already; the walk keeps to that bound by itself too.
    if (depth >= XMLReader::kMaxDepth) return;
    for (const XMLTag* child = tag.firstChild; child; child = child->nextSibling) {
        if (child->name == L"entry") {
            if (!child->FindAttribute(L"link"))
                m_problems.push_back(L"entry \"" + child->GetAttribute(L"name", L"") + L"\" has no link");
            else if (!child->FindAttribute(L"name"))
                m_problems.push_back(L"entry " + child->GetAttribute(L"link", L"") + L" has no name");
        } else if (child->name == L"title") {
            if (!child->FindAttribute(L"name")) m_problems.push_back(L"a title has no name");
            Check(*child, depth + 1);
        }
    }
}

// The replacements run one after another on the same text, so a placeholder inside the language or
// build text is filled in by a later step. With major 5 and minor 2, "v<version>" becomes "v5.2".
std::wstring ReplaceWebLinkPlaceholders(const std::wstring& text, const WebLinkProgramInfo& program) {
    std::wstring out = text;
    plat::Replace(out, L"<lang>", program.language);
    plat::Replace(out, L"<build>", program.build);
    plat::Replace(out, L"<major>", std::to_wstring(program.major));
    plat::Replace(out, L"<minor>", std::to_wstring(program.minor));
    plat::Replace(out, L"<version>", program.VersionText());
    return out;
}

namespace {

// Writes the text as a string literal for the expression engine. Backslashes and quotes get a
// backslash in front, so that a quote in the text cannot end the literal early: a"b becomes
// "a\"b".
std::wstring Quoted(const std::wstring& text) {
    std::wstring literal = L"\"";
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"') literal += L'\\';
        literal += c;
    }
    return literal + L"\"";
}

// The value of the expression against the program's variables; false when it does not give
// an integer without error.
bool EvaluateExtFilter(const std::wstring& expression, const WebLinkProgramInfo& program, std::uint64_t& value) {
    VarManager variables;
    variables.AddVariable(L"lang", VAR_STRING, L"");
    variables.AddVariable(L"build", VAR_STRING, L"");
    variables.AddVariable(L"version", VAR_UINT32, L"");
    variables.AddVariable(L"major", VAR_UINT32, L"");
    variables.AddVariable(L"minor", VAR_UINT32, L"");
    KTE_Core core;
    // The variables must be declared in this core before the assignments below fill them, and the
    // filter expression then reads them from the same core.
    core.DeclareVariables(variables);
    KTE_Var result;
    std::wstring error;
    const std::wstring assignments[] = {L"lang = " + Quoted(program.language), L"build = " + Quoted(program.build),
                                        L"version = " + std::to_wstring(program.VersionNumber()),
                                        L"major = " + std::to_wstring(program.major),
                                        L"minor = " + std::to_wstring(program.minor)};
    for (const std::wstring& assignment : assignments)
        if (EvaluateConstExpression(assignment, L"@set", core, result, error) != 0) return false;
    // On failure the value stays untouched, so the caller has to look at the answer first.
    if (EvaluateConstExpression(expression, L"@exp", core, result, error) != 0 || !result.IsInteger()) return false;
    value = result.GetUInt64();
    return true;
}

}  // namespace

// The tests run in order and the first one that fails excludes the entry; later attributes are
// then not looked at. Both version bounds are inclusive and use major * 100 + minor: for 5.2,
// which is 502, a minver of 502 passes and 503 excludes.
bool WebLinkFilterExcludes(const XMLTag& filter, const WebLinkProgramInfo& program) {
    const int version = program.VersionNumber();
    bool excludes = false;
    if (filter.FindAttribute(L"minver") && version < filter.GetAttributeInt(L"minver", 0))
        excludes = true;
    else if (filter.FindAttribute(L"maxver") && version > filter.GetAttributeInt(L"maxver", 0))
        excludes = true;
    else {
        const std::wstring lang = filter.GetAttribute(L"lang", L"");
        const std::wstring build = filter.GetAttribute(L"build", L"");
        if (!lang.empty() && !MatchWildcardList(lang, program.language))
            excludes = true;
        else if (!build.empty() && !MatchWildcardList(build, program.build))
            excludes = true;
        else {
            const std::wstring ext = filter.GetAttribute(L"extfilter", L"");
            std::uint64_t value = 0;
            // Zero excludes and any other integer keeps the entry. An expression that cannot be
            // evaluated counts as no objection, so excludes stays false.
            if (!ext.empty() && EvaluateExtFilter(ext, program, value)) excludes = value == 0;
        }
    }
    // Reverses the final outcome, whichever test produced it. A filter that holds nothing but a
    // non-zero "not" therefore excludes its entry.
    if (filter.GetAttributeInt(L"not", 0) != 0) excludes = !excludes;
    return excludes;
}

// The slash after the site text is required so that a longer name with the same beginning does not
// pass: for the site "abc", "abc/x" is inside and "abcd" is not. The site must be written without
// a closing slash, since the character after it is the one tested. Case matters, and an empty site
// admits no link.
bool WebLinkInSite(const std::wstring& link, const std::wstring& site) {
    if (site.empty()) return false;
    return link == site ||
           (link.size() > site.size() && link.compare(0, site.size(), site) == 0 && link[site.size()] == L'/');
}

MacroTreeNode_WebLink::MacroTreeNode_WebLink(bool group, const std::wstring& name, std::int32_t images,
                                             std::wstring link, bool catalogue)
    : MacroTreeNode(group, name, images), m_link(std::move(link)), m_catalogue(catalogue) {}

std::unique_ptr<MacroTreeNode> MacroTreeNode_WebLink::Clone(bool group, const std::wstring& name,
                                                            std::int32_t images) const {
    return FinishClone(std::make_unique<MacroTreeNode_WebLink>(group, name, images, m_link, m_catalogue), *this);
}

std::wstring MacroTreeStyle_WebLinks::GetTitle() const {
    return LoadNumberedText(33547);
}

TreeItem MacroTreeStyle_WebLinks::AddLevel(const MacroTreeContext& context, const XMLTag& element, TreeItem parent,
                                           MacroTreePaths& paths, int depth) {
    const WebLinkProgramInfo& program = m_holder->program;
    if (depth >= XMLReader::kMaxDepth) return nullptr;
    TreeItem last = nullptr;
    for (const XMLTag* child = element.firstChild; child; child = child->nextSibling) {
        if (child->name == L"title") {
            auto node = std::make_unique<MacroTreeNode>(
                true, ReplaceWebLinkPlaceholders(child->GetAttribute(L"name", L""), program), MakeTreeImages(12, 12));
            node->SetTip(ReplaceWebLinkPlaceholders(child->GetAttribute(L"help", L""), program));
            // WrapNode takes the node over and returns one, so the context and the raw pointer
            // must be taken from what comes back, not from the node made above.
            if (context.tool) node = context.tool->WrapNode(std::move(node));
            node->SetContext(context);
            MacroTreeNode* raw = node.get();
            TreeItem item = raw->AddToTree(parent, last, paths, child->GetAttributeInt(L"bold", 1) != 0);
            // Without an item the unique_ptr still owns the node and deletes it, and everything
            // below this title is skipped.
            if (!item) continue;
            // The tree holds the node now. Without the release it would be deleted at the end of
            // this pass while the tree still points to it.
            node.release();
            // The next sibling is inserted after this item, which keeps the order of the
            // catalogue.
            last = item;
            AddLevel(context, *child, item, paths, depth + 1);
        } else if (child->name == L"entry") {
            if (!child->FindAttribute(L"link") || !child->FindAttribute(L"name")) continue;
            bool shown = true;
            // One excluding filter is enough to hide the entry; an entry without filters is shown.
            for (const XMLTag* filter = child->firstChild; filter && shown; filter = filter->nextSibling)
                if (filter->NameIs(L"filter") && WebLinkFilterExcludes(*filter, program)) shown = false;
            if (!shown) continue;
            const std::wstring name = ReplaceWebLinkPlaceholders(child->GetAttribute(L"name", L""), program);
            std::wstring link = ReplaceWebLinkPlaceholders(child->GetAttribute(L"link", L""), program);
            // Placeholders and spaces are dealt with before the site test, so the test sees the
            // very text the node will open.
            plat::Replace(link, L" ", L"%20");
            if (!WebLinkInSite(link, m_holder->site)) continue;
            const int image = child->GetAttributeInt(L"hot", 0) != 0 ? 5 : 4;
            std::unique_ptr<MacroTreeNode> node =
                std::make_unique<MacroTreeNode_WebLink>(false, name, MakeTreeImages(image, image), link);
            if (context.tool) node = context.tool->WrapNode(std::move(node));
            node->SetContext(context);
            // When the insert fails, last keeps its value and the next entry follows the last one
            // that succeeded.
            if (TreeItem item = InsertNode(context, node, parent, last, child->GetAttributeInt(L"bold", 0) != 0, false))
                last = item;
        }
    }
    // Runs after the loop, when the new items are in place. A level that showed something is named
    // by its last item; an empty level has none, so its parent is passed instead.
    if (context.view) context.view->DeleteStale(last ? nullptr : parent, last, false);
    return last;
}

// Adds the heading even when no catalogue is held. It then has another title and the status text
// as its tip, and the false flag makes its menu offer the options item.
TreeItem MacroTreeStyle_WebLinks::Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after,
                                           MacroTreePaths& paths) {
    if (!m_holder) return nullptr;
    const bool held = m_holder->HasCatalogue();
    auto heading = std::make_unique<MacroTreeNode_WebLink>(true, LoadNumberedText(held ? 33547 : 33631),
                                                           MakeTreeImages(0, 0), std::wstring(), held);
    if (!held && m_status) heading->SetTip(*m_status);
    std::unique_ptr<MacroTreeNode> node = std::move(heading);
    if (context.tool) node = context.tool->WrapNode(std::move(node));
    node->SetContext(context);
    MacroTreeNode* raw = node.get();
    TreeItem item = raw->AddToTree(parent, after, paths, true);
    if (!item) return nullptr;
    node.release();
    if (!held) {
        // Without a catalogue the heading has no links of its own, so it is passed as the parent,
        // as AddLevel does for an empty level.
        if (context.view) context.view->DeleteStale(item, nullptr, false);
        return item;
    }
    // The tree cannot be null here, because held was true.
    AddLevel(context, *m_holder->GetTree(), item, paths, 0);
    return item;
}
