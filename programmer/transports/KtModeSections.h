#pragma once
// What the two USB transports share: the section of the script data file (an older-firmware
// script or a newer-firmware scheme) that enters or leaves programming mode, with the text the
// log line gets, and the cable check through their USBCommsOK.
#include <string>

class TKtQLPCommsBase;

struct KtModeSection {
    std::string name;    // "EnterProgramModeLVPVddVpp", "LeaveProgramScheme13V"...
    std::string suffix;  // " (LVP - Switch Vdd Before)", " (13V)"...
};

// The Vdd switching order 0, 1 or 2; another raises "Illegal value of <nVddSwitching>" with source.
KtModeSection EnterModeSection(bool scheme, bool lowVoltage, int vddSwitching, const char* source);
KtModeSection LeaveModeSection(bool scheme, bool lowVoltage);

// USBCommsOK; "USB cable is not connected" when it fails, "General USB failure" when it raises.
bool CheckUsbCable(TKtQLPCommsBase& transport, std::string& reason);
