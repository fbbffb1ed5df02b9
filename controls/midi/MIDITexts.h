#pragma once
// The MIDI control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace midi {

// {6B754378-024B-4815-ABA3-8075956AF30A}: the control class MIDI.
inline constexpr CLSID kClsidMIDI{0x6B754378, 0x024B, 0x4815, {0xAB, 0xA3, 0x80, 0x75, 0x95, 0x6A, 0xF3, 0x0A}};
// {D52B77FD-9747-4E92-979F-3E43BEA94FAE}: its property page Property.
inline constexpr CLSID kClsidPpgMIDI{0xD52B77FD, 0x9747, 0x4E92, {0x97, 0x9F, 0x3E, 0x43, 0xBE, 0xA9, 0x4F, 0xAE}};

QV_CONTROL_TEXTS(5, 0, 3);

}  // namespace midi
