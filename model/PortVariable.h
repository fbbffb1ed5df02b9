#pragma once
// Engine variables made for the program's variables; chip register names get a variable
// whose reads and writes go to the running simulation's port state.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/KTE_Var.h"

// Makes variable the engine variable that text ("name", "name[4][8]") declares for a
// variable of the given type number; false for a text that is not a declaration.
bool MakeValueFromText(KTE_Var& variable, std::uint32_t id, const std::wstring& text, int type, bool plainOnly);
bool MakeEngineValue(KTE_Var& variable, std::uint32_t id, const std::wstring& text, int type, bool plainOnly);
// A nameless engine value of a type number; size (when not 0) sets or adds its last dimension.
void MakeTempEngineValue(KTE_Var& variable, std::uint32_t id, int type, int size);
class BVProject;

// The engine variable of a declared variable ("macro.name[size]" or "$PORTB"), owned by the
// caller; a chip register reads and writes the pins of project's running simulation.
std::unique_ptr<KTE_Var> CreatePortVariable(std::uint32_t id, const std::wstring& name, int type,
                                            BVProject* project = nullptr);
