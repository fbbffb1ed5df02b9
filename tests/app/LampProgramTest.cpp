// The lamp controls in the running program's main frame: an LED placed on a new project's
// panel and connected to PORTB bit 0 lights on the screen while an output icon drives the
// pin in a run; a project holding an LED, an RGB LED and an LED array saved and reopened
// keeps each control's properties and pins. Every wait is bounded; message boxes are noted.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/CPanelHost.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/led/LedTexts.h"
#include "controls/ledarray/LedArrayTexts.h"
#include "controls/ledrgb/LedRgbTexts.h"
#include "document/CBrevantoDoc.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/ProjectDocumentFactory.h"
#include "engine/KTE_Core.h"
#include "model/BVLoopCmd.h"
#include "model/Variable.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "support/TestLog.h"
#include "support/ui/MessageBoxUi.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::kCmdRun;
using apptest::kCmdStop;
using apptest::Template;

using apptest::PumpUntil;

// Accepts the project options without a dialog and leaves the data as it came, so a document made
// with this frame keeps the options it was offered.
class AcceptingFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData&) override { return true; }
};

class LampProgramTest : public apptest::ProgramProjectTest {
protected:
    void SetUp() override {
        // The lamps as the program registered them from its folder at start-up.
        ProgramProjectTest::SetUp();
        // Both steps come before a test makes its document. The reset follows the change, so that
        // a default looked up earlier is not used for the new project.
        CBrevantoDoc::SetDefaultChip(L"", true);  // the ATmega328P
        CBrevantoDoc::ResetDefaultChipCache();
    }
    // A box is answered No whatever its text or type. That does not hide it: both tests end by
    // expecting messages to be empty.
    int Answer(const std::wstring&, UINT) override { return IDNO; }

    // A new project with the controls placed on its panel; each is given to setup, then the
    // main macro gets the icons of body, and the project is saved. The instance names.
    std::vector<std::wstring> WriteProject(const std::filesystem::path& file, const std::vector<CLSID>& classes,
                                           const std::function<void(size_t, BVComponent&)>& setup,
                                           const std::function<void(CBrevantoDoc&)>& body) {
        // The placement point is static and outlives a panel, so it is reset here to keep the
        // positions independent of projects written earlier in the same process.
        CPanelCreatorPane::ResetPlacementPoint();
        CPanelHost panel;
        AcceptingFrame frame;
        // Declared after panel and frame and so destroyed before them. The document holds pointers
        // to both, which must stay valid for as long as it lives.
        auto doc = std::make_unique<CBrevantoDoc>();
        doc->SetFrame(&frame);
        doc->SetPanelHost(&panel);
        EXPECT_TRUE(doc->OnNewDocument());
        CPanelCreatorPane* pane = panel.GetPanelPane();
        std::vector<std::wstring> names;
        // The empty list makes the caller's check on the number of names fail, which ends the test
        // before a name is used.
        if (!pane) return names;
        for (size_t i = 0; i < classes.size(); ++i) {
            auto placed =
                std::make_unique<BVComponent>(classes[i], pane, doc.get(), doc->NextInstanceNumber(classes[i]));
            EXPECT_TRUE(placed->HasControl());
            // AddComponent takes over the unique_ptr, so this plain pointer is what the pane,
            // setup and FormatName work with. Nothing here may delete it.
            BVComponent* c = placed.get();
            pane->AddComponent(c);
            doc->AddComponent(std::move(placed));
            // Setup runs when the control is already on the panel and in the document. Names are
            // collected in the order of classes, so names[i] belongs to classes[i]; the tests rely
            // on that to find the controls again after reopening.
            setup(i, *c);
            names.push_back(c->FormatName(1));
        }
        body(*doc);
        EXPECT_TRUE(doc->OnSaveDocument(plat::FromUtf8(file.string()))) << plat::ToUtf8(doc->GetLastError());
        // The panel goes only after the save and while the document still exists, since the
        // controls on it belong to components of that document.
        panel.DestroyPanel();
        return names;
    }

    // Reaches the control's own properties, which the vb helpers read and write by name; ports and
    // bits go through GetInterface instead. A null component gives an empty pointer.
    static plat::ComPtr<IDispatch> Control(BVComponent* c) {
        plat::ComPtr<IDispatch> d;
        if (c) d.QueryFrom(c->GetControlUnknown());
        return d;
    }
};

// The colour of a point of a window as it is on the screen.
wxColour ScreenColour(wxWindow* window, const wxPoint& at) {
    // Copies a single pixel from the window's client area into a 1 by 1 bitmap, so the position is
    // in client coordinates and the result is what was really painted, not what the control
    // reports.
    wxClientDC screen(window);
    wxBitmap grab(1, 1);
    wxMemoryDC memory(grab);
    memory.Blit(0, 0, 1, 1, &screen, at.x, at.y);
    // The bitmap must be released from the memory DC before it is converted, because wxWidgets
    // does not allow reliable use of a bitmap that is still selected.
    memory.SelectObject(wxNullBitmap);
    const wxImage image = grab.ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

// Writes the project with one document, then opens the file through the program's template, so the
// lamp under test has been loaded from disk. It is judged twice during the run: by its colour on
// the screen and by the pin level the control reads.
TEST_F(LampProgramTest, AnLedOnPortBBitZeroLightsWhileAnOutputIconDrivesThePin) {
    const auto file = dir / "led.qvf";
    const std::vector<std::wstring> names = WriteProject(
        file, {led::kClsidLED},
        [](size_t, BVComponent& c) {
            c.GetInterface().PutPort(0, qvexamples::kPortB);
            c.GetInterface().PutBit(0, 0);
        },
        [](CBrevantoDoc& doc) {
            // The constant condition keeps the macro looping until the stop command, so the lamp
            // stays driven while the test waits for its colour.
            BVFlowline* body = qvexamples::WhileLoop(doc.GetFirstMacro(), L"1")->GetBody();
            qvexamples::Output(body, qvexamples::kPortB, L"1", 1);
        });
    ASSERT_EQ(names.size(), 1u);
    CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(names[0]));
    ASSERT_NE(item, nullptr);
    const RECT r = item->GetRect();
    EXPECT_EQ(r.right - r.left, 24);
    EXPECT_EQ(r.bottom - r.top, 24);
    IQuorvaneComponentV5Ptr led = doc->FindComponent(names[0])->GetInterface();
    EXPECT_EQ(led.GetPort(0), qvexamples::kPortB);
    EXPECT_EQ(led.GetBit(0), 0);
    Frame().Raise();
    // A point in the 24 by 24 control: the middle across, and 4 pixels below the middle down, as
    // 16 - 12 = 4.
    const wxPoint centre(r.left + 12, r.top + 16);
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    // A window that counts as shown may not be painted yet. The condition never holds, so this
    // only handles events for the given time and lets the panel draw before the first sample.
    PumpUntil([] { return false; }, 100);
    const wxColour dark = ScreenColour(window, centre);
    // Dark means red below 200 and lit means red above 230, so a shade in between passes neither
    // check. Lit also needs green and blue below 60, which keeps a white or grey point from
    // passing as a red lamp.
    EXPECT_LT(dark.Red(), 200) << "lit before the run";

    apptest::ChooseCommand(Frame(), kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); })) << Messages();
    // Polled, because the panel is repainted through the event loop some time after the program
    // sets the pin.
    ASSERT_TRUE(PumpUntil([&] {
        const wxColour c = ScreenColour(window, centre);
        return c.Red() > 230 && c.Green() < 60 && c.Blue() < 60;
    })) << "the LED does not light on the panel";
    std::vector<bool> pin;
    plat::ReadBoolArray(led.SimReadPins().parray, pin);
    // Comparing whole vectors checks the number of pins as well as the level: exactly one pin, and
    // it is high.
    EXPECT_EQ(pin, std::vector<bool>{true});
    apptest::ChooseCommand(Frame(), kCmdStop);
    // The stop is waited for, so that the fixture is not torn down around a simulation that is
    // still running.
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
    EXPECT_TRUE(messages.empty()) << Messages();
}

// Gives each lamp its own mix of properties and pins, chosen by its index in the class list, and
// expects them back from the components that OpenDocumentFile loads. The components that were
// written are gone by then.
TEST_F(LampProgramTest, AProjectWithTheThreeLampsIsSavedAndReopened) {
    const auto file = dir / "lamps.qvf";
    const std::vector<std::wstring> names = WriteProject(
        file, {led::kClsidLED, ledrgb::kClsidLEDRGB, ledarray::kClsidLEDarray},
        [](size_t i, BVComponent& c) {
            plat::ComPtr<IDispatch> d = Control(&c);
            IQuorvaneComponentV5Ptr p = c.GetInterface();
            if (i == 0) {
                vb::PutLongProperty(d.Get(), L"LEDColour", 2);
                vb::PutLongProperty(d.Get(), L"LEDPolarity", 0);
                p.PutPort(0, qvexamples::kPortD);
                p.PutBit(0, 6);
            } else if (i == 1) {
                vb::PutLongProperty(d.Get(), L"LEDShape", 3);
                vb::PutLongProperty(d.Get(), L"LEDSizeX", 36);
                p.PutPort(2, qvexamples::kPortC);
                p.PutBit(2, 3);
            } else {
                // The value 3 stands for four LEDs, as the pin count of 4 below shows. The pins
                // are numbered 0 to 3, so PutBit(3, 7) sets the last one.
                vb::PutLongProperty(d.Get(), L"LEDNumber", 3);
                vb::PutLongProperty(d.Get(), L"LEDOrient", 1);
                vb::PutStringProperty(d.Get(), L"Label1", L"Fan");
                // Pin 0 gets only a port and pin 3 only a bit. Reading back port -1 and bit 7 for
                // pin 3 shows that the two are kept apart for each pin.
                p.PutPort(0, qvexamples::kPortB);
                p.PutBit(3, 7);
            }
        },
        [](CBrevantoDoc&) {});
    ASSERT_EQ(names.size(), 3u);
    CBrevantoDoc* doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetComponentCount(), 3);
    BVComponent *single = doc->FindComponent(names[0]), *rgb = doc->FindComponent(names[1]),
                *array = doc->FindComponent(names[2]);
    // Checked together before use: Control accepts a null component, but the calls to GetInterface
    // below do not.
    ASSERT_TRUE(single && rgb && array);
    EXPECT_EQ(vb::GetLongProperty(Control(single).Get(), L"LEDColour"), 2);
    EXPECT_EQ(vb::GetLongProperty(Control(single).Get(), L"LEDPolarity"), 0);
    EXPECT_EQ(single->GetInterface().GetPort(0), qvexamples::kPortD);
    EXPECT_EQ(single->GetInterface().GetBit(0), 6);
    EXPECT_EQ(vb::GetLongProperty(Control(rgb).Get(), L"LEDShape"), 3);
    EXPECT_EQ(vb::GetLongProperty(Control(rgb).Get(), L"LEDSizeX"), 36);
    EXPECT_EQ(rgb->GetInterface().GetPort(2), qvexamples::kPortC);
    EXPECT_EQ(vb::GetLongProperty(Control(array).Get(), L"LEDNumber"), 3);
    EXPECT_EQ(vb::GetLongProperty(Control(array).Get(), L"LEDOrient"), 1);
    EXPECT_EQ(vb::GetStringProperty(Control(array).Get(), L"Label1"), L"Fan");
    EXPECT_EQ(array->GetInterface().PinCount(), 4);
    EXPECT_EQ(array->GetInterface().GetPort(0), qvexamples::kPortB);
    EXPECT_EQ(array->GetInterface().GetPort(3), -1);  // made before pin 0 was connected
    EXPECT_EQ(array->GetInterface().GetBit(3), 7);
    // The reopened panel shows each at its size: a column of four 24-pixel LEDs with texts.
    auto* window = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanelPane());
    ASSERT_NE(window, nullptr);
    auto* item = dynamic_cast<CPanelComponent*>(window->FindItem(names[2]));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetRect().bottom - item->GetRect().top, 96);
    EXPECT_TRUE(messages.empty()) << Messages();
}

}  // namespace
