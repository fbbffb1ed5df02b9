#include "controls/rfid/RFIDTexts.h"

namespace rfid {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace rfid
