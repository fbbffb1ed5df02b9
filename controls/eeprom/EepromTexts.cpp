#include "controls/eeprom/EepromTexts.h"

namespace eeprom {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace eeprom
