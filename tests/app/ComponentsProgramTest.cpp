// The components toolbar in the running program, built from the program folder's own machine
// root, and the component dialogs it leads to: every control the folder ships offered under
// its category; the analogue-input control placed from the toolbar onto a new project's
// panel, its pin connected to a channel, its page changed, all kept over a save and an open;
// LEDs placed from the outputs drop-down and connected to port bits, two on one bit; a digit
// key mapped in the key-map dialog driving the run.
// Every wait is bounded, and message boxes are noted, not shown.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/ControlProgramFixture.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ate/KT_ATE.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ComponentRegistry.h"
#include "components/host/DornModuleTable.h"
#include "components/host/Function.h"
#include "components/host/ui/BVComponentsToolbar.h"
#include "components/host/ui/CDlgCompCodeEdit.h"
#include "components/host/ui/CDlgCustomiseCode.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "components/host/ui/CPanelPropertyGrid.h"
#include "components/host/ui/CPropertiesPane.h"
#include "components/host/ui/DlgComponents.h"
#include "components/host/ui/DlgKeyMaps.h"
#include "components/host/ui/DlgPinConnections.h"
#include "controls/adc/AdcTexts.h"
#include "controls/custom/CustomTexts.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/framework/ui/PropertyFrame.h"
#include "controls/led/LedTexts.h"
#include "controls/ledarray/LedArrayTexts.h"
#include "controls/ledrgb/LedRgbTexts.h"
#include "document/CBrevantoDoc.h"
#include "document/ProjectDocumentFactory.h"
#include "engine/KTE_Core.h"
#include "explorer/ui/dialogs/DlgNewMacro.h"
#include "model/BVExecContext.h"
#include "model/BVLoopCmd.h"
#include "model/BVMacroCallCmd.h"
#include "model/Variable.h"
#include "platform/com/ComHolders.h"
#include "platform/com/ComServer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Dialog.h"
#include "support/AppProfile.h"
#include "support/KTUUID.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "support/ui/CSyntaxControl.h"
#include "support/ui/MessageBoxUi.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"
#include "targets/ui/DlgProjectOptions.h"
#include "tests/components/host/plugin/HostTestIds.h"
#include "tools/ProjectBuilder.h"

namespace {

using apptest::Frame;
using apptest::kCmdRun;
using apptest::kCmdStop;
using apptest::Template;

using apptest::ModalDriver;
using apptest::PumpUntil;

constexpr UINT kCmdKeyMap = 32942;

std::string Guid(const CLSID& clsid) {
    return plat::ToUtf8(GuidToString(clsid));
}
std::string Category(const std::string& guid, const std::vector<std::string>& names) {
    std::string out = "[Software\\Vantrelco\\QuorVaneV5_AVR\\Components\\{" + guid + "}]\n";
    for (const std::string& n : names) out += "\"{" + n + "}\"=\"\"\n";
    return out;
}
std::int64_t ReadV(CBrevantoDoc& doc) {
    BVExecContext* context = doc.GetExecContext();
    KTE_Var* v = context ? context->GetCore().GetGlobals().Find(L"v") : nullptr;
    return v ? v->GetInt64(0) : -1;
}

class ComponentsProgramTest : public apptest::ControlProgramFixture {
protected:
    void TearDown() override {
        m_machine.reset();
        ControlProgramFixture::TearDown();
    }

    std::unique_ptr<qvtest::ScopedEnv> m_machine;
};

// The control plug-ins of the program folder that a user gets: every QV5_AVR_*.so but the
// test plug-ins the build lists beside the test programs.
std::vector<std::wstring> ShippedControls() {
    std::vector<std::string> tests;
    std::ifstream list(plat::ToUtf8(plat::ProgramPath(L"../tests-bin/test-controls.txt")));
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) tests.push_back("QV5_AVR_" + line + ".so");
    std::vector<std::wstring> out;
    for (const auto& entry : std::filesystem::directory_iterator(plat::ToUtf8(plat::ProgramPath(L"")))) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("QV5_AVR_", 0) != 0 || entry.path().extension() != ".so") continue;
        if (std::find(tests.begin(), tests.end(), file) == tests.end()) out.push_back(plat::FromUtf8(file));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::wstring ServerFileName(const std::wstring& path) {
    return plat::FromUtf8(std::filesystem::path(plat::ToUtf8(path)).filename().string());
}

// A fresh program folder's bar: every shipped control is an entry of its category's drop-down
// (and has no button of its own), the categories without a control have no drop-down, and
// View > Components Toolbar is on.
TEST_F(ComponentsProgramTest, EveryShippedControlIsOnTheBarUnderItsCategory) {
    const ComponentsToolbarContent& content = Bar().GetContent();
    const std::vector<std::wstring> shipped = ShippedControls();
    ASSERT_GE(shipped.size(), 4u);
    std::vector<std::wstring> onTheBar;
    for (const BVComponentBarItem& item : content.GetItems()) {
        const std::wstring file = ServerFileName(GetComponentServerPath(item.clsid));
        SCOPED_TRACE(plat::ToUtf8(file));
        onTheBar.push_back(file);
        ASSERT_FALSE(item.categories.empty());
        EXPECT_EQ(Bar().FindTool(plat::ui::WxIdOf(item.commandId)), nullptr) << "a button of its own";
        for (const GUID& category : item.categories) {
            const std::wstring name = comptb::GetComponentCategoryName(category);
            ASSERT_FALSE(name.empty());
            const int drop = ButtonIndex([&](const Button& b) { return b.text == name; });
            ASSERT_GE(drop, 0);
            std::unique_ptr<wxMenu> menu(Bar().MakeDropDownMenu(drop));
            ASSERT_NE(menu, nullptr);
            wxMenuItem* entry = menu->FindItem(plat::ui::WxIdOf(item.commandId));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(plat::FromUtf8(entry->GetItemLabelText().utf8_string()), item.displayName);
            EXPECT_EQ(menu->FindItem(plat::ui::WxIdOf(33204)), nullptr);  // "dummy" gone
        }
    }
    std::sort(onTheBar.begin(), onTheBar.end());
    EXPECT_EQ(onTheBar, shipped);

    // The four first controls: the ADC an input, the lamps outputs.
    const std::vector<std::pair<CLSID, UINT>> expected = {
        {adc::kClsidADC, 665}, {led::kClsidLED, 659}, {ledrgb::kClsidLEDRGB, 659}, {ledarray::kClsidLEDarray, 659}};
    for (const auto& [clsid, text] : expected) {
        const auto& items = content.GetItems();
        const auto it = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.clsid == clsid; });
        ASSERT_NE(it, items.end()) << Guid(clsid);
        ASSERT_EQ(it->categories.size(), 1u);
        EXPECT_EQ(comptb::GetComponentCategoryName(it->categories[0]), LanguageText(text));
        const int drop = ButtonIndex([&](const Button& b) { return b.text == LanguageText(text); });
        wxAuiToolBarItem* tool = Bar().GetToolOfButton(drop);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->HasDropDown());
        EXPECT_EQ(plat::FromUtf8(tool->GetShortHelp().utf8_string()), LanguageText(text) + LanguageText(668));
    }
    EXPECT_GE(ButtonIndex([](const Button& b) { return b.text == LanguageText(664); }), 0);  // the storage controls
    // A category no shipped control names has no drop-down.
    std::vector<std::wstring> named;
    for (const BVComponentBarItem& item : content.GetItems())
        for (const GUID& category : item.categories) named.push_back(comptb::GetComponentCategoryName(category));
    for (UINT text = 659; text <= 666; ++text) {
        const std::wstring name = LanguageText(text);
        if (std::find(named.begin(), named.end(), name) != named.end()) continue;
        EXPECT_LT(ButtonIndex([&](const Button& b) { return b.text == name; }), 0) << plat::ToUtf8(name);
    }
    // The panel objects' drop-down lists the five panel commands.
    const int objects = ButtonIndex([](const Button& b) { return b.text == LanguageText(667); });
    std::unique_ptr<wxMenu> panel(Bar().MakeDropDownMenu(objects));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetMenuItemCount(), 5u);
    EXPECT_NE(panel->FindItem(plat::ui::WxIdOf(32996)), nullptr);

    EXPECT_TRUE(Frame().GetComponents().IsComponentsToolBarVisible());
    wxUpdateUIEvent update(plat::ui::WxIdOf(32799));
    ASSERT_TRUE(Frame().GetComponents().UpdateCommand(32799, update));
    EXPECT_TRUE(update.GetEnabled());

    auto tools = [] {
        std::vector<std::string> out;
        for (size_t i = 0; i < Bar().GetToolCount(); ++i) {
            wxAuiToolBarItem* t = Bar().FindToolByIndex(static_cast<int>(i));
            out.push_back(std::to_string(t->GetKind()) + " " + std::string(t->GetLabel().utf8_string()) + " " +
                          std::string(t->GetShortHelp().utf8_string()));
        }
        return out;
    };
    const auto first = tools();
    Frame().GetComponents().ReloadToolBar();
    Frame().GetComponents().ReloadToolBar();
    EXPECT_EQ(tools(), first);
}

// Component Help of every control of the bar, placed on a new project, opens its page in the
// program folder's help folder; the page holds every public macro of the control, each at its
// own place.
TEST_F(ComponentsProgramTest, ComponentHelpOpensThePageOfEveryShippedControl) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    auto* panel = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(panel, nullptr);
    std::vector<std::pair<std::wstring, std::wstring>> opened;
    BVComponent::SetHelpHook(
        [&](const std::wstring& page, const std::wstring& place) { opened.emplace_back(page, place); });
    const std::vector<BVComponentBarItem> items = Bar().GetContent().GetItems();
    ASSERT_EQ(items.size(), ShippedControls().size());
    for (const BVComponentBarItem& item : items) {
        const std::wstring file = ServerFileName(GetComponentServerPath(item.clsid));
        SCOPED_TRACE(plat::ToUtf8(file));
        const int before = doc->GetComponentCount();
        apptest::ChooseCommand(Frame(), item.commandId);
        ASSERT_TRUE(PumpUntil([&] { return doc->GetComponentCount() == before + 1; })) << Messages();
        BVComponent* placed = doc->GetComponent(before);
        // Chosen on the panel, as a right click does before its menu.
        CPanelItem* shown = nullptr;
        for (const auto& node : panel->GetItems())
            if (auto* c = dynamic_cast<CPanelComponent*>(node.get()); c && c->GetComponent() == placed) shown = c;
        ASSERT_NE(shown, nullptr);
        panel->Select(shown);
        const size_t asked = opened.size();
        ASSERT_TRUE(panel->OnCommand(kCmdPanelComponentHelp)) << "Component Help is disabled";
        ASSERT_EQ(opened.size(), asked + 1) << "no help page" << Messages();
        const std::wstring stem = file.substr(0, file.rfind(L'.'));
        EXPECT_EQ(opened.back().first, plat::ProgramPath(L"help/" + stem + L".html"));
        EXPECT_EQ(opened.back().second, L"");
        const std::vector<unsigned char> bytes = qvtest::ReadAll(plat::ToUtf8(opened.back().first));
        const std::string page(bytes.begin(), bytes.end());
        ASSERT_FALSE(page.empty());
        IQuorvaneComponentV5Ptr control = placed->GetInterface();
        const std::vector<std::wstring> macros = control.MacroNames();
        EXPECT_FALSE(macros.empty());
        for (size_t m = 0; m < macros.size(); ++m) {
            if (control.MacroIsPrivate(static_cast<LONG>(m))) continue;
            const std::wstring signature = macros[m];
            const size_t bar = signature.find(L'|');
            const std::wstring name = signature.substr(bar + 1, signature.find(L'|', bar + 1) - bar - 1);
            EXPECT_NE(page.find("<h3 id=\"macro-" + plat::ToUtf8(name) + "\">"), std::string::npos)
                << plat::ToUtf8(name);
        }
    }
    BVComponent::SetHelpHook(
        [](const std::wstring& page, const std::wstring& place) { CBrevantoApp::Get()->ShowHelpPage(page, place); });
}

// The window at its first size, and narrower: the drop-downs the bar has no room for are
// submenus of its chevron, with the same entries; a new user opens the chevron with the mouse
// and places a custom component from the miscellaneous submenu, the bar's last drop-down.
TEST_F(ComponentsProgramTest, EveryCategoryIsReachedAtTheFirstWindowSizeThroughTheChevron) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    constexpr UINT kMiscellaneous = 666;
    auto entries = [](wxMenu& menu) {
        std::vector<int> out;
        for (wxMenuItem* item : menu.GetMenuItems()) out.push_back(item->GetId());
        return out;
    };
    for (const int width : {640, 1024}) {
        SCOPED_TRACE(width);
        Frame().SetSize(wxSize(width, 720));  // 1024 x 720: the size the frame is made at
        ASSERT_TRUE(PumpUntil([&] {
            return Frame().GetSize().x == width && Bar().IsShownOnScreen() && Bar().GetClientSize().x < width;
        }));
        PumpUntil([] { return false; }, 300);  // the dock laid out again
        std::unique_ptr<wxMenu> overflow(Bar().MakeOverflowMenu());
        int hidden = 0;
        const auto& buttons = Bar().GetContent().GetButtons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i].kind != Button::Kind::dropDown || !buttons[i].visible) continue;
            wxAuiToolBarItem* tool = Bar().GetToolOfButton(static_cast<int>(i));
            ASSERT_NE(tool, nullptr);
            SCOPED_TRACE(tool->GetLabel().utf8_string());
            if (Bar().GetToolFitsByIndex(Bar().GetToolIndex(tool->GetId()))) continue;
            ++hidden;
            ASSERT_NE(overflow, nullptr);
            wxMenuItem* sub = nullptr;
            for (wxMenuItem* item : overflow->GetMenuItems())
                if (item->GetItemLabelText() == tool->GetLabel()) sub = item;
            ASSERT_NE(sub, nullptr) << "neither on the bar nor in its chevron's menu";
            ASSERT_NE(sub->GetSubMenu(), nullptr);
            std::unique_ptr<wxMenu> own(Bar().MakeDropDownMenu(static_cast<int>(i)));
            EXPECT_EQ(entries(*sub->GetSubMenu()), entries(*own));
        }
        EXPECT_GT(hidden, 0) << "the bar fits: the chevron is not tried";
        EXPECT_GE(overflow ? static_cast<int>(overflow->GetMenuItemCount()) : 0, hidden);
    }
    const int misc = ButtonIndex([&](const Button& b) { return b.text == LanguageText(kMiscellaneous); });
    ASSERT_GE(misc, 0);
    wxAuiToolBarItem* last = Bar().GetToolOfButton(misc);
    ASSERT_NE(last, nullptr);
    ASSERT_FALSE(Bar().GetToolFitsByIndex(Bar().GetToolIndex(last->GetId())));
    BVComponent* placed = Place(*doc, kMiscellaneous, custom::kClsidCustom);
    ASSERT_NE(placed, nullptr) << Messages();
    EXPECT_EQ(doc->GetComponentCount(), 1);
}

// The properties pane of a new project's panel, at the first window size and in a low window:
// its grid keeps four rows above the description box, which gives way first (it took all but
// 44 px of the pane's grid at the first size).
TEST_F(ComponentsProgramTest, ThePropertiesGridKeepsItsRowsAboveTheDescription) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    CPropertiesPane* pane = nullptr;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
        if (auto* p = dynamic_cast<CPropertiesPane*>(w)) pane = p;
        for (wxWindow* child : w->GetChildren()) find(child);
    };
    ASSERT_TRUE(PumpUntil([&] {
        find(&Frame());
        return pane && pane->IsShownOnScreen();
    })) << "no properties pane";
    CPanelPropertyGridCtrl* manager = pane->GetGrid();
    ASSERT_NE(manager, nullptr);
    wxPropertyGrid* grid = manager->GetGrid();
    for (const int height : {720, 480}) {
        SCOPED_TRACE(height);
        Frame().SetSize(wxSize(1024, height));  // 1024 x 720: the size the frame is made at
        ASSERT_TRUE(PumpUntil([&] { return Frame().GetSize().y == height; }));
        PumpUntil([] { return false; }, 300);  // the dock laid out again
        // Four rows, or all the manager has below the column titles (less the splitter).
        const int room = manager->GetClientSize().y - grid->GetPosition().y - 8;
        EXPECT_GE(grid->GetSize().y, std::min(4 * grid->GetRowHeight(), room))
            << "a grid " << grid->GetSize().y << " px high in a manager " << manager->GetClientSize().y << " px high";
        EXPECT_LE(grid->GetPosition().y + grid->GetSize().y, manager->GetClientSize().y);
    }
    Frame().SetSize(wxSize(1024, 720));
    PumpUntil([&] { return Frame().GetSize().y == 720; });
}

TEST_F(ComponentsProgramTest, TheAdcFromTheBarIsConnectedChangedAndKeptOverSaveAndOpen) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetMacroViews().GetActiveFlowView() != nullptr; }));
    PlaceFromTheBar(665, CommandOf(adc::kClsidADC));
    ASSERT_EQ(doc->GetComponentCount(), 1) << Messages();
    BVComponent* adc = doc->GetComponent(0);
    ASSERT_EQ(adc->GetClassId(), adc::kClsidADC);
    const std::wstring name = adc->FormatName(1);
    EXPECT_TRUE(doc->IsModified());

    // Its pin to analogue channel 2: the combo box lists the channels, the status follows.
    std::wstring status, column;
    EditPins(*doc, adc, [&](DlgPinConnections& dialog) {
        auto* port = dynamic_cast<wxChoice*>(Item(dialog, 1024));
        ASSERT_NE(port, nullptr);
        EXPECT_FALSE(Item(dialog, 1102)->IsShown());
        EXPECT_EQ(plat::FromUtf8(port->GetString(0).utf8_string()), LanguageText(204));
        const int channel2 = FindEntry(port, FormatMessageText(LanguageText(269), {L"2"}));
        ASSERT_EQ(channel2, 3);
        SelectEntry(port, channel2);
        status = Label(dialog, 1127);
        auto* list = dynamic_cast<wxListCtrl*>(Item(dialog, 1126));
        column = plat::FromUtf8(list->GetItemText(0, 1).utf8_string());
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(adc->GetInterface().GetPort(0), 2);
    const std::wstring pinName = adc->GetInterface().PinName(0);
    EXPECT_EQ(status, FormatMessageText(LanguageText(205), {pinName}));
    EXPECT_EQ(column, FormatMessageText(LanguageText(269), {L"2"}));

    // Its page: the reference option changed and applied.
    plat::ComPtr<IDispatch> control;
    ASSERT_EQ(control.QueryFrom(adc->GetControlUnknown()), S_OK);
    ModalDriver pages(
        [&](wxDialog& dialog) {
            auto* frame = dynamic_cast<PropertyFrame*>(&dialog);
            if (!frame || frame->PageCount() != 1) return false;
            auto* vref = dynamic_cast<pagewidgets::ComboBox*>(wxWindow::FindWindowByName("ucComboVrefOpt", frame));
            if (!vref) return false;
            vref->SetListIndex(1);
            Press(dialog, wxID_OK);
            return true;
        },
        qvtest::kHangMs);
    doc->ShowComponentProperties(true);
    pages.Stop();
    ASSERT_TRUE(pages.done && !pages.timedOut) << "the property frame did not open" << Messages();
    ASSERT_EQ(vb::GetIntegerProperty(control.Get(), L"VRefOpt"), 1);

    // Key 3 drives the knob's second element; a flowchart reads the knob into v.
    bool mapped = false;
    ModalDriver keys(
        [&](wxDialog& dialog) {
            if (!dynamic_cast<DlgKeyMaps*>(&dialog)) return false;
            auto* component = dynamic_cast<wxChoice*>(Item(dialog, DlgKeyMaps::kFirstComponentCombo + 3));
            auto* element = dynamic_cast<wxChoice*>(Item(dialog, DlgKeyMaps::kFirstElementCombo + 3));
            EXPECT_FALSE(element->IsEnabled());
            const int entry = FindEntry(component, name);
            EXPECT_EQ(entry, 1);
            SelectEntry(component, entry);
            EXPECT_TRUE(element->IsEnabled());
            EXPECT_EQ(element->GetSelection(), 0);
            EXPECT_GE(element->GetCount(), 2u);
            SelectEntry(element, 1);
            Press(dialog, wxID_OK);
            mapped = true;
            return true;
        },
        qvtest::kHangMs);
    apptest::ChooseCommand(Frame(), kCmdKeyMap);
    ASSERT_TRUE(PumpUntil([&] { return keys.done || keys.timedOut; }, qvtest::kHangMs));
    keys.Stop();
    ASSERT_TRUE(mapped && !keys.timedOut) << Messages();
    EXPECT_EQ(doc->GetKeyMap().GetName(3), name);
    EXPECT_EQ(doc->GetKeyMap().GetValue(3), 2);

    // In a run, key 3 turns the knob up; the flowchart reads it into v.
    qvexamples::Global(*doc, L"v", VAR_BYTE);
    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    auto* read = new BVMacroCallCmd(true);
    read->SetComponentName(name);
    read->SetCall(L"ReadAsByte", {}, L"v");
    qvexamples::Add(body, read);
    auto* panel = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(panel, nullptr);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
    apptest::ChooseCommand(Frame(), kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning() && ReadV(*doc) >= 0; })) << Messages();
    PumpUntil([] { return false; }, 100);
    const std::int64_t before = ReadV(*doc);
    panel->SetFocus();
    for (int i = 0; i < 3; ++i) {
        sim.Char('3');
        PumpUntil([] { return false; }, 30);
    }
    EXPECT_TRUE(PumpUntil([&] { return ReadV(*doc) > before; })) << "v stays " << ReadV(*doc);
    apptest::ChooseCommand(Frame(), kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));

    const auto file = dir / "placed.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(plat::FromUtf8(file.string()))) << plat::ToUtf8(doc->GetFileIO().GetLastError());
    doc->SetModifiedFlag(false);
    Template().CloseDocument();

    doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetComponentCount(), 1);
    BVComponent* again = doc->GetComponent(0);
    EXPECT_EQ(again->FormatName(1), name);
    EXPECT_EQ(again->GetInterface().GetPort(0), 2);
    ASSERT_EQ(control.QueryFrom(again->GetControlUnknown()), S_OK);
    EXPECT_EQ(vb::GetIntegerProperty(control.Get(), L"VRefOpt"), 1);
    EXPECT_EQ(doc->GetKeyMap().GetName(3), name);
    EXPECT_EQ(doc->GetKeyMap().GetValue(3), 2);
}

TEST_F(ComponentsProgramTest, LedsFromTheOutputsGoToPortBitsAndTwoOnOneBitAreReported) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetMacroViews().GetActiveFlowView() != nullptr; }));
    const UINT ledCommand = CommandOf(led::kClsidLED);
    PlaceFromTheBar(659, ledCommand);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetComponentCount() == 1; })) << Messages();
    ChooseFromDropDown(659, ledCommand);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetComponentCount() == 2; })) << Messages();
    BVComponent* first = doc->GetComponent(0);
    BVComponent* second = doc->GetComponent(1);
    ASSERT_EQ(first->GetClassId(), led::kClsidLED);
    EXPECT_NE(first->FormatName(1), second->FormatName(1));
    const BVPICDevice* chip = doc->GetDevice();
    ASSERT_NE(chip, nullptr);
    const std::wstring portName = chip->GetPortName(PortRef(2));  // the chip's third port

    auto connect = [&](BVComponent* led, int bit, std::wstring& status) {
        EditPins(*doc, led, [&](DlgPinConnections& dialog) {
            auto* port = dynamic_cast<wxChoice*>(Item(dialog, 1024));
            auto* bits = dynamic_cast<wxChoice*>(Item(dialog, 1102));
            ASSERT_TRUE(port && bits);
            const int entry = FindEntry(port, portName);
            ASSERT_GT(entry, 0);
            SelectEntry(port, entry);
            // The port gives the pin the bit it wants; the box shows that bit, as the row does.
            auto* list = dynamic_cast<wxListCtrl*>(Item(dialog, 1126));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(led->GetInterface().GetBit(0), led->GetInterface().DesiredBit(0));
            EXPECT_EQ(bits->GetStringSelection(), list->GetItemText(0, 2));
            EXPECT_EQ(bits->GetStringSelection(), wxString::Format("%d", led->GetInterface().DesiredBit(0)));
            SelectEntry(bits, bit + 1);
            EXPECT_EQ(plat::FromUtf8(bits->GetString(static_cast<unsigned>(bit + 1)).utf8_string()),
                      std::to_wstring(bit));
            status = Label(dialog, 1127);
            Press(dialog, wxID_OK);
        });
    };
    std::wstring status;
    connect(first, 3, status);
    IQuorvaneComponentV5Ptr a = first->GetInterface();
    EXPECT_EQ(PortRef(static_cast<DWORD>(a.GetPort(0))).GetIndex(), 2);
    EXPECT_EQ(a.GetBit(0), 3);
    // The pin's name goes into the sentence without the space the LED ends it with.
    const std::wstring pin = plat::Trim(a.PinName(0));
    EXPECT_EQ(status, FormatMessageText(LanguageText(205), {pin}));

    // The second LED on the same bit: the dialog names the first one.
    connect(second, 3, status);
    EXPECT_EQ(second->GetInterface().GetBit(0), 3);
    EXPECT_EQ(status, FormatMessageText(LanguageText(212), {pin, pin, first->FormatName(1)}));

    // Not connected: entry 0 of the port combo box.
    EditPins(*doc, second, [&](DlgPinConnections& dialog) {
        SelectEntry(dynamic_cast<wxChoice*>(Item(dialog, 1024)), 0);
        status = Label(dialog, 1127);
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(second->GetInterface().GetPort(0), -1);
    EXPECT_EQ(status, FormatMessageText(LanguageText(206), {pin}));
}

// The three lamps of a fresh program folder placed from the outputs drop-down with the mouse:
// the LED connected in the pin dialog, the RGB LED and the LED array pin by pin; an output
// icon drives their ports in a run and every pin of each lamp is lit; the project saved and
// opened again keeps the three and their pins.
TEST_F(ComponentsProgramTest, TheLampsFromTheOutputsLightInARunAndAreKeptOverSaveAndOpen) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetMacroViews().GetActiveFlowView() != nullptr; }));
    const std::vector<CLSID> lamps = {led::kClsidLED, ledrgb::kClsidLEDRGB, ledarray::kClsidLEDarray};
    for (size_t i = 0; i < lamps.size(); ++i) {
        const UINT command = CommandOf(lamps[i]);
        ASSERT_NE(command, 0u) << Guid(lamps[i]);
        PlaceFromTheBar(659, command);
        ASSERT_TRUE(PumpUntil([&] { return doc->GetComponentCount() == static_cast<int>(i + 1); })) << Messages();
        ASSERT_EQ(doc->GetComponent(static_cast<int>(i))->GetClassId(), lamps[i]);
    }
    const BVPICDevice* chip = doc->GetDevice();
    ASSERT_NE(chip, nullptr);
    EditPins(*doc, doc->GetComponent(0), [&](DlgPinConnections& dialog) {
        auto* port = dynamic_cast<wxChoice*>(Item(dialog, 1024));
        auto* bits = dynamic_cast<wxChoice*>(Item(dialog, 1102));
        ASSERT_TRUE(port && bits);
        const int entry = FindEntry(port, chip->GetPortName(PortRef(qvexamples::kPortB)));
        ASSERT_GT(entry, 0);
        SelectEntry(port, entry);
        SelectEntry(bits, 1);  // bit 0
        Press(dialog, wxID_OK);
    });
    IQuorvaneComponentV5Ptr single = doc->GetComponent(0)->GetInterface();
    ASSERT_EQ(single.GetPort(0), qvexamples::kPortB);
    ASSERT_EQ(single.GetBit(0), 0);
    // The RGB LED on PORTB bits 1 up, the array on PORTD bits 0 up.
    const int ports[] = {qvexamples::kPortB, qvexamples::kPortB, qvexamples::kPortD};
    for (int c = 1; c < 3; ++c) {
        IQuorvaneComponentV5Ptr lamp = doc->GetComponent(c)->GetInterface();
        ASSERT_GT(lamp.PinCount(), 0);
        for (LONG pin = 0; pin < lamp.PinCount(); ++pin) {
            lamp.PutPort(pin, ports[c]);
            lamp.PutBit(pin, (c == 1 ? 1 : 0) + pin);
        }
    }

    BVFlowline* body = qvexamples::WhileLoop(doc->GetFirstMacro(), L"1")->GetBody();
    qvexamples::Output(body, qvexamples::kPortB, L"255");
    qvexamples::Output(body, qvexamples::kPortD, L"255");
    auto* panel = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
    ASSERT_NE(panel, nullptr);
    Frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
    messages.clear();
    apptest::ChooseCommand(Frame(), kCmdRun);
    ASSERT_TRUE(PumpUntil([&] { return doc->IsSimulationRunning(); })) << Messages();
    auto lit = [&](int c) {
        std::vector<bool> pins;
        plat::ReadBoolArray(doc->GetComponent(c)->GetInterface().SimReadPins().parray, pins);
        return !pins.empty() && std::all_of(pins.begin(), pins.end(), [](bool b) { return b; });
    };
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(PumpUntil([&] { return lit(c); })) << "lamp " << c << " stays dark";
    apptest::ChooseCommand(Frame(), kCmdStop);
    ASSERT_TRUE(PumpUntil([&] { return !doc->IsSimulationRunning(); }));
    EXPECT_TRUE(messages.empty()) << Messages();

    std::vector<std::wstring> names;
    std::vector<std::vector<std::pair<LONG, LONG>>> pins;
    for (int c = 0; c < 3; ++c) {
        names.push_back(doc->GetComponent(c)->FormatName(1));
        IQuorvaneComponentV5Ptr lamp = doc->GetComponent(c)->GetInterface();
        pins.emplace_back();
        for (LONG pin = 0; pin < lamp.PinCount(); ++pin) pins.back().emplace_back(lamp.GetPort(pin), lamp.GetBit(pin));
    }
    const auto file = dir / "lamps-placed.qvf";
    ASSERT_TRUE(doc->OnSaveDocument(plat::FromUtf8(file.string()))) << plat::ToUtf8(doc->GetFileIO().GetLastError());
    doc->SetModifiedFlag(false);
    Template().CloseDocument();

    doc = Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetComponentCount(), 3);
    for (int c = 0; c < 3; ++c) {
        BVComponent* again = doc->FindComponent(names[static_cast<size_t>(c)]);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetClassId(), lamps[static_cast<size_t>(c)]);
        IQuorvaneComponentV5Ptr lamp = again->GetInterface();
        std::vector<std::pair<LONG, LONG>> kept;
        for (LONG pin = 0; pin < lamp.PinCount(); ++pin) kept.emplace_back(lamp.GetPort(pin), lamp.GetBit(pin));
        EXPECT_EQ(kept, pins[static_cast<size_t>(c)]) << c;
    }
}

TEST_F(ComponentsProgramTest, TheKeyMapIsRefusedWithoutAComponentThatTakesKeys) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    apptest::ChooseCommand(Frame(), kCmdKeyMap);
    EXPECT_EQ(messages, std::vector<std::wstring>{LanguageText(265)});
}

// The customise-code dialog on a placed ADC: a code-file macro edited in the code editor,
// exported, restored, imported back; a file of another kind refused with text 600; an added
// macro that the flowchart calls refused with text 640 before any file is asked for.
TEST_F(ComponentsProgramTest, ComponentCodeIsCustomisedExportedRestoredAndImported) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetMacroViews().GetActiveFlowView() != nullptr; }));
    ChooseFromDropDown(665, CommandOf(adc::kClsidADC));
    ASSERT_EQ(doc->GetComponentCount(), 1) << Messages();
    BVComponent* adc = doc->GetComponent(0);
    CCustomCode& store = adc->GetCustomCode();
    // Placed from the bar: the store reads the control's own code file.
    EXPECT_EQ(std::filesystem::path(plat::ToUtf8(adc->GetCodeFilePath())).filename().string(), "QV5_AVR_ADC.c");
    EXPECT_EQ(store.GetCodeFile(), adc->GetCodeFilePath());
    ASSERT_GT(store.GetCount(), 3);
    const auto exported = dir / "adc.qvc";
    const auto wrong = dir / "wrong.qvc";
    qvtest::WriteAll(wrong, std::string("not customised code at all"));
    std::wstring chosen;
    int asked = 0;
    CDlgCustomiseCode::SetFileChooser([&](bool, std::wstring& path) {
        ++asked;
        path = chosen;
        return true;
    });

    auto row = [](wxListCtrl* list, const std::wstring& name) { return list->FindItem(-1, wxString(name)); };
    auto cell = [](wxListCtrl* list, long r, int c) { return plat::FromUtf8(list->GetItemText(r, c).utf8_string()); };
    auto later = [](wxDialog& d, int id) { d.CallAfter([&d, id] { Press(d, id); }); };
    int step = 0;
    std::wstring editorName, fixedPrivate, customisedAfterEdit, customisedAfterRestore, customisedAfterImport;
    std::wstring codeAfterEdit;
    ModalDriver driver(
        [&](wxDialog& dialog) {
            auto* customise = dynamic_cast<CDlgCustomiseCode*>(&dialog);
            auto* editor = dynamic_cast<CDlgCompCodeEdit*>(&dialog);
            wxListCtrl* list = customise ? dynamic_cast<wxListCtrl*>(Item(dialog, 1507)) : nullptr;
            if (customise && !list) return false;
            switch (step) {
                case 0: {  // edit the code of ReadAsByte
                    if (!customise) return false;
                    for (long r = 0; r < list->GetItemCount(); ++r)
                        if (store.IsFixedSectionName(cell(list, r, 0))) fixedPrivate += cell(list, r, 2);
                    const long r = row(list, L"ReadAsByte");
                    if (r < 0) return true;
                    list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    step = 1;
                    later(dialog, 1515);
                    return false;
                }
                case 1: {  // the code editor: one line added, then OK
                    if (!editor || !editor->GetEditor()) return false;
                    editorName =
                        plat::FromUtf8(dynamic_cast<wxTextCtrl*>(Item(dialog, 1502))->GetValue().utf8_string());
                    editor->GetEditor()->AppendText("\n// mine");
                    step = 2;
                    later(dialog, wxID_OK);
                    return false;
                }
                case 2: {  // export, then restore in the editor
                    if (!customise) return false;
                    const long r = row(list, L"ReadAsByte");
                    customisedAfterEdit = cell(list, r, 3);
                    codeAfterEdit = store.GetCodeByName(L"ReadAsByte");
                    chosen = plat::FromUtf8(exported.string());
                    Press(dialog, 1514);
                    list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    step = 3;
                    later(dialog, 1515);
                    return false;
                }
                case 3: {
                    if (!editor) return false;
                    step = 4;
                    later(dialog, 1506);  // restore: the box is answered OK
                    dialog.CallAfter([&dialog] { Press(dialog, wxID_OK); });
                    return false;
                }
                case 4: {  // import it back; a file of another kind is refused
                    if (!customise) return false;
                    customisedAfterRestore = cell(list, row(list, L"ReadAsByte"), 3);
                    chosen = plat::FromUtf8(exported.string());
                    Press(dialog, 1513);
                    customisedAfterImport = cell(list, row(list, L"ReadAsByte"), 3);
                    messages.clear();
                    chosen = plat::FromUtf8(wrong.string());
                    Press(dialog, 1513);
                    step = 5;
                    Press(dialog, wxID_OK);
                    return true;
                }
            }
            return false;
        },
        qvtest::kHangMs);
    messages.clear();
    adc->CustomiseCode(nullptr);
    driver.Stop();
    CDlgCustomiseCode::SetFileChooser(nullptr);
    ASSERT_EQ(step, 5) << "stopped at step " << step << (driver.timedOut ? " (timed out)" : "") << Messages();

    EXPECT_EQ(fixedPrivate, L"---");  // the three fixed sections
    EXPECT_EQ(editorName, L"ReadAsByte");
    EXPECT_EQ(customisedAfterEdit, L"true");
    EXPECT_NE(codeAfterEdit.find(L"// mine"), std::wstring::npos);
    EXPECT_TRUE(std::filesystem::exists(exported));
    EXPECT_EQ(customisedAfterRestore, L"false");
    EXPECT_EQ(customisedAfterImport, L"true");
    EXPECT_EQ(messages, std::vector<std::wstring>{LanguageText(600)});
    EXPECT_NE(store.GetCodeByName(L"ReadAsByte").find(L"// mine"), std::wstring::npos);
    EXPECT_EQ(asked, 3);

    // A macro the user added, called from the flowchart: neither imported over nor deleted.
    const int id = store.AddFunction(L"Extra");
    FunctionSignature signature;
    signature.id = id;
    signature.name = L"Extra";
    store.UpdateFunction(signature);
    store.SetCode(id, L"/* extra */");
    auto* call = new BVMacroCallCmd(true);
    call->SetComponentName(adc->FormatName(1));
    call->SetCall(L"Extra", {}, L"");
    qvexamples::Add(doc->GetFirstMacro(), call);
    messages.clear();
    asked = 0;
    bool refused = false;
    ModalDriver inUse(
        [&](wxDialog& dialog) {
            if (!dynamic_cast<CDlgCustomiseCode*>(&dialog)) return false;
            Press(dialog, 1513);
            refused = !messages.empty();
            Press(dialog, 1512);
            Press(dialog, wxID_OK);
            return true;
        },
        qvtest::kHangMs);
    adc->CustomiseCode(L"Extra");
    inUse.Stop();
    ASSERT_TRUE(inUse.done && !inUse.timedOut);
    EXPECT_TRUE(refused);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(messages.size(), 2u) << Messages();
    EXPECT_NE(messages[0].find(L"Extra"), std::wstring::npos) << plat::ToUtf8(messages[0]);
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_EQ(store.GetCodeById(id), L"/* extra */\n");
}

TEST_F(ComponentsProgramTest, CustomisedCodeOfAnotherControlIsKeptWithoutTouchingThisControlsOwn) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetMacroViews().GetActiveFlowView() != nullptr; }));
    ChooseFromDropDown(665, CommandOf(adc::kClsidADC));
    ASSERT_EQ(doc->GetComponentCount(), 1) << Messages();
    CCustomCode& store = doc->GetComponent(0)->GetCustomCode();
    auto idOf = [](const CCustomCode& code, const std::wstring& name) {
        for (int i = 0; i < code.GetCount(); ++i)
            if (code.GetName(i) == name) return code.GetId(i);
        return -1;
    };
    ASSERT_GE(idOf(store, L"ReadAsByte"), 0);

    // An LED's customisation of its LED_ON, exported as the LED's dialog does.
    CCustomCode led(plat::ProgramPath(L"QV5_AVR_LED.c"));
    const int ledOn = idOf(led, L"LED_ON");
    ASSERT_GE(ledOn, 0);
    led.SetCode(ledOn, L"/* the LED's own */");
    const auto foreign = dir / "led.qvc";
    ASSERT_EQ(led.ExportToFile(plat::FromUtf8(foreign.string())), CCustomCode::FileResult::ok);

    CDlgCustomiseCode::SetFileChooser([&](bool, std::wstring& path) {
        path = plat::FromUtf8(foreign.string());
        return true;
    });
    std::vector<std::wstring> rows;
    ModalDriver driver(
        [&](wxDialog& dialog) {
            auto* list = dynamic_cast<wxListCtrl*>(Item(dialog, 1507));
            if (!dynamic_cast<CDlgCustomiseCode*>(&dialog) || !list) return false;
            Press(dialog, 1513);
            for (long r = 0; r < list->GetItemCount(); ++r)
                rows.push_back(plat::FromUtf8(list->GetItemText(r, 0).utf8_string()) + L"|" +
                               plat::FromUtf8(list->GetItemText(r, 1).utf8_string()));
            Press(dialog, wxID_OK);
            return true;
        },
        qvtest::kHangMs);
    doc->GetComponent(0)->CustomiseCode(nullptr);
    driver.Stop();
    CDlgCustomiseCode::SetFileChooser(nullptr);
    ASSERT_TRUE(driver.done && !driver.timedOut) << Messages();

    // The ADC's own records stay its code file's, not customised; the LED's record is kept
    // (nothing the user made is dropped) under an id of its own, and listed.
    const int own = idOf(store, L"ReadAsByte");
    ASSERT_GE(own, 0);
    EXPECT_TRUE(store.IsFromCodeFile(own));
    EXPECT_FALSE(store.IsCustomised(own));
    const int imported = idOf(store, L"LED_ON");
    ASSERT_GE(imported, 0) << "the LED's macro was dropped";
    EXPECT_NE(imported, own);
    // Found by its own id, with the LED's code.
    EXPECT_NE(store.GetCodeById(imported).find(L"the LED's own"), std::wstring::npos);
    EXPECT_NE(std::find_if(rows.begin(), rows.end(), [](const std::wstring& r) { return r.rfind(L"LED_ON|", 0) == 0; }),
              rows.end())
        << "the imported macro is not listed";
}

TEST_F(ComponentsProgramTest, AMacroAddedInTheCustomiseDialogUsesTheMacroDialog) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetMacroViews().GetActiveFlowView() != nullptr; }));
    ChooseFromDropDown(665, CommandOf(adc::kClsidADC));
    ASSERT_EQ(doc->GetComponentCount(), 1) << Messages();
    BVComponent* adc = doc->GetComponent(0);
    CCustomCode& store = adc->GetCustomCode();
    store.SetCodeFile(plat::ProgramPath(L"QV5_AVR_ADC.c"));
    auto later = [](wxDialog& d, int id) { d.CallAfter([&d, id] { Press(d, id); }); };
    // Add: the macro dialog in component mode refuses a name of the component's code, takes
    // a new one with its private tick; the code editor that follows is cancelled.
    int step = 0;
    bool privateOffered = false;
    ModalDriver driver(
        [&](wxDialog& dialog) {
            auto* macro = dynamic_cast<macrodlg::DlgNewMacro*>(&dialog);
            switch (step) {
                case 0:
                    if (!dynamic_cast<CDlgCustomiseCode*>(&dialog)) return false;
                    step = 1;
                    later(dialog, 1510);
                    return false;
                case 1:
                case 2: {
                    auto* name =
                        macro ? dynamic_cast<wxTextCtrl*>(Item(dialog, macrodlg::DlgNewMacro::kNameId)) : nullptr;
                    if (!name) return false;
                    if (step == 1) {
                        name->SetValue("ReadAsByte");
                        macro->OnOK();
                        EXPECT_TRUE(macro->IsModal()) << "a name of the component's code is refused";
                        step = 2;
                        return false;
                    }
                    auto* hidden = dynamic_cast<wxCheckBox*>(Item(dialog, macrodlg::DlgNewMacro::kPrivateId));
                    privateOffered = hidden && hidden->IsEnabled();
                    if (hidden) hidden->SetValue(true);
                    name->SetValue("Extra2");
                    step = 3;
                    later(dialog, wxID_OK);
                    return false;
                }
                case 3:
                    if (!dynamic_cast<CDlgCompCodeEdit*>(&dialog)) return false;
                    step = 4;
                    later(dialog, 2);
                    return false;
                default:
                    if (!dynamic_cast<CDlgCustomiseCode*>(&dialog)) return false;
                    later(dialog, wxID_OK);
                    return true;
            }
        },
        qvtest::kHangMs);
    messages.clear();
    adc->CustomiseCode(nullptr);
    driver.Stop();
    ASSERT_TRUE(driver.done && !driver.timedOut) << "step " << step << "\n" << Messages();
    EXPECT_TRUE(privateOffered);
    EXPECT_EQ(messages, std::vector<std::wstring>{FormatMessageText(LanguageText(160), {L"ReadAsByte"})});
    const Function* added = nullptr;
    for (const Function* f : store.GetMacroFunctions())
        if (f->GetName() == L"Extra2") added = f;
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->IsPrivate());
}

// The component list from its menu command: the profile's order read (a class no longer
// registered and the entries after the first empty one left out) with the hidden classes
// unticked; an entry moved up twice, one class hidden, OK writes both sections back and
// the dialog shows them so when it opens again; Cancel writes nothing.
TEST_F(ComponentsProgramTest, TheComponentListKeepsItsOrderAndHiddenClassesInTheProfile) {
    ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_HostTest.so")), S_OK);
    const std::wstring adc = plat::GuidToText(adc::kClsidADC), led = plat::GuidToText(led::kClsidLED),
                       host = plat::GuidToText(CLSID_HostTestControl);
    const std::wstring gone = L"{01234567-89AB-CDEF-0123-456789ABCDEF}";
    auto write = [](const wchar_t* section, const std::vector<std::wstring>& values) {
        AppProfile::WriteString(section, nullptr, nullptr);
        for (size_t i = 0; i < values.size(); ++i) AppProfile::WriteString(section, std::to_wstring(i), values[i]);
    };
    auto read = [](const wchar_t* section) {
        std::vector<std::wstring> values;
        for (int i = 0; i < 8; ++i) values.push_back(AppProfile::GetString(section, std::to_wstring(i), L"-"));
        return values;
    };
    write(L"Components", {adc, gone, led, host, L"", adc});
    write(L"Hidden Components", {led});

    struct Row {
        std::wstring name;
        bool ticked;
        bool operator==(const Row&) const = default;
    };
    auto rows = [](wxDialog& dialog) {
        std::vector<Row> out;
        auto* list = dynamic_cast<wxListCtrl*>(Item(dialog, DlgComponents::kList));
        for (long r = 0; list && r < list->GetItemCount(); ++r)
            out.push_back({plat::FromUtf8(list->GetItemText(r).utf8_string()), list->IsItemChecked(r)});
        return out;
    };
    auto select = [](wxDialog& dialog, long row) {
        auto* list = dynamic_cast<wxListCtrl*>(Item(dialog, DlgComponents::kList));
        list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    };
    // The list's check box as a click on it changes it: the list reports the change.
    auto tick = [](wxDialog& dialog, long row, bool on) {
        dynamic_cast<wxListCtrl*>(Item(dialog, DlgComponents::kList))->CheckItem(row, on);
    };
    auto run = [&](const std::function<void(wxDialog&)>& act) {
        bool acted = false;
        ModalDriver driver(
            [&](wxDialog& dialog) {
                if (!dynamic_cast<DlgComponents*>(&dialog)) return false;
                act(dialog);
                acted = true;
                return true;
            },
            qvtest::kHangMs);
        apptest::ChooseCommand(Frame(), 32978);
        driver.Stop();
        EXPECT_TRUE(acted && !driver.timedOut) << "the component list did not open or close";
    };

    std::vector<Row> first, moved, again;
    std::wstring column;
    run([&](wxDialog& dialog) {
        first = rows(dialog);
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        dynamic_cast<wxListCtrl*>(Item(dialog, DlgComponents::kList))->GetColumn(0, heading);
        column = plat::FromUtf8(heading.GetText().utf8_string());
        select(dialog, 2);
        Press(dialog, DlgComponents::kMoveUp);
        Press(dialog, DlgComponents::kMoveUp);
        Press(dialog, DlgComponents::kMoveUp);  // the first row stays first
        tick(dialog, 1, false);                 // ADC hidden
        tick(dialog, 2, true);                  // LED shown again
        tick(dialog, 0, false);                 // and the test control unticked and ticked again
        tick(dialog, 0, true);
        moved = rows(dialog);
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(column, LanguageText(425));
    EXPECT_EQ(first, (std::vector<Row>{{L"ADC", true}, {L"LED", false}, {L"HOSTTEST", true}}));
    EXPECT_EQ(moved, (std::vector<Row>{{L"HOSTTEST", true}, {L"ADC", false}, {L"LED", true}}));
    EXPECT_EQ(messages, std::vector<std::wstring>{LanguageText(310)});
    EXPECT_EQ(read(L"Components"), (std::vector<std::wstring>{host, adc, led, L"", L"", adc, L"-", L"-"}));
    EXPECT_EQ(read(L"Hidden Components"), (std::vector<std::wstring>{adc, L"", L"-", L"-", L"-", L"-", L"-", L"-"}));

    run([&](wxDialog& dialog) {
        again = rows(dialog);
        select(dialog, 2);
        Press(dialog, DlgComponents::kMoveDown);  // the last row stays last
        Press(dialog, DlgComponents::kMoveUp);
        tick(dialog, 0, false);
        Press(dialog, 2);
    });
    EXPECT_EQ(again, moved);
    EXPECT_EQ(read(L"Components"), (std::vector<std::wstring>{host, adc, led, L"", L"", adc, L"-", L"-"}));
    EXPECT_EQ(read(L"Hidden Components"), (std::vector<std::wstring>{adc, L"", L"-", L"-", L"-", L"-", L"-", L"-"}));
    EXPECT_EQ(messages.size(), 1u);
    AppProfile::WriteString(L"Components", nullptr, nullptr);
    AppProfile::WriteString(L"Hidden Components", nullptr, nullptr);
}

// The industrial controller in the running program: a chip definition flagged as that
// controller, in the test's own definition folder, and test doubles of the controller's
// component and of three modules (QV5_AVR_DornTest) beside the real LED, all on the bar of a
// machine root of their own.
class IndustrialControllerProgramTest : public ComponentsProgramTest {
protected:
    static constexpr GUID kController{0x5321384F, 0x582F, 0x4990, {0xB2, 0x59, 0xB1, 0xEE, 0x4E, 0x7E, 0x26, 0x4B}};

    void SetUp() override {
        ComponentsProgramTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_DornTest.so")), S_OK);
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(L"QV5_AVR_HostTest.so")), S_OK);
        // Every class on a bar button of its own, in this order from command 32825.
        const std::vector<GUID> classes = {kController, Basic(), Slave(), led::kClsidLED, CLSID_HostTestControl};
        std::vector<std::string> names;
        for (const GUID& g : classes) names.push_back(Guid(g));
        // The program folder's root without its components, then only these on the bar.
        std::ifstream in(plat::ToUtf8(plat::ProgramPath(L"machine.reg")));
        std::stringstream machine;
        bool components = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '[')
                components = line.rfind("[Software\\Vantrelco\\QuorVaneV5_AVR\\Components\\", 0) == 0;
            if (!components) machine << line << "\n";
        }
        machine << Category("9909C0B1-108C-49DB-A5D3-EB35684903D6", names);
        qvtest::WriteAll(dir / "dorn-machine.reg", machine.str());
        m_machine.reset();  // the base's value comes back first
        m_machine = std::make_unique<qvtest::ScopedEnv>("QV_MACHINE_REGISTRY", (dir / "dorn-machine.reg").string());
        Frame().GetComponents().ReloadToolBar();
        for (size_t i = 0; i < classes.size(); ++i) {
            GUID clsid{};
            ASSERT_TRUE(Frame().GetComponents().GetComponentClsid(32825 + static_cast<UINT>(i), clsid));
            ASSERT_EQ(clsid, classes[i]) << i;
        }

        // The controller's chip: a shipped definition whose alternative name marks it. The
        // controls' own flag for a controller's code files stays off: the LED has none.
        std::ifstream shipped(plat::ToUtf8(plat::ProgramPath(L"QVD/ATMEGA328P.qvd")));
        std::string text((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
        const size_t device = text.find("[Device]");
        const size_t line = text.find('\n', device);
        ASSERT_NE(line, std::string::npos);
        text.insert(line + 1, "AltChipName=DORN_SYSTEM\r\n");
        std::filesystem::create_directories(dir / "QVD");
        qvtest::WriteAll(dir / "QVD" / "DORNTEST.qvd", text);
    }
    void TearDown() override {
        ComponentsProgramTest::TearDown();
        BVPICDevice::SetDefinitionFolder(L"");
    }

    static GUID Basic() { return DornModuleTable()[1].clsid; }
    static GUID Slave() { return DornModuleTable()[kDornSlave].clsid; }
    static constexpr UINT kCmdController = 32825, kCmdBasic = 32826, kCmdSlave = 32827, kCmdLed = 32828,
                          kCmdHostTest = 32829;

    // The project's target becomes the controller's chip.
    bool ToTheController(CBrevantoDoc& doc) {
        BVPICDevice::SetDefinitionFolder(plat::FromUtf8((dir / "QVD").string()));
        return doc.ChangeTargetChip(L"DORNTEST") && doc.GetDevice() && doc.GetDevice()->IsIndustrialController();
    }
    // A bar button clicked; the components then placed.
    int Place(CBrevantoDoc& doc, UINT command) {
        messages.clear();
        const int before = doc.GetComponentCount();
        ClickBarButton(command);
        PumpUntil([&] { return doc.GetComponentCount() != before || !messages.empty(); }, 3000);
        return doc.GetComponentCount() - before;
    }
    static std::vector<std::wstring> Said(UINT text, const std::vector<std::wstring>& values = {}) {
        return {FormatMessageText(LanguageText(text), values)};
    }
    // The component's panel item selected, then Delete pressed on the panel.
    void SelectAndDelete(BVComponent* component) {
        auto* panel = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
        ASSERT_NE(panel, nullptr);
        Frame().Raise();
        ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
        auto* item = dynamic_cast<CPanelComponent*>(panel->FindItem(component->FormatName(1)));
        ASSERT_NE(item, nullptr);
        panel->Select(item);
        ASSERT_TRUE(doc().IsComponentSelected());
        messages.clear();
        panel->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return panel->HasFocus(); }));
        sim.Char(WXK_DELETE);
        ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); })) << "Delete asked nothing";
        PumpUntil([] { return false; }, 100);
    }
    static CBrevantoDoc& doc() { return *CBrevantoApp::GetDocument(); }
};

// Modules only on the controller's chip and only after its component; components that need
// a module connected to the most recently placed fitting one; at most four instances of a
// module; a module in use kept until its user goes.
TEST_F(IndustrialControllerProgramTest, ModulesAreGuardedAndComponentsConnectToThemWhenPlaced) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetMacroViews().GetActiveFlowView() != nullptr; }));
    EXPECT_EQ(Place(*doc, kCmdBasic), 0);
    EXPECT_EQ(messages, Said(33490));

    ASSERT_TRUE(ToTheController(*doc)) << Messages();
    const std::vector<std::pair<UINT, UINT>> refused = {
        {kCmdBasic, 33491},     // no controller component yet
        {kCmdLed, 33493},       // needs a module: none placed
        {kCmdHostTest, 33492},  // a class the controller cannot serve
    };
    for (const auto& [command, text] : refused) {
        EXPECT_EQ(Place(*doc, command), 0) << command;
        EXPECT_EQ(messages, Said(text)) << command;
    }
    ASSERT_EQ(Place(*doc, kCmdController), 1) << Messages();
    ASSERT_EQ(Place(*doc, kCmdBasic), 1) << Messages();
    ASSERT_EQ(Place(*doc, kCmdSlave), 1) << Messages();
    BVComponent* slave = doc->GetComponent(2);
    EXPECT_EQ(slave->FormatName(1), L"DORN_Slave(0)");
    IQuorvaneComponentV5Ptr slavePins = slave->GetInterface();
    for (LONG j = 0; j < slavePins.PinCount(); ++j) EXPECT_EQ(slavePins.GetPort(j), DornConnectionValue(0, kDornSlave));

    // Two fitting modules: the LED goes on the later one, each pin on terminal j + 1.
    ASSERT_EQ(Place(*doc, kCmdLed), 1) << Messages();
    BVComponent* firstLed = doc->GetComponent(3);
    IQuorvaneComponentV5Ptr firstPins = firstLed->GetInterface();
    for (LONG j = 0; j < firstPins.PinCount(); ++j) {
        EXPECT_EQ(firstPins.GetPort(j), DornConnectionValue(0, kDornSlave));
        EXPECT_EQ(firstPins.GetBit(j), j + 1);
    }
    ASSERT_EQ(Place(*doc, kCmdBasic), 1) << Messages();
    BVComponent* usedBasic = doc->GetComponent(4);
    EXPECT_EQ(usedBasic->FormatName(1), L"DORN_Basic(1)");
    ASSERT_EQ(Place(*doc, kCmdLed), 1) << Messages();
    BVComponent* secondLed = doc->GetComponent(5);
    EXPECT_EQ(secondLed->GetInterface().GetPort(0), DornConnectionValue(1, 1));

    // Instances 0 to 3 of a module; a fifth is refused with the number 4.
    ASSERT_EQ(Place(*doc, kCmdBasic), 1) << Messages();
    ASSERT_EQ(Place(*doc, kCmdBasic), 1) << Messages();
    EXPECT_EQ(doc->GetComponent(doc->GetComponentCount() - 1)->FormatName(1), L"DORN_Basic(3)");
    EXPECT_EQ(Place(*doc, kCmdBasic), 0);
    EXPECT_EQ(messages, Said(192, {L"4", L"DORN_Basic"}));

    // The module the second LED is on stays while the LED is there; the LED goes first.
    SelectAndDelete(usedBasic);
    EXPECT_EQ(messages, Said(33472, {L"DORN_Basic(1)", secondLed->FormatName(1)}));
    EXPECT_NE(doc->FindComponent(L"DORN_Basic(1)"), nullptr);
    answer = IDYES;
    const std::wstring secondName = secondLed->FormatName(1);
    SelectAndDelete(secondLed);
    EXPECT_EQ(messages, Said(164, {secondName}));
    EXPECT_EQ(doc->FindComponent(secondName), nullptr);
    SelectAndDelete(usedBasic);
    EXPECT_EQ(messages, Said(164, {L"DORN_Basic(1)"}));
    EXPECT_EQ(doc->FindComponent(L"DORN_Basic(1)"), nullptr);
    // Freed instance numbers are taken again.
    ASSERT_EQ(Place(*doc, kCmdBasic), 1) << Messages();
    EXPECT_NE(doc->FindComponent(L"DORN_Basic(1)"), nullptr);
}

// The pin dialog of an LED on the controller: a module for all pins and an output terminal
// each; a module that lacks the terminal clears it and offers the same physical terminal.
TEST_F(IndustrialControllerProgramTest, ThePinDialogConnectsAnLedToAModuleTerminal) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    ASSERT_TRUE(PumpUntil([&] { return Frame().GetMacroViews().GetActiveFlowView() != nullptr; }));
    ASSERT_TRUE(ToTheController(*doc)) << Messages();
    for (UINT command : {kCmdController, kCmdBasic, kCmdSlave, kCmdLed})
        ASSERT_EQ(Place(*doc, command), 1) << command << Messages();
    BVComponent* led = doc->GetComponent(3);
    IQuorvaneComponentV5Ptr pins = led->GetInterface();
    ASSERT_EQ(pins.GetPort(0), DornConnectionValue(0, kDornSlave));
    // A module's own pins are not the user's to connect.
    messages.clear();
    doc->SetSelectedComponent(doc->GetComponent(1));
    doc->EditPinConnections();
    EXPECT_EQ(messages, Said(293));
    const std::wstring pin = plat::Trim(pins.PinName(0));  // as the status line names it

    struct Seen {
        std::wstring module, terminal, status, chosenTerminal;
        LONG port = 0, bit = 0;
    };
    std::vector<Seen> seen;
    std::vector<std::wstring> headings, modules;
    std::wstring label;
    bool dornMode = false;
    EditPins(*doc, led, [&](DlgPinConnections& dialog) {
        dornMode = dialog.IsDornMode() && dialog.HasTerminalColumn();
        auto* list = dynamic_cast<wxListCtrl*>(Item(dialog, 1126));
        auto* port = dynamic_cast<wxChoice*>(Item(dialog, 1024));
        auto* bit = dynamic_cast<wxChoice*>(Item(dialog, 1102));
        ASSERT_TRUE(list && port && bit);
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            wxListItem heading;
            heading.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, heading);
            headings.push_back(plat::FromUtf8(heading.GetText().utf8_string()));
        }
        for (unsigned e = 0; e < port->GetCount(); ++e)
            modules.push_back(plat::FromUtf8(port->GetString(e).utf8_string()));
        label = Label(dialog, 1091);
        auto note = [&] {
            const int chosen = bit->GetSelection();
            seen.push_back({plat::FromUtf8(list->GetItemText(0, 1).utf8_string()),
                            plat::FromUtf8(list->GetItemText(0, 2).utf8_string()), Label(dialog, 1127),
                            chosen == wxNOT_FOUND ? L"" : plat::FromUtf8(bit->GetString(chosen).utf8_string()),
                            pins.GetPort(0), pins.GetBit(0)});
        };
        note();  // on the slave, at terminal 1, which is no output there
        SelectEntry(port, FindEntry(port, L"DORN_Basic(0)"));
        SelectEntry(bit, FindEntry(bit, L"T3"));
        note();
        SelectEntry(port, FindEntry(port, L"DORN_Slave(0)"));
        note();
        SelectEntry(bit, FindEntry(bit, L"B"));
        note();
        Press(dialog, wxID_OK);
    });
    EXPECT_TRUE(dornMode);
    EXPECT_EQ(headings, (std::vector<std::wstring>{L"Pin Name", L"Module", L"Terminal"}));
    EXPECT_EQ(modules, (std::vector<std::wstring>{LanguageText(204), L"DORN_Basic(0)", L"DORN_Slave(0)"}));
    EXPECT_EQ(label, LanguageText(33494));
    const std::wstring ok = pin + L" is connected ok.", needs = pin + L" needs to be connected to a module terminal.";
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].module, L"DORN_Slave(0)");
    EXPECT_EQ(seen[0].terminal, LanguageText(204));
    EXPECT_EQ(seen[0].status, needs);
    EXPECT_EQ(seen[1].module, L"DORN_Basic(0)");
    EXPECT_EQ(seen[1].terminal, L"T3");
    EXPECT_EQ(seen[1].status, ok);
    EXPECT_EQ(seen[1].port, DornConnectionValue(0, 1));
    EXPECT_EQ(seen[1].bit, 3);
    // Terminal 3 is no output of the slave: cleared, and its Q3 offered.
    EXPECT_EQ(seen[2].module, L"DORN_Slave(0)");
    EXPECT_EQ(seen[2].bit, -1);
    EXPECT_EQ(seen[2].chosenTerminal, L"Q3");
    EXPECT_EQ(seen[2].status, needs);
    EXPECT_EQ(seen[3].terminal, L"B");
    EXPECT_EQ(seen[3].bit, 14);
    EXPECT_EQ(seen[3].status, ok);
    EXPECT_EQ(pins.GetPort(0), DornConnectionValue(0, kDornSlave));
    EXPECT_EQ(pins.GetBit(0), 14);
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
