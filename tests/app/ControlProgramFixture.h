#pragma once
// A component control tried in the running program as a new user tries it: the program as
// its folder ships it (its own machine root, no seeded registry or settings), a new project
// on the default chip through File > New, the control placed from its category's drop-down
// with the mouse, its pins connected in the pin dialog, its pages opened from the panel, its
// macros called by component-macro icons, a run, the HEX built by the program's own command,
// the project saved and opened again. Every wait is bounded; message boxes are noted in
// messages and answered by Answer.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/CBrevantoApp.h"
#include "app/DialogDriver.h"
#include "app/GuiPump.h"
#include "app/ProgramProject.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CMultiViewSingleDocTemplate.h"
#include "common/TestSupport.h"
#include "components/host/BVComponent.h"
#include "components/host/CPanelComponent.h"
#include "components/host/ui/BVComponentsToolbar.h"
#include "components/host/ui/CPanelCreatorPaneWnd.h"
#include "components/host/ui/DlgPinConnections.h"
#include "controls/framework/ui/PropertyFrame.h"
#include "document/CBrevantoDoc.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/BVMacroCallCmd.h"
#include "platform/text/Text.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Dialog.h"
#include "support/LanguageText.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"
#include "targets/ui/DlgProjectOptions.h"
#include "tools/ProjectBuilder.h"

namespace apptest {

class ControlProgramFixture : public ProgramProjectTest {
protected:
    using Button = BVComponentBarButton;
    // The category names of the components toolbar (language texts).
    static constexpr UINT kInputs = 665, kOutputs = 659;

    // The placed control's automation interface (empty without a control).
    static plat::ComPtr<IDispatch> Control(BVComponent* c) {
        plat::ComPtr<IDispatch> d;
        if (c) d.QueryFrom(c->GetControlUnknown());
        return d;
    }
    // A global's value in the running program, -1 when there is no run or no such global.
    static std::int64_t Global(CBrevantoDoc& doc, const wchar_t* name) {
        BVExecContext* context = doc.GetExecContext();
        KTE_Var* v = context ? context->GetCore().GetGlobals().Find(name) : nullptr;
        return v ? v->GetInt64(0) : -1;
    }

    void SetUp() override {
        ProgramProjectTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(Frame().GetComponents().GetToolBar(), nullptr);
        CBrevantoDoc::SetDefaultChip(L"", true);  // the ATmega328P, with its converter
        CBrevantoDoc::ResetDefaultChipCache();
        // The program folder's own machine root and the controls it registered at start-up.
        Frame().GetComponents().ReloadToolBar();
    }
    void TearDown() override {
        ProgramProjectTest::TearDown();
        FrameDialogs::SetTextDialogRunner(nullptr);
        Frame().GetComponents().ReloadToolBar();
        PumpOnce();
    }
    // The answer to a question (yes or no, with or without Cancel); OK to the rest.
    int Answer(const std::wstring&, UINT type) override {
        return (type & 0xF) == MB_YESNOCANCEL || (type & 0xF) == MB_YESNO ? answer : IDOK;
    }

    static BVComponentsToolbar& Bar() { return *Frame().GetComponents().GetToolBar(); }
    // A control of one of our dialogs by its number.
    static wxWindow* Item(wxDialog& dialog, int id) {
        auto* ours = dynamic_cast<plat::ui::Dialog*>(&dialog);
        return ours ? ours->GetDlgItem(id) : dialog.FindWindow(id);
    }
    // Our dialogs number their OK button 1, as their templates do.
    static void Press(wxDialog& dialog, int id) {
        wxWindow* found = nullptr;
        if (auto* ours = dynamic_cast<plat::ui::Dialog*>(&dialog)) found = ours->GetDlgItem(id == wxID_OK ? 1 : id);
        if (!found) found = dialog.FindWindow(id);
        auto* button = dynamic_cast<wxButton*>(found);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static void SelectEntry(wxChoice* choice, int entry) {
        choice->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(entry);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    static int FindEntry(wxChoice* choice, const std::wstring& text) {
        return choice->FindString(wxString(text), true);
    }
    static std::wstring Label(wxDialog& dialog, int id) {
        auto* text = dynamic_cast<wxStaticText*>(Item(dialog, id));
        return text ? plat::FromUtf8(text->GetLabel().utf8_string()) : L"?";
    }

    // A new project on the default chip, the project options taken as proposed.
    CBrevantoDoc* NewProject() {
        FrameDialogs::SetTextDialogRunner([](wxDialog& d) {
            auto* options = dynamic_cast<DlgProjectOptions*>(&d);
            if (!options) return static_cast<int>(wxID_OK);
            wxTimer timer;
            int ticks = 0;
            timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                if (!options->IsModal()) return;
                if (++ticks > 200) return options->EndModal(wxID_CANCEL);
                options->OnOK();
            });
            timer.Start(20);
            const int result = options->ShowModal();
            timer.Stop();
            return result;
        });
        CBrevantoDoc* doc = Template().OpenDocumentFile({});
        FrameDialogs::SetTextDialogRunner(nullptr);
        if (doc) Frame().Raise();
        return doc;
    }
    int ButtonIndex(const std::function<bool(const Button&)>& match) {
        const auto& buttons = Bar().GetContent().GetButtons();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (match(buttons[i])) return static_cast<int>(i);
        return -1;
    }
    // The entry of a drop-down, chosen as its menu sends it.
    void ChooseFromDropDown(UINT categoryText, UINT command) {
        const int drop = ButtonIndex([&](const Button& b) { return b.text == LanguageText(categoryText); });
        ASSERT_GE(drop, 0);
        std::unique_ptr<wxMenu> menu(Bar().MakeDropDownMenu(drop));
        ASSERT_NE(menu, nullptr);
        wxMenuItem* item = menu->FindItem(plat::ui::WxIdOf(command));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->IsEnabled());
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        event.SetEventObject(&Bar());
        Bar().GetEventHandler()->ProcessEvent(event);
    }
    // The command of a control's bar item; 0 when the bar has none.
    static UINT CommandOf(const CLSID& clsid) {
        for (const BVComponentBarItem& item : Bar().GetContent().GetItems())
            if (item.clsid == clsid) return item.commandId;
        return 0;
    }
    // The entry of a category's drop-down chosen as a user does: a mouse click on the drop-down
    // (or, when the bar has no room for it, on the bar's chevron and then the arrow keys into the
    // category's submenu) and, while its menu is up, the arrow keys to the entry and Return. A
    // menu that does not take them is closed again.
    void PlaceFromTheBar(UINT categoryText, UINT command) {
        const int drop = ButtonIndex([&](const Button& b) { return b.text == LanguageText(categoryText); });
        ASSERT_GE(drop, 0);
        std::unique_ptr<wxMenu> menu(Bar().MakeDropDownMenu(drop));
        ASSERT_NE(menu, nullptr);
        int position = -1;
        for (size_t i = 0; i < menu->GetMenuItemCount(); ++i)
            if (menu->FindItemByPosition(i)->GetId() == plat::ui::WxIdOf(command)) position = static_cast<int>(i);
        ASSERT_GE(position, 0);
        wxAuiToolBarItem* tool = Bar().GetToolOfButton(drop);
        ASSERT_NE(tool, nullptr);
        Frame().Raise();
        ASSERT_TRUE(PumpUntil([&] { return Bar().IsShownOnScreen(); }));
        ASSERT_TRUE(PumpUntil([&] { return Bar().GetToolEnabled(tool->GetId()); }));
        const int index = Bar().GetToolIndex(tool->GetId());
        const bool fits = Bar().GetToolFitsByIndex(index);
        // Off the bar: the category's place in the chevron's menu.
        int submenu = -1;
        if (!fits) {
            std::unique_ptr<wxMenu> overflow(Bar().MakeOverflowMenu());
            ASSERT_NE(overflow, nullptr) << "the tool is off the bar and the chevron offers nothing";
            for (size_t i = 0; i < overflow->GetMenuItemCount(); ++i)
                if (overflow->FindItemByPosition(i)->GetItemLabelText() == tool->GetLabel())
                    submenu = static_cast<int>(i);
            ASSERT_GE(submenu, 0) << "the chevron's menu does not offer the category";
        }
        const wxRect rect = fits ? Bar().GetToolRect(tool->GetId()) : Bar().GetOverflowButtonRect();
        ASSERT_FALSE(rect.IsEmpty());
        sim.MouseMove(Bar().ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
        PumpOnce();
        bool opened = false, sent = false;
        int ticks = 0;
        auto onOpen = [&](wxMenuEvent& event) {
            opened = true;
            event.Skip();
        };
        if (!fits) Bar().Bind(wxEVT_MENU_OPEN, onOpen);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ++ticks;
            if (fits ? !tool->IsSticky() : !opened) return;
            opened = true;
            if (!sent) {
                sent = true;
                if (!fits) {
                    for (int i = 0; i <= submenu; ++i) sim.Char(WXK_DOWN);
                    sim.Char(WXK_RIGHT);  // the submenu opens on its first entry
                    for (int i = 0; i < position; ++i) sim.Char(WXK_DOWN);
                } else {
                    for (int i = 0; i <= position; ++i) sim.Char(WXK_DOWN);
                }
                sim.Char(WXK_RETURN);
            } else if (ticks > 400) {
                sim.Char(WXK_ESCAPE);
            }
        });
        timer.Start(20);
        const int before = CBrevantoApp::GetDocument()->GetComponentCount();
        sim.MouseClick();
        PumpUntil([&] { return CBrevantoApp::GetDocument()->GetComponentCount() != before || ticks > 500; }, 20000);
        timer.Stop();
        if (!fits) Bar().Unbind(wxEVT_MENU_OPEN, onOpen);
        ASSERT_TRUE(opened) << "the " << (fits ? "drop-down's" : "chevron's") << " menu did not open (at " << rect.x
                            << " to " << rect.x + rect.width << " of a bar " << Bar().GetClientSize().x << " wide)";
        ASSERT_TRUE(PumpUntil([&] { return !tool->IsSticky(); })) << "the menu stays up";
    }
    // The control of the class placed from its category's drop-down with the mouse; the new
    // component, or null (with the test failed).
    BVComponent* Place(CBrevantoDoc& doc, UINT categoryText, const CLSID& clsid) {
        const UINT command = CommandOf(clsid);
        EXPECT_NE(command, 0u) << "not on the bar";
        if (!command) return nullptr;
        const int before = doc.GetComponentCount();
        PlaceFromTheBar(categoryText, command);
        if (!PumpUntil([&] { return doc.GetComponentCount() == before + 1; })) {
            ADD_FAILURE() << "not placed" << Messages();
            return nullptr;
        }
        BVComponent* placed = doc.GetComponent(before);
        EXPECT_EQ(placed->GetClassId(), clsid);
        return placed;
    }
    // The bar button of a command, enabled and shown, sends its command.
    void ClickBarButton(UINT command) {
        Frame().Raise();
        ASSERT_TRUE(PumpUntil([&] { return Bar().IsShownOnScreen(); }));
        const int id = plat::ui::WxIdOf(command);
        ASSERT_TRUE(PumpUntil([&] { return Bar().GetToolEnabled(id); })) << "the button stays disabled";
        ASSERT_FALSE(Bar().GetToolRect(id).IsEmpty());
        wxCommandEvent click(wxEVT_TOOL, id);
        click.SetEventObject(&Bar());
        Bar().GetEventHandler()->ProcessEvent(click);
    }
    // The component chosen, a dialog of the class opened for it (open: the document's
    // command) and acted on once; true when it opened, act answered true and it closed in time.
    template <class D>
    static bool OnDialog(CBrevantoDoc& doc, BVComponent* component, const std::function<void()>& open,
                         const std::function<bool(D&)>& act) {
        doc.SetSelectedComponent(component);
        bool acted = false;
        ModalDriver driver(
            [&](wxDialog& dialog) {
                auto* d = dynamic_cast<D*>(&dialog);
                if (!d || !act(*d)) return false;
                acted = true;
                return true;
            },
            qvtest::kHangMs);
        open();
        driver.Stop();
        return acted && !driver.timedOut;
    }
    // Runs the pin dialog of the component and acts on it.
    void EditPins(CBrevantoDoc& doc, BVComponent* component, const std::function<void(DlgPinConnections&)>& act) {
        ASSERT_TRUE(OnDialog<DlgPinConnections>(
            doc, component, [&] { doc.EditPinConnections(); },
            [&](DlgPinConnections& pins) {
                act(pins);
                return true;
            }))
            << "the pin dialog did not open or close" << Messages();
    }
    // A pin of the component to a port bit of the chip: its row chosen, the port and the bit.
    struct Wire {
        LONG pin;
        int port;  // of the chip (A is 0)
        int bit;
    };
    // The pins connected in one pin dialog, closed with OK; the status line after each.
    std::vector<std::wstring> Connect(CBrevantoDoc& doc, BVComponent* component, const std::vector<Wire>& wires) {
        std::vector<std::wstring> said;
        const BVPICDevice* chip = doc.GetDevice();
        EXPECT_NE(chip, nullptr);
        if (!chip) return said;
        EditPins(doc, component, [&](DlgPinConnections& dialog) {
            auto* list = dynamic_cast<wxListCtrl*>(Item(dialog, 1126));
            auto* port = dynamic_cast<wxChoice*>(Item(dialog, 1024));
            auto* bits = dynamic_cast<wxChoice*>(Item(dialog, 1102));
            ASSERT_TRUE(list && port && bits);
            for (const Wire& w : wires) {
                list->SetItemState(w.pin, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                wxListEvent chosen(wxEVT_LIST_ITEM_SELECTED, list->GetId());
                chosen.SetEventObject(list);
                chosen.m_itemIndex = w.pin;
                list->GetEventHandler()->ProcessEvent(chosen);
                ASSERT_EQ(dialog.GetCurrentPin(), w.pin);
                const int entry = FindEntry(port, chip->GetPortName(PortRef(static_cast<DWORD>(w.port))));
                ASSERT_GT(entry, 0) << "no port " << w.port;
                SelectEntry(port, entry);
                const int bit = FindEntry(bits, std::to_wstring(w.bit));
                ASSERT_GE(bit, 0) << "no bit " << w.bit;
                SelectEntry(bits, bit);
                said.push_back(Label(dialog, 1127));
            }
            Press(dialog, wxID_OK);
        });
        return said;
    }
    // The component's property frame opened as the panel opens it; act works its pages
    // (true: done, the frame closed with OK).
    bool OpenPages(CBrevantoDoc& doc, BVComponent* component, const std::function<bool(PropertyFrame&)>& act) {
        const bool done = OnDialog<PropertyFrame>(
            doc, component, [&] { doc.ShowComponentProperties(true); },
            [&](PropertyFrame& frame) {
                if (!act(frame)) return false;
                Press(frame, wxID_OK);
                return true;
            });
        EXPECT_TRUE(done) << "the property frame did not open" << Messages();
        return done;
    }
    // A component-macro icon at the end of the flowline calling the component's macro.
    static BVMacroCallCmd* CallMacro(BVFlowline* flowline, BVComponent* component, const std::wstring& macro,
                                     const std::vector<std::wstring>& arguments = {},
                                     const std::wstring& returnTarget = L"") {
        auto* call = new BVMacroCallCmd(true);
        call->SetComponentName(component->FormatName(1));
        call->SetCall(macro, arguments, returnTarget);
        return qvexamples::Add(flowline, call);
    }
    // The run started from the panel's frame until the condition holds (false: it did not,
    // or the run did not start). The bounds only catch a run that hangs: on a machine whose
    // cores are all busy a run's slices come late.
    bool RunUntil(CBrevantoDoc& doc, const std::function<bool()>& condition, int timeoutMs = 120000) {
        auto* panel = dynamic_cast<CPanelCreatorPaneWnd*>(Frame().GetPanel().GetPanelPane());
        if (!panel) return false;
        Frame().Raise();
        if (!PumpUntil([&] { return panel->IsShownOnScreen(); }, 60000)) return false;
        if (!doc.IsSimulationRunning()) ChooseCommand(Frame(), kCmdRun);
        if (!PumpUntil([&] { return doc.IsSimulationRunning(); }, 60000)) return false;
        return PumpUntil([&] { return condition(); }, timeoutMs);
    }
    bool StopRun(CBrevantoDoc& doc) {
        if (doc.IsSimulationRunning()) ChooseCommand(Frame(), kCmdStop);
        return PumpUntil([&] { return !doc.IsSimulationRunning(); }, 60000);
    }
    // The pins of the component in simulation (true: high).
    static std::vector<bool> SimPins(BVComponent* component) {
        std::vector<bool> pins;
        plat::ReadBoolArray(component->GetInterface().SimReadPins().parray, pins);
        return pins;
    }
    // The program's compile-to-HEX command after the project is saved in the temp folder.
    bool BuildHex(CBrevantoDoc& doc, const std::string& name, std::string& why) {
        if (!doc.OnSaveDocument(plat::FromUtf8((dir / name).string()))) {
            why = "not saved: " + plat::ToUtf8(doc.GetFileIO().GetLastError());
            return false;
        }
        return CompileToHexInProgram(doc, why);
    }
    // Saved in the temp folder, closed and opened again; the reopened project or null.
    CBrevantoDoc* SaveAndReopen(CBrevantoDoc& doc, const std::string& name) {
        const auto file = dir / name;
        EXPECT_TRUE(doc.OnSaveDocument(plat::FromUtf8(file.string()))) << plat::ToUtf8(doc.GetFileIO().GetLastError());
        doc.SetModifiedFlag(false);
        Template().CloseDocument();
        return Template().OpenDocumentFile(plat::FromUtf8(file.string()));
    }

    wxUIActionSimulator sim;
    // The answer to the questions the boxes ask.
    int answer = IDNO;
};

}  // namespace apptest
