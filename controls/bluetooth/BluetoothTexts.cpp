#include "controls/bluetooth/BluetoothTexts.h"

namespace bluetooth {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace bluetooth
