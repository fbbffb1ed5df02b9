#include "controls/wlan/WLANTexts.h"

namespace wlan {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace wlan
