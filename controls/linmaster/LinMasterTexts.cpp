#include "controls/linmaster/LinMasterTexts.h"

namespace linmaster {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace linmaster
