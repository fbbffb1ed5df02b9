#pragma once
// The control class of the two Ethernet board controls (the web server and the TCP/IP
// module): one of two board variants on an I2C or SPI bus, driven by a hardware channel or in
// software on pins, with its gateway, subnet mask, hardware and IP addresses. The variant and
// the target choose the code file ("_1.c", "_2.c", "_MS.c"); the pin table always holds the
// five entries the largest wiring needs, so every wiring's pins exist and every entry is kept.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "controls/framework/PropertyTable.h"
#include "controls/framework/network/NetworkControl.h"

class EthernetControl : public NetworkControl {
public:
    // The settings the property page and the code read.
    std::int16_t HardwareVersion() const { return m_hwVersion; }
    std::int16_t SoftwareBus() const { return m_softwareBus; }
    bool DornBoard() const { return m_dorn; }

protected:
    EthernetControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                    Language::StringTable strings);

    // The rows of both controls in their bag order; webServer adds the server's own (SPI_CS,
    // CommsOpt, the page names). newPage: a new control's page text; missingPage: a bag's
    // page text when its key is absent.
    static framework::PropertyTable EthernetProperties(bool webServer, const std::wstring& newPage,
                                                       const std::wstring& missingPage);

    // The "_1.c" file's settings and pins, then the board's code file.
    void NewInstance() override;
    void DeviceFileGiven() override;
    void LoadProperties(IPropertyBag* bag) override;

    // The code file of the target and the board; its pins, start-up code and settings.
    void SelectCodeFile();
    // The pins the wiring uses and their names in the current code file.
    void LoadPinNames();

    // --- Texts of the placeholders ---------------------------------------------------------
    // Pins on the module's software bus: the wiring's own, not on an industrial target.
    bool SoftwareWiring() const { return m_softwareBus == 1 && !m_dorn; }
    // The port letter of the pin ("0" while it is not connected) and its bit on the port width.
    std::wstring PinLetter(size_t pin) const;
    std::wstring PinBit(size_t pin) const { return PinBitText(pin); }
    // The board's address lines: 2 for A8, 4 for A9, 8 for A10.
    std::wstring AddressBits() const;
    // "#define <prefix>_<register>_<k>", nine blanks and the value, one line each, joined
    // by line feeds.
    static std::wstring RegisterBlock(const std::wstring& prefix, const wchar_t* name, const std::int16_t* values,
                                      size_t count);
    std::wstring GatewayBlock(const std::wstring& prefix) const {
        return RegisterBlock(prefix, L"GAR", m_gar.data(), 4);
    }
    std::wstring MaskBlock(const std::wstring& prefix) const { return RegisterBlock(prefix, L"SMR", m_smr.data(), 4); }
    std::wstring HardwareBlock(const std::wstring& prefix) const {
        return RegisterBlock(prefix, L"SHAR", m_shar.data(), 6);
    }
    std::wstring AddressBlock(const std::wstring& prefix) const {
        return RegisterBlock(prefix, L"SIPR", m_sipr.data(), 4);
    }
    // The industrial target's module address of pin 0 as two bytes; "dummy" twice on any
    // other target; a pin 0 not connected gives the directive's line that stops the compile.
    std::pair<std::wstring, std::wstring> DornPair(const std::wstring& directive) const;

    static std::wstring Dec(long v) { return std::to_wstring(v); }

    bool m_wrA8 = true, m_wrA9 = true, m_wrA10 = true;
    std::int16_t m_maxPages = 4, m_commsOpt = 0, m_spiCs = 1;
    std::array<std::wstring, 4> m_names, m_vars, m_html;
    std::int16_t m_maxBufferChecks = 6, m_maxNonListen = 5;
    std::int16_t m_hwVersion = 1, m_softwareBus = 0, m_channel = 1;
    std::int16_t m_i2cInt = 0, m_i2cBaud = 48;
    std::array<std::int16_t, 4> m_sipr{}, m_smr{}, m_gar{};
    std::array<std::int16_t, 6> m_shar{};

private:
    bool m_dorn = false;
};
