#include "controls/pwm/PWMTexts.h"

namespace pwm {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace pwm
