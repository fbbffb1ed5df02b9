// The content styles against a real project document over trees in memory: the built-in
// function lists, the macros with and without the main macro, the known target chips, and the
// web links from a catalogue file with its filters, placeholders and site check.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "document/ProjectFixture.h"
#include "engine/KTE_Exception.h"
#include "explorer/ExplorerFixture.h"
#include "explorer/MacroTreeStyles.h"
#include "explorer/MacroTreeWebLinks.h"
#include "model/BuiltinCatalogue.h"
#include "model/DocFixture.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"

using namespace explorertest;

namespace {

// An unlisted number yields an empty text. The same function serves both loaders that SetUp
// installs.
std::wstring Text(std::uint32_t number) {
    static const std::map<std::uint32_t, std::wstring> texts = {{163, L"Macros"},
                                                                {195, L"Target chip"},
                                                                {435, L"Float"},
                                                                {353, L"Byte"},
                                                                {354, L"Int"},
                                                                {362, L"String"},
                                                                {363, L"Integer"},
                                                                {602, L"Float"},
                                                                {33377, L"Functions"},
                                                                {33381, L"Numeric Functions"},
                                                                {33382, L"String Functions"},
                                                                {33383, L"Function"},
                                                                {33547, L"Web Links"},
                                                                {33631, L"Web links are not available"}};
    const auto it = texts.find(number);
    return it == texts.end() ? std::wstring() : it->second;
}

class ExplorerStyles : public qvdoc::ProjectTest {
protected:
    // The document exists once the base is set up, and the source then keeps a raw pointer to it.
    // Both loaders are needed before a test creates a style, whose titles come from the numbered
    // texts.
    void SetUp() override {
        ProjectTest::SetUp();
        SetNumberedTextLoader(Text);
        KTE_SetTextLoader(Text);
        source.document = doc.get();
        tool.SetDocumentSource(&source);
    }
    // The loaders are global, so they are withdrawn before the next test can run with the texts of
    // this one.
    void TearDown() override {
        SetNumberedTextLoader(nullptr);
        KTE_SetTextLoader(nullptr);
        ProjectTest::TearDown();
    }
    // The ASSERT ends just this helper. A test goes on after a failure here, so later null checks
    // on nodes still matter.
    void Create(const MacroTreeStyle& style) {
        tool.AddStyle(style, true);
        ASSERT_TRUE(tool.CreateOver({&tree}, false));
    }
    // The node is looked up anew at every call, so the result should not be kept across a rebuild.
    MacroTreeNode* Node(const std::wstring& path) { return tool.GetView(0)->NodeForItem(tree.Find(path)); }

    DocumentSource source;
    MacroTreeToolCore tool;
    MemoryTree tree;
};

TEST_F(ExplorerStyles, FunctionListsShowTheCatalogue) {
    Create(MacroTreeStyle_Functions_Num());
    MacroTreeView& view = *tool.GetView(0);
    TreeItem heading = tree.Find(L"Numeric Functions");
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(tree.IsItemBold(heading));
    int count = 0;
    for (TreeItem i = tree.GetFirstChild(heading); i; i = tree.GetNextSibling(i)) ++count;
    // This pins the size of the numeric catalogue: a function added to it or taken from it changes
    // the number.
    EXPECT_EQ(count, 52);
    MacroTreeNode* fadd = Node(L"Numeric Functions/fadd()");
    ASSERT_NE(fadd, nullptr);
    // A function answers to its own kind and to "Variable" as well, so code that accepts variables
    // accepts it too.
    EXPECT_TRUE(fadd->IsKindOf(L"Funct"));
    EXPECT_TRUE(fadd->IsKindOf(L"Variable"));
    EXPECT_EQ(fadd->GetTip(), L"<float> = fadd( <float>, <float> )");
    std::wstring labels, values, dragged;
    fadd->GetBannerText(labels, values);
    EXPECT_EQ(labels, L"Function");
    EXPECT_EQ(values, L"<float> = fadd( <float>, <float> )");
    EXPECT_TRUE(fadd->BeginOleDrag({}, dragged));
    // The drag carries the name with empty parentheses, not the signature shown in the tip and the
    // banner.
    EXPECT_EQ(dragged, L"fadd()");
    EXPECT_TRUE(view.NodeForItem(heading)->BeginOleDrag({}, dragged));  // the first function
    EXPECT_EQ(dragged, GetCatalogueText(0, 0, false));
    EXPECT_EQ(tool.GetStyle()->GetTitle(), L"Functions");
    EXPECT_EQ(tool.GetStyle()->GetImage(), 6);

    // The string functions get their own tool and tree, which leaves the numeric list above
    // untouched, while the document source is shared.
    MacroTreeToolCore strings;
    MemoryTree stringTree;
    strings.SetDocumentSource(&source);
    strings.AddStyle(MacroTreeStyle_Functions_String(), true);
    ASSERT_TRUE(strings.CreateOver({&stringTree}, false));
    EXPECT_NE(stringTree.Find(L"String Functions/Mid$()"), nullptr);
    EXPECT_EQ(strings.GetView(0)->NodeForItem(stringTree.Find(L"String Functions/Mid$()"))->GetTip(),
              L"String = Mid$( String, Integer, Integer )");
    EXPECT_EQ(strings.GetStyle()->GetImage(), 7);
}

TEST_F(ExplorerStyles, MacrosComeMainFirstThenByCodeUnit) {
    // The names are appended in an order that is wrong in every respect. By code unit capitals
    // sort before small letters (A is 65, B 66, a 97, b 98), which gives Alpha, Beta, alpha, beta;
    // a comparison that ignored case would mix them.
    for (const wchar_t* name : {L"beta", L"Beta", L"alpha", L"Alpha"})
        doc->AppendMacro(std::make_unique<qvfix::TestMacro>(name));
    // The active macro is set before the tree is filled, because its mark "!" is part of the
    // expected lines.
    source.active = doc->FindMacro(L"beta");
    const std::wstring main = doc->GetMacro(0)->GetName();
    Create(MacroTreeStyle_Macros(true));
    // The macros in order (each lists its locals' headings below it).
    std::wstring topLevel;
    std::wistringstream lines(tree.Dump());
    // The dump indents by two blanks per level. A line with four or more belongs below a macro and
    // is skipped, so that the order of the macros can be compared alone.
    for (std::wstring line; std::getline(lines, line);)
        if (line.rfind(L"    ", 0) != 0) topLevel += line + L"\n";
    EXPECT_EQ(topLevel, L"Macros + !\n  " + main + L"\n  Alpha\n  Beta\n  alpha\n  beta !\n");
    EXPECT_TRUE(Node(L"Macros")->IsExactly(L"Macro"));
    EXPECT_EQ(static_cast<MemoryTree::Item*>(tree.Find(L"Macros/" + main))->image, 10);
    EXPECT_EQ(static_cast<MemoryTree::Item*>(tree.Find(L"Macros/Alpha"))->image, 8);
    auto* alpha = dynamic_cast<MacroTreeNode_Macro*>(Node(L"Macros/Alpha"));
    ASSERT_NE(alpha, nullptr);
    // The node finds its macro by name in the current document at each call. That is why the same
    // node returns null as soon as the macro is removed, without holding on to the old object.
    EXPECT_EQ(alpha->FindMacro(), doc->FindMacro(L"Alpha"));
    // Gone between the notice and the rebuild: found no more, and dropped by the rebuild.
    doc->RemoveMacro(L"Alpha");
    EXPECT_EQ(alpha->FindMacro(), nullptr);
    std::wstring labels, values;
    alpha->GetBannerText(labels, values);
    EXPECT_EQ(labels, L"");
    // The rebuild drops the item, so the pointer alpha is not used from here on.
    tool.RebuildCurrentView();
    EXPECT_EQ(tree.Find(L"Macros/Alpha"), nullptr);
}

TEST_F(ExplorerStyles, WithoutTheMainMacroEveryOtherIsOfferedForACall) {
    doc->AppendMacro(std::make_unique<qvfix::TestMacro>(L"Sub"));
    const std::wstring main = doc->GetMacro(0)->GetName();
    Create(MacroTreeStyle_Macros(false));
    EXPECT_EQ(tree.Dump(), L"Macros + !\n  Sub()\n");
    // Without the main macro the heading is of kind "[]" instead of "Macro", and the leaves carry
    // parentheses that their reference repeats.
    EXPECT_TRUE(Node(L"Macros")->IsExactly(L"[]"));
    auto* sub = dynamic_cast<MacroTreeNode_MacroFn*>(Node(L"Macros/Sub()"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetReference(), L"Sub()");
}

TEST_F(ExplorerStyles, TargetChipsByWildcardList) {
    // The names are mixed in case on purpose: they are listed in capitals and match a filter in
    // capitals. One shared, constant list serves all the tools made below.
    auto names = std::make_shared<const std::vector<std::wstring>>(
        std::vector<std::wstring>{L"atmega328p", L"ATmega16", L"ATTINY2313", L"attiny85", L"AT90S2313"});
    struct Case {
        const wchar_t* filter;
        bool others;
        const wchar_t* listed;
    };
    // Patterns are separated by "|" and one match is enough: AT90S2313 fails "ATMEGA*" but passes
    // "*2313". The flag others turns a filter round, which leaves ATTINY85 alone, yet with an
    // empty filter it has no effect. The order is that of the given list, not sorted.
    const Case cases[] = {
        {L"", false, L"ATMEGA328P ATMEGA16 ATTINY2313 ATTINY85 AT90S2313"},
        {L"", true, L"ATMEGA328P ATMEGA16 ATTINY2313 ATTINY85 AT90S2313"},
        {L"ATMEGA*", false, L"ATMEGA328P ATMEGA16"},
        {L"ATMEGA*|*2313", false, L"ATMEGA328P ATMEGA16 ATTINY2313 AT90S2313"},
        {L"ATMEGA*|*2313", true, L"ATTINY85"},
        {L"PIC*", false, L""},
    };
    for (const Case& c : cases) {
        // A fresh tool and tree per case keep the chips of one filter out of the next.
        MacroTreeToolCore chips;
        MemoryTree chipTree;
        chips.SetDocumentSource(&source);
        chips.AddStyle(MacroTreeStyle_TargetChips(L"", c.filter, c.others, names), true);
        ASSERT_TRUE(chips.CreateOver({&chipTree}, false));
        std::wstring listed;
        TreeItem heading = chipTree.Find(L"Target chip");
        ASSERT_NE(heading, nullptr);
        for (TreeItem i = chipTree.GetFirstChild(heading); i; i = chipTree.GetNextSibling(i))
            listed += (listed.empty() ? L"" : L" ") + chipTree.GetItemText(i);
        EXPECT_EQ(listed, c.listed) << plat::ToUtf8(c.filter) << " " << c.others;
        // The chips are joined by single blanks and have none in their names, so the number of
        // blanks plus one is the count; an empty list has to be treated apart. CountMatching must
        // agree with what the tree really shows.
        const int count = listed.empty() ? 0 : static_cast<int>(std::count(listed.begin(), listed.end(), L' ')) + 1;
        EXPECT_EQ(MacroTreeStyle_TargetChips::CountMatching(*names, c.filter, c.others), count);
    }
}

TEST_F(ExplorerStyles, TargetChipsDropTheSavedSelectionOnTheirFirstPopulation) {
    auto names = std::make_shared<const std::vector<std::wstring>>(std::vector<std::wstring>{L"A1", L"B2"});
    // Create makes the first population, so the selection below falls between it and the second.
    // The title given here replaces the default heading "Target chip".
    Create(MacroTreeStyle_TargetChips(L"Chips", L"", false, names));
    tree.SelectItem(tree.Find(L"Chips/B2"));
    tool.RebuildCurrentView();  // second population: the selection stays
    ASSERT_EQ(tree.GetSelectedItems().size(), 1u);
    // The item is searched again after the rebuild instead of being compared with one remembered
    // from before.
    EXPECT_EQ(tree.GetSelectedItems()[0], tree.Find(L"Chips/B2"));
    EXPECT_TRUE(Node(L"Chips/B2")->IsExactly(L"Chiplist"));
}

class ExplorerWebLinks : public ExplorerStyles {
protected:
    void Load(const std::string& xml) {
        const auto path = dir / "weblinks.xml";
        // The stream is a temporary that is destroyed at the end of this statement. This writes
        // out and closes the file before LoadFile opens it.
        std::ofstream(path) << xml;
        ASSERT_TRUE(catalogue.LoadFile(qvdoc::W(path)));
    }
    std::wstring Shown() {
        std::wstring out;
        // The lambda calls itself, which needs a named std::function captured by reference. The
        // walk starts at the null parent, whose children are the top-level items at depth 0.
        std::function<void(TreeItem, int)> walk = [&](TreeItem parent, int depth) {
            for (TreeItem i = tree.GetFirstChild(parent); i; i = tree.GetNextSibling(i)) {
                MacroTreeNode* node = tool.GetView(0)->NodeForItem(i);
                auto* link = dynamic_cast<MacroTreeNode_WebLink*>(node);
                out += std::wstring(static_cast<size_t>(depth) * 2, L' ') + tree.GetItemText(i);
                // A line has two blanks per level, then the text, "!" if it is bold and "->" with
                // the address if the node has one, so a single comparison covers structure,
                // emphasis and links.
                if (tree.IsItemBold(i)) out += L" !";
                if (link && !link->GetLink().empty()) out += L" -> " + link->GetLink();
                out += L"\n";
                walk(i, depth + 1);
            }
        };
        walk(nullptr, 0);
        return out;
    }
    // The style is given pointers to the catalogue and the status, so a change made to either
    // after Create shows at the next rebuild.
    WebLinkCatalogue catalogue;
    std::wstring status = L"Error 00000001: no answer";
};

TEST_F(ExplorerWebLinks, FiltersPlaceholdersAndTheSiteDecideWhatIsShown) {
    catalogue.site = L"https://support.example";
    // The packed version holds the major number in the high byte: 4 * 256 + 1 is 4.1. The filters
    // write the same version as 401, that is 4 * 100 + 1.
    catalogue.program = WebLinkProgramInfo::FromPacked(4 * 256 + 1, L"ENGB");
    // Several entries probe an edge. "Look-alike" begins with the whole site text but continues
    // the host name, so a plain prefix test would let it in. "Bad expr" has an expression that
    // cannot be evaluated and is shown nevertheless. "AVR build" writes its filter tag in
    // capitals, and "Hidden" sits below an element that is not a title.
    Load(R"(<root>
  <title name="Docs <version>" help="For <lang>">
    <entry name="Manual" link="https://support.example/manual <lang>.pdf"/>
    <entry name="Only 4.1" link="https://support.example/41" bold="1"><filter minver="401" maxver="401"/></entry>
    <entry name="Only 5" link="https://support.example/5"><filter minver="500"/></entry>
    <entry name="English or German" link="https://support.example/en"><filter lang="DE*|EN*"/></entry>
    <entry name="Not English or German" link="https://support.example/other"><filter lang="DE*|EN*" not="1"/></entry>
    <entry name="AVR build" link="https://support.example/avr" hot="1"><FILTER build="AVR"/></entry>
    <entry name="PIC build" link="https://support.example/pic"><filter build="PIC"/></entry>
    <entry name="Expr major 4" link="https://support.example/x4"><filter extfilter="major = 4"/></entry>
    <entry name="Expr major 5" link="https://support.example/x5"><filter extfilter="major = 5"/></entry>
    <entry name="Bad expr" link="https://support.example/bad"><filter extfilter="major = = "/></entry>
    <entry name="Outside" link="https://elsewhere.example/x"/>
    <entry name="Look-alike" link="https://support.example.evil/x"/>
    <entry name="Site itself" link="https://support.example"/>
    <entry name="No link"/>
  </title>
  <title name="Plain" bold="0"><entry name="Deep" link="https://support.example/deep"/></title>
  <unknown><entry name="Hidden" link="https://support.example/hidden"/></unknown>
</root>)");
    // The entry without a link is the one problem reported. Entries that lie outside the site are
    // left out of the tree without a message.
    EXPECT_EQ(catalogue.GetProblems(), (std::vector<std::wstring>{L"entry \"No link\" has no link"}));
    Create(MacroTreeStyle_WebLinks(&catalogue, &status));
    // Titles are bold unless bold="0" says otherwise, and entries are plain unless bold="1" does.
    // The blank in the manual's address comes out as %20, while the placeholder becomes ENGB.
    EXPECT_EQ(Shown(),
              L"Web Links !\n"
              L"  Docs 4.1 !\n"
              L"    Manual -> https://support.example/manual%20ENGB.pdf\n"
              L"    Only 4.1 ! -> https://support.example/41\n"
              L"    English or German -> https://support.example/en\n"
              L"    AVR build -> https://support.example/avr\n"
              L"    Expr major 4 -> https://support.example/x4\n"
              L"    Bad expr -> https://support.example/bad\n"
              L"    Site itself -> https://support.example\n"
              L"  Plain\n"
              L"    Deep -> https://support.example/deep\n");
    EXPECT_EQ(Node(L"Web Links/Docs 4.1")->GetTip(), L"For ENGB");
    // The attribute hot changes the image from 4 to 5.
    EXPECT_EQ(static_cast<MemoryTree::Item*>(tree.Find(L"Web Links/Docs 4.1/AVR build"))->image, 5);
    EXPECT_EQ(static_cast<MemoryTree::Item*>(tree.Find(L"Web Links/Docs 4.1/Manual"))->image, 4);
    // Another language and version: the filters turn the other way.
    catalogue.program = WebLinkProgramInfo::FromPacked(5 * 256, L"FRFR");
    tool.RebuildCurrentView();
    const std::wstring shown = Shown();
    for (const wchar_t* name : {L"Only 5", L"Not English or German", L"Expr major 5"})
        EXPECT_NE(shown.find(name), std::wstring::npos) << plat::ToUtf8(name);
    // The line break and the indent are part of the search text because "Not English or German",
    // which is shown now, contains the shorter name.
    for (const wchar_t* name : {L"Only 4.1", L"\n    English or German", L"Expr major 4"})
        EXPECT_EQ(shown.find(name), std::wstring::npos) << plat::ToUtf8(name);
}

TEST_F(ExplorerWebLinks, AnExpressionFilterSeesTheLanguageAndBuildAsTyped) {
    // A backslash and a quote of the program's texts reach the expression as the characters
    // themselves (92 and 34); each entry has a twin that must go the other way.
    catalogue.site = L"https://support.example";
    // The literal is three characters long, E, N and one backslash, so with indexes from 0 the
    // backslash is lang[2].
    catalogue.program = WebLinkProgramInfo::FromPacked(4 * 256 + 1, L"EN\\");
    // The quote is build[1] and the R behind it, code 82, is build[2]. Checking both shows that
    // the text neither ends at the quote nor shifts behind it.
    catalogue.program.build = L"A\"R";
    Load(R"(<root><title name="T">
    <entry name="Lang same" link="https://support.example/1"><filter extfilter="lang[2] = 92"/></entry>
    <entry name="Lang other" link="https://support.example/2"><filter extfilter="lang[2] != 92"/></entry>
    <entry name="Build same" link="https://support.example/3"><filter extfilter="build[1] = 34 AND build[2] = 82"/></entry>
    <entry name="Build other" link="https://support.example/4"><filter extfilter="build[1] != 34"/></entry>
    <entry name="Major other" link="https://support.example/5"><filter extfilter="major = 5"/></entry>
  </title></root>)");
    Create(MacroTreeStyle_WebLinks(&catalogue, &status));
    const std::wstring shown = Shown();
    for (const wchar_t* name : {L"Lang same", L"Build same"})
        EXPECT_NE(shown.find(name), std::wstring::npos) << plat::ToUtf8(name) << "\n" << plat::ToUtf8(shown);
    // These absences carry the proof. An entry whose expression fails is shown, so the names above
    // would also appear if the quote or backslash broke the expression; a twin disappears only
    // when its expression was evaluated and came out false.
    for (const wchar_t* name : {L"Lang other", L"Build other", L"Major other"})
        EXPECT_EQ(shown.find(name), std::wstring::npos) << plat::ToUtf8(name) << "\n" << plat::ToUtf8(shown);
}

TEST_F(ExplorerWebLinks, WithoutACatalogueOneHeadingCarriesTheStatus) {
    // Nothing has been loaded yet, so the style shows text 33631 as its heading and puts the
    // status into the tip.
    Create(MacroTreeStyle_WebLinks(&catalogue, &status));
    EXPECT_EQ(Shown(), L"Web links are not available !\n");
    EXPECT_EQ(Node(L"Web links are not available")->GetTip(), status);
    EXPECT_FALSE(dynamic_cast<MacroTreeNode_WebLink*>(Node(L"Web links are not available"))->HasCatalogue());
    // A text that does not parse leaves things as they were.
    EXPECT_FALSE(catalogue.LoadText(L"no element here"));
    EXPECT_FALSE(catalogue.HasCatalogue());
    // An empty root is a valid catalogue: the normal heading returns, with nothing below it.
    EXPECT_TRUE(catalogue.LoadText(L"<root/>"));
    tool.RebuildCurrentView();
    EXPECT_EQ(Shown(), L"Web Links !\n");
    EXPECT_FALSE(catalogue.LoadText(L"not xml"));
    // The failed load does not discard the catalogue that was loaded before it.
    EXPECT_TRUE(catalogue.HasCatalogue());
}

TEST_F(ExplorerWebLinks, TenThousandEntriesLoadWhatIsValid) {
    catalogue.site = L"https://s.example";
    std::string xml = "<root><title name=\"All\">";
    // Every tenth entry, beginning with n0, lacks a link. That makes 1000 problems and leaves 9000
    // entries to be shown, so one bad entry must not stop the ones after it.
    for (int i = 0; i < 10000; ++i)
        xml += i % 10 == 0 ? "<entry name=\"n" + std::to_string(i) + "\"/>"
                           : "<entry name=\"n" + std::to_string(i) + "\" link=\"https://s.example/" +
                                 std::to_string(i) + "\"/>";
    xml += "</title></root>";
    Load(xml);
    EXPECT_EQ(catalogue.GetProblems().size(), 1000u);
    Create(MacroTreeStyle_WebLinks(&catalogue, &status));
    TreeItem all = tree.Find(L"Web Links/All");
    ASSERT_NE(all, nullptr);
    int count = 0;
    for (TreeItem i = tree.GetFirstChild(all); i; i = tree.GetNextSibling(i)) ++count;
    EXPECT_EQ(count, 9000);
}

}  // namespace
