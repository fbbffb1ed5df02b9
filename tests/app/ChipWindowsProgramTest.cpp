// The chip windows in the running program: the project options dialog changes the chip of
// the Blink example to the ATtiny85 and back, and the generated C builds into a HEX file for
// each with avr-gcc; while the example runs, a click on a pin in the chip window inverts that
// pin's simulated level. Every wait is bounded.
#include <gtest/gtest.h>
#include <wx/timer.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/ui/MessageBoxUi.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"
#include "targets/ui/DlgProjectOptions.h"
#include "targets/ui/PICView.h"

namespace {

using apptest::PumpUntil;

CMainFrame& Frame() {
    return *CBrevantoApp::Get()->GetMainFrame();
}

PICView* ChipWindow() {
    for (const auto& role : Frame().GetRoleHandlers())
        if (std::string(role.role) == "BVChipPicture")
            if (auto* chip = dynamic_cast<const ChipViewRole*>(role.handler)) return chip->GetView();
    return nullptr;
}

class ChipWindowsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(CBrevantoApp::Get()->GetMainFrame(), nullptr);
        m_factory = CBrevantoApp::Get()->GetDocumentFactory();
        CBrevantoApp::Get()->SetDocumentFactory([] { return CreateProjectDocument(); });
        KT_ATE::SetRunning(false);
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages.push_back(text);
            return IDYES;
        });
        file = dir / "Blink.qvf";
        std::filesystem::copy_file(std::filesystem::path(plat::ToUtf8(plat::ProgramPath(L"examples/Blink.qvf"))), file);
        doc = CBrevantoApp::Get()->GetDocTemplate()->OpenDocumentFile(plat::FromUtf8(file.string()));
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->GetDevice()->GetRequestedName(), L"ATMEGA328P");
    }
    void TearDown() override {
        if (CBrevantoDoc* d = CBrevantoApp::GetDocument(); d && d->IsSimulationRunning())
            apptest::ChooseCommand(Frame(), 32785);
        PumpUntil([] { return !CBrevantoApp::GetDocument() || !CBrevantoApp::GetDocument()->IsSimulationRunning(); });
        CMainFrame::SetTextDialogRunner({});
        if (CBrevantoApp::GetDocument()) CBrevantoApp::GetDocument()->SetModifiedFlag(false);
        CBrevantoApp::Get()->GetDocTemplate()->CloseDocument();
        CBrevantoApp::Get()->SetDocumentFactory(m_factory);
        apptest::PumpOnce();
        InstallMessageBoxHook();
        KT_ATE::SetRunning(true);
    }

    qvtest::TempDir dir;
    std::filesystem::path file;
    CBrevantoDoc* doc = nullptr;
    CBrevantoApp::DocumentFactory m_factory;
    std::vector<std::wstring> messages;
};

// Picks the chip in the real dialog by its category's view and confirms it with OK.
int ChooseChip(wxDialog& dialog, const std::wstring& chip) {
    auto* options = dynamic_cast<DlgProjectOptions*>(&dialog);
    if (!options) return wxID_CANCEL;
    wxTimer timer;
    int ticks = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!options->IsModal()) return;
        if (++ticks > 200) return options->EndModal(wxID_CANCEL);
        DlgProjectOptions_Target* target = options->GetTargetPage();
        if (!target) return;
        target->SelectChip(chip);
        if (target->GetSelectedChip() == chip) options->OnOK();
    });
    timer.Start(20);
    const int result = dialog.ShowModal();
    timer.Stop();
    return result;
}

TEST_F(ChipWindowsProgramTest, TheOptionsDialogChangesTheChipAndTheProgramBuildsForEach) {
    const std::filesystem::path hex = dir / "Blink.hex";
    for (const std::wstring chip : {L"ATTINY85", L"ATMEGA328P"}) {
        SCOPED_TRACE(plat::ToUtf8(chip));
        CMainFrame::SetTextDialogRunner([&](wxDialog& d) { return ChooseChip(d, chip); });
        apptest::ChooseCommand(Frame(), 32977);
        ASSERT_EQ(doc->GetDevice()->GetRequestedName(), chip);
        ASSERT_NE(ChipWindow(), nullptr);
        EXPECT_EQ(ChipWindow()->GetImage().GetChipName(), doc->GetDevice()->GetChipName());

        std::filesystem::remove(hex);
        apptest::ChooseCommand(Frame(), 32959);  // compile to HEX
        ASSERT_TRUE(PumpUntil(
            [&] {
                CCompMsgFrm* window = Frame().GetCompilerMessagesIfMade();
                return window && !window->GetBuild().IsBusy() && std::filesystem::exists(hex);
            },
            90000))
            << "no HEX file";
        const std::vector<unsigned char> bytes = qvtest::ReadAll(hex);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], ':');
    }
}

TEST_F(ChipWindowsProgramTest, AClickOnAPinInvertsItsLevelWhileTheExampleRuns) {
    PICView* view = ChipWindow();
    ASSERT_NE(view, nullptr);
    view->Show();
    view->Raise();
    // The window has the picture of the project's chip.
    ASSERT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && view->GetPictureSize().y > 8 * 28; }));
    // PB0: the example writes only PB5.
    BVPICDevice* chip = doc->GetDevice();
    int pin = 0, bit = -1;
    PortRef ref;
    for (int p = 1; p <= chip->GetPinCount() && !pin; ++p)
        if (chip->GetPinLabel(p).find(L"PB0") != std::wstring::npos) {
            pin = p;
            ref = chip->GetPinPortRef(p, &bit);
        }
    ASSERT_GT(pin, 0);

    // The window's own mouse handlers at the pin's point: in the whole program the virtual
    // pointer's motion does not reach the floating window.
    const wxPoint at = view->PinPoint(pin);
    view->OnMouseMove(at, true);
    EXPECT_EQ(view->GetHoveredPin(), pin);
    apptest::ChooseCommand(Frame(), 32783);  // run
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning() && doc->GetPortState(); }));
    for (int click = 0; click < 2; ++click) {
        const bool before = doc->GetPortState()->TestBit(ref, bit);
        view->OnLButtonDown(at, true);
        EXPECT_TRUE(PumpUntil([&] { return doc->GetPortState() && doc->GetPortState()->TestBit(ref, bit) != before; }))
            << click;
    }
}

}  // namespace
