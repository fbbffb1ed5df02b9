#pragma once
// The control class the network module controls stand on: a template control drawn as its
// icon frame (hidden while simulating) that simulates nothing. Its pins are always connected
// as far as the host asks, it reads one false pin, a macro call before its macros were loaded
// says so, a code block the code file lacks stops the compile, and the code texts get the
// control's placeholders (Placeholders) in one pass: values put in are never searched again.
// A missing code file is reported once when the control comes to it, and every code text
// asked of it then stops the compile with the file's path.
#include <cstdint>

#include "controls/framework/TemplateControl.h"
#include "controls/framework/network/NetworkCore.h"

class NetworkControl : public TemplateControl {
public:
    HRESULT get_ConnectedOK(LONG* pVal) override;
    HRESULT SimReadPins(VARIANT* pVal) override;
    HRESULT SimWritePins(VARIANT pVal) override;
    HRESULT SimMacroCall(LONG lMacroID, VARIANT vParams, LONG* pRetVal, VARIANT* pvAffected, LONG* pCycles) override;
    HRESULT get_HasInitialisation(LONG* pVal) override;
    HRESULT get_InitialisationCode(BSTR* pVal) override;
    HRESULT get_InterruptCode(BSTR* pVal) override;
    HRESULT get_MacroCode(LONG lMacroID, BSTR* pVal) override;
    HRESULT get_DefinesCode(BSTR* pVal) override;

protected:
    NetworkControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                   Language::StringTable strings);

    // The device file's port width: 8, 16 or 32 once a device file was given, 0 before.
    std::int16_t NetworkPortBits() const { return m_portBits; }
    // Reads the port width; a control that reads more of the device file calls it first.
    void DeviceFileGiven() override;
    // The port letter and bit text of a pin on the port width (an unconnected pin as the
    // arithmetic gives it: the character before "a" and -1 at 8 bits).
    std::wstring PinPortLetter(size_t pin) const;
    std::wstring PinBitText(size_t pin) const;

private:
    std::int16_t m_portBits = 0;
};
