#include "controls/rf/RFTexts.h"

namespace rf {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace rf
