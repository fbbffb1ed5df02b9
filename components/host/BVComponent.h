#pragma once
// One placed component, as the expression engine reaches it: its instance name, its
// control's component interface and the functions of its customised code.
#include <memory>
#include <string>
#include <vector>

#include "components/host/Function.h"
#include "engine/KTE_ComponentMacros.h"

class BVComponent {
public:
    virtual ~BVComponent() = default;
    // Style 0: the plain instance name (class name and instance number, "LCD1");
    // style 1: the bracketed form "LCD(1)".
    virtual std::wstring FormatName(int style) const = 0;
    // The control's component interface for one use (released when the object goes); null
    // when the control offers none.
    virtual std::unique_ptr<KTE_ComponentMacros> QueryComponentInterface() = 0;
    // Appends the customised functions in order and returns their count.
    virtual int GetCustomFunctions(std::vector<Function>& list) = 0;
};
