#pragma once
// The developer console's check of the first two chip-definition files: every listed chip
// has its memory ranges, configuration slots and script names. Reads only.
class QLPState;

// Counts the chip sections, asks whether EEPROM warnings are shown, reports each bad entry
// (a message box for missing chip data, forced log lines for the rest) and shows "done" at
// the end. EVantrel for a missing count or a hole in the list (after "done"); the platform's
// file error when a file cannot be read.
void CheckChipFiles(QLPState& state);
