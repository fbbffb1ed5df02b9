#include "controls/rs232/RS232Texts.h"

namespace rs232 {

// The control's texts are its code file's and the console's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace rs232
