// The selected component's property pages: a control naming pages opens them in the frame
// the shell installs, under the host's profile, and the document counts as changed with the
// panel item refreshed; a control naming none gets text 216.
#include <gtest/gtest.h>

#include "components/host/ComponentFixture.h"
#include "controls/adc/AdcTexts.h"
#include "document/DocumentTexts.h"

namespace comptest {
namespace {

// Checks what ShowComponentProperties does with the selected component. The fixture registers the
// ADC control's server and installs a frame hook that records the control, caption and current
// profile of each opening in shown. A test selects a component in the document, makes the call,
// then reads shown, the messages, the panel's refresh count and the modified flag. The hook
// belongs to BVComponent and not to the fixture object, so SetUp and TearDown must install and
// clear it in pairs.
class ComponentPropertiesTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_ADC.so")), S_OK);
        BVComponent::SetPropertyFrameHook([this](IUnknown* control, const std::wstring& caption) {
            // The profile is read inside the hook because it is expected to be the host's only
            // while the frame is opening.
            shown.push_back({control, caption, CurrentProfile()});
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it is cleared before the base class tears down and
        // shown goes away.
        BVComponent::SetPropertyFrameHook(nullptr);
        ComponentTest::TearDown();
    }
    BVComponent* AddAdc() {
        auto c =
            std::make_unique<BVComponent>(adc::kClsidADC, nullptr, doc.get(), doc->NextInstanceNumber(adc::kClsidADC));
        EXPECT_TRUE(c->HasControl());
        BVComponent* raw = c.get();
        doc->AddComponent(std::move(c));
        return raw;
    }
    struct Shown {
        IUnknown* control;
        std::wstring caption, profile;
    };
    std::vector<Shown> shown;
};

TEST_F(ComponentPropertiesTest, TheControlsPagesOpenInTheInstalledFrame) {
    BVComponent* c = AddAdc();
    EXPECT_EQ(c->GetPropertyPages(), std::vector<CLSID>{adc::kClsidPpgADC});
    const auto id = doc->GetProgramId();
    // Cleared after AddAdc, so that a set flag below can come only from the calls under test.
    doc->SetModifiedFlag(false);
    doc->SetSelectedComponent(c);
    messages.texts.clear();
    doc->ShowComponentProperties(true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].control, c->GetControlUnknown());
    EXPECT_EQ(shown[0].caption, DocText(217));
    EXPECT_EQ(shown[0].profile, BVComponent::kHostProfile);
    // The host profile seen inside the hook must not outlast the call.
    EXPECT_EQ(CurrentProfile(), BVComponent::kDefaultProfile);
    EXPECT_EQ(c->GetCustomCode().GetCodeFile(), c->GetCodeFilePath());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(doc->GetProgramId(), id);
    EXPECT_EQ(panel.refreshes, 1);
    EXPECT_TRUE(messages.texts.empty()) << plat::ToUtf8(messages.texts.front());

    // The loaders only bring the component up to date.
    doc->ShowComponentProperties(false);
    // With false the frame stays closed, so shown keeps its one entry, yet the panel item is
    // refreshed a second time.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(panel.refreshes, 2);
}

TEST_F(ComponentPropertiesTest, AControlWithoutPagesOrNoSelectionOpensNothing) {
    // Text 216 needs both a selection and show set to true. Selected but not shown stays silent,
    // and so does no selection.
    const struct {
        bool select, show;
        bool told;
    } rows[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    BVComponent* c = Add();
    EXPECT_TRUE(c->GetPropertyPages().empty());
    for (const auto& r : rows) {
        messages.texts.clear();
        doc->SetModifiedFlag(false);
        doc->SetSelectedComponent(r.select ? c : nullptr);
        doc->ShowComponentProperties(r.show);
        EXPECT_EQ(messages.Saw(216), r.told) << r.select << r.show;
        EXPECT_EQ(messages.texts.size(), r.told ? 1u : 0u);
        EXPECT_FALSE(doc->IsModified());
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(panel.refreshes, 0);
}

}  // namespace
}  // namespace comptest
