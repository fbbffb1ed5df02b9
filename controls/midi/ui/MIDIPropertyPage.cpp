#include "controls/midi/ui/MIDIPropertyPage.h"

// The page's window class made here, in the library's pages.
template class NoSettingsPropertyPageOf<midi::kVersionMajor, midi::kVersionMinor, midi::kVersionRevision>;
