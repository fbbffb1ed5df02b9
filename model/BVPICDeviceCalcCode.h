#pragma once
// The chip's C text of port reads and writes and of delays, made from a calculation's C text
// and value through the chip's code templates.
#include <string>

#include "platform/types.h"

class BVFlowline;
class BVPICDevice;
class Calculation;
class PortRef;

// Appends the C text of a port read or write of the calculation's variable or value,
// indented by indent tabs, to out. The mask is used when masked or oneBit.
void GeneratePortCode(const BVPICDevice& chip, std::wstring& out, bool output, bool oneBit, bool masked, DWORD mask,
                      const PortRef& ref, BVFlowline* macro, const Calculation& calculation, int indent);
void GenerateInputCode(const BVPICDevice& chip, std::wstring& out, bool oneBit, bool masked, DWORD mask,
                       const PortRef& ref, BVFlowline* macro, const Calculation& calculation, int indent);
void GenerateOutputCode(const BVPICDevice& chip, std::wstring& out, bool oneBit, bool masked, DWORD mask,
                        const PortRef& ref, BVFlowline* macro, const Calculation& calculation, int indent);
// Replaces out by the C text of a delay of the calculation's value in unit
// (BVPICDevice::DelayUnit).
void GenerateDelayCode(const BVPICDevice& chip, std::wstring& out, int unit, BVFlowline* macro,
                       const Calculation& calculation, int indent, bool watchdog);
