#include "controls/irda/IrDATexts.h"

namespace irda {

// The control's texts are its code file's and the console's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace irda
