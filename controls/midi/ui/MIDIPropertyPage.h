#pragma once
// Property, the MIDI control's page: the page without settings at this library's version.
#include "controls/framework/ui/NoSettingsPropertyPage.h"
#include "controls/midi/MIDITexts.h"

using MIDIPropertyPage = NoSettingsPropertyPageOf<midi::kVersionMajor, midi::kVersionMinor, midi::kVersionRevision>;
