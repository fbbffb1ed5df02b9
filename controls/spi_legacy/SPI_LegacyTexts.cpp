#include "controls/spi_legacy/SPI_LegacyTexts.h"

namespace spi_legacy {

// The control's texts are its code file's and the console's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace spi_legacy
