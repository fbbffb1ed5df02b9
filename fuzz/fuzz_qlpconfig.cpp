// Arbitrary bytes as the user's settings file holding the programmer's keys: the options and
// configuration of slot 0 and the hand-shake key are read at start-up as the programmer reads
// them (with and without -config), the machine-wide defaults through "Set Defaults". A value
// that is missing or of another type ends in the registry error the program shows; what was
// read past the board type always chooses the USB board.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzBound.h"
#include "FuzzFiles.h"
#include "FuzzProgrammer.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "programmer/data/Qlpregistry.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    static const bool settings = [] {
        plat::SetEnv(L"QV_SETTINGS_DIR", plat::FromPath(fuzzfiles::Folder()));
        plat::SetEnv(L"QV_MACHINE_REGISTRY", plat::FromPath(fuzzfiles::Folder() / "machine.reg"));
        return true;
    }();
    (void)settings;
    fuzzfiles::Put("user.reg", data, size);
    // The same text as the machine root: the defaults are read from it.
    fuzzfiles::Put("machine.reg", data, size);

    QLPState& state = fuzzprog::QuietState();
    static fuzzprog::NoDelays runtime;
    for (bool configOnly : {false, true}) {
        state.ConfigOnly = configOnly;
        KtQLPComms engine{state, KtTransportSet{}, &runtime};
        TKtQLPregistry registry(state, engine, nullptr);
        registry.ReadConfiguration(0);
        (void)registry.ReadDefaultOptions();
        // A read that got past the board type chose the USB board, as every read does.
        if (engine.BoardType != 3 && !engine.UseUSBProgrammer) std::abort();
    }
    state.ConfigOnly = false;
    return 0;
}
