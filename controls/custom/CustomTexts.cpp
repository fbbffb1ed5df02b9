#include "controls/custom/CustomTexts.h"

namespace custom {

// Every text of the component is the user's code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace custom
