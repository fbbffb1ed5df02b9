#pragma once
// The simulation panel as a panel command icon reaches it during a run; the panel pane
// (CPanelCreatorPane) implements it.
#include <string>

class BVCommand;
class BVExecContext;

class BVPanelCommands {
public:
    virtual ~BVPanelCommands() = default;
    // Carries out a panel command (table of the panel command icon) on the named panel
    // object, its value arguments evaluated and its results stored in the run context.
    // True when an object of that name exists and the command is 1 to 15.
    virtual bool ExecuteObjectCommand(BVExecContext& context, BVCommand* icon, const std::wstring& objectName,
                                      int command, bool returnsValue, int parameterCount,
                                      const std::wstring* parameters) = 0;
};
