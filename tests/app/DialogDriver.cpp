/*
 * Opens dialogs and works them from a timer, since a modal dialog runs its own event loop and may
 * hold up the caller until it closes. Steps are closures that a tick calls again until they answer
 * true, so a step must return quickly and keep its progress in its captures. Simulated input
 * arrives only once events are pumped, which is why waits separate moves, clicks and checks. Steps
 * that send keys or clicks first store the message count in mark, and the message checks then look
 * for anything beyond it. Other helpers send the wx event straight to the handler, which runs
 * before they return.
 */
#include "app/DialogDriver.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/listbox.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <algorithm>
#include <filesystem>

#include "app/CBrevantoApp.h"
#include "app/GuiPump.h"
#include "app/ui/CCompMsgFrm.h"
#include "app/ui/CMainFrame.h"
#include "document/CBrevantoDoc.h"
#include "editor/FlowPainter.h"
#include "editor/ui/BVCommandsToolBar.h"
#include "editor/ui/CBrevantoView.h"
#include "platform/text/Text.h"
#include "platform/ui/Dialog.h"
#include "support/MessageBox.h"

namespace apptest {

wxDialog* TopModalDialog() {
    wxDialog* top = nullptr;
    for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        if (dialog && dialog->IsModal() && dialog->IsShownOnScreen()) top = dialog;
    }
    return top;
}

wxPoint ScreenCentre(wxWindow* w) {
    const wxRect r = w->GetScreenRect();
    return r.GetPosition() + r.GetSize() / 2;
}

// Aims 12 logical units inside the top edge, whichever way the y axis runs: top 100 with bottom 60
// gives y 88, top 100 with bottom 140 gives 112. The point must go from logical to device to
// screen coordinates, in that order.
wxPoint IconScreenPoint(CBrevantoView& view, BVCommand* icon) {
    const RECT r = view.GetPainter()->GetIconRect(icon);
    POINT p{(r.left + r.right) / 2, r.top + (r.bottom > r.top ? 12 : -12)};
    view.LogicalToDevice(&p, 1);
    return view.ClientToScreen(wxPoint(p.x, p.y));
}

RECT IconRectOf(CBrevantoView& view, BVCommand* icon) {
    return view.GetPainter()->GetIconRect(icon);
}

RECT TailRectOf(CBrevantoView& view, BVCommand* icon) {
    return view.GetPainter()->GetTailRect(icon);
}

wxPoint ScreenBetween(CBrevantoView& view, const RECT& a, const RECT& b) {
    // With y upwards, the smaller y of a is its bottom and the larger y of b its top: a from 200
    // to 160 and b from 120 to 80 give (160 + 120) / 2 = 140.
    POINT p{(a.left + a.right) / 2, (std::min(a.top, a.bottom) + std::max(b.top, b.bottom)) / 2};
    view.LogicalToDevice(&p, 1);
    return view.ClientToScreen(wxPoint(p.x, p.y));
}

bool CompileToHexInProgram(CBrevantoDoc& doc, std::string& why) {
    const std::filesystem::path hex =
        std::filesystem::path(plat::ToUtf8(ProgramGenerator::CFilePath(doc.GetPathName()))).replace_extension(".hex");
    // An old HEX file must go first, as the wait below takes the existence of the file as proof
    // that this run made it. Removing a file that isn't there is no error.
    std::filesystem::remove(hex);
    CMainFrame& frame = *CBrevantoApp::Get()->GetMainFrame();
    ChooseCommand(frame, 32959);
    const bool made = PumpUntil(
        [&] {
            // Looked up anew on each poll, since the window may not have been made yet. The file
            // alone is not enough: the window must also have stopped being busy.
            CCompMsgFrm* window = frame.GetBuildWindows().GetCompilerMessagesIfMade();
            return window && !window->IsBusy() && std::filesystem::exists(hex);
        },
        90000);
    if (CCompMsgFrm* window = frame.GetBuildWindows().GetCompilerMessagesIfMade(); window && made) window->Hide();
    frame.Raise();
    if (!made) {
        why = "no HEX file:\n";
        if (CCompMsgFrm* window = frame.GetBuildWindows().GetCompilerMessagesIfMade())
            for (const std::wstring& line : window->GetLines()) why += plat::ToUtf8(line) + "\n";
    }
    return made;
}

int AnswerModal(plat::ui::Dialog& dialog, const std::function<bool(plat::ui::Dialog&)>& act) {
    // Answers -1 without running act when the dialog can't be created.
    if (!dialog.CreateFromTemplate()) return -1;
    wxTimer timer;
    wxStopWatch watch;
    bool done = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Ticks before the modal loop has started are passed over, because EndModal is only valid
        // on a modal dialog. The time limit holds even after act has answered true.
        if (!dialog.IsModal()) return;
        if (watch.Time() > qvtest::kHangMs) {
            dialog.EndModal(IDCANCEL);
            return;
        }
        if (!done) done = act(dialog);
    });
    // Must start before ShowModal, which blocks until the dialog closes; the ticks then arrive
    // inside its loop.
    timer.Start(20);
    const int result = dialog.ShowModal();
    timer.Stop();
    return result;
}

void PressButton(wxWindow& dialog, int id) {
    // The event goes to the dialog's handler directly, so neither the mouse nor the button's
    // enabled state plays a part.
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}

void PressResourceButton(wxWindow& dialog, int resourceId) {
    // Handlers are bound to wx ids, so the resource id is translated first.
    wxCommandEvent e(wxEVT_BUTTON, plat::ui::WxIdOf(static_cast<UINT>(resourceId)));
    e.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(e);
}

void TickCheckBox(wxWindow* box, bool on) {
    auto* check = dynamic_cast<wxCheckBox*>(box);
    // A failed ASSERT leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_NE(check, nullptr);
    // SetValue sends no event by itself, so the handler only hears of the change through the one
    // sent below.
    check->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, check->GetId());
    e.SetInt(on ? 1 : 0);
    e.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(e);
}

void ChooseListEntry(wxWindow* control, int index) {
    // A cross-cast to the item interface, so controls of different classes that hold items are
    // accepted. The event sent is the combo box one in each case.
    auto* items = dynamic_cast<wxItemContainer*>(control);
    ASSERT_NE(items, nullptr);
    items->SetSelection(index);
    wxCommandEvent e(wxEVT_COMBOBOX, control->GetId());
    e.SetInt(index);
    e.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(e);
}

ModalDriver::ModalDriver(std::function<bool(wxDialog&)> act, int timeoutMs)
    : m_act(std::move(act)), m_timeout(timeoutMs) {
    // The timer and the time limit both run from construction, so create the driver just before
    // the call that opens the dialog.
    Start(20);
}

void ModalDriver::Notify() {
    auto topModal = [] {
        wxDialog* modal = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) modal = d;
        return modal;
    };
    wxDialog* modal = topModal();
    if (modal && !done) {
        done = m_act(*modal);
        // Looked up again so that the time check below doesn't use a dialog that act has closed.
        modal = topModal();  // act may have closed it
    }
    if (m_watch.Time() > m_timeout) {
        timedOut = true;
        if (modal) modal->EndModal(wxID_CANCEL);
        Stop();
    }
}

bool DialogDriver::RunWithDialogs(const std::function<void()>& start, const std::vector<Step>& steps, int timeoutMs) {
    wxStopWatch watch;
    size_t next = 0;
    int quiet = 0;
    bool timedOut = false, sawDialog = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* dialog = TopModalDialog();
        if (dialog) sawDialog = true;
        // Checked before the steps, so no step runs once time is up. The timer keeps ticking, so
        // nested dialogs are ended one after another, innermost first.
        if (watch.Time() > timeoutMs) {
            timedOut = true;
            if (dialog) dialog->EndModal(-999);
            return;
        }
        if (!dialog || next >= steps.size()) return;
        // Let the keys and clicks of the last step arrive first.
        if (++quiet < 3) return;
        quiet = 0;
        if (steps[next](*dialog)) ++next;
    });
    timer.Start(60);
    // May block until the dialogs close or return before one has opened; the pump below covers the
    // second case.
    start();
    const bool closed =
        PumpUntil([&] { return sawDialog && !TopModalDialog() && next >= steps.size(); }, timeoutMs + 4000);
    timer.Stop();
    EXPECT_TRUE(sawDialog) << "no dialog opened";
    EXPECT_FALSE(timedOut) << "the dialog had to be ended by the watchdog (step " << next << ")";
    PumpUntil([] { return false; }, 100);
    return closed && !timedOut;
}

bool DialogDriver::EditByDoubleClick(CBrevantoView& view, BVCommand* icon, const std::vector<Step>& steps,
                                     int timeoutMs) {
    return RunWithDialogs(
        [&] {
            view.Raise();
            sim.MouseMove(IconScreenPoint(view, icon));
            // Lets the move reach the view before the double-click, which lands wherever the
            // pointer is.
            PumpUntil([] { return false; }, 100);
            sim.MouseDblClick();
        },
        steps, timeoutMs);
}

bool DropFromIconToolBar(wxUIActionSimulator& sim, unsigned command, CBrevantoView& view, wxPoint to) {
    BVCommandsToolBar* toolbar = CBrevantoApp::Get()->GetMainFrame()->GetIconToolBar();
    if (!toolbar || !PumpUntil([&] { return toolbar->IsShownOnScreen(); })) return false;
    int index = -1;
    // The position of the command in the list is also the index of its button.
    for (size_t i = 0; i < BVCommandsToolBar::Commands().size(); ++i)
        if (BVCommandsToolBar::Commands()[i] == command) index = static_cast<int>(i);
    if (index < 0) return false;
    const wxRect button = toolbar->GetButtonRect(index);
    const wxPoint from = toolbar->ClientToScreen(button.GetPosition() + button.GetSize() / 2);
    view.Raise();
    sim.MouseMove(from);
    PumpUntil([] { return false; }, 50);
    sim.MouseDown();
    // The drag may only begin once the toolbar holds the command. If it never does, the mouse
    // button is released again so that it doesn't stay down for later tests.
    if (!PumpUntil([&] { return toolbar->GetHeldCommand() == command; }, qvtest::kHangMs)) {
        sim.MouseUp();
        return false;
    }
    for (int i = 1; i <= 12; ++i) {
        // Multiplying before dividing keeps rounding from adding up, and the last move lands
        // exactly on the target: from x 100 to 220 the steps are 110, 120 and so on up to 220.
        sim.MouseMove(from + (to - from) * i / 12);
        PumpUntil([] { return false; }, 15);
    }
    // The outcome isn't checked: the drop goes ahead either way, and true only says that the
    // button was taken and released.
    PumpUntil([&] { return view.GetInsertMarker().IsShown(); }, 3000);
    sim.MouseUp();
    PumpUntil([] { return false; }, 200);
    return true;
}

DialogDriver::Step DialogDriver::FocusAndReplace(std::function<wxWindow*(wxDialog&)> target, std::string text) {
    // Click, clear and type run in separate tries, so that each takes effect before the next. The
    // phase lives in the closure and never goes back, so make a new step for each use; it also
    // points to this driver, which must outlive it.
    return [this, target, text, phase = 0](wxDialog& d) mutable {
        wxWindow* w = target(d);
        if (!w || !w->IsShownOnScreen()) return false;
        if (phase == 0) {
            sim.MouseMove(ScreenCentre(w));
            sim.MouseClick();
            phase = 1;
            return false;
        }
        if (phase == 1) {
            sim.Char('a', wxMOD_CONTROL);
            sim.Char(WXK_DELETE);
            phase = 2;
            return false;
        }
        mark = messages.size();
        // Text gives capitals their shift; a line break is the Return key.
        size_t start = 0;
        // For "ab\ncd" this types ab, presses Return, types cd and stops as start becomes 6, past
        // the size of 5. An empty text only clears the control.
        while (start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            if (end > start) sim.Text(text.substr(start, end - start).c_str());
            if (end < text.size()) sim.Char(WXK_RETURN);
            start = end + 1;
        }
        return true;
    };
}

DialogDriver::Step DialogDriver::Type(int id, std::string text) {
    return FocusAndReplace([id](wxDialog& d) { return d.FindWindow(id); }, std::move(text));
}

DialogDriver::Step DialogDriver::Click(int id) {
    return [this, id](wxDialog& d) {
        wxWindow* w = d.FindWindow(id);
        // A control that is missing, hidden or disabled is waited for, until the run's time limit.
        if (!w || !w->IsShownOnScreen() || !w->IsEnabled()) return false;
        mark = messages.size();
        sim.MouseMove(ScreenCentre(w));
        sim.MouseClick();
        return true;
    };
}

DialogDriver::Step DialogDriver::Key(int key) {
    return [this, key](wxDialog&) {
        mark = messages.size();
        sim.Char(key);
        return true;
    };
}

DialogDriver::Step DialogDriver::Pick(int id, std::wstring entry) {
    return [this, id, entry, phase = 0](wxDialog& d) mutable {
        auto* list = dynamic_cast<wxListBox*>(d.FindWindow(id));
        if (!list || !list->IsShownOnScreen()) return false;
        const int wanted = list->FindString(wxString(entry), true);
        EXPECT_NE(wanted, wxNOT_FOUND) << plat::ToUtf8(entry);
        // Answering true after the recorded failure lets the run go on instead of waiting for the
        // time limit.
        if (wanted == wxNOT_FOUND) return true;
        if (phase == 0) {
            list->SetFocus();
            phase = 1;
            return false;
        }
        const int at = list->GetSelection();
        if (at == wanted) return true;
        mark = messages.size();
        // One key per try, as the selection has to be read again after it moves: from entry 2 to 5
        // takes three Downs, and the fourth try finds the match. The phase also counts the keys
        // and stops the step after 40.
        sim.Char(at == wxNOT_FOUND || at < wanted ? WXK_DOWN : WXK_UP);
        return ++phase > 40;
    };
}

DialogDriver::Step DialogDriver::Choose(int id, std::wstring start) {
    return [id, start](wxDialog& d) {
        auto* combo = dynamic_cast<wxComboBox*>(d.FindWindow(id));
        if (!combo || !combo->IsEnabled()) return false;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            if (combo->GetString(i).ToStdWstring().rfind(start, 0) == 0) {
                combo->SetSelection(static_cast<int>(i));
                wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
                chosen.SetEventObject(combo);
                chosen.SetInt(static_cast<int>(i));
                combo->GetEventHandler()->ProcessEvent(chosen);
                return true;
            }
        ADD_FAILURE() << "no item " << plat::ToUtf8(start) << " in " << id;
        return true;
    };
}

DialogDriver::Step DialogDriver::ExpectMessage(std::wstring text) {
    return [this, text](wxDialog& d) {
        // With mark at 2, two messages mean keep waiting and a third ends the wait. Only the
        // newest message is compared.
        if (messages.size() <= mark) return false;
        EXPECT_EQ(messages.back(), text);
        EXPECT_TRUE(d.IsModal()) << "the dialog stays open";
        return true;
    };
}

DialogDriver::Step DialogDriver::ExpectMessageStarting(std::wstring start) {
    return [this, start](wxDialog& d) {
        if (messages.size() <= mark) return false;
        // Searching backwards from position 0 can only match at the very start, so 0 means the
        // prefix is there.
        EXPECT_EQ(messages.back().rfind(start, 0), 0u) << plat::ToUtf8(messages.back());
        EXPECT_TRUE(d.IsModal()) << "the dialog stays open";
        return true;
    };
}

}  // namespace apptest
