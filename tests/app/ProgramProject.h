#pragma once
// The fixture of a project open in the running program: the project document factory, the
// automation stopped, message boxes recorded (in messages) and answered, examples opened from copies in a
// temp folder; a run still going stopped, and all restored after the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "editor/ui/CBrevantoView.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/ui/MessageBoxUi.h"

namespace apptest {

class ProgramProjectTest : public ::testing::Test, public virtual MessageLog {
protected:
    static constexpr UINT kStopCommand = 32785;

    void SetUp() override {
        ASSERT_NE(CBrevantoApp::Get(), nullptr);
        ASSERT_NE(CBrevantoApp::Get()->GetMainFrame(), nullptr);
        m_factory = CBrevantoApp::Get()->GetDocumentFactory();
        CBrevantoApp::Get()->SetDocumentFactory([] { return CreateProjectDocument(); });
        KT_ATE::SetRunning(false);
        SetMessageBoxHook([this](const std::wstring& text, UINT type, UINT) {
            messages.push_back(text);
            return Answer(text, type);
        });
    }
    void TearDown() override {
        if (CBrevantoDoc* doc = CBrevantoApp::GetDocument(); doc && doc->IsSimulationRunning())
            ChooseCommand(*CBrevantoApp::Get()->GetMainFrame(), kStopCommand);
        if (CBrevantoApp::GetDocument()) CBrevantoApp::GetDocument()->SetModifiedFlag(false);
        CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
        CBrevantoApp::Get()->SetDocumentFactory(m_factory);
        PumpOnce();
        InstallMessageBoxHook();
        KT_ATE::SetRunning(true);
    }

    // The answer to a message box of the text and type (MB_... flags).
    virtual int Answer(const std::wstring& text, UINT type) {
        (void)text;
        (void)type;
        return IDOK;
    }
    // Yes to a yes/no question, OK to the rest.
    static int YesToQuestions(UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }
    // What the boxes said, one a line.
    std::string Messages() const {
        std::string out;
        for (const std::wstring& m : messages) out += plat::ToUtf8(m) + "\n";
        return out;
    }

    // Copies the example file (a name in the program's examples folder) into the temp folder.
    std::filesystem::path CopyExample(const std::string& name) {
        const std::filesystem::path source = plat::ToUtf8(ProgramFolder()) + "examples/" + name;
        const std::filesystem::path copy = dir / name;
        std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    // Opens a copy of the example in the program; null when it did not open.
    CBrevantoDoc* OpenExampleCopy(const std::string& name) {
        return CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile(plat::FromUtf8(CopyExample(name).string()));
    }
    // The main frame in front and its active flowchart view, once that is on the screen and
    // laid out; null when there is none.
    static CBrevantoView* ShownFlowView() {
        CMainFrame& frame = *CBrevantoApp::Get()->GetMainFrame();
        frame.Raise();
        CBrevantoView* view = frame.GetMacroViews().GetActiveFlowView();
        if (!view || !PumpUntil([&] { return view->IsShownOnScreen() && view->GetClientSize().y > 100; }))
            return nullptr;
        return view;
    }
    // Waits until the flow view of the open project's first macro exists.
    static bool WaitForFirstFlowView() {
        return PumpUntil([] { return CBrevantoApp::FindFlowView(CBrevantoApp::GetDocument()->GetFirstMacro(), -1); });
    }

    qvtest::TempDir dir;

private:
    CBrevantoApp::DocumentFactory m_factory;
};

}  // namespace apptest
