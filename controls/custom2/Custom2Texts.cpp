#include "controls/custom2/Custom2Texts.h"

namespace custom2 {

// Every text of the component is the user's code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace custom2
