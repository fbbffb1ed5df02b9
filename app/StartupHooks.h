#pragma once
// What the application installs at start-up for the layers below it: each hook setter and
// each role of the main frame by name, and whether the running program has it installed.
// The setters the program leaves alone are named apart: without one the layer does its own
// work, and tests answer through them.
#include <string>
#include <vector>

class CBrevantoApp;

struct InstalledHook {
    std::string name;
    bool installed = false;
};

std::vector<InstalledHook> ListStartupHooks(const CBrevantoApp& app);
// The hook setters of the layers below that the program does not install, by name.
std::vector<std::string> ListTestSeams();
