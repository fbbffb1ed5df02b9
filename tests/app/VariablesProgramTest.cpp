// The explorer's variable commands in the running program on a shipped example: an explorer
// tool listing the globals, driven with real keys. A global is created through the variable
// dialog (bad names refused with their texts while the dialog stays open), renamed (the
// calculation using it follows and the program still builds with avr-gcc), refused deletion
// while used, and deleted after the question when unused. Every wait is bounded.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/DialogLabels.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/StderrCapture.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "explorer/MacroTreeVariables.h"
#include "explorer/ui/MacroTreeTool.h"
#include "explorer/ui/MacroTreeViewCtrl.h"
#include "explorer/ui/VariableDialogs.h"
#include "model/BVCalculationCmd.h"
#include "model/BVFlowline.h"
#include "model/Calculation.h"
#include "model/VarManager.h"
#include "platform/text/Text.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/MessageBoxUi.h"

namespace {

using apptest::Frame;

using apptest::PumpUntil;

std::wstring Text(std::uint32_t number, const std::vector<std::wstring>& values = {}) {
    return FormatMessageText(LoadNumberedText(number), values);
}

class AppSource : public MacroTreeDocumentSource {
public:
    CBrevantoDoc* GetDocument() override { return CBrevantoApp::GetDocument(); }
    BVFlowline* GetActiveMacro() override { return nullptr; }
};

class VariablesInProgram : public apptest::ProgramProjectTest, protected apptest::DialogDriver {
protected:
    void SetUp() override {
        ProgramProjectTest::SetUp();
        if (HasFatalFailure()) return;
        doc = OpenExampleCopy("Blink.qvf");
        ASSERT_NE(doc, nullptr);
        PumpUntil([] { return false; }, 200);
        messages.clear();

        host = new wxFrame(&Frame(), wxID_ANY, "Explorer", wxPoint(60, 60), wxSize(320, 420));
        auto* panel = new wxPanel(host, wxID_ANY, wxPoint(0, 0), host->GetClientSize());
        tool.SetDocumentSource(&m_source);
        tool.AddStyle(MacroTreeStyle_Globals(), true);
        ASSERT_TRUE(tool.Create(panel, 0, false));
        tool.Layout(wxRect(0, 0, 300, 380));
        host->Show();
        host->Raise();
        ASSERT_TRUE(PumpUntil([&] { return host->IsShownOnScreen() && Item(Heading()).IsOk(); }));
    }
    void TearDown() override {
        tool.Reset();
        if (host) host->Destroy();
        apptest::PumpOnce();
        ProgramProjectTest::TearDown();
    }
    int Answer(const std::wstring&, UINT type) override {
        if ((type & MB_TYPEMASK) != MB_YESNO) return IDOK;
        if (answers.empty()) return IDNO;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }

    static std::wstring Heading() { return LoadNumberedText(33372) + L"/" + LoadNumberedText(222); }
    MacroTreeViewCtrl& Ctrl() { return *tool.GetViewCtrl(); }
    wxTreeItemId Item(const std::wstring& path) {
        const TreeItem at = apptest::ItemAtPath(Ctrl(), path);
        return at ? MacroTreeViewCtrl::Id(at) : wxTreeItemId();
    }
    // Selects the line and presses the key on the tree.
    void PressOn(const std::wstring& path, int key) {
        const wxTreeItemId id = Item(path);
        ASSERT_TRUE(id.IsOk()) << plat::ToUtf8(path);
        host->Raise();
        Ctrl().SetFocus();
        Ctrl().ClearSelection();
        Ctrl().CMultiTree::SelectItem(id, true);
        PumpUntil([] { return false; }, 100);
        sim.Char(key);
    }

    // Presses the key on the line and runs the steps in the dialogs it opens.
    bool WithDialog(const std::wstring& path, int key, const std::vector<Step>& steps,
                    int timeoutMs = qvtest::kHangMs) {
        return RunWithDialogs([&] { PressOn(path, key); }, steps, timeoutMs);
    }
    // The name typed into the name field, replacing what it held.
    Step TypeName(std::string text) {
        return FocusAndReplace([](wxDialog& d) { return vardlg::DialogItem(d, vardlg::kNameId); }, std::move(text));
    }
    Step ClickOk() { return Click(plat::ui::kIdOk); }
    // Waits for the refusal and checks that the dialog stayed open.
    Step Refused(std::wstring text) { return ExpectMessage(std::move(text)); }
    std::vector<Step> Refusal(const std::string& name, std::wstring text) {
        return {TypeName(name), ClickOk(), Refused(std::move(text))};
    }
    VarManager& Globals() { return doc->GetVarManager(); }

    CBrevantoDoc* doc = nullptr;
    AppSource m_source;
    MacroTreeTool tool;
    wxFrame* host = nullptr;
    std::deque<int> answers;
};

TEST_F(VariablesInProgram, AGlobalIsCreatedRenamedAndDeletedThroughTheExplorer) {
    // Enter on the heading opens the new-variable dialog; bad names are refused in it.
    std::vector<Step> steps;
    for (auto& refusal : {Refusal("two words", Text(166, {L"32"})), Refusal("9lives", Text(166, {L"32"})),
                          Refusal("tally[0]", Text(166, {L"32"})), Refusal("tally[70000]", Text(166, {L"32"}))})
        steps.insert(steps.end(), refusal.begin(), refusal.end());
    const std::vector<Step> reserved = {TypeName("Sin"), ClickOk(), [this](wxDialog& d) {
                                            if (messages.size() <= mark) return false;
                                            EXPECT_EQ(messages.back().rfind(Text(275).substr(0, 20), 0), 0u)
                                                << plat::ToUtf8(messages.back());
                                            EXPECT_TRUE(d.IsModal());
                                            return true;
                                        }};
    steps.insert(steps.end(), reserved.begin(), reserved.end());
    // A letter the keyboard cannot type: put into the field, then OK clicked.
    steps.push_back([](wxDialog& d) {
        auto* name = dynamic_cast<wxTextCtrl*>(vardlg::DialogItem(d, vardlg::kNameId));
        if (!name) return false;
        name->SetValue(wxString::FromUTF8("t\xc3\xa4lly"));
        return true;
    });
    steps.push_back(ClickOk());
    steps.push_back(Refused(Text(166, {L"32"})));
    steps.push_back(TypeName("tally"));
    steps.push_back(ClickOk());
    ASSERT_TRUE(WithDialog(Heading(), WXK_RETURN, steps));
    ASSERT_NE(Globals().FindVariable(L"tally"), nullptr);
    EXPECT_EQ(Globals().FindVariable(L"tally")->GetType(), VAR_BYTE);
    ASSERT_TRUE(PumpUntil([&] { return Item(Heading() + L"/tally").IsOk(); }));

    // A calculation uses it; Enter on its line edits it, and the rename reaches the icon.
    BVFlowline* main = doc->GetFirstMacro();
    auto* calc = new BVCalculationCmd;
    calc->AddCalculation(L"tally = tally + 1");
    calc->SetDescription(L"Count");
    const auto icons = main->GetCommands();
    main->InsertCommand(calc, icons.size() >= 2 ? icons[icons.size() - 2] : nullptr);
    {
        // The edit's own caption, type labels shown whole, a name that is no name refused with
        // the name's text, and nothing the toolkit complains of.
        apptest::StderrCapture capture;
        ASSERT_TRUE(WithDialog(
            Heading() + L"/tally", WXK_RETURN,
            {[](wxDialog& d) {
                 if (!dynamic_cast<DlgNewVariable*>(&d)) return false;
                 EXPECT_EQ(d.GetTitle().ToStdWstring(), LoadNumberedText(DlgNewVariable::kEditVariableCaption));
                 EXPECT_EQ(apptest::CutLabels(d), "");
                 return true;
             },
             TypeName("1abc"), ClickOk(), Refused(Text(166, {L"32"})), TypeName("score"), ClickOk()}));
        EXPECT_EQ(apptest::StderrCapture::ToolkitComplaints(capture.Stop()), "");
    }
    EXPECT_EQ(Globals().FindVariable(L"tally"), nullptr);
    ASSERT_NE(Globals().FindVariable(L"score"), nullptr);
    EXPECT_EQ(calc->GetCalculations().front()->GetText(), L"score = score + 1");
    ASSERT_TRUE(PumpUntil([&] { return Item(Heading() + L"/score").IsOk(); }));

    const std::filesystem::path hex = dir / "Blink.hex";
    std::filesystem::remove(hex);
    answers = {IDYES};                       // saved before its code is generated
    apptest::ChooseCommand(Frame(), 32959);  // compile to HEX
    ASSERT_TRUE(PumpUntil(
        [&] {
            CCompMsgFrm* window = Frame().GetBuildWindows().GetCompilerMessagesIfMade();
            return window && !window->IsBusy() && std::filesystem::exists(hex);
        },
        90000))
        << "no HEX file: " << [&] {
               std::wstring all;
               if (CCompMsgFrm* window = Frame().GetBuildWindows().GetCompilerMessagesIfMade())
                   for (const std::wstring& line : window->GetLines()) all += line + L"\n";
               for (const std::wstring& m : messages) all += L"box: " + m + L"\n";
               return plat::ToUtf8(all);
           }();

    // Delete on the used variable is refused; on an unused one it asks first.
    mark = messages.size();
    PressOn(Heading() + L"/score", WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return messages.size() > mark; }));
    EXPECT_EQ(messages.back(), Text(165, {main->GetName(), L"Count"}));
    EXPECT_NE(Globals().FindVariable(L"score"), nullptr);

    ASSERT_TRUE(WithDialog(Heading(), WXK_RETURN, {TypeName("spare"), ClickOk()}));
    ASSERT_NE(Globals().FindVariable(L"spare"), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Item(Heading() + L"/spare").IsOk(); }));
    mark = messages.size();
    answers = {IDNO};
    PressOn(Heading() + L"/spare", WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return messages.size() > mark; }));
    EXPECT_EQ(messages.back(), Text(164, {L"spare"}));
    EXPECT_NE(Globals().FindVariable(L"spare"), nullptr);
    mark = messages.size();
    answers = {IDYES};
    PressOn(Heading() + L"/spare", WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return messages.size() > mark; }));
    EXPECT_EQ(Globals().FindVariable(L"spare"), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !Item(Heading() + L"/spare").IsOk(); }));
}

}  // namespace
