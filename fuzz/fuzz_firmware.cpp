// Arbitrary bytes as the HEX file of a board's new firmware, loaded as the upgrade loads it
// (the file check, the four dumps, the configuration check against the board's settings).
// What loads must write as HEX text that checks valid and reads back into the same bytes at
// the same addresses (a dump's unknown "XX" entries may be laid out differently).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "FuzzProgrammer.h"
#include "platform/usb/UsbPipe.h"
#include "programmer/forms/QLPState.h"
#include "programmer/transports/HEXFileHandler.h"
#include "programmer/transports/UpgradeFirmware.h"

namespace {

class NoBoards : public plat::usb::UsbPipeBackend {
public:
    int Count(const std::string&) override { return 0; }
    std::unique_ptr<plat::usb::UsbPipePair> Open(const std::string&, int) override { return nullptr; }
};

class FileHost : public TktUpgradeFirmwareHost {
public:
    std::string file;
    std::optional<std::string> SaveHexFileName() override { return std::nullopt; }
    std::optional<std::string> OpenHexFileName() override { return file; }
    int AskYesNoCancel(const std::string&, const std::string&) override { return 2; }
};

// The known bytes of a dump by address.
std::map<unsigned, std::string> Bytes(const std::string& dump) {
    std::map<unsigned, std::string> out;
    std::size_t at = 0;
    while ((at = dump.find("\r\n", at)) != std::string::npos) {
        at += 2;
        const std::size_t end = std::min(dump.find("\r\n", at), dump.size());
        const std::string line = dump.substr(at, end - at);
        if (line.size() < 7) continue;
        unsigned address = static_cast<unsigned>(std::stoul(line.substr(0, 6), nullptr, 16));
        for (std::size_t p = 7; p + 2 <= line.size(); p += 3, ++address)
            if (line.compare(p, 2, "XX") != 0) out[address] = line.substr(p, 2);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    QLPState& state = fuzzprog::QuietState();
    NoBoards boards;
    FileHost files;
    files.file = fuzzfiles::Put("firmware.hex", data, size).string();
    TktUpgradeFirmware upgrade(state, boards);
    upgrade.SetHost(&files);
    upgrade.SetSleep([](int) {});
    (void)upgrade.LoadNewFirmware();
    upgrade.LogMemory();
    if (upgrade.IsEmpty()) return 0;

    const std::string text = upgrade.Hex.HexText();
    if (HEXFileHandler::CheckHexText(text) != 1) std::abort();  // what we write must check valid
    HEXFileHandler again;
    again.ReadHexText(text);
    if (Bytes(again.ProgramDump) != Bytes(upgrade.Hex.ProgramDump) ||
        Bytes(again.EEPROMDump) != Bytes(upgrade.Hex.EEPROMDump) ||
        Bytes(again.UserIDDump) != Bytes(upgrade.Hex.UserIDDump) ||
        Bytes(again.ConfigDump) != Bytes(upgrade.Hex.ConfigDump))
        std::abort();
    return 0;
}
