#include "controls/onewire/One_WireTexts.h"

namespace onewire {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace onewire
