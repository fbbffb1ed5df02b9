/*
 * Supplies the control's built-in English texts and the paths of its picture files. The property
 * page hands StringTable to its language object and uses PictureFile to load the preview's
 * pictures.
 */
#include "controls/adc/AdcTexts.h"

#include <map>

#include "platform/text/Text.h"

namespace adc {

std::wstring StringTable(int id) {
    static const std::map<int, std::wstring> english = {
        {2, L"Acquisition time"},
        {5, L"ADC"},
        {8, L"Analog in"},
        {15, L"Background"},
        {32, L"Conversion Speed"},
        {34, L"Custom"},
        {43, L"Fix forground:background ratio"},
        {44, L"Foreground"},
        {50, L"Knob"},
        {51, L"Label"},
        {84, L"program cycles"},
        {89, L"ReadAsByte"},
        {90, L"ReadAsInt"},
        {91, L"ReadAsString"},
        {92, L"ReadAsVoltage"},
        {103, L"SampleADC"},
        {114, L"Show Value"},
        {118, L"Slider"},
        {122, L"Style"},
        {136, L"Type"},
        {139, L"Vref Option"},
        {140, L"Vref Voltage"},
    };
    // Ids arrive 200 above the table's keys, so 205 finds entry 5; an id without an entry gives an
    // empty string.
    const auto it = english.find(id - 200);
    return it == english.end() ? std::wstring() : it->second;
}

std::wstring PictureFile(const std::wstring& libraryPath, int picture) {
    const auto path = plat::ToPath(libraryPath);
    // The stem drops the extension: lib/QV5_AVR_ADC.so and picture 3 give
    // lib/QV5_AVR_ADC/Picture3.png.
    return plat::FromPath(path.parent_path() / path.stem() / ("Picture" + std::to_string(picture) + ".png"));
}

}  // namespace adc
