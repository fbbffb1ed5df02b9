#pragma once
// The analogue-input control's own string table and identity, shared by the control and its
// property page.
#include "controls/framework/ControlTexts.h"

namespace adc {

// {6AF35A21-ED97-44F7-8910-A1F601059C72}: the control class ADC.
inline constexpr CLSID kClsidADC{0x6AF35A21, 0xED97, 0x44F7, {0x89, 0x10, 0xA1, 0xF6, 0x01, 0x05, 0x9C, 0x72}};
// {437B8C70-C10C-48F5-927E-7551E2B8586E}: its property page ppgADC.
inline constexpr CLSID kClsidPpgADC{0x437B8C70, 0xC10C, 0x48F5, {0x92, 0x7E, 0x75, 0x51, 0xE2, 0xB8, 0x58, 0x6E}};

QV_CONTROL_TEXTS(5, 0, 0);

// The conversion-speed choices, in index order.
inline constexpr const wchar_t* kConvSpeeds[] = {L"FRC",     L"FOSC/2",   L"FOSC/4", L"FOSC/8", L"FOSC/16", L"FOSC/32",
                                                 L"FOSC/64", L"FOSC/128", L"1MHz",   L"2MHz",   L"3MHz",    L"4MHz",
                                                 L"5MHz",    L"6MHz",     L"7MHz",   L"8MHz"};
inline constexpr int kConvSpeedCount = 16;

// The folder (beside the library, named after it) that holds the built-in pictures, and
// the file of picture n (0 to 15).
std::wstring PictureFile(const std::wstring& libraryPath, int picture);

}  // namespace adc
