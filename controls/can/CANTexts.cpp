#include "controls/can/CANTexts.h"

namespace canbus {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace canbus
