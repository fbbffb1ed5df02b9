#pragma once
// Command ids and their update handlers: a window that is a command target keeps a map from
// command ids (menu items, buttons, toolbar items) to handlers, and from ids to update
// handlers that enable, check or relabel what shows the command.
#include <wx/string.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/types.h"

class wxEvtHandler;
class wxUpdateUIEvent;
class wxWindow;

namespace plat::ui {

// Command numbers and window ids: wxWidgets takes menu and tool ids below 0x7FFF only, while
// command numbers reach 0xE8xx. Those at 0x7FFF or above are named "cmd<number>" in the
// language archive's menus and get their window id from the XRC id table.
QV_PLATFORM_API int WxIdOf(UINT command);
// The command number of a window id (0 for an id that is no command).
QV_PLATFORM_API UINT CommandOf(int wxId);

// What an update handler changes: the event of a menu or toolbar item, or a dialog control.
class QV_PLATFORM_API CmdUI {
public:
    CmdUI(int id, wxUpdateUIEvent& event);
    CmdUI(int id, wxWindow& control);
    void Enable(bool enable = true);
    void SetCheck(int check = 1);  // 0 clear, 1 checked
    void SetText(const wxString& text);
    bool IsEnableChanged() const { return m_enableChanged; }

    int m_nID;

private:
    wxUpdateUIEvent* m_event = nullptr;
    wxWindow* m_control = nullptr;
    bool m_enableChanged = false;
};

class QV_PLATFORM_API CommandMap {
public:
    using Handler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CmdUI&)>;

    void On(int id, std::function<void()> handler);
    void OnRange(int first, int last, Handler handler);
    void OnUpdate(int id, UpdateHandler handler);
    void OnUpdateRange(int first, int last, UpdateHandler handler);

    bool HasCommand(int id) const;
    bool HasUpdate(int id) const;
    // Runs the command's handler; false when it has none.
    bool Execute(int id) const;
    // Runs the id's update handler; false when it has none.
    bool Update(CmdUI& cmdUI) const;

    // Routes the menu, button, tool and update events of a window through this map; events
    // without a handler go on as usual.
    void Attach(wxEvtHandler& window);

private:
    struct Range {
        int first;
        int last;
        Handler handler;
    };
    struct UpdateRange {
        int first;
        int last;
        UpdateHandler handler;
    };
    const Handler* FindCommand(int id) const;
    const UpdateHandler* FindUpdate(int id) const;

    std::map<int, Handler> m_commands;
    std::vector<Range> m_commandRanges;
    std::map<int, UpdateHandler> m_updates;
    std::vector<UpdateRange> m_updateRanges;
};

// Each child control of the window (with an id of its own) is updated by the target's update
// handlers; with disableIfNoHandler, a push button for which the target has neither an update
// nor a command handler is disabled.
QV_PLATFORM_API void UpdateDialogControls(wxWindow& window, const CommandMap& target, bool disableIfNoHandler);

}  // namespace plat::ui
