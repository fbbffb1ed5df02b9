#pragma once
// A control's C code as the host writes it into a program, built with avr-gcc and run on a
// simulated ATmega328P (simavr): the defines, then each macro as a function named
// QVD_<instance>_<macro> with its parameters, every text passed through MacroCodeOverride.
// A test then runs rows of C after it (macro calls, and what to read back), one build and one
// run per table.
#include <string>
#include <vector>

#include "cgen/AvrRun.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"

namespace controlcode {

// The component's C: defines, then one function per macro.
std::string ComponentProgram(IQuorvaneComponentV5Ptr& c, const std::wstring& instance);

// Runs the rows after the component's C (the program's own declarations first).
avrrun::Outcome Run(IQuorvaneComponentV5Ptr& c, const std::wstring& instance, const std::vector<avrrun::Row>& rows,
                    const std::string& declarations = "");

// A row that runs the statements and then reads an 8-bit register (PORTB, say).
avrrun::Row CallThenRead(const std::string& statements, const std::string& reg);

}  // namespace controlcode
