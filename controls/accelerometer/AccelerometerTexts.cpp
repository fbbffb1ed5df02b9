#include "controls/accelerometer/AccelerometerTexts.h"

namespace accelerometer {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace accelerometer
