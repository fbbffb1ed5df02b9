#include "controls/midi/MIDITexts.h"

namespace midi {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace midi
