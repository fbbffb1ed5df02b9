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
