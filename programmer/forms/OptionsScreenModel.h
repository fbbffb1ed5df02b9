#pragma once
// The options screen apart from its window: the controls' values and enabled states, loaded
// from the live settings of the engine, the parallel-port transport and the main form, written
// back by OK and saved through the registry store; the board detection of "Set Defaults".
#include <string>

class QLPState;
class KtQLPComms;
class KtQLPComms_LPT;
class TKtQLPregistry;

struct OptionBoxes {
    // The ticked board version: 1, 2, 3 or 0 for none.
    int version = 3;
    std::string lptPort = "0x378";
    bool useDelay = false;
    std::string delay = "5";
    bool useRead48Cmds = true;
    bool useIncXCmd = true;
    bool vddOverride = false;
    // The ticked Vdd radio button: 0, 1, 2 or -1 for none.
    int vddSwitching = -1;
    bool checkCable = true;
    bool askHexFileFormat = false;
    bool ignoreHexFuse = false;
    bool verify = true;
    bool fullVerify = true;
    bool erasePic = true;
    bool checkErased = true;
    bool retainEEPROM = true;
    bool retainOscCal = true;
    bool retainBandGap = true;
    std::string retryCount = "5";

    // Enabled states.
    bool lptGroupEnabled = false;
    bool delayEditEnabled = false;
    bool usbGroupEnabled = true;
    bool vddRadiosEnabled = false;
    bool readBackOptionsEnabled = true;
};

class OptionsScreenModel {
public:
    // lpt: the parallel-port transport whose options are shown (null: none is edited).
    OptionsScreenModel(QLPState& state, KtQLPComms& engine, KtQLPComms_LPT* lpt, TKtQLPregistry& registry);

    OptionBoxes Boxes;

    // Loads the boxes from the live settings (on every showing).
    void SetOptionBoxes();
    // The user's clicks, with their enable rules.
    void TickVersion(int version);
    void SetUseDelay(bool on);
    void SetVddOverride(bool on);
    // OK: writes the boxes back and saves them; false when the dialog stays open.
    bool OK();
    // Probes the three transports; the report says what was found.
    bool DetectBoard(std::string& report);
    // "Set Defaults": asks, reads the machine-wide defaults and detects the board.
    void SetDefaults();

private:
    void EnableInterfaceGroups(bool lpt);
    void EnableReadBackOptions(bool on);

    QLPState& m_state;
    KtQLPComms& m_engine;
    KtQLPComms_LPT* m_lpt;
    TKtQLPregistry& m_registry;
};
