#include "controls/zigbee/ZigbeeTexts.h"

namespace zigbee {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace zigbee
