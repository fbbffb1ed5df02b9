#pragma once
// The network client's windows: the pane with the connection log, and the host that shows
// the client's dialogs, boxes and alerts and reaches the net diagram pane.
#include <wx/panel.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

#include "vnet/client/IVNetDocument.h"

class CQuorClientManager;
class VNetUiQueue;
class wxTextCtrl;

class CVNetClientPane : public wxPanel {
public:
    static constexpr int kPaneId = 33023;
    static constexpr UINT kLogControl = 65001;

    CVNetClientPane() = default;
    // Makes the pane with its read-only log showing the text so far.
    bool CreatePane(wxWindow* parent, const std::wstring& logText);
    // Adds the text at the end; the log keeps the client's log's number of characters.
    void AppendLog(const std::wstring& text);
    wxTextCtrl* GetLog() const { return m_log; }

private:
    wxTextCtrl* m_log = nullptr;
};

class CVNetClientWindows : public IVNetClientHost {
public:
    explicit CVNetClientWindows(wxWindow* owner) : m_owner(owner) {}
    void SetOwner(wxWindow* owner) { m_owner = owner; }
    // The frame's current diagram pane and its showing.
    void SetDiagramAccess(std::function<IVNetDiagram*()> get, std::function<void(bool)> show);

    bool ShowCreateJoinDialog(bool create, const VName& current, VName& chosen) override;
    bool ShowMessageBox(const std::wstring& text, bool yesNo, Icon icon) override;
    void ShowAlert(const std::wstring& text, Icon icon) override;
    IVNetDiagram* GetDiagramPane() override { return m_getDiagram ? m_getDiagram() : nullptr; }
    void ShowNetDiagramPane(bool show) override {
        if (m_showDiagram) m_showDiagram(show);
    }

private:
    wxWeakRef<wxWindow> m_owner;
    std::function<IVNetDiagram*()> m_getDiagram;
    std::function<void(bool)> m_showDiagram;
};

// Makes the queue's posts run on the window thread (through the application's CallAfter).
// The hook holds the queue weakly, so a post after the queue went does nothing; afterRun, when
// given, is called on the window thread after each run of the queue.
void InstallVNetWakeHook(const std::shared_ptr<VNetUiQueue>& queue, std::function<void()> afterRun = {});
