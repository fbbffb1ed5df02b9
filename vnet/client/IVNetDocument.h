#pragma once
// What the network client needs of the open project document and of the windows around
// it. The document, the diagram pane and the main frame implement these later.
#include <string>
#include <vector>

#include "platform/types.h"
#include "vnet/model/VName.h"

class IVNetDocument {
public:
    virtual ~IVNetDocument() = default;
    // A run exists (running or paused).
    virtual bool IsSimulating() const = 0;
    virtual bool IsSimulationPaused() const = 0;
    virtual bool RunSimulation(bool freeRun) = 0;
    virtual void PauseSimulation() = 0;
    virtual void StopSimulation() = 0;
    // Hands a node message to the placed component of that instance name (node index 0);
    // false when no component has the name.
    virtual bool DeliverNodeMessage(const std::wstring& componentName, const BYTE* data, size_t length) = 0;
    // The names of the placed components with exactly one node whose node is (not) on the
    // net, in the document's order.
    virtual std::vector<std::wstring> ListNetNodes(bool onNet) { return {}; }
    // Puts the named component's node on or off the net and gives its protocol number;
    // false when no component has the name.
    virtual bool SetNodeOnNet(const std::wstring& componentName, bool on, LONG& protocol) { return false; }
};

// The net diagram pane's operations that incoming messages drive.
class IVNetDiagram {
public:
    virtual ~IVNetDiagram() = default;
    virtual void ClearNet() = 0;
    virtual bool UpdateMemberNodes(const std::wstring& instance, const std::wstring& nodeList) = 0;
    virtual bool AddMember(const std::wstring& instance) = 0;
    virtual bool RemoveMember(const std::wstring& instance) = 0;
    virtual bool LoadNet(size_t length, const BYTE* bytes) = 0;
    virtual void SetTitle(const std::wstring& title) = 0;
};

// The client's windows: dialogs, message boxes, alerts and the main frame's diagram pane.
class IVNetClientHost {
public:
    enum Icon { iconNone, iconInformation, iconWarning, iconError };
    virtual ~IVNetClientHost() = default;
    // The create/join dialog on the current names; false when cancelled.
    virtual bool ShowCreateJoinDialog(bool create, const VName& current, VName& chosen) = 0;
    // A warning box (OK) or a Yes/No question; true for OK or Yes.
    virtual bool ShowMessageBox(const std::wstring& text, bool yesNo, Icon icon) = 0;
    virtual void ShowAlert(const std::wstring& text, Icon icon) = 0;
    virtual IVNetDiagram* GetDiagramPane() = 0;
    virtual void ShowNetDiagramPane(bool show) = 0;
};
