// The switch icon's dialog in the running program on the Decisions example: opened by a
// double-click, typed into with real keys and closed with OK; the cases, their values and
// branches change and Undo gives them back. Every wait is bounded.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/FlowPainter.h"
#include "editor/ui/CBrevantoView.h"
#include "editor/ui/dialogs/DlgEditSwitch.h"
#include "model/BVFlowline.h"
#include "model/BVSwitchCmd.h"
#include "model/BVTreeWalk.h"
#include "model/ui/CQVSyntaxCombobox.h"
#include "model/ui/CQVSyntaxControl.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/ui/MessageBoxUi.h"

namespace {

using apptest::PumpUntil;
using icondlg::DlgEditSwitch;

std::vector<std::wstring> CaseTexts(BVSwitchCmd* s) {
    std::vector<std::wstring> texts;
    for (int i = 1; i <= s->GetCaseCount(); ++i) texts.push_back(s->GetCaseValue(i).GetText());
    return texts;
}

class SwitchDialogInProgram : public apptest::ProgramProjectTest, protected apptest::DialogDriver {
protected:
    CMainFrame& Frame() { return *CBrevantoApp::Get()->GetMainFrame(); }

    BVSwitchCmd* OpenSwitch() {
        doc = OpenExampleCopy("Decisions.qvf");
        if (!doc) return nullptr;
        view = ShownFlowView();
        if (!view) return nullptr;
        PumpUntil([] { return false; }, 200);
        messages.clear();
        for (BVCommand* icon = doc->GetFirstMacro()->GetFirstCommand(); icon;
             icon = GetNextCommand(icon, nullptr, kWalkAll))
            if (auto* s = dynamic_cast<BVSwitchCmd*>(icon)) return s;
        return nullptr;
    }

    // Brings the switch into view, double-clicks it and runs the steps in its dialog.
    bool EditSwitchIcon(BVSwitchCmd* icon, const std::vector<Step>& steps, int timeoutMs = qvtest::kHangMs) {
        Frame().GetMacroViews().SelectCommandInView(doc->GetFirstMacro(), icon, 0, true);
        PumpUntil([] { return false; }, 200);
        return EditByDoubleClick(*view, icon, steps, timeoutMs);
    }

    static wxWindow* ValueEditor(wxDialog& d, int i) {
        auto* s = dynamic_cast<DlgEditSwitch*>(&d);
        CQVSyntaxCombobox* field = s ? (i < 0 ? s->GetExpressionField() : s->GetValueField(i)) : nullptr;
        return field ? static_cast<wxWindow*>(field->GetEditor()) : nullptr;
    }
    Step Replace(int field, std::string text) {
        return FocusAndReplace(
            [field](wxDialog& d) -> wxWindow* {
                wxWindow* w = ValueEditor(d, field);
                return w && w->IsEnabled() ? w : nullptr;
            },
            std::move(text));
    }
    Step Tick(int i) {
        return [this, i](wxDialog& d) {
            wxWindow* w = d.FindWindow(DlgEditSwitch::kFirstCheckId + i);
            if (!w || !w->IsShownOnScreen()) return false;
            const wxRect r = w->GetScreenRect();
            sim.MouseMove(wxPoint(r.x + 8, r.y + r.height / 2));
            sim.MouseClick();
            return true;
        };
    }
    Step Press(int id) { return Click(id); }
    Step Refused() {
        return [this](wxDialog& d) {
            if (messages.size() <= mark) return false;
            EXPECT_TRUE(d.IsModal()) << "the dialog stays open";
            return true;
        };
    }

    CBrevantoDoc* doc = nullptr;
    CBrevantoView* view = nullptr;
};

}  // namespace

TEST_F(SwitchDialogInProgram, CasesAreRetypedAddedAndRemovedAndUndoGivesThemBack) {
    BVSwitchCmd* icon = OpenSwitch();
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(CaseTexts(icon), (std::vector<std::wstring>{L"1", L"3", L"6"}));
    // The icon is brought into view (and selected) before the document is taken.
    Frame().GetMacroViews().SelectCommandInView(doc->GetFirstMacro(), icon, 0, true);
    PumpUntil([] { return false; }, 200);
    const std::vector<std::uint8_t> before = doc->SaveToMemory();
    bool lockedWithIcons = false;
    ASSERT_TRUE(EditSwitchIcon(icon, {[&](wxDialog& d) {
                                          // Cases with icons in their branches cannot be unticked; a free one can.
                                          lockedWithIcons =
                                              !d.FindWindow(DlgEditSwitch::kFirstCheckId)->IsEnabled() &&
                                              d.FindWindow(DlgEditSwitch::kFirstCheckId + 3)->IsEnabled() &&
                                              !d.FindWindow(DlgEditSwitch::kFirstValueId + 3)->IsEnabled();
                                          return true;
                                      },
                                      Replace(-1, "n +"), Press(plat::ui::kIdOk), Refused(), Replace(-1, "n"),
                                      Replace(1, "2"), Replace(2, "2"), Press(plat::ui::kIdOk), Refused(),
                                      Replace(2, "10"), Tick(3), Replace(3, "5"), Press(plat::ui::kIdOk)}));
    EXPECT_TRUE(lockedWithIcons);
    EXPECT_EQ(messages.size(), 2u) << "a bad expression and a repeated case value";
    ASSERT_EQ(CaseTexts(icon), (std::vector<std::wstring>{L"1", L"2", L"10", L"5"}));
    EXPECT_TRUE(icon->GetBranch(3)->HasInnerIcons()) << "case 10 keeps the icons of the old case 6";
    EXPECT_FALSE(icon->GetBranch(4)->HasInnerIcons());

    // The new case goes again; Undo gives back the four cases, and then the three.
    const std::vector<std::uint8_t> four = doc->SaveToMemory();
    ASSERT_TRUE(EditSwitchIcon(icon, {Tick(3), Press(plat::ui::kIdOk)}));
    ASSERT_EQ(CaseTexts(icon), (std::vector<std::wstring>{L"1", L"2", L"10"}));
    apptest::ChooseCommand(Frame(), 57643);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(doc->SaveToMemory(), four);
    apptest::ChooseCommand(Frame(), 57643);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(doc->SaveToMemory(), before);
}
