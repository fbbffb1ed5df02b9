#pragma once
// The programmer's settings in the registry: the programming options and the chip with its
// configuration, one set per configuration slot, machine-wide defaults, and the hand-shake
// key through which the main program hands a chip and configuration over and gets back what
// the user chose. Also the diagnostic listing of the boards' USB devices.
#include <string>
#include <vector>

class QLPState;
class KtQLPComms;
class KtQLPComms_LPT;

inline constexpr const char* kQlpRegistryRoot = "Software\\Vantrelco\\QLPv3\\";
inline constexpr const char* kQlpHandshakeKey = "Software\\Vantrelco\\QLPv3\\Config";

// The ids the listing looks for.
struct KtUsbIds {
    int vendorId = 0x04D8;
    int hidProductId = 8;
    int programProductId = 0x20;
    int bootProductId = 0x10;
};

class TKtQLPregistry {
public:
    // lpt: the parallel-port transport whose options are stored (null: those values are read
    // and written as the transport's defaults).
    TKtQLPregistry(QLPState& state, KtQLPComms& engine, KtQLPComms_LPT* lpt);

    void ReadConfiguration(int slot);
    bool ReadData(bool fromDefaults, const std::string& name);
    bool ReadOptions(bool fromDefaults, const std::string& name);
    bool ReadDefaultOptions();
    void SaveOptions(int slot);
    void SaveConfiguration(int slot);

    // Lines describing the boards' USB devices and hidraw nodes as sysfs lists them.
    bool ListUsbKeys(std::vector<std::string>& lines, const KtUsbIds& ids, const std::string& sysRoot = "/sys") const;
    // The ids of the engine's USB transports.
    static KtUsbIds UsbIdsOf(KtQLPComms& engine);

    // "CONFIG1L" ... "CONFIG9H".
    static std::string RegisterName(int i);

private:
    QLPState& m_state;
    KtQLPComms& m_engine;
    KtQLPComms_LPT* m_lpt;
};
