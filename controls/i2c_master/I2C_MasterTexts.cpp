#include "controls/i2c_master/I2C_MasterTexts.h"

namespace i2c_master {

// The control's texts are its code file's and its face's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace i2c_master
