#pragma once
// Class ids of earlier releases mapped to the current controls' ids, or to the null id for
// discontinued components, before a stored component's control is created.
#include <functional>
#include <string>
#include <vector>

#include "platform/com/Com.h"

// Receives the load report lines a migration adds (the project document collects them and
// shows them when it has finished reading).
using ComponentLoadReport = std::function<void(const std::wstring& line)>;

// The current id to create, the stored id unchanged when no rule lists it, or the null id
// when the component is to be dropped. A null stored id drops the component.
CLSID MigrateComponentClsid(const CLSID& stored, const ComponentLoadReport& report = {});

// True for the earliest seven-segment display ids, whose stored state the current controls
// cannot read: the reader creates those controls afresh (and reports text 636).
bool IsStatelessSevenSegmentClsid(const CLSID& stored);

// The migration data: one rule per component, in order, each with its entries in the
// twelve lists (null where the list has no entry for it or the release had no such class).
struct ComponentMigrationRule {
    int firstList;  // lists compared: firstList to lastList (1-based)
    int lastList;
    CLSID entries[12];
    CLSID result;    // null: dropped
    int reportText;  // numbered text added to the load report, 0 for none
};
const std::vector<ComponentMigrationRule>& ComponentMigrationRules();
// The algorithm over any rule table (the data above in the program).
CLSID MigrateWithRules(const std::vector<ComponentMigrationRule>& rules, const CLSID& stored,
                       const ComponentLoadReport& report);
