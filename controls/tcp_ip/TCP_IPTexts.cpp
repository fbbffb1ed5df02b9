#include "controls/tcp_ip/TCP_IPTexts.h"

namespace tcp_ip {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace tcp_ip
