// The interrupt properties dialog on its template from the language archive, over a new
// project's chip, for a timer whose chip definition has a prescaler and a rollover count:
// the rows shown and hidden, the rollover clamp as a count is typed, the rate that follows,
// and what OK stores. Every run of the dialog is bounded.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/timer.h>

#include <functional>

#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/InterruptDialogRules.h"
#include "editor/ui/dialogs/DlgInterruptProps.h"
#include "platform/sys/Sys.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"
#include "support/ui/LanguageResources.h"
#include "targets/BVPICDevice.h"

namespace {

using icondlg::DlgInterruptProps;

InterruptDef::OptionGroup Group(const wchar_t* name, std::vector<std::wstring> labels) {
    InterruptDef::OptionGroup g;
    g.name = name;
    g.count = static_cast<int>(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) g.labels[i] = labels[i];
    return g;
}

// Takes the new project's options as they are offered.
struct AcceptingFrame : HeadlessDocumentFrame {
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) override {
        data.chipName = L"ATMEGA328P";
        return true;
    }
};

class InterruptPropsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        previous = plat::ui::GetResourceModule();
        const auto module = LoadResourceModule(plat::ProgramPath(LanguageLibraryFileName(L"ENGB")));
        ASSERT_NE(module, nullptr);
        plat::ui::SetResourceModule(module);
        doc = CreateProjectDocument();
        doc->SetRoles(frame.Roles());
        ASSERT_TRUE(doc->OnNewDocument());
        def.section = L"TMRR";
        def.Name = L"Timer with rollover";
        def.MaxTimerOverflow = 256;
        def.OptCnt = 2;
        def.PrescaleOpt = 1;
        def.RolloverOpt = 2;
        def.options[0] = Group(L"Prescaler", {L"1:1", L"", L"1:8"});
        def.options[1] = Group(L"Count", {L"10", L"100"});
    }
    void TearDown() override { plat::ui::SetResourceModule(previous); }

    // Runs the dialog, calling check once it is up; ends it with OK when check answers true.
    int Run(DlgInterruptProps& dialog, const std::function<bool(DlgInterruptProps&)>& check) {
        wxTimer timer;
        int ticks = 0;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!dialog.IsModal()) return;
            timer.Stop();
            if (++ticks > 1 || !check(dialog))
                dialog.EndModal(plat::ui::kIdCancel);
            else
                dialog.OnOK();
        });
        timer.Start(50);
        return dialog.DoModal();
    }
    static wxComboBox* Combo(wxDialog& d, int id) { return dynamic_cast<wxComboBox*>(d.FindWindow(id)); }
    static std::wstring Rate(wxDialog& d) {
        return d.FindWindow(DlgInterruptProps::kSecondValueId)->GetLabel().ToStdWstring();
    }

    std::shared_ptr<const plat::ui::ResourceModule> previous;
    AcceptingFrame frame;
    std::unique_ptr<CBrevantoDoc> doc;
    InterruptDef def;
};

TEST_F(InterruptPropsDialog, RowsRolloverClampAndRate) {
    DlgInterruptProps dialog(doc.get(), nullptr);
    dialog.m_interrupt = def;
    dialog.m_settings.optionValues = {2, 0, 5, 5};  // 1:8; a count of 0 shows the maximum
    const double clock = doc->GetClockSpeed();
    BVPICDevice* chip = doc->GetDevice();
    auto rateText = [&](int prescaler, int count) {
        return icondlg::RateText(chip->GetTimerRate(clock, prescaler, -1, 1, count), LanguageText(175));
    };
    const int result = Run(dialog, [&](DlgInterruptProps& d) {
        // Two groups: rows 0 and 1; the rollover row shows its editable combo.
        EXPECT_TRUE(Combo(d, DlgInterruptProps::kListIds[0])->IsShown());
        EXPECT_FALSE(Combo(d, DlgInterruptProps::kEditIds[0])->IsShown());
        EXPECT_TRUE(Combo(d, DlgInterruptProps::kEditIds[1])->IsShown());
        EXPECT_FALSE(Combo(d, DlgInterruptProps::kListIds[1])->IsShown());
        for (int r = 2; r < 5; ++r) {
            EXPECT_FALSE(d.FindWindow(DlgInterruptProps::kLabelIds[r])->IsShown()) << r;
            EXPECT_TRUE(d.FindWindow(DlgInterruptProps::kLabelIds[r])->GetLabel().empty()) << r;
            EXPECT_FALSE(Combo(d, DlgInterruptProps::kListIds[r])->IsEnabled()) << r;
        }
        EXPECT_EQ(Combo(d, DlgInterruptProps::kListIds[0])->GetValue(), wxT("1:8")) << "choice 2 is item 1";
        wxComboBox* count = Combo(d, DlgInterruptProps::kEditIds[1]);
        EXPECT_EQ(count->GetValue(), wxT("256"));
        EXPECT_EQ(Rate(d), rateText(8, 256));
        struct Typed {
            const wchar_t* text;
            const wchar_t* shown;
            int divisor;
        } typed[] = {{L"100", L"100", 100}, {L"0", L"256", 256},  {L"1000", L"256", 256},
                     {L"256", L"256", 256}, {L"-3", L"256", 256}, {L"40", L"40", 40}};
        for (const Typed& t : typed) {
            count->SetValue(t.text);  // as typed: the edit's change runs the recount
            EXPECT_EQ(count->GetValue().ToStdWstring(), t.shown) << t.text;
            EXPECT_EQ(Rate(d), rateText(8, t.divisor)) << t.text;
        }
        return true;
    });
    ASSERT_EQ(result, plat::ui::kIdOk);
    // Row 0 stores its choice index, the rollover row its count, rows without a group -1.
    EXPECT_EQ(dialog.m_settings.optionValues[0], 2);
    EXPECT_EQ(dialog.m_settings.optionValues[1], 40);
    EXPECT_EQ(dialog.m_settings.optionValues[2], -1);
    EXPECT_EQ(dialog.m_settings.optionValues[3], -1);
}

TEST_F(InterruptPropsDialog, ATimerWithoutRatesDisablesTheResultAndAStoredIndexPastTheGroupShowsTheFirst) {
    def.PrescaleOpt = 0;
    def.RolloverOpt = 0;
    DlgInterruptProps dialog(doc.get(), nullptr);
    dialog.m_interrupt = def;
    dialog.m_settings.optionValues = {7, -1, 0, 0};
    const int result = Run(dialog, [&](DlgInterruptProps& d) {
        EXPECT_FALSE(d.FindWindow(DlgInterruptProps::kSecondValueId)->IsEnabled());
        EXPECT_EQ(Combo(d, DlgInterruptProps::kListIds[0])->GetSelection(), 0);
        EXPECT_EQ(Combo(d, DlgInterruptProps::kListIds[1])->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(d.FindWindow(DlgInterruptProps::kTitleId)->GetLabel(), wxT(" Timer with rollover"));
        return true;
    });
    ASSERT_EQ(result, plat::ui::kIdOk);
    EXPECT_EQ(dialog.m_settings.optionValues[0], 0);
    EXPECT_EQ(dialog.m_settings.optionValues[1], 0) << "no selection stores 0";
}

}  // namespace
