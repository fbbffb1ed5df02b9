// The panel's component item bound to real placed components: the host's test control
// (name, size from the control, the site that repaints and resizes, the four buttons through
// the document) and the analogue-input control QV5_AVR_ADC.so drawn into an off-screen
// picture and turned with the mouse through the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ComponentFixture.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "platform/gfx/CairoDC.h"
#include "platform/gfx/GdiObjects.h"
#include "support/LanguageText.h"

using namespace comptest;

namespace {

class PanelComponentTest : public ComponentTest {
protected:
    void SetUp() override {
        texts = std::make_unique<paneltest::PanelTexts>();
        ComponentTest::SetUp();
    }
    void TearDown() override {
        ComponentTest::TearDown();
        BVComponent::SetCustomiseCodeHook(nullptr);
        texts.reset();
    }
    static void PutWidth(BVComponent& c, LONG width) {
        plat::ComVariant v = plat::ComVariant::Long(width);
        c.GetInterface().GeneralPut(kHostTestPutWidth, v);
    }
    static std::vector<bool> ButtonsEnabled(const CPanelComponent& item) {
        std::vector<bool> out;
        for (DWORD id : {kPropComponentPages, kPropComponentPins, kPropComponentCode, kPropComponentHelp})
            out.push_back(item.FindProperty(id)->IsEnabled());
        return out;
    }
    std::unique_ptr<paneltest::PanelTexts> texts;
    paneltest::TestOwner owner;
};

TEST_F(PanelComponentTest, AnUnboundItemHasNoSizeMovesNothingAndOffersNoButtons) {
    CPanelComponent item(&owner);
    EXPECT_EQ(item.GetSize(), (SIZE{0, 0}));
    EXPECT_EQ(item.SetPosition(POINT{30, 40}), (POINT{0, 0}));
    EXPECT_EQ(item.GetPosition(), (POINT{30, 40}));
    EXPECT_EQ(ButtonsEnabled(item), (std::vector<bool>{false, false, false, false}));
    // A button reached all the same acts on nothing.
    for (DWORD id : {kPropComponentPages, kPropComponentPins, kPropComponentCode, kPropComponentHelp})
        EXPECT_TRUE(item.OnPropertyChanged(id));
    EXPECT_FALSE(item.IsModified());
    EXPECT_TRUE(messages.texts.empty());
    plat::RecordingDC dc;
    EXPECT_FALSE(item.DrawControl(dc));
    EXPECT_FALSE(item.ForwardMessage(QV_WM_LBUTTONDOWN, POINT{35, 45}, QV_MK_LBUTTON));
}

TEST_F(PanelComponentTest, ABoundItemFollowsItsControlsSize) {
    BVComponent* c = Add();
    CPanelComponent item(&owner);
    ASSERT_TRUE(item.AttachNewComponent(c, POINT{10, 20}));
    EXPECT_EQ(item.GetName(), c->FormatName(1));
    EXPECT_EQ(item.GetSize(), (SIZE{96, 48}));
    EXPECT_EQ(item.GetRect(), (RECT{10, 20, 106, 68}));
    EXPECT_EQ(c->GetControlRect(), (RECT{10, 20, 106, 68}));
    EXPECT_EQ(ButtonsEnabled(item), (std::vector<bool>{true, true, true, true}));

    // A size from the grid or from a panel command changes nothing.
    item.FindProperty(kPropWidth)->SetValueFromUser(LONG{300});
    item.SetSize(SIZE{300, 300});
    EXPECT_EQ(item.GetSize(), (SIZE{96, 48}));
    EXPECT_EQ(c->GetControlRect(), (RECT{10, 20, 106, 68}));

    // Moving moves the control; a rectangle only moves it.
    item.SetRect(RECT{50, 60, 51, 61});
    EXPECT_EQ(c->GetControlRect(), (RECT{50, 60, 146, 108}));

    // After its pages the control may be wider: Refresh takes the new extent in place.
    PutWidth(*c, 150);
    item.Refresh();
    EXPECT_EQ(item.GetRect(), (RECT{50, 60, 200, 108}));
    EXPECT_EQ(c->GetControlRect(), (RECT{50, 60, 200, 108}));

    // An item read from a panel record binds at its own place.
    CPanelComponent loaded(&owner);
    loaded.SetPosition(POINT{5, 6});
    ASSERT_TRUE(loaded.AttachComponent(Add()));
    EXPECT_EQ(loaded.GetPosition(), (POINT{5, 6}));
    EXPECT_EQ(loaded.GetComponent()->GetControlRect(), (RECT{5, 6, 101, 54}));
}

TEST_F(PanelComponentTest, TheControlsSiteRepaintsAndResizesTheItem) {
    BVComponent* c = Add();
    auto item = std::make_unique<CPanelComponent>(&owner);
    item->AttachNewComponent(c, POINT{10, 20});
    EXPECT_EQ(ControlLog(*c).back(), L"Site");

    // A click marks the control's own rectangle for the next paint, and paints nothing at
    // once; a key that widens the control resizes the item and marks what it covered before
    // and what it covers now.
    const RECT before = item->GetRect();
    ASSERT_TRUE(item->ForwardMessage(QV_WM_LBUTTONDOWN, POINT{15, 30}, QV_MK_LBUTTON));
    EXPECT_EQ(owner.marked, std::vector<RECT>{before});
    owner.marked.clear();
    ASSERT_TRUE(item->ForwardMessage(QV_WM_KEYDOWN, POINT{'W', 0}, 0));
    const RECT widened{10, 20, 116, 68};
    EXPECT_EQ(item->GetRect(), widened);
    EXPECT_EQ(c->GetControlRect(), widened);
    EXPECT_NE(std::find(owner.marked.begin(), owner.marked.end(), before), owner.marked.end());
    EXPECT_NE(std::find(owner.marked.begin(), owner.marked.end(), widened), owner.marked.end());
    EXPECT_EQ(owner.repaints, 0);

    // The item is gone, the control keeps the site: its notices reach nothing.
    item.reset();
    owner.marked.clear();
    EXPECT_TRUE(c->ForwardMessage(QV_WM_KEYDOWN, 'W', 0, 0));
    EXPECT_TRUE(owner.marked.empty());

    // A control whose size fails while the site asks for it leaves the item as it was.
    CPanelComponent other(&owner);
    other.AttachNewComponent(Add(), POINT{0, 0});
    ScopedFailure fail("QV_HOSTTEST_FAIL", "GetExtent");
    EXPECT_TRUE(other.ForwardMessage(QV_WM_KEYDOWN, POINT{'W', 0}, 0));
    EXPECT_EQ(other.GetRect(), (RECT{0, 0, 96, 48}));
}

TEST_F(PanelComponentTest, TheButtonsActOnTheComponentThroughTheDocument) {
    CommandDoc d;
    Attach(d);
    ASSERT_TRUE(d.OnNewDocument());
    BVComponent* c = Add(d);
    BVComponent* other = Add(d);
    CPanelComponent item(&owner);
    item.AttachNewComponent(c, POINT{0, 0});
    item.SetDocument(&d);
    std::vector<std::wstring> customised;
    BVComponent::SetCustomiseCodeHook([&](BVComponent& component, const wchar_t* macro) {
        customised.push_back(component.FormatName(1) + (macro ? L" macro" : L""));
    });

    d.SetSelectedComponent(other);
    item.FindProperty(kPropComponentPages)->NotifyChanged();
    EXPECT_EQ(d.GetSelectedComponent(), c);
    d.SetSelectedComponent(other);
    item.FindProperty(kPropComponentPins)->NotifyChanged();
    EXPECT_EQ(d.GetSelectedComponent(), c);
    EXPECT_EQ(d.asked, (std::vector<std::wstring>{L"pages", L"pins"}));

    EXPECT_FALSE(item.IsModified());
    item.FindProperty(kPropComponentCode)->NotifyChanged();
    EXPECT_EQ(customised, (std::vector<std::wstring>{c->FormatName(1)}));
    EXPECT_TRUE(item.IsModified());

    // The test control ships no help file.
    item.FindProperty(kPropComponentHelp)->NotifyChanged();
    EXPECT_EQ(messages.texts, (std::vector<std::wstring>{L"No help was found for this component (QV5_AVR_HostTest)."}));
    EXPECT_EQ(owner.repaints, 4);

    // Without a document the pages and pins buttons do nothing.
    item.SetDocument(nullptr);
    item.FindProperty(kPropComponentPages)->NotifyChanged();
    EXPECT_EQ(d.asked.size(), 2u);
    d.SetSelectedComponent(nullptr);
}

TEST_F(PanelComponentTest, TheAnalogueInputDrawsAndTurnsThroughTheHost) {
    ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_ADC.so")), S_OK);
    constexpr CLSID kAdc{0x6AF35A21, 0xED97, 0x44F7, {0x89, 0x10, 0xA1, 0xF6, 0x01, 0x05, 0x9C, 0x72}};
    auto adc = std::make_unique<BVComponent>(kAdc, nullptr, doc.get(), 1);
    ASSERT_TRUE(adc->HasControl());
    BVComponent* c = adc.get();
    doc->AddComponent(std::move(adc));
    CPanelComponent item(&owner);
    item.AttachNewComponent(c, POINT{40, 30});
    EXPECT_EQ(item.GetSize(), (SIZE{50, 50}));

    // The knob at 0 points down to the left; at 50 straight up.
    auto white = [&](int x, int y) {
        plat::ImageDC image(200, 150, 0xFFFFFF);
        EXPECT_TRUE(item.DrawControl(image));
        image.Flush();
        return (image.GetBitmap().Pixel(40 + x, 30 + y) & 0xFFFFFF) == 0xFFFFFF;
    };
    EXPECT_TRUE(white(-2, -2));  // outside the control
    EXPECT_FALSE(white(1, 1));   // the control's own background
    EXPECT_TRUE(white(21, 32));
    EXPECT_FALSE(white(25, 14));

    // A press above the knob's centre (25, 25) turns it to 50 and marks the control's place
    // on the panel for repainting.
    EXPECT_TRUE(item.ForwardMessage(QV_WM_LBUTTONDOWN, POINT{40 + 25, 30 + 5}, QV_MK_LBUTTON));
    EXPECT_FALSE(item.ForwardMessage(QV_WM_LBUTTONUP, POINT{40 + 25, 30 + 5}, 0));
    EXPECT_NE(std::find(owner.marked.begin(), owner.marked.end(), item.GetRect()), owner.marked.end());
    EXPECT_TRUE(white(25, 14));
    EXPECT_FALSE(white(21, 32));
    IQuorvaneComponentV5Ptr control = c->GetInterface();
    control.StartSimulation();
    std::vector<double> pins;
    plat::ComVariant read = control.SimReadPins();
    plat::ReadDoubleArray(read.parray, pins);
    control.StopSimulation();
    ASSERT_FALSE(pins.empty());
    EXPECT_EQ(pins[0], 50.0);
    // Keys reach the control's view; the knob takes its keys through the key map instead.
    EXPECT_FALSE(item.ForwardMessage(QV_WM_KEYDOWN, POINT{'A', 0}, 0));
}

}  // namespace
