/*
 * Answers a request for any text number with an empty string.
 */
#include "controls/glcd/GlcdTexts.h"

namespace glcd {

std::wstring StringTable(int) {
    return {};
}

}  // namespace glcd
