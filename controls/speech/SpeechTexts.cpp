#include "controls/speech/SpeechTexts.h"

namespace speech {

// The control's texts are its code file's.
std::wstring StringTable(int) {
    return std::wstring();
}

}  // namespace speech
