#pragma once
// What the application installs at start-up for the layers below it: each hook and each role
// of the main frame by name, and whether the running program has it installed (false: a
// stand-in answers, or nothing is set).
#include <string>
#include <vector>

class CBrevantoApp;

struct InstalledHook {
    std::string name;
    bool installed = false;
};

std::vector<InstalledHook> ListStartupHooks(const CBrevantoApp& app);
