#pragma once
// The methods by name every console control answers beside its properties: MyHex and
// MyHexToInt, the console's hexadecimal conversions.
#include "platform/com/Dispatch.h"

namespace console {

// Adds MyHex (a Long to two upper-case hexadecimal digits) and MyHexToInt (a text to an
// Integer) to the table at the ids from id on; id is left after them.
void AddHexMethods(plat::DispatchMap& table, DISPID& id);

}  // namespace console
