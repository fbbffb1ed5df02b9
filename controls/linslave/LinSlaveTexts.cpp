#include "controls/linslave/LinSlaveTexts.h"

namespace linslave {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace linslave
