#pragma once
// What the project file holds: the macros, the placed components, the chip, the global
// variables, the key map, the options, the in-circuit settings, the program id, the watch
// names and the views' placements. The document keeps one and replaces it whole when a file
// has been read.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/BVKeyMap.h"
#include "document/IcdSettings.h"
#include "document/PlacedComponents.h"
#include "document/ViewPlacement.h"
#include "platform/types.h"

class BVFlowline;
class BVPICDevice;
class VarManager;

struct ProjectRecord {
    ProjectRecord();
    ~ProjectRecord();
    ProjectRecord(const ProjectRecord&) = delete;
    ProjectRecord& operator=(const ProjectRecord&) = delete;

    std::vector<std::unique_ptr<BVFlowline>> macros;
    PlacedComponents components;
    std::unique_ptr<BVPICDevice> chip;
    std::unique_ptr<VarManager> globals;
    BVKeyMap keyMap;
    LONG clock = 0;
    LONG speed = 0;
    bool supplementaryOn = false;
    std::wstring supplementaryDefinitions, supplementaryFunctions, title, description;
    bool codeOption1 = false, codeOption2 = false;
    IcdSettings icd;
    bool icdMode = false;
    std::array<BYTE, 8> programId{};
    std::vector<std::wstring> watchNames;
    ViewPlacementList viewPlacements;
};
