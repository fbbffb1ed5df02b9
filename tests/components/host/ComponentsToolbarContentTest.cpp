// The components toolbar's content read from a seeded machine root: items and their command
// ids, category drop-downs, hidden buttons, tips, rebuilds.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "components/host/ComponentsToolbarContent.h"
#include "components/host/IsolatedRegistry.h"
#include "components/host/PanelFixture.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"
#include "support/KTUUID.h"
#include "support/LanguageText.h"

namespace {

using Button = BVComponentBarButton;

// Checks the toolbar content that Reload builds from registry text. Category and Name write that
// text, Seed stores it and calls Reload, and the tests then read items, buttons, categories and
// tips from content. CountingImages stands in for the picture list and hands out indices in order
// of request, which makes both the order and the number of pictures visible. Items come from the
// top category, and the other categories turn into drop-downs that refer to those items by command
// id. Command ids are given by position, so leaving out one class shifts the ids of all that
// follow.
std::string Id(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-1111-2222-3333-444444444444", n);
    return text;
}
GUID G(const std::string& text) {
    GUID g{};
    EXPECT_EQ(GuidFromString(plat::FromUtf8(text), &g), RPC_S_OK) << text;
    return g;
}

// The top category decides which classes become items. The others only sort them into drop-downs,
// except the marker, which keeps a component's own button visible although a drop-down lists it
// too.
const std::string kTop = "9909C0B1-108C-49DB-A5D3-EB35684903D6";
const std::string kOutputs = "E94930C0-DE9B-45FE-BC4A-7EC2492037EC";  // text 659
const std::string kInputs = "A53071BB-D4FC-4AE0-9D89-F24513B439B0";   // text 665
const std::string kThird = "F25547AC-18ED-470A-853A-11A788836F7F";    // text 660
const std::string kMarker = "234BB181-1977-4DA8-A6A1-9861B5F4587C";

// The class ids are the names of the values and their data stays empty. An empty list gives a key
// without values, which the last test relies on.
std::string Category(const std::string& guid, const std::vector<std::string>& names) {
    std::string out = "[Software\\Vantrelco\\QuorVaneV5_AVR\\Components\\{" + guid + "}]\n";
    for (const std::string& n : names) out += "\"" + n + "\"=\"\"\n";
    return out;
}
// Only the ENGB name is written, the language that Seed passes to Reload.
std::string Name(int n, const std::string& text) {
    return "[Software\\Vantrelco\\QuorVaneV5_AVR\\ComponentNames\\{" + Id(n) + "}]\n\"ENGB\"=\"" + text + "\"\n";
}

// Pictures handed out in order; one class has none at all.
class CountingImages : public ComponentsToolbarContent::Images {
public:
    int AddComponentPicture(const GUID& clsid) override {
        // Returns before an index is used up, so a class without a picture leaves no gap in the
        // numbering.
        if (clsid == missing) return kNoPicture;
        added.push_back("component");
        return Next();
    }
    int AddResourcePicture(int bitmap) override {
        added.push_back(std::to_string(bitmap));
        return Next();
    }
    // Numbering starts again at 0. A rebuild can repeat its image indices only if it empties the
    // list first, which the snapshot test depends on. The missing class is kept.
    void RemoveAll() override {
        count = 0;
        added.clear();
    }
    int Next() { return count++; }
    GUID missing{};
    int count = 0;
    std::vector<std::string> added;
};

const std::vector<Button::MenuEntry> kPanelObjects = {
    {32996, L"Text"}, {32997, L"Image"}, {32998, L"Shape"}, {32999, L"Bevel"}, {33000, L"Line"}};

class ComponentsToolbarContentTest : public ::testing::Test {
protected:
    paneltest::PanelTexts texts;
    IsolatedRegistry registry;
    CountingImages images;
    ComponentsToolbarContent content;

    // The registry text has to be in place before Reload, which builds the items and buttons from
    // it.
    void Seed(const std::string& text) {
        registry.SetMachine(text);
        content.Reload(images, kPanelObjects, L"ENGB");
    }
    // Finds a button by its language text and gives null when there is none. The pointer refers to
    // the content's own buttons, so fetch it again after a Reload.
    const Button* Drop(UINT text) {
        const int i = content.FindButtonByText(LanguageText(text));
        return i < 0 ? nullptr : &content.GetButtons()[static_cast<size_t>(i)];
    }
    const Button* ForCommand(UINT id) {
        // The kind is compared as well as the number, so a drop-down or separator is never taken
        // for a command button.
        for (const Button& b : content.GetButtons())
            if (b.kind == Button::Kind::command && b.command == static_cast<int>(id)) return &b;
        return nullptr;
    }
};

bool Lists(const Button& drop, UINT command) {
    for (const Button::MenuEntry& e : drop.menu)
        if (e.command == command) return true;
    return false;
}

TEST_F(ComponentsToolbarContentTest, CategorisedComponentsMoveIntoTheirDropDowns) {
    // 1: outputs only; 2: inputs and the marker; 3: no further category; "x": no class id.
    // The third category names only a class the top category lacks.
    Seed(Category(kTop, {"{" + Id(1) + "}", Id(2), "x", "{" + Id(3) + "}"}) + Category(kOutputs, {Id(1)}) +
         Category(kInputs, {"{" + Id(2) + "}"}) + Category(kMarker, {Id(2)}) + Category(kThird, {Id(9)}) +
         Name(1, "Lamp") + Name(2, "Switch") + Name(3, "Meter"));

    // Four names stand in the top category, but "x" is no class id, so three items remain. Their
    // ids run on from 32825 without a gap for the rejected name.
    ASSERT_EQ(content.GetItemCount(), 3);
    const auto& items = content.GetItems();
    EXPECT_EQ(items[0].commandId, 32825u);
    EXPECT_EQ(items[1].commandId, 32826u);
    EXPECT_EQ(items[2].commandId, 32827u);
    EXPECT_EQ(items[0].displayName, L"Lamp");
    GUID found{};
    ASSERT_TRUE(content.FindClsidByCommand(32826, &found));
    EXPECT_EQ(found, G(Id(2)));
    EXPECT_FALSE(content.FindClsidByCommand(32828, &found));
    EXPECT_EQ(found, G(Id(2)));  // untouched

    // Categories in reading order: inputs first, as the table orders them.
    const std::vector<GUID> expected = {G(kInputs), G(kOutputs), G(kThird), G(kMarker)};
    // Outputs were seeded before inputs and the marker before the third category, so this order
    // cannot come from the seeding.
    EXPECT_EQ(content.GetCategories(), expected);

    const Button* outputs = Drop(659);
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(outputs->kind, Button::Kind::dropDown);
    ASSERT_EQ(outputs->menu.size(), 1u);
    EXPECT_EQ(outputs->menu[0].command, 32825u);
    EXPECT_EQ(outputs->menu[0].text, L"Lamp");
    const Button* inputs = Drop(665);
    ASSERT_NE(inputs, nullptr);
    EXPECT_TRUE(Lists(*inputs, 32826));
    // The placeholder entry appears only in a drop-down that would otherwise be empty.
    EXPECT_FALSE(Lists(*inputs, comptb::kDummyCommand));
    // Class 9 is not in the top category and so has no item or command id. The drop-down is still
    // made, with the placeholder as its one entry.
    const Button* third = Drop(660);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->menu.size(), 1u);
    EXPECT_EQ(third->menu[0].command, comptb::kDummyCommand);
    EXPECT_EQ(third->menu[0].text, L"dummy");

    ASSERT_NE(ForCommand(32825), nullptr);
    EXPECT_FALSE(ForCommand(32825)->visible);  // offered only in "Outputs"
    EXPECT_TRUE(ForCommand(32826)->visible);   // kept by the marker
    EXPECT_TRUE(ForCommand(32827)->visible);   // no category

    // The panel objects: hidden buttons, then their drop-down and a separator.
    const auto& buttons = content.GetButtons();
    // The five hidden buttons take positions 0 to 4 in the order passed to Reload, which puts the
    // drop-down at 5 and the separator at 6.
    for (size_t i = 0; i < kPanelObjects.size(); ++i) {
        EXPECT_FALSE(buttons[i].visible);
        EXPECT_EQ(buttons[i].command, static_cast<int>(kPanelObjects[i].command));
    }
    EXPECT_EQ(buttons[5].kind, Button::Kind::dropDown);
    EXPECT_EQ(buttons[5].text, LanguageText(667));
    EXPECT_EQ(buttons[5].menu.size(), kPanelObjects.size());
    EXPECT_EQ(buttons[6].kind, Button::Kind::separator);
    // Pictures: the components', the panel commands' (678...682, 658), the categories'.
    const std::vector<std::string> pictures = {"component", "component", "component", "678", "679", "680",
                                               "681",       "682",       "658",       "656", "650", "651"};
    // Twelve requests: three for components, six for the panel commands and their drop-down, and
    // three for categories. There are four categories, so one of them asks for no picture.
    EXPECT_EQ(images.added, pictures);
}

TEST_F(ComponentsToolbarContentTest, TipsNameTheButtonAndWhatAClickDoes) {
    const std::string longName(100, 'n');
    Seed(Category(kTop, {Id(1), Id(2)}) + Category(kOutputs, {Id(3)}) + Name(1, "Lamp") + Name(2, longName));
    const auto& buttons = content.GetButtons();
    int lamp = -1, drop = -1, longOne = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The long name is looked up by command instead of text. It is the second name in the top
        // category, hence 32825 + 1 = 32826.
        if (buttons[i].text == L"Lamp") lamp = static_cast<int>(i);
        if (buttons[i].text == LanguageText(659)) drop = static_cast<int>(i);
        if (buttons[i].command == 32826) longOne = static_cast<int>(i);
    }
    ASSERT_GE(lamp, 0);
    ASSERT_GE(drop, 0);
    // An empty text 669 would let the next check pass without showing that anything is added to
    // the name.
    EXPECT_FALSE(LanguageText(669).empty());
    EXPECT_EQ(content.GetButtonTip(lamp), L"Lamp" + LanguageText(669));
    EXPECT_EQ(content.GetButtonTip(drop), LanguageText(659) + LanguageText(668));
    // The tip is cut to 79 characters. With a name of 100 characters nothing of the added click
    // text is left.
    EXPECT_EQ(content.GetButtonTip(longOne), std::wstring(79, L'n'));
    // The position just past the last button and a negative one give an empty tip.
    EXPECT_EQ(content.GetButtonTip(static_cast<int>(buttons.size())), L"");
    EXPECT_EQ(content.GetButtonTip(-1), L"");
}

TEST_F(ComponentsToolbarContentTest, TheHundredAndSecondItemGetsAnUnservedIdAndRebuildsRepeat) {
    std::vector<std::string> names;
    // Id writes the number in hexadecimal, so the 103 class ids are all different.
    for (int i = 1; i <= 103; ++i) names.push_back(Id(i));
    images.missing = G(Id(2));  // left out: the rest move up
    Seed(Category(kTop, names) + Category(kOutputs, {Id(5)}));
    // 103 names less the one without a picture make 102 items. Class 3 moves up to position 1, and
    // the last item, at position 101, gets 32825 + 101 = 32926.
    ASSERT_EQ(content.GetItemCount(), 102);
    EXPECT_EQ(content.GetItems()[1].clsid, G(Id(3)));
    EXPECT_EQ(content.GetItems()[101].commandId, 32926u);
    // The served range ends at 32925, enough for 101 items. Items beyond that still get an id, but
    // the range check refuses it.
    EXPECT_TRUE(ComponentsToolbarContent::IsServedCommand(32925));
    EXPECT_FALSE(ComponentsToolbarContent::IsServedCommand(32926));
    EXPECT_FALSE(ComponentsToolbarContent::IsServedCommand(32824));

    // Puts buttons, their menus and the items into one text, image indices included, so that one
    // comparison catches a change in order, numbering or visibility.
    auto snapshot = [&] {
        std::ostringstream out;
        for (const Button& b : content.GetButtons()) {
            out << static_cast<int>(b.kind) << ' ' << b.command << ' ' << b.image << ' ' << plat::ToUtf8(b.text) << ' '
                << b.visible;
            for (const auto& e : b.menu) out << " [" << e.command << ' ' << plat::ToUtf8(e.text) << ']';
            out << '\n';
        }
        for (const BVComponentBarItem& i : content.GetItems()) out << i.commandId << ' ' << i.imageIndex << '\n';
        return out.str();
    };
    const std::string first = snapshot();
    content.Reload(images, kPanelObjects, L"ENGB");
    EXPECT_EQ(snapshot(), first);
    // Reloaded twice, so that entries or pictures left over from an earlier build would show up as
    // a difference.
    content.Reload(images, kPanelObjects, L"ENGB");
    EXPECT_EQ(snapshot(), first);
}

TEST_F(ComponentsToolbarContentTest, WithoutTheTopCategoryOnlyTheDropDownsRemain) {
    // Class 1 is listed in a category but not in the top one, so it makes no item. The outputs key
    // exists without values and must give no drop-down.
    Seed(Category(kThird, {Id(1)}) + Category(kOutputs, {}));
    EXPECT_EQ(content.GetItemCount(), 0);
    // Panel objects (5 hidden, the drop-down, a separator) and the one category that has values.
    ASSERT_EQ(content.GetButtons().size(), 8u);
    EXPECT_EQ(content.GetButtons()[7].text, LanguageText(660));
    EXPECT_EQ(Drop(659), nullptr);
}

}  // namespace
