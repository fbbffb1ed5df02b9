#include "controls/servo/ServoTexts.h"

namespace servo {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace servo
