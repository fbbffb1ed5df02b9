#include "controls/rc5/RC5Texts.h"

namespace rc5 {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace rc5
