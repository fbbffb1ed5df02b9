#include "controls/gps/GPSTexts.h"

namespace gps {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace gps
