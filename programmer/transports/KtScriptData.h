#pragma once
// The board part of the script data file "qlp_script_data.cfg": supply-reading ranges, board
// identity values, USB ids, the older firmware's mode scripts and the newer firmware's mode
// schemes. Read once when the older USB transport is made; missing keys keep the defaults.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "programmer/rtl/Rtl.h"

class QLPState;

inline constexpr const char* kScriptDataFileName = "qlp_script_data.cfg";
inline constexpr int kMaxSchemeSize = 40;
// The board makers' vendor id of the boards (a setting of the script data file).
inline constexpr int kDefaultVendorID = 0x04D8;

// A mode scheme of the newer firmware: its count byte and at most 40 entry bytes.
struct KtBoardScheme {
    std::uint8_t count = 0;
    std::array<std::uint8_t, kMaxSchemeSize> entries{};
};

class KtScriptData {
public:
    // VoltageRanges
    int VMAX_MINI = 140;
    int VMIN_MINI = 120;
    int VOFF_MINI = 5;
    int VMAX_VERSA = 227;
    int VMIN_VERSA = 200;
    int VMIN_LVP_VERSA = 100;
    int VOFF_VERSA = 5;
    // BoardID
    int TOLERANCE = -1;
    int COMPACT2 = -1;
    int BENCH3 = -1;
    int VERSA3 = -1;
    // General
    int nUSBTimeout = 1000;
    int ProductID = 8;
    int VendorID = kDefaultVendorID;
    int progPid = 0x20;
    int bootPid = 0x10;
    int ScriptStartIdx = 0;

    static const std::array<const char*, 8> kScriptSections;
    static const std::array<const char*, 8> kSchemeSections;

    // Receives the vendor and product ids for the newer transport (its SetUSBIds).
    using USBIdsReceiver = std::function<void(int vendorID, int progPid, int bootPid)>;

    // Reads the file of the state's program folder. A section without a count stops the
    // reading with the message "Could not read script data:\n\n" + the error; an entry that
    // is no keyword and no number raises vcl::EConvertError to the caller. The state's
    // ScriptStartIdx is set from the file.
    void Load(QLPState& state, const USBIdsReceiver& setUSBIds = {});

    // Script lines by section name; empty when the section was not loaded.
    const std::vector<std::string>& Script(const std::string& section) const;
    bool HasScript(const std::string& section) const { return m_scripts.count(section) != 0; }
    // The scheme of a section; count 0 when it was not loaded.
    const KtBoardScheme& Scheme(const std::string& section) const;
    bool HasScheme(const std::string& section) const { return m_schemes.count(section) != 0; }

private:
    void PopulateScript(const vcl::TIniFile& ini, const std::string& section);
    void PopulateScheme(const vcl::TIniFile& ini, const std::string& section);

    std::map<std::string, std::vector<std::string>> m_scripts;
    std::map<std::string, KtBoardScheme> m_schemes;
};
