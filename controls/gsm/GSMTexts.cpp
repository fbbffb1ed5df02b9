#include "controls/gsm/GSMTexts.h"

namespace gsm {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace gsm
