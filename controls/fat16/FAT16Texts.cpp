#include "controls/fat16/FAT16Texts.h"

namespace fat16 {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace fat16
