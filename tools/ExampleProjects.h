#pragma once
// The example projects of the program folder's examples/ folder, built through the
// document and the flowchart model and saved by the document's own save. make_examples
// writes them; the tests build them again and compare with the files that are shipped.
#include <string>
#include <vector>

#include "document/HeadlessDocumentFrame.h"

class CBrevantoDoc;

namespace qvexamples {

// The chip and clock every example is made for.
inline constexpr const wchar_t* kChip = L"ATMEGA328P";
inline constexpr long kClockHz = 16000000;

struct Example {
    std::wstring file;  // "Blink.qvf"
    std::wstring title;
    void (*build)(CBrevantoDoc& document);  // fills a new project
};

// The component controls the examples place: their plug-ins in the program folder and
// their class ids.
inline constexpr const wchar_t* kLcdControl = L"QV5_AVR_LCDDisplay.so";
inline constexpr const wchar_t* kLcdClass = L"FBF949C1-248D-4EAD-BF0C-AB035A4B0239";
inline constexpr const wchar_t* kQuadSegmentControl = L"QV5_AVR_7seg4.so";
inline constexpr const wchar_t* kQuadSegmentClass = L"21717ACD-3078-4169-8EF2-B924BB87C0AD";
inline constexpr const wchar_t* kRS232Control = L"QV5_AVR_RS232.so";
inline constexpr const wchar_t* kRS232Class = L"48305087-86D8-4E13-BC42-5054B3F7050F";
inline constexpr const wchar_t* kAdcControl = L"QV5_AVR_ADC.so";
inline constexpr const wchar_t* kAdcClass = L"6AF35A21-ED97-44F7-8910-A1F601059C72";
inline constexpr const wchar_t* kLedArrayControl = L"QV5_AVR_LEDarray.so";
inline constexpr const wchar_t* kLedArrayClass = L"F6CCBD82-072C-472E-84B4-72B677E81F76";

// Registers those controls of the program folder (and the image control they draw with) in
// the settings in use, as the program does at its start; false with the reason in error.
bool RegisterExampleControls(std::wstring& error);

// Every example, in file-name order (the first is the one the program opens first).
const std::vector<Example>& Examples();
const Example* FindExample(const std::wstring& file);

// Answers the project options of a new project with the examples' chip.
class ExampleFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc& document, ProjectOptionsData& data) override;
};

// Makes the example as a new project and saves it at path; false with the reason in error.
bool WriteExample(const Example& example, const std::wstring& path, std::wstring& error);

}  // namespace qvexamples
