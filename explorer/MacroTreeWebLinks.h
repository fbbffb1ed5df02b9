#pragma once
// The web-links style: titled groups of links read from the link catalogue (XML). Entries carry
// filters on the program's version, language and build; texts take placeholders for them; only
// links into the configured support site are shown.
#include <memory>
#include <string>
#include <vector>

#include "explorer/MacroTreeStyle.h"
#include "support/XMLTag.h"

// What filters and placeholders see of the program.
struct WebLinkProgramInfo {
    int major = 5;
    int minor = 0;
    std::wstring language = L"ENGB";
    std::wstring build = L"AVR";
    int VersionNumber() const { return major * 100 + minor; }
    std::wstring VersionText() const { return std::to_wstring(major) + L"." + std::to_wstring(minor); }
    // From the frame's form, major * 256 + minor.
    static WebLinkProgramInfo FromPacked(int packed, std::wstring language);
};

// The owner of the parsed catalogue (the main frame's), with the program's description and the
// site address the links must lead into. It may hold no catalogue yet.
class WebLinkCatalogue {
public:
    // Parses a catalogue text; a text that does not parse leaves the old catalogue in place.
    bool LoadText(const std::wstring& text);
    // A local catalogue file.
    bool LoadFile(const std::wstring& path);
    const XMLTag* GetTree() const { return m_tree.Get(); }
    bool HasCatalogue() const { return static_cast<bool>(m_tree); }
    // Entries and titles that cannot be shown as written (no name, no link), one line each.
    const std::vector<std::wstring>& GetProblems() const { return m_problems; }

    WebLinkProgramInfo program;
    std::wstring site = L"https://www.vantrelco.com";

private:
    void Check(const XMLTag& tag, int depth);
    XMLTagPtr m_tree;
    std::vector<std::wstring> m_problems;
};

std::wstring ReplaceWebLinkPlaceholders(const std::wstring& text, const WebLinkProgramInfo& program);
// Whether one "filter" element excludes its entry.
bool WebLinkFilterExcludes(const XMLTag& filter, const WebLinkProgramInfo& program);
// The link equals the site or lies below it ("site/...").
bool WebLinkInSite(const std::wstring& link, const std::wstring& site);

class MacroTreeNode_WebLink : public MacroTreeNode {
public:
    MacroTreeNode_WebLink(bool group, const std::wstring& name, std::int32_t images, std::wstring link = {},
                          bool catalogue = false);
    std::unique_ptr<MacroTreeNode> Clone(bool group, const std::wstring& name, std::int32_t images) const override;
    std::wstring GetClassPath() const override { return L"[WebLink]" + MacroTreeNode::GetClassPath(); }
    std::wstring GetClassTag() const override { return L"[WebLink]"; }
    const std::wstring& GetLink() const { return m_link; }
    bool HasCatalogue() const { return m_catalogue; }
    // The group's menu and commands, opening a link, tips and banners (MacroTreeWebLinkNode.cpp).
    bool HasActions() override { return IsGroup(); }
    bool BuildMenu(MacroTreeMenu& menu) override;
    bool OnCommand(int command) override;
    std::wstring GetInfoTip() override;
    void GetBannerText(std::wstring& labels, std::wstring& values) override;

private:
    std::wstring m_link;
    bool m_catalogue;
};

class MacroTreeStyle_WebLinks : public MacroTreeStyle {
public:
    MacroTreeStyle_WebLinks(const WebLinkCatalogue* holder, const std::wstring* status)
        : m_holder(holder), m_status(status) {}
    std::unique_ptr<MacroTreeStyle> Clone() const override {
        return std::make_unique<MacroTreeStyle_WebLinks>(m_holder, m_status);
    }
    std::wstring GetTitle() const override;
    int GetImage() const override { return 2; }
    TreeItem Populate(const MacroTreeContext& context, TreeItem parent, TreeItem after, MacroTreePaths& paths) override;

private:
    TreeItem AddLevel(const MacroTreeContext& context, const XMLTag& element, TreeItem parent, MacroTreePaths& paths,
                      int depth);
    const WebLinkCatalogue* m_holder;
    const std::wstring* m_status;
};
