#include "controls/webserver/WebServerTexts.h"

namespace webserver {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace webserver
