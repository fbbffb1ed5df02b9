#include "controls/can2/CAN2Texts.h"

namespace can2 {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace can2
