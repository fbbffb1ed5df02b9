#pragma once
// The simulation panel as a panel command icon reaches it during a run; the panel pane
// (CPanelCreatorPane) implements it.
#include <string>

class BVCommand;

class BVPanelCommands {
public:
    virtual ~BVPanelCommands() = default;
    // Carries out a panel command (table of the panel command icon) on the named panel
    // object; nothing is returned to the icon.
    virtual void ExecuteObjectCommand(BVCommand* icon, const std::wstring& objectName, int command, bool returnsValue,
                                      int parameterCount, const std::wstring* parameters) = 0;
};
