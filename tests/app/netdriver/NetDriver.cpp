// The network program tests' hands and eyes inside a program they start: preloaded into it
// (LD_PRELOAD) from the test programs' folder, never part of the program folder. It follows
// the lines appended to the file that QV_NETDRIVER_SCRIPT names and works the program's own
// windows as a user would (menu commands, the server dialog, the create/join dialog, the nodes
// pane, the menu bar), answers the program's message boxes, and writes to standard output what
// the client's log shows and the state the menus show.
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/module.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "support/MessageBox.h"

namespace {

constexpr unsigned kCreate = 33015, kJoin = 33016, kLeave = 33017, kServer = 33018, kNodesPane = 33020, kStop = 32785;
constexpr int kPortEdit = 1484, kAddressControl = 1485, kInstanceCombo = 1487, kNetCombo = 1488, kOffNetList = 1493,
              kAddButton = 1491, kOkButton = 1;

void Say(const std::string& text) {
    std::printf("VNET: %s\n", text.c_str());
    std::fflush(stdout);
}

int IdOf(unsigned command) {
    return command < 0x7FFF ? static_cast<int>(command) : wxXmlResource::GetXRCID(wxString::Format("cmd%u", command));
}

wxDialog* ModalDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->IsModal()) return d;
    return nullptr;
}

void Press(wxWindow* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

class NetDriver : public wxEvtHandler {
public:
    explicit NetDriver(std::string script) : m_script(std::move(script)) {
        SetMessageBoxHook([](const std::wstring& text, UINT type, UINT) {
            Say("message " + wxString(text).ToStdString(wxConvUTF8));
            return (type & 0xF) == MB_YESNO || (type & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
        });
        m_timer.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(25);
        Say("driver ready");
    }

private:
    wxFrame* Frame() const { return dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()); }

    bool Enabled(unsigned command) const {
        wxFrame* frame = Frame();
        if (!frame) return false;
        wxUpdateUIEvent event(IdOf(command));
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    }

    void Post(unsigned command) {
        if (wxFrame* frame = Frame()) wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, IdOf(command)));
    }

    void Tick() {
        EchoLog();
        if (m_pending) {
            if (m_pending()) m_pending = nullptr;
            return;
        }
        std::ifstream in(m_script, std::ios::binary);
        if (!in) return;
        in.seekg(static_cast<std::streamoff>(m_offset));
        std::string line;
        // Whole lines only, one at a time: a step that waits for a window holds the next.
        if (std::getline(in, line) && !in.eof()) {
            m_offset += line.size() + 1;
            Run(line);
        }
    }

    // What the client's log pane shows, line by line as it grows.
    void EchoLog() {
        wxWindow* pane = wxWindow::FindWindowByName("VNetClient");
        wxTextCtrl* log = nullptr;
        if (pane)
            for (wxWindow* child : pane->GetChildren())
                if ((log = dynamic_cast<wxTextCtrl*>(child))) break;
        if (!log) return;
        const std::string text = log->GetValue().ToStdString(wxConvUTF8);
        if (text.size() < m_logSeen) m_logSeen = 0;
        size_t end;
        while ((end = text.find('\n', m_logSeen)) != std::string::npos) {
            std::string line = text.substr(m_logSeen, end - m_logSeen);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Say("log " + line);
            m_logSeen = end + 1;
        }
    }

    void Run(const std::string& line) {
        std::istringstream words(line);
        std::string command, a, b;
        words >> command >> a >> b;
        if (command == "server") {
            Post(kServer);
            m_pending = [a, b] { return FillServer(a, b); };
        } else if (command == "create" || command == "join") {
            const bool create = command == "create";
            Post(create ? kCreate : kJoin);
            m_pending = [a, b, create, waited = 0]() mutable { return FillNames(a, b, create, ++waited); };
        } else if (command == "node") {
            Post(kNodesPane);
            m_pending = [a] { return AddNode(a); };
        } else if (command == "leave") {
            Post(kLeave);
        } else if (command == "command") {
            Post(static_cast<unsigned>(std::strtoul(a.c_str(), nullptr, 10)));
        } else if (command == "status") {
            Say(std::string("status document=") + (wxWindow::FindWindowById(kOffNetList) ? "1" : "0") +
                " joined=" + (Enabled(kLeave) ? "1" : "0") + " connected=" + (Enabled(kServer) ? "0" : "1") +
                " simulating=" + (Enabled(kStop) ? "1" : "0"));
        } else if (command == "menu") {
            StartMenu();
        }
        Say("done " + line);
    }

    // The server dialog's port and four address fields, then its OK.
    static bool FillServer(const std::string& address, const std::string& port) {
        wxDialog* d = ModalDialog();
        auto* portEdit = d ? dynamic_cast<wxTextCtrl*>(d->FindWindow(kPortEdit)) : nullptr;
        wxWindow* fields = d ? d->FindWindow(kAddressControl) : nullptr;
        if (!portEdit || !fields) return false;
        portEdit->SetValue(port);
        std::istringstream parts(address);
        std::string part;
        for (int i = 0; i < 4 && std::getline(parts, part, '.'); ++i)
            if (auto* field = dynamic_cast<wxTextCtrl*>(fields->FindWindow(wxString::Format("field%d", i))))
                field->SetValue(part);
        Press(d->FindWindow(kOkButton));
        return true;
    }

    // The create/join dialog's names; a net to join is chosen from the list once it came.
    static bool FillNames(const std::string& net, const std::string& instance, bool create, int waited) {
        wxDialog* d = ModalDialog();
        auto* instances = d ? dynamic_cast<wxComboBox*>(d->FindWindow(kInstanceCombo)) : nullptr;
        auto* nets = d ? dynamic_cast<wxComboBox*>(d->FindWindow(kNetCombo)) : nullptr;
        if (!instances || !nets) return false;
        if (!create) {
            const int at = nets->FindString(net, true);
            if (at == wxNOT_FOUND && waited < 400) return false;
            if (at != wxNOT_FOUND) {
                nets->SetSelection(at);
                wxCommandEvent chosen(wxEVT_COMBOBOX, nets->GetId());
                chosen.SetEventObject(nets);
                chosen.SetInt(at);
                nets->GetEventHandler()->ProcessEvent(chosen);
                Say("chose " + net + " from the list");
            }
        }
        instances->SetValue(instance);
        if (create || nets->GetValue() != net) nets->SetValue(net);
        Press(d->FindWindow(kOkButton));
        return true;
    }

    // The nodes pane's entry of the component moved onto the net with its Add button.
    static bool AddNode(const std::string& name) {
        auto* list = dynamic_cast<wxListBox*>(wxWindow::FindWindowById(kOffNetList));
        wxWindow* add = wxWindow::FindWindowById(kAddButton);
        if (!list || !add) return false;
        const int at = list->FindString(name, true);
        if (at == wxNOT_FOUND) return false;
        list->SetSelection(at);
        Press(add);
        return true;
    }

    // A click on the menu bar's first menu, told when it opened, then Escape, told when it
    // closed. The frame is raised first; a click that opened nothing is tried again.
    void StartMenu() {
        wxFrame* frame = Frame();
        if (!frame || !frame->GetMenuBar()) return;
        if (!m_menuBound) {
            frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
                e.Skip();
                if (m_menuWanted) m_menuOpened = true;
            });
            frame->Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
                e.Skip();
                if (m_menuWanted && m_menuOpened) m_menuClosed = true;
            });
            m_menuBound = true;
        }
        m_menuWanted = true;
        m_menuOpened = m_menuClosed = false;
        m_pending = [this, stage = 0, ticks = 0, tries = 0]() mutable {
            wxFrame* f = Frame();
            if (!f || !f->GetMenuBar()) return true;
            ++ticks;
            switch (stage) {
                case 0:  // raised, then a moment for the display to restack
                    f->Raise();
                    stage = 1;
                    ticks = 0;
                    return false;
                case 1: {
                    if (ticks < 8) return false;
                    wxMenuBar* bar = f->GetMenuBar();
                    wxUIActionSimulator sim;
                    sim.MouseMove(bar->GetScreenPosition() + wxPoint(12, bar->GetSize().y / 2));
                    sim.MouseClick();
                    stage = 2;
                    ticks = 0;
                    return false;
                }
                case 2:
                    if (!m_menuOpened) {
                        if (ticks < 120) return false;
                        if (++tries >= 6) {
                            Say("menu did not open");
                            m_menuWanted = false;
                            return true;
                        }
                        stage = 0;
                        return false;
                    }
                    Say("menu opened");
                    stage = 3;
                    ticks = 0;
                    return false;
                default:
                    if (m_menuClosed || ticks > 160) {
                        Say("menu closed");
                        m_menuWanted = false;
                        return true;
                    }
                    if (ticks % 40 == 4) wxUIActionSimulator().Char(WXK_ESCAPE);
                    return false;
            }
        };
    }

    std::string m_script;
    size_t m_offset = 0, m_logSeen = 0;
    wxTimer m_timer;
    std::function<bool()> m_pending;
    bool m_menuBound = false, m_menuWanted = false, m_menuOpened = false, m_menuClosed = false;
};

// Starts the driver once the program's main loop runs.
class NetDriverModule : public wxModule {
public:
    bool OnInit() override {
        const char* script = std::getenv("QV_NETDRIVER_SCRIPT");
        if (!script || !*script || !wxTheApp) return true;
        const std::string path = script;
        wxTheApp->CallAfter([path] { new NetDriver(path); });
        return true;
    }
    void OnExit() override {}

private:
    wxDECLARE_DYNAMIC_CLASS(NetDriverModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(NetDriverModule, wxModule);

}  // namespace
