/*
 * Gives the text for id 201 and an empty string otherwise.
 */
#include "tests/controls/kit/fifth/FifthTexts.h"

namespace fifth {

std::wstring StringTable(int id) {
    return id == 200 + 1 ? L"Fifth" : std::wstring();
}

}  // namespace fifth
