#include "controls/quadenc/QuadEncTexts.h"

namespace quadenc {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace quadenc
